// Shared data loaded from files under assets/ (event channels, materials, templates, clip sets).
// Every reference to the same file gets the same instance.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/Reflection.h"

namespace mf {

class Asset : public std::enable_shared_from_this<Asset> {
public:
    virtual ~Asset() = default;
    virtual const TypeInfo& Type() const = 0;
    // Called once after the asset's fields have been loaded.
    virtual void OnLoaded() {}

    // The file it came from, relative to assets/ (empty for assets made at run time).
    const std::string& Path() const { return _path; }
    void SetPath(std::string path) { _path = std::move(path); }
    std::weak_ptr<const void> WeakSelf() const { return weak_from_this(); }

private:
    std::string _path;
};

}  // namespace mf
