// The browser build's HTTP client: none yet (engine/core/Platform.h). Every URL is refused up front,
// so settings name the reason, the analytics client keeps its events queued and starts no sender,
// and nothing ever waits on a request. The browser's fetch is to take this file's place.
#include "engine/net/HttpClient.h"

namespace mf {

bool IsHttpUrl(const std::string&, std::string* why) {
    if (why) *why = "the browser build has no HTTP client yet";
    return false;
}

std::string AppendUrlPath(const std::string&, std::string_view) { return {}; }

}  // namespace mf
