// The parts of an exchange that are the same whatever carries it (libcurl on the desktop, the browser's
// fetch in the page): what a request may say, what counts as a redirect and how a failure is made.
// For the two transports; callers use HttpClient.h.
#pragma once

#include <string>
#include <string_view>

#include "engine/net/HttpClient.h"

namespace mf {

bool EqualsIgnoringCase(std::string_view a, std::string_view b);
std::string Trim(std::string_view s);

// Why the request's headers may not be sent (a line break or a colon where it would let a value from
// outside add headers of its own), or empty when they may.
std::string HeaderProblem(const HttpRequest& request);

bool IsRedirect(int status);

HttpResponse Fail(HttpFailure failure, std::string error);

}  // namespace mf
