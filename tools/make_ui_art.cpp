// Writes the HUD atlas (hud.png and its sprite table hud_atlas.json) and the soft particle sprite
// into the given folder, normally assets/ui/. The output is deterministic.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "output_folder.h"
#include "ui_art.h"

int main(int argc, char** argv) {
    std::filesystem::path dir;
    if (const int failed = tools::OutputFolder(argc, argv, "make_ui_art", dir)) return failed;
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
