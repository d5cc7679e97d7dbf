// The HTTP transport of the browser build: none yet. Every URL is refused up front, so the analytics
// client keeps its events queued and starts no sender, and nothing waits on a request.
#include "engine/net/HttpClient.h"

#ifndef MOWFIELD_VERSION
#define MOWFIELD_VERSION "0.0.0"
#endif

namespace mf {

namespace {

constexpr const char* NO_TRANSPORT = "the browser build has no HTTP client yet";

}  // namespace

void StartNetworking() {}

bool IsHttpUrl(const std::string&, std::string* why) {
    if (why) *why = NO_TRANSPORT;
    return false;
}

const std::string& HttpUserAgent() {
    static const std::string agent = std::string("Mowfield/") + MOWFIELD_VERSION;
    return agent;
}

HttpResponse PerformHttpRequest(const HttpRequest&) {
    HttpResponse r;
    r.Failure = HttpFailure::BadUrl;
    r.Error = NO_TRANSPORT;
    return r;
}

}  // namespace mf
