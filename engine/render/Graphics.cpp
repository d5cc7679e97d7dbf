#include "engine/render/Graphics.h"

#include "engine/core/Assert.h"

namespace mf {

namespace {

// The asset's owner, shared: a held copy keeps what it reads and writes until it is made.
template <class T>
std::shared_ptr<T> Kept(T& asset) {
    std::shared_ptr<T> kept = std::static_pointer_cast<T>(asset.weak_from_this().lock());
    MOWFIELD_ASSERT(kept != nullptr);
    return kept;
}

}  // namespace

void Graphics::Blit(Texture& source, RenderTexture& destination) { Blit(source, destination, {1, 1}, {0, 0}); }

void Graphics::Blit(Texture& source, RenderTexture& destination, Vec2 scale, Vec2 offset) {
    if (_device) {
        _device->Blit(source, destination, nullptr, -1, scale, offset);
        return;
    }
    if (_holding) {
        Hold(source, destination, nullptr, -1, scale, offset);
        return;
    }
    destination.CopyLater(source, scale, offset);
}

void Graphics::Blit(Texture& source, RenderTexture& destination, Material& material, int pass) {
    if (_device) {
        _device->Blit(source, destination, &material, pass, {1, 1}, {0, 0});
        return;
    }
    if (_holding) Hold(source, destination, &material, pass, {1, 1}, {0, 0});
    // Headless, a material's pass is not simulated: the destination keeps what it had.
}

void Graphics::Hold(Texture& source, RenderTexture& destination, Material* material, int pass, Vec2 scale,
                    Vec2 offset) {
    _held.push_back({Kept(source), Kept(destination), material ? Kept(*material) : nullptr, pass, scale, offset});
}

void Graphics::SetDevice(GraphicsDevice* device) {
    _device = device;
    if (!device) return;
    _holding = false;
    for (HeldCopy& c : _held) device->Blit(*c.Source, *c.Destination, c.With.get(), c.Pass, c.Scale, c.Offset);
    _held.clear();
    _held.shrink_to_fit();
}

}  // namespace mf
