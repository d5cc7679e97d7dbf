#include "engine/sdk/AdProvider.h"

#include "engine/sdk/HouseAdProvider.h"

namespace mf {

std::unique_ptr<AdProvider> MakeAdProvider(std::string_view name) {
    // The house network is always there, so the default works offline.
    if (name == HouseAdProvider::NAME) return std::make_unique<HouseAdProvider>();
    return nullptr;
}

}  // namespace mf
