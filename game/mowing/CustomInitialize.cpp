#include "game/mowing/CustomInitialize.h"

#include <vector>

#include "engine/scene/SceneObject.h"
#include "game/core/FrameStage.h"
#include "game/field/GrassGenerator.h"

namespace mf {

void CustomInitialize::OnStart() {
    GrassGenerator* generator = GetObject().FindComponentInChildren<GrassGenerator>();
    if (!generator || !_texture) return;
    // The field textures are the generator's designer data, so they are handed over the way scene
    // data sets them. The field model colours a field from the textures after the shape texture, so
    // the one texture is listed again as the colour texture: shape and colours both come from it.
    const FieldInfo* textures = generator->Type().FindField("_grassTextures");
    *static_cast<std::vector<std::shared_ptr<ImageTexture>>*>(textures->Access(static_cast<Component*>(generator))) = {
        _texture, _texture};
    // Cleared to grey, as the level manager clears every field's push map: nothing is pushed.
    auto clear = std::make_shared<ImageTexture>(1, 1, TextureFormat::ARGB32, false);
    clear->SetPixel(0, 0, {0.5f, 0.5f, 0.5f, 1});
    clear->Apply();
    generator->Generate(nullptr, 0, std::move(clear));
}

MF_REFLECT(CustomInitialize) {
    MF_FIELD(_texture);
    // Builds before the field's other components start (the grass volume needs the finished mesh).
    t.Stage(FrameStage::Setup);
}

}  // namespace mf
