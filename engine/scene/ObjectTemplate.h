// A designer-built object hierarchy stored as an asset and copied into the scene at run time
// (Scene::Instantiate). The prototype never becomes active: its hooks never run.
#pragma once

#include <memory>

#include "engine/scene/Asset.h"
#include "engine/scene/SceneObject.h"

namespace mf {

class ObjectTemplate : public Asset {
    MF_TYPE(ObjectTemplate)
public:
    std::shared_ptr<SceneObject> Prototype;
};

}  // namespace mf
