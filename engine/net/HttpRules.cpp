/*
 * Checks request headers before they are sent, tells redirect statuses from other answers and
 * reads waiting times out of finished responses. The functions keep no state between calls and do
 * no I/O. A hop calls HeaderProblem() during its setup, the request loop calls IsRedirect() on
 * what comes back, and Fail() builds the outcomes that carry no answer. RetryAfter() works later,
 * on a stored response, through Header() and Trim().
 */
#include "engine/net/HttpRules.h"

#include <time.h>

#include <algorithm>
#include <cctype>
#include <ctime>

namespace mf {

std::string Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

// Sizes are compared first because std::equal() reads as many characters from `b` as `a` has.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Stops at the first bad header; an empty string means all passed. The message quotes the name but
// not the value, which may be a secret.
std::string HeaderProblem(const HttpRequest& request) {
    for (const auto& [name, value] : request.Headers) {
        // Header lines must not carry line breaks: a value from outside could otherwise add headers.
        if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
            return "header '" + name + "' has a line break or a colon in it: refused";
    }
    return {};
}

// Other 3xx statuses, such as 304, count as final answers.
bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HttpResponse Fail(HttpFailure failure, std::string error) {
    HttpResponse r;
    r.Failure = failure;
    r.Error = std::move(error);
    return r;
}

// The view points into this response's Headers, so it must not outlive them.
std::optional<std::string_view> HttpResponse::Header(std::string_view name) const {
    for (const auto& [n, v] : Headers) {
        if (EqualsIgnoringCase(n, name)) return std::string_view(v);
    }
    return std::nullopt;
}

std::string_view HttpFailureName(HttpFailure failure) {
    switch (failure) {
        case HttpFailure::None: return "none";
        case HttpFailure::BadUrl: return "bad URL";
        case HttpFailure::BadHeader: return "bad header";
        case HttpFailure::CouldNotResolve: return "could not resolve host";
        case HttpFailure::CouldNotConnect: return "could not connect";
        case HttpFailure::Timeout: return "timeout";
        case HttpFailure::TooManyRedirects: return "too many redirects";
        case HttpFailure::BodyTooLarge: return "body too large";
        case HttpFailure::BadAnswer: return "an answer that is not HTTP";
        case HttpFailure::File: return "body file not written";
        case HttpFailure::Tls: return "TLS failure";
        case HttpFailure::Cancelled: return "cancelled";
        case HttpFailure::Network: return "network error";
    }
    return "unknown";
}

std::optional<std::chrono::seconds> RetryAfter(const HttpResponse& response,
                                               std::chrono::system_clock::time_point now) {
    if (!response.Answered() || (response.Status != 429 && response.Status != 503)) return std::nullopt;
    const std::optional<std::string_view> header = response.Header("retry-after");
    if (!header) return std::nullopt;
    const std::string value = Trim(*header);
    // Nine digits at most, so std::stol() cannot overflow even a 32-bit long. A longer number
    // falls through to the date forms, matches none and gives nullopt.
    if (!value.empty() && value.size() <= 9 &&
        std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::chrono::seconds(std::stol(value));
    // The three date forms HTTP allows: IMF-fixdate, the obsolete RFC 850 form and asctime's.
    for (const char* format : {"%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %e %H:%M:%S %Y"}) {
        // Fresh for each format, so a failed parse leaves no fields behind for the next.
        std::tm tm{};
        const char* end = strptime(value.c_str(), format, &tm);
        if (!end || *end != '\0') continue;
        // timegm() reads the fields as UTC; mktime() would shift them by the local time zone.
        const auto at = std::chrono::system_clock::from_time_t(timegm(&tm));
        // The cast drops fractions: a date 90.5 seconds ahead gives 90.
        return std::max(std::chrono::seconds(0), std::chrono::duration_cast<std::chrono::seconds>(at - now));
    }
    return std::nullopt;
}

}  // namespace mf
