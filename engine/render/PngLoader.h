// Texture files for the asset store.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/Texture.h"

namespace mf {

class AssetStore;

// Reads a PNG into a ImageTexture with the pixel order the game uses (bottom row first).
// Throws DataError naming the file when it is missing or not a readable PNG.
std::shared_ptr<ImageTexture> LoadPng(const std::filesystem::path& file, const std::string& assetPath);
// Writes a texture as PNG or TGA (by extension); false when the file cannot be written.
bool SaveImage(const ImageTexture& texture, const std::filesystem::path& file);
// Lets the store load .png files.
void RegisterImageLoaders(AssetStore& store);

}  // namespace mf
