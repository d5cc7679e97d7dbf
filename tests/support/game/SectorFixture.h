// Field sectors built in code, laid out as designers build sector templates: the root with its
// anchor first, a 40 x 40 ground, the grass object with its generator, ground colouring, shadow pass
// and push-map camera, and two border colliders. `Sector` builds one in a live scene, with three fence
// rows (an obstacle with its trigger and a kinematic loose part in each) and one entity placer;
// `MakeSectorTemplate` builds one as a template for the level manager to lay out. Private designer
// fields are set the way scene data sets them, through the described fields.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshDrawer.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/field/EntitiesPlacer.h"
#include "game/field/GrassGenerator.h"
#include "game/field/GrassGround.h"
#include "game/level/LevelManager.h"
#include "game/mowing/ShadowBlit.h"
#include "game/objects/CutInteruction.h"
#include "tests/support/FieldOf.h"

namespace mf::test {

// Blades along a field's side (the size of the designer textures).
inline constexpr int SIDE = FieldParams::TEXTURE_SIZE;

// Fills a square texture, `width` on both sides, with one colour. Each call makes a new one, so
// painting on it leaves the others alone.
inline std::shared_ptr<ImageTexture> SolidTexture(int width, Rgba c) {
    auto t = std::make_shared<ImageTexture>(width, width);
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x) t->SetPixel(x, y, c);
    return t;
}

// Opaque mid-grey. A Sector gives one to its level manager as ClearTexture, and a fresh one each
// time keeps sectors from sharing pixels.
inline std::shared_ptr<ImageTexture> ClearGrey() {
    auto t = std::make_shared<ImageTexture>(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) t->SetPixel(x, y, {0.5f, 0.5f, 0.5f, 1});
    return t;
}

// What a test may vary in a Sector. The defaults give a full white shape, a red and a blue colour
// texture, and 3 groups x 2 spots = 6 places for crates. The texture and star pointers are shared
// with the sector, not deep-copied.
struct SectorOptions {
    std::shared_ptr<ImageTexture> shape = SolidTexture(128, {1, 1, 1, 1});
    std::vector<Rgba> colourTextures = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    bool noRandomness = false;
    float spawnRate = 0.5f;
    int groups = 3;
    int spotsPerGroup = 2;
    InteructionType middleRowType = InteructionType::Other;
    std::shared_ptr<ObjectTemplate> star;  // the obstacles' star template, if any
};

// The raw pointers point to objects and components that `scene` owns, so they hold only while
// those live. As the first member, `scene` is destroyed last, after the lists and shared materials
// below it.
struct Sector {
    Scene scene;
    LevelManager* level = nullptr;
    SceneObject* root = nullptr;
    SceneObject* ground = nullptr;
    SceneObject* grass = nullptr;
    SceneObject* camera = nullptr;
    SceneObject* entry = nullptr;
    SceneObject* exit = nullptr;
    SceneObject* placerObject = nullptr;
    GrassGenerator* generator = nullptr;
    GrassGround* grassGround = nullptr;
    EntitiesPlacer* placer = nullptr;
    std::vector<SceneObject*> rows;
    std::vector<CutInteruction*> obstacles;
    std::shared_ptr<ObjectTemplate> crate;
    std::shared_ptr<Material> grassMaterial = std::make_shared<Material>();
    std::shared_ptr<Material> shadowMaterial = std::make_shared<Material>();

    // Obstacles carry this layer and their panels PART_LAYER. The two must stay different, since
    // the constructor switches off collision between them as a pair of layers.
    static constexpr int OBSTACLE_LAYER = 11;
    static constexpr int PART_LAYER = 12;

    // Builds the whole tree but runs no scene update, so a test can still change fields before the
    // first one. Everything under the root is placed in local coordinates, so `at` shifts the
    // sector as a whole.
    explicit Sector(const SectorOptions& o = {}, Vec3 at = {}) {
        // Seeded before anything is built, so later draws from the shared generator start from the
        // same state for every Sector.
        Random::Shared().Seed(1234);
        // A loose part must not cut its own obstacle.
        scene.Systems().Get<PhysicsWorld>().SetLayerCollision(OBSTACLE_LAYER, PART_LAYER, false);
        level = scene.CreateObject("Level")->AddComponent<LevelManager>();
        level->ClearTexture = ClearGrey();

        root = scene.CreateObject("Sector");
        root->GetTransform().SetPosition(at);
        // Created before the other children, which makes it child 0 of the root. Its x of 40 is
        // the far edge of the ground, which is centred at 20 and 40 wide.
        scene.CreateObject("Anchor", root)->GetTransform().SetLocalPosition({40, 0, 0});

        ground = scene.CreateObject("Ground", root);
        ground->GetTransform().SetLocalPosition({20, 0, 20});
        ground->GetTransform().SetLocalScale({40, 1, 40});
        ground->AddComponent<MeshFilter>()->Geometry = Mesh::Quad();
        ground->AddComponent<MeshDrawer>()->SetSharedMaterial(std::make_shared<Material>());

        grass = scene.CreateObject("Grass", root);
        generator = grass->AddComponent<GrassGenerator>();
        grassGround = grass->AddComponent<GrassGround>();
        grass->AddComponent<ShadowBlit>();
        grass->AddComponent<MeshFilter>();
        grass->AddComponent<MeshDrawer>();
        camera = scene.CreateObject("FieldCamera", grass);
        camera->AddComponent<Camera>();
        camera->SetActive(false);

        entry = scene.CreateObject("EntryBorder", root);
        entry->GetTransform().SetLocalPosition({-1, 0.6f, 20});
        exit = scene.CreateObject("ExitBorder", root);
        exit->GetTransform().SetLocalPosition({42, 0.6f, 20});
        // Entry first, exit second, as in MakeSectorTemplate. They stand at x = -1 and x = 42: 1
        // before the ground's near edge and 2 past its far edge at 40.
        generator->Borders = {entry->AddComponent<BoxCollider>(), exit->AddComponent<BoxCollider>()};
        // The shape has to be element 0, with the colour textures after it; the defaults give
        // white, red, blue.
        std::vector<std::shared_ptr<ImageTexture>> textures{o.shape};
        for (Rgba c : o.colourTextures) textures.push_back(SolidTexture(128, c));
        // Fields are looked up by a string, so renaming one in its class also means changing the
        // name here; the compiler will not point it out.
        FieldOf<std::vector<std::shared_ptr<ImageTexture>>>(*generator, "_grassTextures") = textures;
        FieldOf<std::shared_ptr<Material>>(*generator, "_grassMaterial") = grassMaterial;
        FieldOf<std::shared_ptr<Material>>(*generator, "_shadowMaterial") = shadowMaterial;
        if (o.noRandomness)
            for (const char* f : {"_heightRandom", "_tiltRandom", "_positionRandom", "_thicknessRandom"})
                FieldOf<float>(*generator, f) = 0;

        // Fence rows: row / segment / obstacle, the obstacle two levels below its row.
        SceneObject* fences = scene.CreateObject("Fences", root);
        for (int r = 0; r < 3; ++r) {
            SceneObject* row = scene.CreateObject("Row" + std::to_string(r), fences);
            // The rows stand at z = 10, 20 and 30, all at x = 5.
            row->GetTransform().SetLocalPosition({5, 0, 10.0f + 10.0f * r});
            rows.push_back(row);
            SceneObject* segment = scene.CreateObject("Segment", row);
            SceneObject* obstacle = scene.CreateObject("Obstacle", segment);
            obstacle->SetLayer(OBSTACLE_LAYER);
            auto* trigger = obstacle->AddComponent<BoxCollider>();
            trigger->SetIsTrigger(true);
            // Reaches past the 0.15 x 6 panel in x and z. At 6.4 long with rows 10 apart,
            // neighbouring triggers stay 3.6 clear of each other.
            trigger->SetSize({1.4f, 1.6f, 6.4f});
            SceneObject* panel = scene.CreateObject("Panel", obstacle);
            panel->SetLayer(PART_LAYER);
            // Half the panel's height of 1.1, so its lower edge rests at y = 0.
            panel->GetTransform().SetLocalPosition({0, 0.55f, 0});
            panel->AddComponent<BoxCollider>()->SetSize({0.15f, 1.1f, 6});
            panel->AddComponent<PhysicsBody>()->SetIsKinematic(true);
            auto* cut = obstacle->AddComponent<CutInteruction>();
            // Only row 1 takes the option; with the default the rows are Fence, Other, Fence.
            cut->ObstacleType = r == 1 ? o.middleRowType : InteructionType::Fence;
            FieldOf<std::shared_ptr<ObjectTemplate>>(*cut, "_starPrefab") = o.star;
            obstacles.push_back(cut);
        }

        crate = std::make_shared<ObjectTemplate>();
        // Crates() counts by this name, so the two must change together.
        crate->Prototype = std::make_shared<SceneObject>(nullptr, "Crate");
        placerObject = scene.CreateObject("Placer", root);
        placer = placerObject->AddComponent<EntitiesPlacer>();
        FieldOf<float>(*placer, "_spawnRate") = o.spawnRate;
        FieldOf<std::vector<std::shared_ptr<ObjectTemplate>>>(*placer, "_prefabs") = {crate};
        // Group g, spot p sits at x = 3 + 10g, z = 5 + 3p: with the defaults x is 3, 13 or 23 and
        // z is 5 or 8. The placer and groups are not moved themselves, so these are also positions
        // relative to the root.
        for (int g = 0; g < o.groups; ++g) {
            SceneObject* group = scene.CreateObject("Group" + std::to_string(g), placerObject);
            for (int p = 0; p < o.spotsPerGroup; ++p)
                scene.CreateObject("Spot" + std::to_string(p), group)
                    ->GetTransform()
                    .SetLocalPosition({3.0f + 10.0f * g, 0, 5.0f + 3.0f * p});
        }
    }

    // Needs the generator to have its Field already; there is no null check. The reference allows
    // tests to change the parameters in place.
    FieldParams& Params() { return generator->Field->Params; }
    Material& GroundMaterial() { return *ground->FindComponent<MeshDrawer>()->GetMaterial(); }
    // `k` must be a valid index into the generator's meshes; it is not checked, and a negative one
    // turns into a huge index.
    const Mesh& Lod(int k) { return *generator->LOD->Meshes()[static_cast<size_t>(k)]; }
    // Null while the grass object's filter holds no mesh, as the constructor assigns none.
    const Mesh* Shown() { return grass->FindComponent<MeshFilter>()->Geometry.get(); }
    // Children of the sector root made from the crate template.
    int Crates() {
        int n = 0;
        // Looks at direct children only, not at the placer's groups. A crate marked for
        // destruction can still be a child, so it is left out of the count.
        for (int i = 0; i < root->ChildCount(); ++i)
            n += root->Child(i)->Name() == "Crate" && !root->Child(i)->MarkedForDestruction();
        return n;
    }
};

// True when every pixel of the render texture equals `C`.
inline bool Uniform(const RenderTexture& t, Rgba c) {
    // Compares exactly, with no tolerance for rounding. A texture without pixels counts as
    // uniform.
    for (const Rgba& p : t.Pixels())
        if (!(p == c)) return false;
    return true;
}

// Builds the tree with no scene behind it, so children are joined by AddChildDetached instead of
// CreateObject. `length` moves only the anchor: at the default 44 it lies 4 past the 40-wide
// ground, and ground and borders stay where they are.
inline std::shared_ptr<ObjectTemplate> MakeSectorTemplate(const std::string& name, float length = 44) {
    auto tpl = std::make_shared<ObjectTemplate>();
    auto root = std::make_shared<SceneObject>(nullptr, name);
    auto anchor = std::make_shared<SceneObject>(nullptr, "Anchor");
    anchor->GetTransform().SetLocalPosition({length, 0, 0});
    root->AddChildDetached(anchor);

    auto ground = std::make_shared<SceneObject>(nullptr, "Ground");
    ground->GetTransform().SetLocalPosition({20, 0, 20});
    ground->GetTransform().SetLocalScale({40, 1, 40});
    ground->AddComponent<MeshFilter>()->Geometry = Mesh::Quad();
    auto groundMaterial = std::make_shared<Material>();
    ground->AddComponent<MeshDrawer>()->SetSharedMaterial(groundMaterial);
    root->AddChildDetached(ground);

    auto grass = std::make_shared<SceneObject>(nullptr, "Grass");
    root->AddChildDetached(grass);
    auto* generator = grass->AddComponent<GrassGenerator>();
    grass->AddComponent<MeshFilter>();
    grass->AddComponent<MeshDrawer>();
    grass->AddComponent<GrassGround>();
    grass->AddComponent<ShadowBlit>();
    auto camera = std::make_shared<SceneObject>(nullptr, "FieldCamera");
    camera->SetActive(false);
    camera->AddComponent<Camera>();
    grass->AddChildDetached(camera);

    // The same order and colours as the SectorOptions defaults: the white shape first, then red
    // and blue.
    FieldOf<std::vector<std::shared_ptr<ImageTexture>>>(*generator, "_grassTextures") =
        std::vector<std::shared_ptr<ImageTexture>>{SolidTexture(128, {1, 1, 1, 1}), SolidTexture(128, {1, 0, 0, 1}),
                                                   SolidTexture(128, {0, 0, 1, 1})};
    FieldOf<std::shared_ptr<Material>>(*generator, "_grassMaterial") = std::make_shared<Material>();
    FieldOf<std::shared_ptr<Material>>(*generator, "_shadowMaterial") = std::make_shared<Material>();
    std::vector<Ref<Collider>> borders;
    // The order of names fixes the order of Borders, entry before exit. The name also picks the x
    // position, -1 or 42, so a third name would land at 42 too.
    for (const char* b : {"EntryBorder", "ExitBorder"}) {
        auto border = std::make_shared<SceneObject>(nullptr, b);
        border->GetTransform().SetLocalPosition({std::string(b) == "EntryBorder" ? -1.0f : 42.0f, 1, 20});
        root->AddChildDetached(border);
        borders.emplace_back(border->AddComponent<BoxCollider>());
    }
    generator->Borders = borders;
    // Set last, once the tree and the references inside it are complete; the template then keeps
    // the root alive after the local pointers go.
    tpl->Prototype = root;
    return tpl;
}

}  // namespace mf::test
