// Sound files for the asset store: WAV and OGG (Vorbis), decoded through libsndfile.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

namespace mf {

class AssetStore;

// Decodes a mono or stereo sound file into a clip. Throws DataError naming `assetPath` when the
// file is missing, not a readable sound, empty, or has more than two channels.
std::shared_ptr<AudioClip> LoadAudioClip(const std::filesystem::path& file, const std::string& assetPath);
// Lets the store load .wav and .ogg files.
void RegisterAudioLoaders(AssetStore& store);

}  // namespace mf
