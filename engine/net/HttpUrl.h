// http and https URLs, read by the game's own small parser: the same rules in both builds (the
// browser has no libcurl, and the desktop need not load it to check a setting).
//
// What passes: "http://" or "https://" (any case), an authority with a host, then whatever path, query
// and fragment follow, with no spaces or control characters anywhere. A user name and password before
// an '@' are kept; a port must be a number from 1 to 65535; an IPv6 host is written in brackets. Nothing
// is decoded or re-encoded: the parts are the text as it was written.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mf {

struct HttpUrl {
    std::string Scheme;    // "http" or "https", lower case
    std::string UserInfo;  // "user:password" as written before the '@'; empty without one
    bool HasUserInfo = false;
    std::string Host;   // as written; an IPv6 host keeps its brackets
    std::string Port;   // the digits as written; empty for the scheme's own port
    std::string Path;   // from the first '/' after the host up to any query or fragment; may be empty
    std::string Query;  // after the '?' (without it)
    bool HasQuery = false;
    std::string Fragment;  // after the '#' (without it)
    bool HasFragment = false;

    // The URL written out again (the scheme in lower case).
    std::string Text() const;
    // "scheme://host:port" with the host in lower case and the port always named: two URLs with the same
    // origin reach the same server, which is where a request's credentials may go.
    std::string Origin() const;
};

// The URL's parts, or nullopt with the reason in `why` (when given).
std::optional<HttpUrl> ParseHttpUrl(std::string_view text, std::string* why = nullptr);

}  // namespace mf
