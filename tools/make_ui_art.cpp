// Writes the HUD atlas (hud.png and its sprite table hud_atlas.json) and the soft particle sprite
// into the given folder, normally assets/ui/. The output is deterministic.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "ui_art.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argc > 0 ? argv[0] : "make_ui_art");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", dir.string().c_str(), ec.message().c_str());
        return 1;
    }
    constexpr int SIDE = 512;
    uiart::Picture atlas(SIDE, SIDE);
    std::vector<uiart::Placed> placed;
    if (!uiart::Pack(uiart::HudSprites(), SIDE, atlas, placed)) {
        std::fprintf(stderr, "the HUD sprites do not fit a %d-pixel atlas\n", SIDE);
        return 1;
    }
    if (!uiart::WritePng(atlas, dir / "hud.png") || !uiart::WriteTable(placed, SIDE, dir / "hud_atlas.json") ||
        !uiart::WritePng(uiart::ParticleSprite(), dir / "particle.png")) {
        std::fprintf(stderr, "cannot write into %s\n", dir.string().c_str());
        return 1;
    }
    std::printf("wrote %s\n", dir.string().c_str());
    return 0;
}
