// Small building blocks shared by the mowing tests: designer fields set the way scene data sets them,
// and a grass field whose blade model is filled directly (no meshes, no sector template).
#pragma once

#include <memory>
#include <string>

#include "engine/scene/Scene.h"
#include "game/field/FieldData.h"
#include "game/field/GrassGenerator.h"
#include "tests/support/FieldOf.h"

namespace mf::test {

// One grass field: a scene object at `origin` with a generator holding a fully grown field model
// (every blade stands, coloured `color`) and the field's own grass and shadow materials.
struct TestField {
    SceneObject* object = nullptr;
    GrassGenerator* generator = nullptr;
    std::shared_ptr<FieldData> data;

    FieldParams& Params() const { return data->Params; }
    Rgba& Blade(int index) const { return data->Params.grassColors[static_cast<size_t>(index)]; }
    bool Stands(int index) const { return Blade(index).a > 0; }
    // Cuts a blade the way the mower does, so the count and the shadow pass see it.
    void Cut(int index) const { data->Params.CutBlade(index); }
    // A fresh model for the same field, as a regrowth does: every blade of the shape stands again.
    void Regrow(Rgba color) const;
};

TestField MakeField(Scene& scene, Vec3 origin = {}, Rgba color = {0.2f, 0.6f, 0.4f, 1},
                    const std::string& name = "Grass");

// Blade index of grid column c, row r.
constexpr int Blade(int c, int r) { return r * FieldParams::TEXTURE_SIZE + c; }

}  // namespace mf::test
