#include "engine/render/Graphics.h"

namespace mf {

void Graphics::Blit(Texture& source, RenderTexture& destination) { Blit(source, destination, {1, 1}, {0, 0}); }

void Graphics::Blit(Texture& source, RenderTexture& destination, Vec2 scale, Vec2 offset) {
    if (_device) {
        _device->Blit(source, destination, nullptr, -1, scale, offset);
        return;
    }
    const int w = destination.Width(), h = destination.Height();
    std::vector<Rgba>& out = destination.MutablePixels();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Vec2 uv{(static_cast<float>(x) + 0.5f) / static_cast<float>(w), (static_cast<float>(y) + 0.5f) / static_cast<float>(h)};
            out[static_cast<size_t>(y) * w + x] = source.Sample({uv.x * scale.x + offset.x, uv.y * scale.y + offset.y});
        }
}

void Graphics::Blit(Texture& source, RenderTexture& destination, Material& material, int pass) {
    if (_device) {
        _device->Blit(source, destination, &material, pass, {1, 1}, {0, 0});
        return;
    }
    if (&source != &destination) Blit(source, destination);
}

}  // namespace mf
