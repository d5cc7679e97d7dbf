// HTTP(S) exchanges: on libcurl on the desktop, on the browser's fetch in the browser build (see
// BrowserTransport.cpp for what a page can and cannot do). Used by the ad-server client and the analytics
// sender.
//
// A request is a plain struct; PerformHttpRequest() runs it to the end on the calling thread and hands
// back what came of it (the desktop only), HttpExchange runs it a step at each Poll() (both builds).
// Nothing here throws and nothing logs: callers decide what a failure means and what may be written to
// the log (a write key in a header must never be).
//
// What every request gets, whatever the caller sets:
// - only http:// and https:// URLs; anything else (file:, ftp:, a URL without a host, garbage) is refused
//   with HttpFailure::BadUrl before any I/O. Redirects may only lead to http or https too;
// - redirects, up to the request's limit: 307 and 308 are followed with the same method and body; 301, 302
//   and 303 are followed by a GET, but a POST's 301, 302 or 303 comes back as the answer (with its Location
//   header), because turning a POST into a GET would lose what it carried;
// - TLS certificates and host names are verified (an extra CA bundle may be named, for local test servers);
// - a User-Agent naming the game and its version (HttpUserAgent()), unless a "User-Agent" header is given;
// - connect and total timeouts and a cap on the response body. A body larger than the cap is refused as
//   soon as that is known (from Content-Length, or while it arrives), or, when the request says so, cut at
//   the cap with the answer kept: at most the cap is ever buffered. A body may also go to a file instead of
//   memory, under the same cap;
// - HTTP Basic credentials, when given, go only to the host of the original URL, never to a host a redirect
//   leads to.
// The browser build keeps these rules as far as a page can; where its fetch cannot (redirects it hides,
// a connection it does not show), BrowserTransport.cpp says what it does instead.
//
// Threads: call StartNetworking() once from main() before any thread starts (PerformHttpRequest() also
// makes sure of it, for tests and tools). Each thread keeps one libcurl handle of its own for its blocking
// requests and reuses it, so they share connections; requests on different threads never share anything.
// HttpExchange is the same request without a waiting thread, advanced by polling.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mf {

enum class HttpMethod { Get, Post };

struct HttpBasicAuth {
    std::string User;
    std::string Password;
};

struct HttpRequest {
    HttpMethod Method = HttpMethod::Get;
    std::string Url;
    // Extra request headers as (name, value), e.g. {"Content-Type", "application/json"}.
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;  // sent with Post (may be empty); ignored for Get
    std::optional<HttpBasicAuth> BasicAuth;

    std::chrono::milliseconds ConnectTimeout{3000};
    std::chrono::milliseconds TotalTimeout{8000};  // the whole exchange, redirects included
    int MaxRedirects = 5;                          // 0: a redirect answer is returned as it is, not followed
    std::size_t MaxBodyBytes = 1024 * 1024;        // larger answers fail with BodyTooLarge, unless CutBodyAtCap
    // The answer counts whatever its size: the body is kept up to MaxBodyBytes and the rest is never read
    // (HttpResponse::BodyCut tells). For answers whose status is what matters.
    bool CutBodyAtCap = false;
    // When set, the body is written to this file (created or emptied) instead of HttpResponse::Body; on any
    // failure the file is removed.
    std::filesystem::path BodyFile;

    std::string CaFile;  // empty: the system's certificates
    // When set and it turns true, the exchange stops soon after (within a fraction of a second) with
    // HttpFailure::Cancelled. Lets a worker give up a slow request when the game quits.
    const std::atomic<bool>* Cancel = nullptr;
};

enum class HttpFailure {
    None,              // an answer arrived (any status, 4xx and 5xx included)
    BadUrl,            // refused before any I/O: not http/https, no host, or not a URL
    BadHeader,         // refused before any I/O: a header name or value with a line break in it
    CouldNotResolve,   // host name unknown
    CouldNotConnect,   // refused, unreachable
    Timeout,           // connect or total timeout
    TooManyRedirects,  // more than MaxRedirects
    BodyTooLarge,      // the answer's body is over MaxBodyBytes
    BadAnswer,         // what came back is not an HTTP answer
    File,              // the body file could not be written
    Tls,               // certificate, host name or handshake
    Cancelled,         // the request's cancel flag was raised
    Network,           // any other transport error (connection reset, bad answer, ...)
};

struct HttpResponse {
    HttpFailure Failure = HttpFailure::None;
    std::string Error;     // what went wrong, for a log line; empty when failure is None
    int Status = 0;        // the final answer's status; 0 when none arrived
    std::string Body;      // the final answer's body (empty on failure, and when it went to a file)
    bool BodyCut = false;  // CutBodyAtCap: the body was longer than the cap and only its start was kept
    size_t BodyBytes = 0;  // bytes of the body kept, in memory or in the file
    // The final answer's headers as (name in lower case, value), in arrival order.
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string FinalUrl;  // where the answer came from, after redirects
    std::string Location;  // a redirect answer that was not followed: where it points (absolute)
    int Redirects = 0;     // redirects followed

    bool Answered() const { return Failure == HttpFailure::None; }
    bool Succeeded() const { return Answered() && Status >= 200 && Status < 300; }
    // The first header of that name (case-insensitive), or nullopt.
    std::optional<std::string_view> Header(std::string_view name) const;
};

// Sets libcurl up for the whole process (nothing to set up in the browser). Safe to call more than once;
// only the first call does anything.
void StartNetworking();

#ifndef __EMSCRIPTEN__
// Runs the request on the calling thread and waits for its end (bounded by the request's timeouts).
// The browser build has none: the page's one thread must never wait on the network (a frame would
// stall for as long as the server takes), so there every request is an HttpExchange polled by the frame.
HttpResponse PerformHttpRequest(const HttpRequest& request);
#endif

// A request nobody waits for: started when made, then advanced by Poll(), which never blocks, so a frame
// loop can drive requests with no thread of their own (as the browser build must). The same rules,
// limits and answer as PerformHttpRequest(); the request's cancel flag ends it at the next Poll(), and
// destroying it drops the connection. Each exchange has handles of its own: nothing is shared with
// other exchanges or threads, so one thread may drive several at once.
class HttpExchange {
public:
    explicit HttpExchange(HttpRequest request);
    ~HttpExchange();
    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;

    // Does what can be done now; true once the exchange is over and Response() holds its outcome.
    bool Poll();
    const HttpResponse& Response() const;

private:
    struct State;
    std::unique_ptr<State> _state;
};

// True when `url` is one an exchange would try (http or https with a host); otherwise false, with
// the reason in `why` when given. Does no I/O: for checking settings up front.
bool IsHttpUrl(const std::string& url, std::string* why = nullptr);

// `url` with `path` added to its path, before any query or fragment ("http://h/?k=1" and "/v1/batch" give
// "http://h/v1/batch?k=1"). A slash at the end of the URL's path is not doubled. Empty for a URL that
// IsHttpUrl() refuses.
std::string AppendUrlPath(const std::string& url, std::string_view path);

// How long a 429 or 503 answer asks the client to wait (its Retry-After header, in seconds or as an HTTP
// date, read against `now`); nullopt when the answer says nothing usable. A date in the past reads as 0.
std::optional<std::chrono::seconds> RetryAfter(const HttpResponse& response, std::chrono::system_clock::time_point now);

// What every request says it is: "Mowfield/<version> libcurl/<version>" on the desktop; in the browser
// the browser's own User-Agent, which a page cannot change.
const std::string& HttpUserAgent();

// A short English name of a failure, for logs and reports ("timeout", "bad URL", ...).
std::string_view HttpFailureName(HttpFailure failure);

}  // namespace mf
