#include "engine/sdk/AdProvider.h"

#include <mutex>
#include <utility>

#include "engine/sdk/HouseAdProvider.h"

namespace mf {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::pair<std::string, AdProviderFactory>> factories;
};

Registry& Providers() {
    static Registry registry;
    return registry;
}

}  // namespace

void RegisterAdProvider(std::string name, AdProviderFactory factory) {
    Registry& r = Providers();
    std::lock_guard lock(r.mutex);
    for (auto& [n, f] : r.factories)
        if (n == name) {
            f = std::move(factory);
            return;
        }
    r.factories.emplace_back(std::move(name), std::move(factory));
}

std::unique_ptr<AdProvider> MakeAdProvider(std::string_view name) {
    // The house network is always there, so the default works offline.
    if (name == HouseAdProvider::NAME) return std::make_unique<HouseAdProvider>();
    Registry& r = Providers();
    std::lock_guard lock(r.mutex);
    for (auto& [n, f] : r.factories)
        if (n == name) return f();
    return nullptr;
}

}  // namespace mf
