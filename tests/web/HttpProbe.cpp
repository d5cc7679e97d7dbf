// A page of its own for the browser suite: it runs the HTTP client's exchanges on the browser's fetch,
// one per request the test hands it as JSON, and gives back each answer as JSON once Poll() says it is
// over. Polled from the page's timers as the game polls from its frames.
#include <emscripten.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/HttpClient.h"

namespace {

using Json = nlohmann::json;

std::vector<std::unique_ptr<mf::HttpExchange>> g_exchanges;
std::vector<std::filesystem::path> g_files;

}  // namespace

// {"url":..., "method":"POST", "body":..., "headers":[[name, value]], "user":..., "password":...,
//  "connectMs":..., "totalMs":..., "maxRedirects":..., "maxBodyBytes":..., "cut":true, "file":"/tmp/x"}
extern "C" EMSCRIPTEN_KEEPALIVE int probe_start(const char* text) {
    const Json j = Json::parse(text);
    mf::HttpRequest q;
    q.Url = j.value("url", "");
    q.Method = j.value("method", "GET") == "POST" ? mf::HttpMethod::Post : mf::HttpMethod::Get;
    q.Body = j.value("body", "");
    for (const auto& h : j.value("headers", Json::array())) q.Headers.emplace_back(h[0], h[1]);
    if (j.contains("user")) q.BasicAuth = mf::HttpBasicAuth{j["user"], j.value("password", "")};
    q.ConnectTimeout = std::chrono::milliseconds(j.value("connectMs", 3000));
    q.TotalTimeout = std::chrono::milliseconds(j.value("totalMs", 8000));
    q.MaxRedirects = j.value("maxRedirects", 5);
    q.MaxBodyBytes = j.value("maxBodyBytes", size_t{1024 * 1024});
    q.CutBodyAtCap = j.value("cut", false);
    q.BodyFile = j.value("file", "");
    g_files.push_back(q.BodyFile);
    g_exchanges.push_back(std::make_unique<mf::HttpExchange>(std::move(q)));
    return static_cast<int>(g_exchanges.size() - 1);
}

// The answer as JSON once the exchange is over; "" while it runs.
extern "C" EMSCRIPTEN_KEEPALIVE const char* probe_poll(int id) {
    static std::string out;
    out.clear();
    if (!g_exchanges[id]->Poll()) return out.c_str();
    const mf::HttpResponse& r = g_exchanges[id]->Response();
    Json headers = Json::object();
    for (const auto& [name, value] : r.Headers) headers[name] = value;
    std::error_code ec;
    const std::filesystem::path& file = g_files[id];
    const auto fileBytes = file.empty() ? -1 : static_cast<long long>(std::filesystem::file_size(file, ec));
    out = Json{{"failure", std::string(mf::HttpFailureName(r.Failure))},
               {"error", r.Error},
               {"status", r.Status},
               {"body", r.Body},
               {"bodyCut", r.BodyCut},
               {"bodyBytes", r.BodyBytes},
               {"headers", headers},
               {"finalUrl", r.FinalUrl},
               {"location", r.Location},
               {"redirects", r.Redirects},
               {"fileBytes", ec ? -1 : fileBytes}}
              .dump();
    return out.c_str();
}

int main() { return 0; }
