/*
 * Builds a complete grass field for the mowing tests without running the generator's own set-up.
 * The scene object, its generator and the test share one field model, which gets its materials and
 * textures first, then blade positions, and last its colours through the same reset that a later
 * regrowth uses.
 */
#include "MowingFixture.h"

#include <vector>

#include "engine/render/Texture.h"
#include "engine/scene/SceneObject.h"

namespace mf::test {

void TestField::Regrow(Rgba color) const {
    data->Params.ResetField(std::vector<Rgba>(FieldParams::BLADE_COUNT, color));
}

TestField MakeField(Scene& scene, Vec3 origin, Rgba color, const std::string& name) {
    TestField f;
    f.object = scene.CreateObject(name);
    f.object->GetTransform().SetPosition(origin);
    f.generator = f.object->AddComponent<GrassGenerator>();
    f.data = std::make_shared<FieldData>();
    f.data->name = name;
    f.generator->Field = f.data;

    FieldParams& p = f.data->Params;
    p.SetGrassTransform(f.object);
    p.grassMaterial = std::make_shared<Material>();
    p.shadowMaterial = std::make_shared<Material>();
    // A new texture is opaque white: every cell of the shape is interior grass.
    const int size = FieldParams::TEXTURE_SIZE;
    auto shape = std::make_shared<ImageTexture>(size, size);
    auto colours = std::make_shared<ImageTexture>(size, size);
    p.CacheTextures({shape, colours}, f.data->InitialGrassCount);
    const float d = p.GrassDensity();
    // Positions use the same row-by-row index as the colours. At a spacing of 0.3125, blade (40,
    // 40) lies at (12.5, 0, 12.5).
    p.grassPositions.resize(FieldParams::BLADE_COUNT);
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c) p.grassPositions[static_cast<size_t>(Blade(c, r))] = {d * c, 0, d * r};
    f.Regrow(color);
    return f;
}

}  // namespace mf::test
