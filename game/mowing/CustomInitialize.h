// Builds a stand-alone grass field from a single texture, for scenes outside the chain of fields
// (menus, showcases): the texture gives both the shape of the grass and its colours.
#pragma once

#include <memory>

#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

namespace mf {

class CustomInitialize : public Component {
    MF_TYPE(CustomInitialize)
public:
    // At start rather than on creation: the field's set-up looks through the whole sector, which
    // only counts as live once every object in it has been switched on.
    void OnStart() override;

private:
    std::shared_ptr<ImageTexture> _texture;
};

}  // namespace mf
