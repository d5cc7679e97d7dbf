#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <mutex>

#include "engine/net/HttpRules.h"
#include "engine/net/HttpUrl.h"

#ifndef MOWFIELD_VERSION
#define MOWFIELD_VERSION "0.0.0"
#endif

namespace mf {
namespace {

// One easy handle, driven by a multi handle of its own, so an exchange never blocks inside libcurl: a
// waiting request can look at its cancel flag a few times a second, and one that nobody waits for is
// advanced a step at a time.
struct CurlHandles {
    CURL* Easy = nullptr;
    CURLM* Multi = nullptr;
    CurlHandles() {
        Easy = curl_easy_init();
        Multi = curl_multi_init();
    }
    ~CurlHandles() {
        if (Multi) curl_multi_cleanup(Multi);
        if (Easy) curl_easy_cleanup(Easy);
    }
    CurlHandles(const CurlHandles&) = delete;
    CurlHandles& operator=(const CurlHandles&) = delete;
};

// The handles a thread's blocking requests reuse, so they share connections.
CurlHandles& ThreadHandles() {
    thread_local CurlHandles handles;
    return handles;
}

// What the callbacks fill in while one exchange runs.
struct Exchange {
    std::string Body;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::size_t MaxBodyBytes = 0;
    bool CutAtCap = false;
    std::FILE* File = nullptr;  // the body goes here instead of Body when set
    std::size_t Bytes = 0;      // body bytes kept so far
    bool BodyTooLarge = false;
    bool BodyCut = false;
    bool FileFailed = false;
};

// Counted per answer, because the list is emptied at each status line. Headers past the limit are
// dropped without failing the exchange.
constexpr std::size_t MAX_HEADERS = 200;

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const size_t n = size * count;
    size_t keep = n;
    if (n > ex.MaxBodyBytes - ex.Bytes) {
        if (!ex.CutAtCap) {
            ex.BodyTooLarge = true;
            return 0;  // stops the transfer; nothing past the cap is kept
        }
        ex.BodyCut = true;
        keep = ex.MaxBodyBytes - ex.Bytes;
    }
    if (ex.File) {
        if (keep > 0 && std::fwrite(data, 1, keep, ex.File) != keep) {
            ex.FileFailed = true;
            return 0;
        }
    } else {
        ex.Body.append(data, keep);
    }
    ex.Bytes += keep;
    return ex.BodyCut ? 0 : n;  // a cut body stops the transfer: the rest is never read
}

// libcurl calls this once per header line, without a terminating zero, hence the explicit length.
// Skipped lines still return n, since any other count would abort the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const size_t n = size * count;
    const std::string_view line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        ex.Headers.clear();  // a new answer (after a redirect or a 100 Continue): keep only the last one's
        return n;
    }
    const size_t colon = line.find(':');
    // The blank line that closes the headers has no colon and is skipped here.
    if (colon == std::string_view::npos || ex.Headers.size() >= MAX_HEADERS) return n;
    // Only the first colon splits, so a value may contain more of them. "Content-Type: text/html"
    // with its line ending is stored as "content-type" and "text/html"; Trim() removes the line
    // ending too.
    std::string name(line.substr(0, colon));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    ex.Headers.emplace_back(std::move(name), Trim(line.substr(colon + 1)));
    return n;
}

HttpFailure FailureOf(CURLcode rc) {
    switch (rc) {
        case CURLE_OK: return HttpFailure::None;
        // URLs are checked before any I/O, so these come from the other side: an answer that is not
        // HTTP (libcurl reads one as HTTP/0.9, which it refuses as an unsupported protocol).
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM: return HttpFailure::BadAnswer;
        case CURLE_URL_MALFORMAT: return HttpFailure::BadUrl;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return HttpFailure::CouldNotResolve;
        case CURLE_COULDNT_CONNECT: return HttpFailure::CouldNotConnect;
        case CURLE_OPERATION_TIMEDOUT: return HttpFailure::Timeout;
        case CURLE_TOO_MANY_REDIRECTS: return HttpFailure::TooManyRedirects;
        case CURLE_FILESIZE_EXCEEDED: return HttpFailure::BodyTooLarge;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS: return HttpFailure::Tls;
        case CURLE_ABORTED_BY_CALLBACK: return HttpFailure::Cancelled;
        default: return HttpFailure::Network;
    }
}

}  // namespace

void StartNetworking() {
    static std::once_flag once;
    // A thread that arrives during the first call waits until the setup has finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

const std::string& HttpUserAgent() {
    static const std::string agent = [] {
        StartNetworking();
        const curl_version_info_data* v = curl_version_info(CURLVERSION_NOW);
        return std::string("Mowfield/") + MOWFIELD_VERSION + " libcurl/" + (v && v->version ? v->version : "?");
    }();
    return agent;
}

namespace {

// Where credentials given for a URL may go.
std::string OriginOf(const std::string& url) {
    const std::optional<HttpUrl> u = ParseHttpUrl(url);
    return u ? u->Origin() : std::string();
}

// One request and its answer on a pair of handles, redirects not followed: begun, then stepped until
// libcurl is done with it.
class Hop {
public:
    Hop(CurlHandles& handles, const HttpRequest& request) : _h(handles), _request(request) {}
    ~Hop() {
        if (_added) curl_multi_remove_handle(_h.Multi, _h.Easy);
        curl_easy_setopt(_h.Easy, CURLOPT_ERRORBUFFER, nullptr);
        curl_slist_free_all(_headers);
    }
    Hop(const Hop&) = delete;
    Hop& operator=(const Hop&) = delete;

    // Sends `method` to `url`, the request's credentials only when `withCredentials`, within `timeLeft`,
    // the body into `file` when there is one. False (with `error`) when a header is refused.
    bool Begin(const std::string& url, HttpMethod method, bool withCredentials, std::chrono::milliseconds timeLeft,
               std::FILE* file, std::string& error) {
        _ex.MaxBodyBytes = _request.MaxBodyBytes;
        _ex.CutAtCap = _request.CutBodyAtCap;
        _ex.File = file;
        if (!SetUp(url, method, withCredentials, timeLeft, error)) return false;
        curl_multi_add_handle(_h.Multi, _h.Easy);
        _added = true;
        return true;
    }

    // Does what can be done without waiting; libcurl's result once the exchange is over.
    std::optional<CURLcode> Step() {
        int running = 0;
        if (curl_multi_perform(_h.Multi, &running) != CURLM_OK) return CURLE_RECV_ERROR;
        if (running > 0) return std::nullopt;
        CURLcode rc = CURLE_OK;
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(_h.Multi, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == _h.Easy) rc = msg->data.result;
        }
        return rc;
    }

    // The answer or the failure the exchange ended in. `location` is where a redirect answer points
    // (absolute), empty otherwise.
    HttpResponse Finish(CURLcode rc, std::string& location) {
        HttpResponse r;
        long status = 0;
        curl_easy_getinfo(_h.Easy, CURLINFO_RESPONSE_CODE, &status);
        r.Status = static_cast<int>(status);
        // A body cut at the cap stops the transfer from the write callback: the answer still counts.
        if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && _ex.BodyCut)) {
            if (_ex.BodyTooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
                r.Failure = HttpFailure::BodyTooLarge;
                r.Error = "the answer's body is larger than " + std::to_string(_request.MaxBodyBytes) + " bytes";
            } else if (_ex.FileFailed) {
                r.Failure = HttpFailure::File;
                r.Error = "the body could not be written to " + _request.BodyFile.string();
            } else {
                r.Failure = FailureOf(rc);
                r.Error = _errorBuffer[0] ? _errorBuffer : curl_easy_strerror(rc);
            }
            return r;
        }
        char* redirect = nullptr;
        curl_easy_getinfo(_h.Easy, CURLINFO_REDIRECT_URL, &redirect);
        location = redirect ? redirect : "";
        r.Body = std::move(_ex.Body);
        r.BodyCut = _ex.BodyCut;
        r.BodyBytes = _ex.Bytes;
        r.Headers = std::move(_ex.Headers);
        return r;
    }

private:
    bool SetUp(const std::string& url, HttpMethod method, bool withCredentials, std::chrono::milliseconds timeLeft,
               std::string& error) {
        CURL* c = _h.Easy;
        curl_easy_reset(c);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, _errorBuffer);
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are followed by PerformHttpRequest(), which decides what a POST's redirect means.
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        const long left = std::max(1L, static_cast<long>(timeLeft.count()));
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                         std::min(static_cast<long>(_request.ConnectTimeout.count()), left));
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, left);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!_request.CaFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, _request.CaFile.c_str());
        if (!_request.CutBodyAtCap)
            curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(_request.MaxBodyBytes));
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &_ex);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &_ex);
        if (method == HttpMethod::Post) {
            curl_easy_setopt(c, CURLOPT_POST, 1L);
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(_request.Body.size()));
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, _request.Body.data());
        } else {
            curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
        }
        if (!SetHeaders(method, error)) return false;
        if (_request.BasicAuth && withCredentials) {
            curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(c, CURLOPT_USERNAME, _request.BasicAuth->User.c_str());
            curl_easy_setopt(c, CURLOPT_PASSWORD, _request.BasicAuth->Password.c_str());
        }
        return true;
    }

    bool SetHeaders(HttpMethod method, std::string& error) {
        bool ownAgent = false;
        // libcurl would add "Expect: 100-continue" to larger POSTs and wait for it; collectors rarely answer it.
        if (method == HttpMethod::Post) _headers = curl_slist_append(_headers, "Expect:");
        error = HeaderProblem(_request);
        if (!error.empty()) return false;
        for (const auto& [name, value] : _request.Headers) {
            if (EqualsIgnoringCase(name, "User-Agent")) ownAgent = true;
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            _headers = curl_slist_append(_headers, line.c_str());
        }
        if (!ownAgent) curl_easy_setopt(_h.Easy, CURLOPT_USERAGENT, HttpUserAgent().c_str());
        curl_easy_setopt(_h.Easy, CURLOPT_HTTPHEADER, _headers);
        return true;
    }

    CurlHandles& _h;
    const HttpRequest& _request;
    Exchange _ex;
    curl_slist* _headers = nullptr;
    char _errorBuffer[CURL_ERROR_SIZE] = {};
    bool _added = false;
};

// The file a request's body goes to: emptied for each answer of a redirect chain, removed unless the
// exchange ended with an answer.
class BodyFile {
public:
    explicit BodyFile(const std::filesystem::path& path) : _path(path) {}
    ~BodyFile() {
        if (_file) std::fclose(_file);
        if (!_keep && !_path.empty()) {
            std::error_code ec;
            std::filesystem::remove(_path, ec);
        }
    }
    BodyFile(const BodyFile&) = delete;
    BodyFile& operator=(const BodyFile&) = delete;

    // Opens (again) and empties the file, when the request names one. False when it cannot be opened.
    bool Reopen() {
        if (_path.empty()) return true;
        _file = _file ? std::freopen(_path.c_str(), "wb", _file) : std::fopen(_path.c_str(), "wb");
        return _file != nullptr;
    }
    std::FILE* Get() const { return _file; }
    // The answer is in; true when the file holds all of it.
    bool Keep() {
        if (!_file) return true;
        _keep = std::fclose(_file) == 0;
        _file = nullptr;
        return _keep;
    }

private:
    std::filesystem::path _path;
    std::FILE* _file = nullptr;
    bool _keep = false;
};

// A whole request: its exchange and the redirects it follows, within the request's time, advanced a
// step at a time. Done() once the outcome is in Response().
class RequestRun {
public:
    RequestRun(CurlHandles& handles, const HttpRequest& request)
        : _h(handles),
          _request(request),
          _file(request.BodyFile),
          _deadline(std::chrono::steady_clock::now() + request.TotalTimeout),
          _origin(OriginOf(request.Url)),
          _url(request.Url),
          _method(request.Method) {
        std::string urlError;
        if (!IsHttpUrl(request.Url, &urlError)) {
            End(Fail(HttpFailure::BadUrl, urlError + ": refused before sending"));
        } else if (Cancelled()) {
            End(Fail(HttpFailure::Cancelled, "cancelled before sending"));
        } else if (!_h.Easy || !_h.Multi) {
            End(Fail(HttpFailure::Network, "libcurl could not make a handle"));
        } else {
            BeginHop();
        }
    }

    bool Done() const { return _done; }
    const HttpResponse& Response() const { return _response; }
    HttpResponse TakeResponse() { return std::move(_response); }

    // Does what can be done without waiting; true once the request is over.
    bool Poll() {
        if (_done) return true;
        if (Cancelled()) {
            End(Fail(HttpFailure::Cancelled, "cancelled"));
            return true;
        }
        const std::optional<CURLcode> rc = _hop->Step();
        if (!rc) return false;
        std::string location;
        HttpResponse r = _hop->Finish(*rc, location);
        _hop.reset();
        r.Redirects = _redirects;
        r.FinalUrl = _url;
        const bool follow = r.Answered() && IsRedirect(r.Status) && !location.empty() && _request.MaxRedirects > 0 &&
                            !(_method == HttpMethod::Post && r.Status != 307 && r.Status != 308);
        if (!follow) {
            if (IsRedirect(r.Status)) r.Location = std::move(location);
            if (r.Answered() && !_file.Keep())
                r = Fail(HttpFailure::File, "cannot write " + _request.BodyFile.string());
            End(std::move(r));
            return true;
        }
        std::string urlError;
        if (_redirects >= _request.MaxRedirects) {
            HttpResponse tooMany = Fail(HttpFailure::TooManyRedirects,
                                        "more than " + std::to_string(_request.MaxRedirects) + " redirects");
            tooMany.Status = r.Status;
            tooMany.Redirects = _redirects;
            tooMany.FinalUrl = _url;
            End(std::move(tooMany));
        } else if (!IsHttpUrl(location, &urlError)) {
            End(Fail(HttpFailure::BadUrl, "a redirect refused: " + urlError));
        } else {
            // 301, 302 and 303 ask for the new place with a GET; 307 and 308 keep the method and the body.
            if (r.Status != 307 && r.Status != 308) _method = HttpMethod::Get;
            _url = std::move(location);
            ++_redirects;
            BeginHop();
        }
        return _done;
    }

    // Blocks until the exchange has something to do or `max` has passed (for a thread that waits).
    void Wait(std::chrono::milliseconds max) {
        if (!_done) curl_multi_poll(_h.Multi, nullptr, 0, static_cast<int>(max.count()), nullptr);
    }

private:
    bool Cancelled() const { return _request.Cancel && _request.Cancel->load(); }

    void End(HttpResponse response) {
        _hop.reset();
        _response = std::move(response);
        _done = true;
    }

    void BeginHop() {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(_deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return End(Fail(HttpFailure::Timeout, "timed out following redirects"));
        if (!_file.Reopen()) return End(Fail(HttpFailure::File, "cannot write " + _request.BodyFile.string()));
        _hop = std::make_unique<Hop>(_h, _request);
        std::string error;
        if (!_hop->Begin(_url, _method, OriginOf(_url) == _origin, left, _file.Get(), error))
            End(Fail(HttpFailure::BadHeader, error));
    }

    CurlHandles& _h;
    const HttpRequest& _request;
    BodyFile _file;
    std::chrono::steady_clock::time_point _deadline;
    std::string _origin;
    std::string _url;
    HttpMethod _method;
    int _redirects = 0;
    std::unique_ptr<Hop> _hop;
    HttpResponse _response;
    bool _done = false;
};

}  // namespace

HttpResponse PerformHttpRequest(const HttpRequest& request) {
    StartNetworking();
    RequestRun run(ThreadHandles(), request);
    while (!run.Poll()) run.Wait(std::chrono::milliseconds(50));
    return run.TakeResponse();
}

struct HttpExchange::State {
    explicit State(HttpRequest request) : Request(std::move(request)), Run(Handles, Request) {}
    HttpRequest Request;
    CurlHandles Handles;
    RequestRun Run;
};

HttpExchange::HttpExchange(HttpRequest request) {
    StartNetworking();
    _state = std::make_unique<State>(std::move(request));
}

HttpExchange::~HttpExchange() = default;

bool HttpExchange::Poll() { return _state->Run.Poll(); }

const HttpResponse& HttpExchange::Response() const { return _state->Run.Response(); }

}  // namespace mf
