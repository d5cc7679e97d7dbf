// The browser build's HTTP: each HttpExchange is one call of the page's fetch(), driven by a small
// bridge below and read by Poll(), so a frame never waits on the network.
//
// Why fetch() and not emscripten_fetch: emscripten_fetch sits on XMLHttpRequest, which follows every
// redirect by itself (a POST's 301, 302 or 303 silently becomes a GET that can read as delivered) and
// hands the body over only once it is whole; fetch() can refuse to follow (redirect: "manual"), streams
// the body, so the cap is kept while it arrives, and is ended by an AbortController.
//
// What a page can and cannot tell, and what the exchange does about it:
// - Redirects: fetch() either follows them itself or, with redirect: "manual", answers an opaque
//   redirect with no status and no Location (the browser keeps both from the page). A GET is left to the
//   browser, which follows 301, 302 and 303 by a GET and 307 and 308 with the same method, only to http
//   and https, up to its own limit of 20: Redirects is 1 when any was followed (the page cannot count
//   them) and FinalUrl is where the answer came from. A POST, a request that carries credentials, and a
//   GET that may follow none are sent with redirect: "manual", so a redirect ends them in
//   HttpFailure::TooManyRedirects with no Location: a POST's batch is never sent on to a place the page
//   cannot see (a 307 or 308 included), and credentials never reach another host. The caller keeps what
//   it sent and tries again later.
// - Timeouts: the page sees no connection being made, only the answer's headers arriving, so the connect
//   timeout bounds the wait for those; the total timeout bounds the whole exchange.
// - Failures: a refused connection, an unknown host, a dropped network, a server whose CORS answer does
//   not allow this page and a bad certificate all look the same to a page ("Failed to fetch"): they are
//   HttpFailure::Network, with the browser's words in Error. The browser checks certificates against its
//   own store: CaFile means nothing here.
// - Headers: a page cannot set User-Agent (the browser says its own: HttpUserAgent()), so a caller's is
//   left out rather than made a reason for a CORS preflight. Credentials go as an explicit
//   "Authorization: Basic ..." header (fetch() sends none for a URL's user name), no cookies ever.
// - Only the headers the server exposes to the page (CORS) reach Headers.
#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/net/HttpClient.h"
#include "engine/net/HttpRules.h"
#include "engine/net/HttpUrl.h"

namespace mf {
namespace {

// What the bridge says of an exchange (FetchPhase).
enum Phase { WAITING = 0, BODY = 1, DONE = 2, FAILED = 3 };
// Why it failed (FetchNumber(id, FETCH_FAILURE)).
enum Failure { NETWORK = 1, TOO_LARGE = 2, BAD_HEADER = 3 };
// The numbers and texts of an exchange (FetchNumber, FetchText).
enum Field { FETCH_STATUS = 0, FETCH_FAILURE = 1, FETCH_REDIRECTED = 2, FETCH_CUT = 3, FETCH_OPAQUE = 4 };
enum Text { FETCH_ERROR = 0, FETCH_URL = 1, FETCH_HEADERS = 2 };

// clang-format off
// Starts fetch(): `headers` is "name\nvalue\n..." ; `bodyLength` < 0 sends no body. The exchange's
// state lives in Module.mowfieldFetches under the id returned, until EndFetch.
EM_JS(int, StartFetch, (const char* method, const char* url, const char* headers, const uint8_t* body,
                        int bodyLength, int follow, double maxBodyBytes, int cutAtCap), {
    const fetches = Module.mowfieldFetches || (Module.mowfieldFetches = { next: 1, live: new Map() });
    const id = fetches.next++;
    const entry = { phase: 0, failure: 0, error: "", status: 0, redirected: false, opaque: false, cut: false,
                    url: "", headers: "", chunks: [], waiting: 0, kept: 0, controller: new AbortController() };
    fetches.live.set(id, entry);
    function fail(kind, text) {
        if (entry.phase >= 2) return;
        entry.phase = 3;
        entry.failure = kind;
        entry.error = text;
        entry.controller.abort();
    }
    const init = { method: UTF8ToString(method), redirect: follow ? "follow" : "manual", credentials: "omit",
                   cache: "no-store", signal: entry.controller.signal };
    try {
        const fields = UTF8ToString(headers).split("\n");
        init.headers = new Headers();
        for (let i = 0; i + 1 < fields.length; i += 2) init.headers.append(fields[i], fields[i + 1]);
    } catch (e) {
        fail(3, String(e.message || e));
        return id;
    }
    if (bodyLength >= 0) init.body = HEAPU8.slice(body, body + bodyLength);
    fetch(UTF8ToString(url), init).then(function(response) {
        if (entry.phase >= 2) return;
        entry.status = response.status;
        entry.redirected = response.redirected;
        entry.url = response.url;
        if (response.type === "opaqueredirect") {
            entry.opaque = true;
            entry.phase = 2;
            return;
        }
        const lines = [];
        response.headers.forEach(function(value, name) { lines.push(name, value); });
        entry.headers = lines.join("\n");
        if (!cutAtCap && Number(response.headers.get("content-length")) > maxBodyBytes)
            return fail(2, "announced");
        entry.phase = 1;
        if (!response.body) {
            entry.phase = 2;
            return;
        }
        const reader = response.body.getReader();
        function pump() {
            return reader.read().then(function(part) {
                if (entry.phase >= 2) return;
                if (part.done) {
                    entry.phase = 2;
                    return;
                }
                let bytes = part.value;
                if (bytes.length > maxBodyBytes - entry.kept) {
                    if (!cutAtCap) return fail(2, "arrived");
                    bytes = bytes.subarray(0, maxBodyBytes - entry.kept);
                    entry.cut = true;
                }
                entry.chunks.push(bytes);
                entry.waiting += bytes.length;
                entry.kept += bytes.length;
                if (!entry.cut) return pump();
                entry.phase = 2;
                entry.controller.abort();  // the rest is never read
            });
        }
        return pump();
    }).catch(function(error) {
        if (entry.phase < 2) fail(1, String((error && error.message) || error));
    });
    return id;
});

EM_JS(int, FetchPhase, (int id), { return Module.mowfieldFetches.live.get(id).phase; });

EM_JS(double, FetchNumber, (int id, int field), {
    const entry = Module.mowfieldFetches.live.get(id);
    return [entry.status, entry.failure, entry.redirected, entry.cut, entry.opaque][field];
});

// A text of the exchange, malloc'ed (the caller frees it).
EM_JS(char*, FetchText, (int id, int text), {
    const entry = Module.mowfieldFetches.live.get(id);
    return allocateUTF8([entry.error, entry.url, entry.headers][text]);
});

EM_JS(double, FetchBytesWaiting, (int id), { return Module.mowfieldFetches.live.get(id).waiting; });

// Moves up to `room` bytes of the body that arrived into `into`; how many it moved.
EM_JS(int, TakeFetchedBytes, (int id, uint8_t* into, int room), {
    const entry = Module.mowfieldFetches.live.get(id);
    let moved = 0;
    while (entry.chunks.length > 0 && moved < room) {
        const chunk = entry.chunks[0];
        const take = Math.min(chunk.length, room - moved);
        HEAPU8.set(chunk.subarray(0, take), into + moved);
        moved += take;
        if (take === chunk.length) entry.chunks.shift();
        else entry.chunks[0] = chunk.subarray(take);
    }
    entry.waiting -= moved;
    return moved;
});

// Drops the exchange; one still under way is aborted.
EM_JS(void, EndFetch, (int id), {
    const entry = Module.mowfieldFetches.live.get(id);
    if (entry.phase < 2) entry.controller.abort();
    Module.mowfieldFetches.live.delete(id);
});

EM_JS(char*, BrowserUserAgent, (), { return allocateUTF8(navigator.userAgent); });
// clang-format on

std::string TakeText(char* text) {
    std::string out(text ? text : "");
    std::free(text);
    return out;
}

std::string Base64(std::string_view bytes) {
    static constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k) out += k <= n ? DIGITS[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// A URL's user name and password, %XX escapes read as bytes.
std::string Unescaped(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Milliseconds(std::chrono::milliseconds t) { return std::to_string(t.count()) + " ms"; }

// Body bytes taken from the page a piece at a time on the way to a file.
constexpr int FILE_PIECE_BYTES = 64 * 1024;

}  // namespace

struct HttpExchange::State {
    explicit State(HttpRequest request) : Request(std::move(request)), Start(std::chrono::steady_clock::now()) {}
    ~State() {
        if (!Done) End(Fail(HttpFailure::Cancelled, "dropped"));
    }

    void Begin();
    bool Poll();
    void End(HttpResponse response);
    bool TakeBody();  // false when the body file could not be written
    HttpResponse Answer();

    HttpRequest Request;
    std::chrono::steady_clock::time_point Start;
    HttpResponse Response;
    bool Done = false;
    int Id = 0;  // the page's fetch while one is under way
    std::FILE* File = nullptr;
    std::vector<unsigned char> Piece;  // for a body on its way to a file
    std::string Body;                  // the body so far, when it goes to memory
    size_t BodyBytes = 0;
};

void HttpExchange::State::Begin() {
    std::string why;
    std::optional<HttpUrl> url = ParseHttpUrl(Request.Url, &why);
    if (!url) return End(Fail(HttpFailure::BadUrl, why + ": refused before sending"));
    if (Request.Cancel && Request.Cancel->load()) return End(Fail(HttpFailure::Cancelled, "cancelled before sending"));
    why = HeaderProblem(Request);
    if (!why.empty()) return End(Fail(HttpFailure::BadHeader, why));

    std::string headers;
    bool credentials = false;
    for (const auto& [name, value] : Request.Headers) {
        if (EqualsIgnoringCase(name, "User-Agent")) continue;
        if (EqualsIgnoringCase(name, "Authorization")) credentials = true;
        headers += name + "\n" + value + "\n";
    }
    // A user name in the URL is what libcurl would send as Basic credentials; fetch() refuses such a URL.
    std::optional<HttpBasicAuth> auth = Request.BasicAuth;
    if (url->HasUserInfo) {
        const size_t colon = url->UserInfo.find(':');
        if (!auth)
            auth = HttpBasicAuth{Unescaped(url->UserInfo.substr(0, colon)),
                                 colon == std::string::npos ? "" : Unescaped(url->UserInfo.substr(colon + 1))};
        url->UserInfo.clear();
        url->HasUserInfo = false;
    }
    if (auth) {
        headers += "Authorization\nBasic " + Base64(auth->User + ":" + auth->Password) + "\n";
        credentials = true;
    }
    if (!Request.BodyFile.empty()) {
        File = std::fopen(Request.BodyFile.c_str(), "wb");
        if (!File) return End(Fail(HttpFailure::File, "cannot write " + Request.BodyFile.string()));
        Piece.resize(FILE_PIECE_BYTES);
    }
    const bool post = Request.Method == HttpMethod::Post;
    const bool follow = !post && !credentials && Request.MaxRedirects > 0;
    Id = StartFetch(post ? "POST" : "GET", url->Text().c_str(), headers.c_str(),
                    reinterpret_cast<const uint8_t*>(Request.Body.data()),
                    post ? static_cast<int>(Request.Body.size()) : -1, follow ? 1 : 0,
                    static_cast<double>(Request.MaxBodyBytes), Request.CutBodyAtCap ? 1 : 0);
}

void HttpExchange::State::End(HttpResponse response) {
    if (Id) EndFetch(Id);
    Id = 0;
    if (File) {
        const bool written = std::fclose(File) == 0;
        File = nullptr;
        if (response.Answered() && !written)
            response = Fail(HttpFailure::File, "cannot write " + Request.BodyFile.string());
    }
    // On any failure the body file goes: nobody is to read half an answer as a whole one.
    if (!response.Answered() && !Request.BodyFile.empty()) {
        std::error_code ec;
        std::filesystem::remove(Request.BodyFile, ec);
    }
    Response = std::move(response);
    Done = true;
}

bool HttpExchange::State::TakeBody() {
    const auto waiting = static_cast<size_t>(FetchBytesWaiting(Id));
    if (waiting == 0) return true;
    if (!File) {
        const size_t had = Body.size();
        Body.resize(had + waiting);
        BodyBytes += TakeFetchedBytes(Id, reinterpret_cast<uint8_t*>(Body.data() + had), static_cast<int>(waiting));
        return true;
    }
    for (;;) {
        const int n = TakeFetchedBytes(Id, Piece.data(), FILE_PIECE_BYTES);
        if (n == 0) return true;
        if (std::fwrite(Piece.data(), 1, static_cast<size_t>(n), File) != static_cast<size_t>(n)) return false;
        BodyBytes += static_cast<size_t>(n);
    }
}

HttpResponse HttpExchange::State::Answer() {
    HttpResponse r;
    r.FinalUrl = TakeText(FetchText(Id, FETCH_URL));
    if (r.FinalUrl.empty()) r.FinalUrl = Request.Url;
    if (FetchNumber(Id, FETCH_OPAQUE) != 0) {
        r.Failure = HttpFailure::TooManyRedirects;
        r.Error =
            "the server answered with a redirect, which this request may not follow in the browser (a "
            "page is not told where it leads)";
        return r;
    }
    if (!IsHttpUrl(r.FinalUrl)) return Fail(HttpFailure::BadUrl, "a redirect refused: it leaves http and https");
    r.Status = static_cast<int>(FetchNumber(Id, FETCH_STATUS));
    r.Redirects = FetchNumber(Id, FETCH_REDIRECTED) != 0 ? 1 : 0;
    r.BodyCut = FetchNumber(Id, FETCH_CUT) != 0;
    r.BodyBytes = BodyBytes;
    r.Body = std::move(Body);
    const std::string headers = TakeText(FetchText(Id, FETCH_HEADERS));
    size_t at = 0;
    while (at < headers.size()) {
        const size_t nameEnd = headers.find('\n', at);
        if (nameEnd == std::string::npos) break;
        size_t valueEnd = headers.find('\n', nameEnd + 1);
        if (valueEnd == std::string::npos) valueEnd = headers.size();
        r.Headers.emplace_back(headers.substr(at, nameEnd - at), headers.substr(nameEnd + 1, valueEnd - nameEnd - 1));
        at = valueEnd + 1;
    }
    return r;
}

bool HttpExchange::State::Poll() {
    if (Done) return true;
    if (Request.Cancel && Request.Cancel->load()) {
        End(Fail(HttpFailure::Cancelled, "cancelled"));
        return true;
    }
    const int phase = FetchPhase(Id);
    if (phase == BODY || phase == DONE) {
        if (!TakeBody()) {
            End(Fail(HttpFailure::File, "the body could not be written to " + Request.BodyFile.string()));
            return true;
        }
    }
    if (phase == DONE) {
        End(Answer());
        return true;
    }
    if (phase == FAILED) {
        const auto failure = static_cast<int>(FetchNumber(Id, FETCH_FAILURE));
        const std::string error = TakeText(FetchText(Id, FETCH_ERROR));
        if (failure == TOO_LARGE) {
            End(Fail(HttpFailure::BodyTooLarge,
                     "the answer's body is larger than " + std::to_string(Request.MaxBodyBytes) + " bytes"));
        } else if (failure == BAD_HEADER) {
            End(Fail(HttpFailure::BadHeader, "the browser refused a header: " + error));
        } else {
            End(Fail(HttpFailure::Network, "the request did not go through (" + error +
                                               "): the network, the host, or a CORS answer that does not allow "
                                               "this page; the browser does not say which"));
        }
        return true;
    }
    const auto waited = std::chrono::steady_clock::now() - Start;
    if (phase == WAITING && waited > Request.ConnectTimeout) {
        End(Fail(HttpFailure::Timeout,
                 "no answer within the connect timeout of " + Milliseconds(Request.ConnectTimeout)));
    } else if (waited > Request.TotalTimeout) {
        End(Fail(HttpFailure::Timeout, "the answer took longer than " + Milliseconds(Request.TotalTimeout)));
    }
    return Done;
}

HttpExchange::HttpExchange(HttpRequest request) : _state(std::make_unique<State>(std::move(request))) {
    _state->Begin();
}

HttpExchange::~HttpExchange() = default;

bool HttpExchange::Poll() { return _state->Poll(); }

const HttpResponse& HttpExchange::Response() const { return _state->Response; }

void StartNetworking() {}

const std::string& HttpUserAgent() {
    static const std::string agent = TakeText(BrowserUserAgent());
    return agent;
}

}  // namespace mf
