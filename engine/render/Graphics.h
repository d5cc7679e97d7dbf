// Copies between textures. Without a GPU (headless runs) a plain copy is exact on the CPU side (made
// when the destination's pixels are next read) and a copy through a material's pass is skipped, as
// shaders are not simulated; with a GPU backend installed both draw for real.
#pragma once

#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace mf {

// Implemented by the GPU backend.
class GraphicsDevice {
public:
    virtual ~GraphicsDevice() = default;
    virtual void Blit(Texture& source, RenderTexture& destination, Material* material, int pass, Vec2 scale,
                      Vec2 offset) = 0;
};

class Graphics {
public:
    // Copies source into destination, resampling to its size.
    static void Blit(Texture& source, RenderTexture& destination);
    // Copies while sampling the source at (uv x scale + offset).
    static void Blit(Texture& source, RenderTexture& destination, Vec2 scale, Vec2 offset);
    // Draws the source into the destination through a material's pass.
    static void Blit(Texture& source, RenderTexture& destination, Material& material, int pass = -1);

    static void SetDevice(GraphicsDevice* device) { _device = device; }
    static GraphicsDevice* Device() { return _device; }

private:
    static inline GraphicsDevice* _device = nullptr;
};

}  // namespace mf
