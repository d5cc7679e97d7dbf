// Loads scenes, object templates and assets from the assets/ folder. Asset references are paths
// relative to assets/ and may not leave it. Every path is loaded once; later references share it.
// Broken files throw DataError, and nothing of a failed scene reaches the scene.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/DataError.h"
#include "engine/scene/Asset.h"
#include "engine/scene/ObjectTemplate.h"

namespace mf {

class Scene;
class SceneObject;

class AssetStore {
public:
    // Makes an asset from a file that is not JSON (textures, sounds), by file extension.
    using FileLoader =
        std::function<std::shared_ptr<Asset>(const std::filesystem::path& file, const std::string& path)>;

    explicit AssetStore(std::filesystem::path root);

    const std::filesystem::path& Root() const { return _root; }
    // The file behind an asset path; throws DataError when the path leaves assets/.
    std::filesystem::path Resolve(std::string_view path) const;

    std::shared_ptr<Asset> Load(std::string_view path);
    template <class T>
    std::shared_ptr<T> Load(std::string_view path) {
        auto asset = Load(path);
        auto typed = std::dynamic_pointer_cast<T>(asset);
        if (!typed)
            throw DataError(std::string(path), "",
                            "expected a " + std::string(T::TYPE_NAME) + " asset, got " + asset->Type().Name);
        return typed;
    }
    std::shared_ptr<ObjectTemplate> LoadTemplate(std::string_view path) { return Load<ObjectTemplate>(path); }

    // Loads a scene file into `scene`: everything is built first and joins the scene only when the
    // whole file loaded. `file` is a path relative to assets/ or any file on disk.
    void LoadScene(Scene& scene, const std::filesystem::path& file);

    void RegisterFileLoader(std::string extension, FileLoader loader);
    // Adds an asset made at run time under a path, as if loaded from it.
    void Put(std::string path, std::shared_ptr<Asset> asset);

private:
    std::shared_ptr<Asset> LoadFile(const std::string& key, const std::filesystem::path& file);
    std::shared_ptr<Asset> BuildFile(const std::string& key, const nlohmann::json& j);

    std::filesystem::path _root;
    std::map<std::string, std::shared_ptr<Asset>, std::less<>> _cache;
    std::set<std::string, std::less<>> _loading;  // guards against templates that include themselves
    std::map<std::string, FileLoader, std::less<>> _fileLoaders;
};

}  // namespace mf
