/*
 * Copies the camera's image to its destination, through the fading material if one is set,
 * otherwise unchanged.
 */
#include "game/mowing/PushBlit.h"

#include "engine/render/Graphics.h"

namespace mf {

void PushBlit::OnPostProcess(RenderTexture& source, RenderTexture& destination) {
    if (_fadingMaterial)
        Graphics::Blit(source, destination, *_fadingMaterial);
    else
        Graphics::Blit(source, destination);
}

MF_REFLECT(PushBlit) { MF_FIELD(_fadingMaterial); }

}  // namespace mf
