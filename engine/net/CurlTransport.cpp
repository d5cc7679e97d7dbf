// The HTTP transport of the desktop build: libcurl, one easy handle per thread.
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "engine/net/HttpClient.h"

#ifndef MOWFIELD_VERSION
// Stands in when the build defines no version; the value ends up in the user agent, as in
// "Mowfield/0.0.0 libcurl/...".
#define MOWFIELD_VERSION "0.0.0"
#endif

namespace mf {
namespace {

// The handles this thread reuses: one easy handle, driven by a multi handle of its own so a waiting
// request can look at its cancel flag a few times a second.
struct ThreadHandles {
    CURL* Easy = nullptr;
    CURLM* Multi = nullptr;
    ThreadHandles() {
        Easy = curl_easy_init();
        Multi = curl_multi_init();
    }
    ~ThreadHandles() {
        // PerformHttpRequest takes the easy handle off the multi after its loop, so neither handle
        // refers to the other here. Either may be null if its init call failed.
        if (Multi) curl_multi_cleanup(Multi);
        if (Easy) curl_easy_cleanup(Easy);
    }
    // A copy would clean up the same two handles a second time.
    ThreadHandles(const ThreadHandles&) = delete;
    ThreadHandles& operator=(const ThreadHandles&) = delete;
};

// Built on a thread's first call and destroyed when that thread ends, so no lock is needed. Since
// building it calls into libcurl, StartNetworking() has to run first.
ThreadHandles& Handles() {
    thread_local ThreadHandles handles;
    return handles;
}

// What the callbacks fill in while the exchange runs.
struct Exchange {
    std::string Body;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::size_t MaxBodyBytes = 0;
    // Tells a stop made by OnBody apart from other failed transfers: libcurl itself reports only a
    // write error, which FailureOf would turn into Network.
    bool BodyTooLarge = false;
};

constexpr std::size_t MAX_HEADERS = 200;

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const size_t n = size * count;
    // Body never grows past the cap, so the subtraction cannot wrap. With a cap of 100 and 90
    // bytes held, a piece of 10 is kept and a piece of 11 ends the transfer.
    if (n > ex.MaxBodyBytes - ex.Body.size()) {
        ex.BodyTooLarge = true;
        return 0;  // stops the transfer; nothing past the cap is kept
    }
    ex.Body.append(data, n);
    return n;
}

// Also takes off the line break that libcurl leaves at the end of a header line. The casts matter
// because std::isspace is undefined for negative char values.
std::string Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

// libcurl calls this once per header line, status lines and the closing blank line included.
// Returning anything but n would abort the transfer, so lines that are skipped still return n.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& ex = *static_cast<Exchange*>(user);
    const size_t n = size * count;
    const std::string_view line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        ex.Headers.clear();  // a new answer (after a redirect or a 100 Continue): keep only the last one's
        return n;
    }
    const size_t colon = line.find(':');
    // The blank line has no colon and falls out here. Headers past MAX_HEADERS are dropped without
    // failing the request.
    if (colon == std::string_view::npos || ex.Headers.size() >= MAX_HEADERS) return n;
    std::string name(line.substr(0, colon));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // "Content-Type: text/html" is stored as "content-type" and "text/html". A repeated header
    // gets an entry for each time it came, in order of arrival.
    ex.Headers.emplace_back(std::move(name), Trim(line.substr(colon + 1)));
    return n;
}

// Only http and https with a host, checked by libcurl's own parser before anything touches the network.
bool CheckUrl(const std::string& url, std::string& error) {
    CURLU* u = curl_url();
    if (!u) {
        error = "out of memory";
        return false;
    }
    bool ok = false;
    // With flags 0 libcurl guesses no scheme, so "example.com/x" is refused here, while an ftp URL
    // that parses is stopped by the scheme check below.
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        error = "not a URL";
    } else {
        char* scheme = nullptr;
        char* host = nullptr;
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
        const CURLUcode hostRc = curl_url_get(u, CURLUPART_HOST, &host, 0);
        const std::string_view s = scheme ? scheme : "";
        if (s != "http" && s != "https") {
            error = "only http and https URLs are allowed";
        } else if (hostRc != CURLUE_OK || !host || !*host) {
            error = "the URL names no host";
        } else {
            ok = true;
        }
        // Both strings are copies that the caller owns; curl_free accepts null, which is what a
        // part that was not found leaves.
        curl_free(scheme);
        curl_free(host);
    }
    curl_url_cleanup(u);
    return ok;
}

// An HTTP error status is not a failure here: a 404 arrives as CURLE_OK and shows only in Status.
HttpFailure FailureOf(CURLcode rc) {
    switch (rc) {
        case CURLE_OK: return HttpFailure::None;
        case CURLE_UNSUPPORTED_PROTOCOL:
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

HttpResponse Fail(HttpFailure failure, std::string error) {
    HttpResponse r;
    r.Failure = failure;
    r.Error = std::move(error);
    return r;
}

}  // namespace

// `why` is overwritten on success too, with an empty string.
bool IsHttpUrl(const std::string& url, std::string* why) {
    std::string error;
    const bool ok = CheckUrl(url, error);
    if (why) *why = error;
    return ok;
}

// libcurl's global setup must be done once before other use; call_once makes threads arriving
// together wait until it is finished.
void StartNetworking() {
    static std::once_flag once;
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

HttpResponse PerformHttpRequest(const HttpRequest& request) {
    std::string urlError;
    if (!CheckUrl(request.Url, urlError)) return Fail(HttpFailure::BadUrl, urlError + ": refused before sending");
    if (request.Cancel && request.Cancel->load()) return Fail(HttpFailure::Cancelled, "cancelled before sending");

    StartNetworking();
    ThreadHandles& h = Handles();
    if (!h.Easy || !h.Multi) return Fail(HttpFailure::Network, "libcurl could not make a handle");
    CURL* c = h.Easy;
    // Clears what this thread's previous request set, such as credentials, a POST body or a CA
    // file. Open connections survive, so requests to the same host can reuse them.
    curl_easy_reset(c);

    Exchange ex;
    ex.MaxBodyBytes = request.MaxBodyBytes;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps libcurl from using signals for timeouts, which would not be sound with requests on
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_URL, request.Url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // CheckUrl sees only the first URL, so redirect targets need this limit of their own.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.ConnectTimeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.TotalTimeout.count()));
    // With MaxRedirects 0 a 302 comes back as an ordinary answer with that status; with 3, a
    // fourth redirect fails as TooManyRedirects.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.MaxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(std::max(request.MaxRedirects, 0)));
    curl_easy_setopt(c, CURLOPT_UNRESTRICTED_AUTH, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.CaFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, request.CaFile.c_str());
    // Refuses a body whose announced length is over the cap before it is read; OnBody catches one
    // that grows past it unannounced.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.MaxBodyBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &ex);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &ex);

    if (request.Method == HttpMethod::Post) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // The explicit size lets the body hold zero bytes. libcurl keeps only the pointer to the
        // data, so request.Body must stay unchanged until the transfer ends.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.Body.data());
    } else {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }

    bool ownAgent = false;
    curl_slist* headers = nullptr;
    // libcurl would add "Expect: 100-continue" to larger POSTs and wait for it; collectors rarely answer it.
    if (request.Method == HttpMethod::Post) headers = curl_slist_append(headers, "Expect:");
    for (const auto& [name, value] : request.Headers) {
        if (HttpNamesEqual(name, "User-Agent")) ownAgent = true;
        // Header lines must not carry line breaks: a value from outside could otherwise add headers.
        if (name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
            curl_slist_free_all(headers);
            return Fail(HttpFailure::BadHeader, "header '" + name + "' has a line break or a colon in it: refused");
        }
        // libcurl reads "Name:" as an order to remove that header; "Name;" is its way to send one
        // with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        headers = curl_slist_append(headers, line.c_str());
    }
    if (!ownAgent) curl_easy_setopt(c, CURLOPT_USERAGENT, HttpUserAgent().c_str());
    // The list is not copied, so it may be freed only after the transfer.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    if (request.BasicAuth) {
        curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(c, CURLOPT_USERNAME, request.BasicAuth->User.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, request.BasicAuth->Password.c_str());
    }

    CURLcode rc = CURLE_OK;
    bool cancelled = false;
    curl_multi_add_handle(h.Multi, c);
    for (;;) {
        int running = 0;
        if (curl_multi_perform(h.Multi, &running) != CURLM_OK) {
            rc = CURLE_RECV_ERROR;
            break;
        }
        // Zero running means finished, whether well or badly; the result is in the message queue
        // and must be read before the handle is removed.
        if (running == 0) {
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(h.Multi, &left)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == c) rc = msg->data.result;
            }
            break;
        }
        if (request.Cancel && request.Cancel->load()) {
            cancelled = true;
            break;
        }
        // Returns on socket activity or after 50 ms, which bounds how long a raised cancel flag
        // goes unseen while waiting.
        curl_multi_poll(h.Multi, nullptr, 0, 50, nullptr);
    }
    // Ends a transfer that was cancelled midway and frees the handle for the next request's add.
    // Status, redirect count and final URL remain readable from the easy handle afterwards.
    curl_multi_remove_handle(h.Multi, c);
    curl_slist_free_all(headers);

    HttpResponse r;
    if (cancelled) return Fail(HttpFailure::Cancelled, "cancelled");
    long status = 0;
    long redirects = 0;
    char* finalUrl = nullptr;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(c, CURLINFO_REDIRECT_COUNT, &redirects);
    curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &finalUrl);
    r.Redirects = static_cast<int>(redirects);
    // The string belongs to the handle, so it is copied before the next reset.
    r.FinalUrl = finalUrl ? finalUrl : "";

    if (rc != CURLE_OK) {
        r.Failure = ex.BodyTooLarge ? HttpFailure::BodyTooLarge : FailureOf(rc);
        if (r.Failure == HttpFailure::BodyTooLarge) {
            r.Error = "the answer's body is larger than " + std::to_string(request.MaxBodyBytes) + " bytes";
        } else {
            // The buffer stays empty when libcurl has no detail to add; the general text for the
            // code is used then.
            r.Error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
        }
        r.Status = static_cast<int>(status);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
        return r;
    }
    // The handle outlives this call but errorBuffer does not, so the pointer is taken back.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    r.Status = static_cast<int>(status);
    r.Body = std::move(ex.Body);
    r.Headers = std::move(ex.Headers);
    return r;
}

}  // namespace mf
