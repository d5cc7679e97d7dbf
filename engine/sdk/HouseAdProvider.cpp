/*
 * Serves picture cards from the ads folder under the game's assets as creatives. Initialise lists
 * the folder once and keeps only the card names; each Load takes the next name in turn, rebuilds
 * the file paths from it and decodes the pictures afresh. The folder, the names and the turn
 * counter have no lock, because both calls come from the one loading worker.
 */
#include "engine/sdk/HouseAdProvider.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include <stb_image.h>

namespace mf {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view LANDSCAPE = "_landscape.png";
constexpr std::string_view PORTRAIT = "_portrait.png";

fs::path CardFile(const fs::path& folder, const std::string& card, std::string_view orientation) {
    std::string name = card;
    name.append(orientation.data(), orientation.size());
    return folder / name;
}

// The size test must come first: for a shorter name the subtraction would wrap and substr would
// throw.
bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

bool ReadAdImage(const fs::path& file, AdImage& image, std::string& error) {
    // The per-thread flag: the main thread may be loading textures with its own setting.
    stbi_set_flip_vertically_on_load_thread(1);
    int w = 0, h = 0, channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &channels, 4);
    if (!data) {
        error = file.filename().string() + ": not a readable PNG image (" + stbi_failure_reason() + ") in " +
                file.parent_path().string();
        return false;
    }
    image.Width = w;
    image.Height = h;
    // The cast makes the whole product size_t, so it cannot overflow int; 1920 x 1080 needs
    // 8,294,400 bytes.
    image.Rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

bool HouseAdProvider::Initialise(const AdProviderSetup& setup, AdWorker&, AdError& error) {
    _folder = setup.AssetsFolder / FOLDER;
    _cards.clear();
    std::error_code ec;
    // With the error_code forms a missing or unreadable folder ends the loop instead of throwing,
    // and the empty list is reported below.
    for (fs::directory_iterator it(_folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (EndsWith(name, LANDSCAPE)) _cards.push_back(name.substr(0, name.size() - LANDSCAPE.size()));
    }
    // Directory order is unspecified; sorting keeps the turn order the same on every machine.
    std::sort(_cards.begin(), _cards.end());
    if (_cards.empty()) {
        error.ErrorCode = AdError::NO_FILL;
        std::string message("no house ads (NAME_landscape.png) under ");
        message.append(_folder.string());
        error.Message.Set(message);
        return false;
    }
    return true;
}

bool HouseAdProvider::Load(const AdLoadRequest& request, AdCreative& creative, AdError& error) {
    if (_cards.empty()) {
        error.ErrorCode = AdError::NO_FILL;
        error.Message.Set("the house network has no cards");
        return false;
    }
    // Three cards go out as 0, 1, 2, 0. The counter advances even when the load then fails, so one
    // bad card does not block the rest.
    const std::string& card = _cards[_next++ % _cards.size()];
    AdImage landscape;
    std::string message;
    if (!ReadAdImage(CardFile(_folder, card, LANDSCAPE), landscape, message)) {
        error.ErrorCode = AdError::BAD_CREATIVE;
        error.Message.Set(message);
        return false;
    }
    creative.Id = card;
    creative.ClickUrl.assign("house://");
    creative.ClickUrl.append(card);
    creative.Frames.push_back(std::move(landscape));
    const fs::path portraitFile = CardFile(_folder, card, PORTRAIT);
    std::error_code ec;
    if (fs::exists(portraitFile, ec)) {
        AdImage portrait;
        if (!ReadAdImage(portraitFile, portrait, message)) {
            error.ErrorCode = AdError::BAD_CREATIVE;
            error.Message.Set(message);
            return false;
        }
        creative.PortraitFrames.push_back(std::move(portrait));
    }
    creative.Revenue = 0;
    // Written for interstitials too, since a new AdCreative starts with a reward of one booster.
    creative.Reward.Label.Set(request.Format == AdFormat::Rewarded ? "booster" : "");
    creative.Reward.Amount = request.Format == AdFormat::Rewarded ? 1 : 0;
    return true;
}

}  // namespace mf
