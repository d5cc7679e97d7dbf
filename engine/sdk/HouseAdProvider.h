// The built-in house network: cross-promotion cards for the studio's other games, shipped with the
// game under assets/ads/, so ads work offline and by default. Each card is a pair of pictures,
// NAME_landscape.png and NAME_portrait.png (the portrait one may be missing). Loads hand the cards out
// in turn; each load reads and decodes its card on the worker.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/sdk/AdProvider.h"

namespace mf {

class HouseAdProvider : public AdProvider {
public:
    static constexpr const char* NAME = "house";
    static constexpr const char* FOLDER = "ads";

    std::string_view Name() const override { return NAME; }
    bool Initialise(const AdProviderSetup& setup, AdWorker& worker, AdError& error) override;
    bool Load(const AdLoadRequest& request, AdCreative& creative, AdError& error) override;

    // The cards found by Initialise, by name, in order.
    const std::vector<std::string>& Cards() const { return _cards; }

private:
    std::filesystem::path _folder;
    std::vector<std::string> _cards;
    size_t _next = 0;
};

// Reads a PNG into 8-bit RGBA, bottom row first. Safe on any thread. False (with `error`) when the
// file is missing or not a readable PNG.
bool ReadAdImage(const std::filesystem::path& file, AdImage& image, std::string& error);

}  // namespace mf
