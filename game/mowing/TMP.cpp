/*
 * Computes a direction image pixel by pixel when the component is created and saves it under the
 * game folder, creating the target directory beforehand.
 */
#include "game/mowing/TMP.h"

#include <system_error>

#include "engine/prefs/Prefs.h"
#include "engine/render/PngLoader.h"
#include "engine/render/Texture.h"
#include "game/core/GameFolder.h"

namespace mf {

Rgba TMP::PushNormal(int x, int y) {
    const Vec2 v = Vec2{static_cast<float>(x - CENTER), static_cast<float>(y - CENTER)}.Normalized();
    // Pixel (511, 255) has direction (1, 0), giving red 1 and blue 0.5.
    return {0.5f + 0.5f * v.x, 0, 0.5f + 0.5f * v.y, 1};
}

std::filesystem::path TMP::OutputPath() { return GameFolder() / "Textures" / "grassPushNormals.tga"; }

void TMP::OnCreate() {
    ImageTexture image(IMAGE_SIZE, IMAGE_SIZE, TextureFormat::ARGB32, false);
    for (int y = 0; y < IMAGE_SIZE; ++y)
        for (int x = 0; x < IMAGE_SIZE; ++x) image.SetPixel(x, y, PushNormal(x, y));
    image.Apply();

    // A machine without a home folder has nowhere to put the image; the tool then simply writes nothing.
    std::filesystem::path file;
    try {
        file = OutputPath();
    } catch (const PrefsError&) {
        return;
    }
    std::error_code ec;
    // With an error code passed, a failure here does not throw and the save is still tried.
    std::filesystem::create_directories(file.parent_path(), ec);
    SaveImage(image, file);
}

MF_REFLECT(TMP) {}

}  // namespace mf
