#include "engine/net/HttpClient.h"

#include <algorithm>
#include <cctype>

namespace mf {

bool HttpNamesEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::string_view> HttpResponse::Header(std::string_view name) const {
    for (const auto& [n, v] : Headers) {
        if (HttpNamesEqual(n, name)) return std::string_view(v);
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
        case HttpFailure::Tls: return "TLS failure";
        case HttpFailure::Cancelled: return "cancelled";
        case HttpFailure::Network: return "network error";
    }
    return "unknown";
}

}  // namespace mf
