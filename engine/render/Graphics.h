// Copies between textures. Without a GPU (headless runs) a plain copy is exact on the CPU side (made
// when the destination's pixels are next read) and a copy through a material's pass is skipped, as
// shaders are not simulated; with a GPU backend installed both draw for real.
//
// A game that will have a GPU, but not yet (its window still opening while the scene starts), holds
// its copies instead: they wait, keeping their textures and materials alive, and the device makes
// them in order the moment it is installed (with their materials as they are then). Their
// destinations' CPU-side pixels do not show them.
#pragma once

#include <memory>
#include <vector>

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

    // Installing a device first makes the copies held until then.
    static void SetDevice(GraphicsDevice* device);
    static GraphicsDevice* Device() { return _device; }
    // From now until a device is installed, copies wait for it.
    static void HoldCopies() { _holding = true; }
    static size_t HeldCopies() { return _held.size(); }

private:
    struct HeldCopy {
        std::shared_ptr<Texture> Source;
        std::shared_ptr<RenderTexture> Destination;
        std::shared_ptr<Material> With;  // null for a plain copy
        int Pass = -1;
        Vec2 Scale;
        Vec2 Offset;
    };
    static void Hold(Texture& source, RenderTexture& destination, Material* material, int pass, Vec2 scale,
                     Vec2 offset);

    static inline GraphicsDevice* _device = nullptr;
    static inline bool _holding = false;
    static inline std::vector<HeldCopy> _held;
};

}  // namespace mf
