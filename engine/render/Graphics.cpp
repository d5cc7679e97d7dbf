#include "engine/render/Graphics.h"

namespace mf {

void Graphics::Blit(Texture& source, RenderTexture& destination) { Blit(source, destination, {1, 1}, {0, 0}); }

void Graphics::Blit(Texture& source, RenderTexture& destination, Vec2 scale, Vec2 offset) {
    if (_device) {
        _device->Blit(source, destination, nullptr, -1, scale, offset);
        return;
    }
    destination.CopyLater(source, scale, offset);
}

void Graphics::Blit(Texture& source, RenderTexture& destination, Material& material, int pass) {
    if (_device) {
        _device->Blit(source, destination, &material, pass, {1, 1}, {0, 0});
        return;
    }
    // Headless, a material's pass is not simulated: the destination keeps what it had.
}

}  // namespace mf
