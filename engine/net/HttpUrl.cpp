/*
 * Takes an http or https URL apart and puts it back together. ParseHttpUrl checks the text from
 * left to right (characters, scheme, authority, port), then cuts the tail into fragment, query and
 * path. A failed check leaves through Refuse, so a caller gets either a complete HttpUrl or
 * nullopt. Text and Origin work on those parts, and Origin relies on the port check made while
 * parsing.
 */
#include "engine/net/HttpUrl.h"

#include <algorithm>
#include <cctype>

#include "engine/net/HttpClient.h"

namespace mf {
namespace {

bool IsAlpha(unsigned char c) { return std::isalpha(c) != 0; }

std::string Lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values, so each byte goes through unsigned char.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// A host name's characters: letters, digits, "-._~", percent escapes, the sub-delimiters, and any byte
// past ASCII (an international name, left to the resolver). The characters that end or split an
// authority never are.
bool IsHostChar(unsigned char c) {
    return std::isalnum(c) || c >= 0x80 ||
           std::string_view("-._~%!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsIpv6Char(unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; }

std::optional<HttpUrl> Refuse(std::string* why, const char* reason) {
    if (why) *why = reason;
    return std::nullopt;
}

}  // namespace

std::optional<HttpUrl> ParseHttpUrl(std::string_view text, std::string* why) {
    constexpr const char* NOT_A_URL = "not a URL";
    if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; }))
        return Refuse(why, NOT_A_URL);
    const size_t colon = text.find(':');
    // The test for a colon at 0 comes before text[0] is read, which also covers empty text.
    if (colon == std::string_view::npos || colon == 0 || !IsAlpha(text[0]) ||
        !std::all_of(text.begin(), text.begin() + colon,
                     [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; }))
        return Refuse(why, NOT_A_URL);
    HttpUrl url;
    url.Scheme = Lower(text.substr(0, colon));
    if (url.Scheme != "http" && url.Scheme != "https") return Refuse(why, "only http and https URLs are allowed");
    std::string_view rest = text.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return Refuse(why, NOT_A_URL);
    rest.remove_prefix(2);

    // Without a delimiter find_first_of gives npos, which min turns into the whole length. "h?x"
    // splits into "h" and "?x".
    const size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view tail = rest.substr(authorityEnd);
    // The last '@' splits, so "a@b@h" gives user info "a@b" and host "h".
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        url.UserInfo = authority.substr(0, at);
        url.HasUserInfo = true;
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    // Brackets are handled first because the colons inside them are not port separators:
    // "[::1]:80" gives host "[::1]" and port "80".
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return Refuse(why, NOT_A_URL);
        host = authority.substr(0, close + 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') return Refuse(why, NOT_A_URL);
        if (!after.empty()) port = after.substr(1);
        const std::string_view inside = host.substr(1, host.size() - 2);
        if (inside.empty()) return Refuse(why, "the URL names no host");
        if (!std::all_of(inside.begin(), inside.end(), IsIpv6Char)) return Refuse(why, NOT_A_URL);
    } else {
        // For "a:b:80" the host is "a:b", which IsHostChar then refuses for its colon.
        const size_t portColon = authority.rfind(':');
        if (portColon != std::string_view::npos) {
            host = authority.substr(0, portColon);
            port = authority.substr(portColon + 1);
        }
        if (host.empty()) return Refuse(why, "the URL names no host");
        if (!std::all_of(host.begin(), host.end(), IsHostChar)) return Refuse(why, NOT_A_URL);
    }
    // At most five digits keeps stoi below from overflowing. An empty port passes, so "h:" is read
    // like "h".
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
        return Refuse(why, "the URL's port is not a number");
    if (!port.empty() && (std::stoi(std::string(port)) < 1 || std::stoi(std::string(port)) > 65535))
        return Refuse(why, "the URL's port is not between 1 and 65535");
    url.Host = host;
    url.Port = port;

    // The fragment goes first because it may contain a '?': "/a#b?c" has fragment "b?c" and no
    // query.
    const size_t fragment = tail.find('#');
    if (fragment != std::string_view::npos) {
        url.Fragment = tail.substr(fragment + 1);
        url.HasFragment = true;
        tail = tail.substr(0, fragment);
    }
    const size_t query = tail.find('?');
    if (query != std::string_view::npos) {
        url.Query = tail.substr(query + 1);
        url.HasQuery = true;
        tail = tail.substr(0, query);
    }
    url.Path = tail;
    return url;
}

// The Has flags, not the strings, decide on the separators, so a bare trailing "?" or "#"
// survives.
std::string HttpUrl::Text() const {
    std::string out = Scheme + "://";
    if (HasUserInfo) out += UserInfo + "@";
    out += Host;
    if (!Port.empty()) out += ":" + Port;
    out += Path;
    if (HasQuery) out += "?" + Query;
    if (HasFragment) out += "#" + Fragment;
    return out;
}

std::string HttpUrl::Origin() const {
    const int port = Port.empty() ? (Scheme == "https" ? 443 : 80) : std::stoi(Port);
    return Scheme + "://" + Lower(Host) + ":" + std::to_string(port);
}

// Unlike ParseHttpUrl, which leaves `why` alone on success, this clears it.
bool IsHttpUrl(const std::string& url, std::string* why) {
    std::string reason;
    const bool ok = ParseHttpUrl(url, &reason).has_value();
    if (why) *why = reason;
    return ok;
}

std::string AppendUrlPath(const std::string& url, std::string_view path) {
    std::optional<HttpUrl> u = ParseHttpUrl(url);
    if (!u) return {};
    while (!u->Path.empty() && u->Path.back() == '/') u->Path.pop_back();
    u->Path += path;
    return u->Text();
}

}  // namespace mf
