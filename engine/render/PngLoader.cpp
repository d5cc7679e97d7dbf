/*
 * Reads PNG files into textures and writes textures back as images through the stb libraries,
 * flipping rows both ways so that memory holds the bottom row first.
 */
#include "engine/render/PngLoader.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include "engine/data/AssetStore.h"

namespace mf {

std::shared_ptr<ImageTexture> LoadPng(const std::filesystem::path& file, const std::string& assetPath) {
    int w = 0, h = 0, channels = 0;
    stbi_set_flip_vertically_on_load(1);  // bottom row first, as the game addresses pixels
    // The 4 makes stb deliver RGBA whatever the file holds; channels receives the file's own count
    // and is not used.
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &channels, 4);
    if (!data) throw DataError(assetPath, "", std::string("not a readable PNG image: ") + stbi_failure_reason());
    auto t = std::make_shared<ImageTexture>(w, h, TextureFormat::RGBA32, false);
    std::copy(data, data + static_cast<size_t>(w) * h * 4, t->MutableBytes().begin());
    stbi_image_free(data);
    t->Apply();
    return t;
}

bool SaveImage(const ImageTexture& texture, const std::filesystem::path& file) {
    stbi_flip_vertically_on_write(1);
    const int w = texture.Width(), h = texture.Height();
    std::string ext = file.extension().string();
    // An exact ".tga" selects TGA, and any other extension gets PNG data. Both calls read four
    // bytes per pixel from the texture.
    if (ext == ".tga") return stbi_write_tga(file.c_str(), w, h, 4, texture.Bytes().data()) != 0;
    return stbi_write_png(file.c_str(), w, h, 4, texture.Bytes().data(), w * 4) != 0;
}

void RegisterImageLoaders(AssetStore& store) {
    store.RegisterFileLoader(".png", [](const std::filesystem::path& file, const std::string& path) {
        return std::static_pointer_cast<Asset>(LoadPng(file, path));
    });
}

}  // namespace mf
