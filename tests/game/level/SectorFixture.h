// A field sector built in code, as a designer would build one in a template: a root whose child 0 is
// the anchor of the next sector, a grass object with its generator, ground, shadow pass and field
// camera, and two borders. Private designer fields are set the way scene data sets
// them, through the described fields.
#pragma once

#include <memory>
#include <string>

#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/SceneObject.h"
#include "game/field/GrassGenerator.h"
#include "game/field/GrassGround.h"
#include "game/mowing/ShadowBlit.h"
#include "tests/support/FieldOf.h"

namespace mf::test {

// A shape texture that grows grass everywhere.
inline std::shared_ptr<Texture2D> ShapeTexture() {
    auto t = std::make_shared<Texture2D>(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) t->SetPixel(x, y, {1, 1, 1, 1});
    return t;
}

inline std::shared_ptr<Texture2D> FlatTexture(Rgba c) {
    auto t = std::make_shared<Texture2D>(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) t->SetPixel(x, y, c);
    return t;
}

inline std::shared_ptr<ObjectTemplate> MakeSectorTemplate(const std::string& name, float length = 44) {
    auto tpl = std::make_shared<ObjectTemplate>();
    auto root = std::make_shared<SceneObject>(nullptr, name);
    auto anchor = std::make_shared<SceneObject>(nullptr, "Anchor");
    anchor->GetTransform().SetLocalPosition({length, 0, 0});
    root->AddChildDetached(anchor);

    auto ground = std::make_shared<SceneObject>(nullptr, "Ground");
    ground->GetTransform().SetLocalPosition({20, 0, 20});
    ground->GetTransform().SetLocalScale({40, 1, 40});
    ground->AddComponent<MeshFilter>()->mesh = Mesh::Quad();
    auto groundMaterial = std::make_shared<Material>();
    ground->AddComponent<MeshRenderer>()->SetSharedMaterial(groundMaterial);
    root->AddChildDetached(ground);

    auto grass = std::make_shared<SceneObject>(nullptr, "Grass");
    root->AddChildDetached(grass);
    auto* generator = grass->AddComponent<GrassGenerator>();
    grass->AddComponent<MeshFilter>();
    grass->AddComponent<MeshRenderer>();
    grass->AddComponent<GrassGround>();
    grass->AddComponent<ShadowBlit>();
    auto camera = std::make_shared<SceneObject>(nullptr, "FieldCamera");
    camera->SetActive(false);
    camera->AddComponent<Camera>();
    grass->AddChildDetached(camera);

    FieldOf<std::vector<std::shared_ptr<Texture2D>>>(*generator, "_grassTextures") =
        std::vector<std::shared_ptr<Texture2D>>{ShapeTexture(), FlatTexture({1, 0, 0, 1}), FlatTexture({0, 0, 1, 1})};
    FieldOf<std::shared_ptr<Material>>(*generator, "_grassMaterial") = std::make_shared<Material>();
    FieldOf<std::shared_ptr<Material>>(*generator, "_shadowMaterial") = std::make_shared<Material>();
    std::vector<Ref<Collider>> borders;
    for (const char* b : {"EntryBorder", "ExitBorder"}) {
        auto border = std::make_shared<SceneObject>(nullptr, b);
        border->GetTransform().SetLocalPosition({std::string(b) == "EntryBorder" ? -1.0f : 42.0f, 1, 20});
        root->AddChildDetached(border);
        borders.emplace_back(border->AddComponent<BoxCollider>());
    }
    generator->Borders = borders;
    tpl->prototype = root;
    return tpl;
}

}  // namespace mf::test
