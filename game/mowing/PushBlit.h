// The fading pass of a field camera that renders the push map. That camera never clears its target,
// so the pushers' marks stay; copying the image through the fading material every frame is what lets
// them die away.
#pragma once

#include <memory>

#include "engine/render/Material.h"
#include "engine/scene/Component.h"

namespace mf {

class PushBlit : public Component {
    MF_TYPE(PushBlit)
public:
    void OnPostProcess(RenderTexture& source, RenderTexture& destination) override;

private:
    std::shared_ptr<Material> _fadingMaterial;
};

}  // namespace mf
