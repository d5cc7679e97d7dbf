// A stand-alone field built from one texture: shape and colours both come from it.
#include "game/mowing/CustomInitialize.h"

#include <gtest/gtest.h>

#include <memory>

#include "MowingFixture.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshDrawer.h"
#include "game/field/GrassGround.h"
#include "game/mowing/ShadowBlit.h"

namespace mf {
namespace {

using test::Blade;
using test::FieldOf;

// Grass on the left half (red, and one half-transparent column of blue), nothing on the right.
std::shared_ptr<ImageTexture> ShowcaseTexture() {
    auto t = std::make_shared<ImageTexture>(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // Gives three kinds of cell: alpha 0 from column 64 on, alpha 0.5 in column 10 and
            // alpha 1 in the other 63 columns.
            if (x >= 64)
                t->SetPixel(x, y, {0, 0, 0, 0});
            else if (x == 10)
                t->SetPixel(x, y, {0, 0, 1, 0.5f});
            else
                t->SetPixel(x, y, {1, 0, 0, 1});
        }
    return t;
}

TEST(CustomInitialize, BuildsTheFieldFromItsOneTexture) {
    Scene scene;
    SceneObject* root = scene.CreateObject("Showcase");
    // The root stays inactive until the ground, the grass, the camera and the texture are all in
    // place, because the field is built from them once it is activated.
    root->SetActive(false);
    SceneObject* ground = scene.CreateObject("Ground", root);
    ground->AddComponent<MeshFilter>()->Geometry = Mesh::Quad();
    MeshDrawer* groundRenderer = ground->AddComponent<MeshDrawer>();
    groundRenderer->SetSharedMaterial(std::make_shared<Material>());
    SceneObject* grass = scene.CreateObject("Grass", root);
    auto* generator = grass->AddComponent<GrassGenerator>();
    grass->AddComponent<GrassGround>();
    grass->AddComponent<ShadowBlit>();
    grass->AddComponent<MeshFilter>();
    grass->AddComponent<MeshDrawer>();
    scene.CreateObject("FieldCamera", grass)->AddComponent<Camera>();
    const std::shared_ptr<ImageTexture> texture = ShowcaseTexture();
    FieldOf<std::shared_ptr<ImageTexture>>(*root->AddComponent<CustomInitialize>(), "_texture") = texture;

    root->SetActive(true);
    scene.Frame().Run(0.02f);

    // A fatal check, since the lines below read through this pointer.
    ASSERT_NE(generator->Field, nullptr);
    const FieldParams& p = generator->Field->Params;
    // The left half is 64 columns of 128 cells, 8192 blades, so the half-transparent column counts
    // in full.
    EXPECT_EQ(generator->Field->InitialGrassCount, 64 * 128);
    EXPECT_EQ(p.grassColors[Blade(5, 70)], (Rgba{1, 0, 0, 1}));
    EXPECT_EQ(p.grassColors[Blade(10, 3)], (Rgba{0, 0, 1, 1}));  // a soft edge still grows a blade
    EXPECT_EQ(p.grassColors[Blade(100, 3)].a, 0);
    // The mask tells soft cells from solid ones: column 10 grows a blade and yet has mask 0,
    // whereas column 5 has 1.
    EXPECT_EQ(p.grassMask[Blade(10, 3)], 0);
    EXPECT_EQ(p.grassMask[Blade(5, 3)], 1);
    // Pointers are compared, so the ground must show the same texture object and not a copy of it.
    EXPECT_EQ(groundRenderer->GetMaterial()->GetTexture("_MainTex"), texture.get());
}

TEST(CustomInitialize, DoesNothingWithoutAGenerator) {
    Scene scene;
    SceneObject* o = scene.CreateObject("Empty");
    o->SetActive(false);
    FieldOf<std::shared_ptr<ImageTexture>>(*o->AddComponent<CustomInitialize>(), "_texture") = ShowcaseTexture();
    o->SetActive(true);
    scene.Frame().Run(0.02f);
    // Nothing may be created here: there is no child, and the one component is the
    // CustomInitialize added above.
    EXPECT_EQ(o->ChildCount(), 0);
    EXPECT_EQ(o->ComponentCount(), 1);
}

}  // namespace
}  // namespace mf
