// A material: a shader name and named properties (textures with scale and offset, colours, vectors,
// floats). Each field copies its own materials so per-field values never leak between fields.
// Setting a property that exists already allocates nothing.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"
#include "engine/scene/Asset.h"

namespace mf {

struct MaterialTexture {
    MF_STRUCT(MaterialTexture)
    std::string Name;
    std::shared_ptr<Texture> Image;
    Vec2 Scale{1, 1};
    Vec2 Offset{0, 0};
};

struct MaterialColor {
    MF_STRUCT(MaterialColor)
    std::string Name;
    Rgba Value = Rgba::White();
};

struct MaterialVector {
    MF_STRUCT(MaterialVector)
    std::string Name;
    Vec4 Value;
};

struct MaterialFloat {
    MF_STRUCT(MaterialFloat)
    std::string Name;
    float Value = 0;
};

class Material : public Asset {
    MF_TYPE(Material)
public:
    std::string Shader;
    // Draw after opaque geometry, blended.
    bool Transparent = false;
    // Lower draws first within its queue.
    int RenderOrder = 0;

    std::shared_ptr<Material> Copy() const;

    void SetTexture(std::string_view name, std::shared_ptr<Texture> texture);
    Texture* GetTexture(std::string_view name) const;
    void SetTextureScale(std::string_view name, Vec2 scale);
    void SetTextureOffset(std::string_view name, Vec2 offset);
    Vec2 GetTextureScale(std::string_view name) const;
    Vec2 GetTextureOffset(std::string_view name) const;
    void SetColor(std::string_view name, Rgba value);
    Rgba GetColor(std::string_view name) const;
    void SetVector(std::string_view name, Vec4 value);
    Vec4 GetVector(std::string_view name) const;
    void SetNumber(std::string_view name, float value);
    float GetNumber(std::string_view name) const;
    bool HasProperty(std::string_view name) const;

    const std::vector<MaterialTexture>& Textures() const { return _textures; }
    const std::vector<MaterialColor>& Colors() const { return _colors; }
    const std::vector<MaterialVector>& Vectors() const { return _vectors; }
    const std::vector<MaterialFloat>& Floats() const { return _floats; }
    // Grows with every property change, for the renderer's uniform cache.
    uint32_t Version() const { return _version; }

private:
    MaterialTexture& TextureSlot(std::string_view name);

    std::vector<MaterialTexture> _textures;
    std::vector<MaterialColor> _colors;
    std::vector<MaterialVector> _vectors;
    std::vector<MaterialFloat> _floats;
    uint32_t _version = 1;
};

}  // namespace mf
