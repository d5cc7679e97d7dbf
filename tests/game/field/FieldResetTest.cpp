// Reusing a field: regrowing and recolouring, the push map, entities, fences and borders; the ground
// mapping, the level-of-detail switch and the borders that disappear after a given level.
#include <gtest/gtest.h>

#include <map>

#include "engine/render/Graphics.h"
#include "game/field/DisableBorder.h"
#include "tests/support/game/SectorFixture.h"

namespace mf::test {
namespace {

// Each FieldReset test builds a Sector, generates it, disturbs it the way play would, then calls
// ResetGrass and compares the field with its fresh state. The EntitiesPlacer and GrassGround tests
// skip generation and drive one component of the Sector directly, while the DisableBorder test
// needs only a bare Scene. Destroyed objects go at the end of a frame, so RunEndOfFrame has to run
// before anything counts what is left.
constexpr int COUNT = FieldParams::BLADE_COUNT;

std::shared_ptr<ObjectTemplate> StarTemplate() {
    auto t = std::make_shared<ObjectTemplate>();
    t->Prototype = std::make_shared<SceneObject>(nullptr, "Star");
    return t;
}

// Plays the field a little: cuts blades, marks the push map, opens and closes the doors as the
// level manager does.
void Play(Sector& s) {
    // Cuts blades 0, 3, 6 and so on up to COUNT - 1, since 16383 is 3 * 5461; blade 4 stays
    // standing.
    for (int i = 0; i < COUNT; i += 3) s.Params().grassColors[i].a = 0;
    s.generator->Field->GrassLeft = 0;
    s.generator->PushMap()->Fill({1, 0, 0, 1});
    // Only the entry is moved. The exit is just switched off, so the reset has a shift to undo on
    // one border and an active flag on both.
    s.entry->GetTransform().Translate({-7.1f, 0, 0});
    s.entry->SetActive(false);
    s.exit->SetActive(false);
}

// Counts the copies a GPU would make, by destination.
class CopyCounter : public GraphicsDevice {
public:
    CopyCounter() { Graphics::SetDevice(this); }
    ~CopyCounter() override { Graphics::SetDevice(nullptr); }
    CopyCounter(const CopyCounter&) = delete;
    CopyCounter& operator=(const CopyCounter&) = delete;
    void Blit(Texture&, RenderTexture& destination, Material*, int, Vec2, Vec2) override { ++Into[&destination]; }
    std::map<const RenderTexture*, int> Into;
};

TEST(FieldReset, ASpareDrawsItsPushMapAndGrassStateWhenItComesBackNotBefore) {
    for (bool spare : {false, true}) {
        const char* which = spare ? "spare" : "field of the chain";
        Sector s;
        CopyCounter gpu;
        s.generator->Generate(nullptr, s.level->GetTextureIndex(), s.level->ClearTexture, nullptr, nullptr, spare);
        auto* pass = static_cast<ShadowBlit*>(s.generator->GrassAndShadowUpdate.Get());
        const RenderTexture* pushMap = s.generator->PushMap();
        const RenderTexture* shadow = pass->ShadowTexture().get();
        EXPECT_EQ(gpu.Into[pushMap] > 0, !spare) << which;
        EXPECT_EQ(gpu.Into[shadow] > 0, !spare) << which;
        gpu.Into.clear();
        s.generator->ResetGrass(s.level->GetTextureIndex());
        pass->Reset();
        EXPECT_GT(gpu.Into[pushMap], 0) << which << " after it came back";
        EXPECT_GT(gpu.Into[shadow], 0) << which << " after it came back";
    }
}

TEST(FieldReset, RegrowsRecoloursClearsThePushMapAndRestoresTheBorders) {
    struct Case {
        const char* name;
        bool flat;
        Rgba colour;
    };
    // Generation takes its colours from the textures in both cases, so the green case shows a real
    // recolouring and the red one shows the cut blades regrowing in the texture's colour.
    const Case cases[] = {{"flat colour", true, {0, 1, 0, 1}}, {"colour texture", false, {1, 0, 0, 1}}};
    for (const Case& c : cases) {
        Sector s;
        s.generator->Generate(nullptr, s.level->GetTextureIndex(), s.level->ClearTexture);
        Play(s);
        // Read after Play has shifted the entry, so the rest position the reset must bring back is
        // this x plus 7.1.
        const float entryX = s.entry->GetTransform().Position().x;
        std::vector<Rgba> colours(COUNT, c.colour);
        if (c.flat)
            s.generator->ResetGrass(colours);
        else
            s.generator->ResetGrass(s.level->GetTextureIndex());

        // Blades 0, 3 and COUNT - 1 were cut and must regain alpha 1; blade 4 was never cut and
        // must come out the same.
        for (int i : {0, 3, 4, COUNT - 1}) EXPECT_EQ(s.Params().grassColors[i], c.colour) << c.name << " blade " << i;
        EXPECT_EQ(s.generator->Field->GrassLeft, 0.0f) << c.name;  // the level manager recounts it
        EXPECT_TRUE(Uniform(*s.generator->PushMap(), s.level->ClearTexture->GetPixel(0, 0))) << c.name;
        EXPECT_TRUE(s.entry->ActiveSelf()) << c.name;
        EXPECT_TRUE(s.exit->ActiveSelf()) << c.name;
        EXPECT_FLOAT_EQ(s.entry->GetTransform().Position().x, entryX + 7.1f) << c.name;
        if (c.flat)
            EXPECT_EQ(s.GroundMaterial().GetColor("_GrassColor"), c.colour) << c.name;
        else
            EXPECT_EQ(s.GroundMaterial().GetColor("_GrassColor"), Rgba(0, 0, 0, 0)) << c.name;
    }
}

TEST(FieldReset, FencesAreLiveOnlyOnTheCurrentFieldAndResetToTheirRestPose) {
    Sector s;
    s.generator->Generate(nullptr, s.level->GetTextureIndex(), s.level->ClearTexture);
    auto triggers = [&] {
        std::vector<bool> on;
        for (CutInteruction* c : s.obstacles) on.push_back(c->TriggerCollider()->Enabled());
        return on;
    };
    // Fences wait for the field to become current; other obstacles are live from generation on.
    EXPECT_EQ(triggers(), (std::vector<bool>{false, true, false}));
    s.generator->EnableFence();
    EXPECT_EQ(triggers(), (std::vector<bool>{true, true, true}));

    SceneObject* panel = s.obstacles[1]->FlyingPart() ? &s.obstacles[1]->FlyingPart()->GetObject() : nullptr;
    ASSERT_NE(panel, nullptr);
    const Vec3 rest = panel->GetTransform().LocalPosition();
    s.obstacles[1]->OnTriggerEnter(*s.entry->FindComponent<BoxCollider>());
    for (int i = 0; i < 25; ++i) s.scene.Frame().Run(0.02f);
    EXPECT_NE(panel->GetTransform().LocalPosition(), rest);  // knocked away

    s.generator->ResetGrass(s.level->GetTextureIndex());
    EXPECT_EQ(panel->GetTransform().LocalPosition(), rest);
    EXPECT_EQ(panel->GetTransform().LocalRotation(), Quat::Identity());
    EXPECT_EQ(triggers(), (std::vector<bool>{false, false, false}));  // whatever their type
}

TEST(FieldReset, ReRollsTheEntities) {
    SectorOptions o;
    o.spawnRate = 1;
    Sector s(o);
    s.generator->Generate(nullptr, s.level->GetTextureIndex(), s.level->ClearTexture);
    ASSERT_EQ(s.placer->Entities().size(), 3u);
    const Ref<SceneObject> first = s.placer->Entities()[0];
    s.placer->Entities()[1]->Destroy();  // a crate crushed during play
    s.scene.Frame().End();
    s.generator->ResetGrass(s.level->GetTextureIndex());
    s.scene.Frame().End();
    EXPECT_EQ(s.placer->Entities().size(), 3u);
    EXPECT_EQ(s.Crates(), 3);
    EXPECT_FALSE(first);  // the old entities are gone, new ones stand in their place
}

TEST(FieldReset, HiddenStartRowsComeBackWithoutRestoringTheirObstacles) {
    SectorOptions o;
    o.star = StarTemplate();
    Sector s(o);
    s.generator->Generate(nullptr, s.level->GetTextureIndex(), s.level->ClearTexture);
    s.generator->HideFence();
    EXPECT_TRUE(s.generator->IsFenceInactive());
    EXPECT_FALSE(s.rows[0]->ActiveSelf());
    EXPECT_TRUE(s.rows[1]->ActiveSelf());
    EXPECT_FALSE(s.rows[2]->ActiveSelf());

    // The first obstacle's star is gone (collected): only Restore would make a new one.
    ASSERT_NE(s.obstacles[0]->Star(), nullptr);
    s.obstacles[0]->Star()->Destroy();
    s.scene.Frame().End();
    s.generator->ResetGrass(s.level->GetTextureIndex());
    EXPECT_TRUE(s.rows[0]->ActiveSelf());
    EXPECT_TRUE(s.rows[2]->ActiveSelf());
    EXPECT_FALSE(s.generator->IsFenceInactive());
    EXPECT_EQ(s.obstacles[0]->Star(), nullptr);

    s.generator->ResetGrass(s.level->GetTextureIndex());  // an ordinary reset restores every obstacle
    ASSERT_NE(s.obstacles[0]->Star(), nullptr);
    EXPECT_FALSE(s.obstacles[0]->Star()->ActiveSelf());
}

TEST(EntitiesPlacer, SpawnRateDecidesWhetherAGroupGetsItsOneEntity) {
    struct Case {
        float rate;
        size_t expected;
    };
    for (const Case c : {Case{0, 0}, Case{1, 3}}) {
        SectorOptions o;
        o.spawnRate = c.rate;
        Sector s(o);
        s.placer->Setup();
        ASSERT_EQ(s.placer->Entities().size(), c.expected) << "rate " << c.rate;
        for (size_t g = 0; g < c.expected; ++g) {
            SceneObject* e = s.placer->Entities()[g].Get();
            EXPECT_EQ(e->Parent(), s.root);
            EXPECT_EQ(e->Name(), "Crate");
            // At one of its group's spots, turned about the vertical only.
            const Vec3 p = e->GetTransform().Position();
            bool atSpot = false;
            for (int k = 0; k < 2; ++k)
                atSpot |= p == s.placerObject->Child(static_cast<int>(g))->Child(k)->GetTransform().Position();
            EXPECT_TRUE(atSpot) << "group " << g;
            EXPECT_NEAR((e->GetTransform().Rotation() * Vec3::Up()).y, 1.0f, 1e-5f);
        }
        s.placer->Clear();
        s.placer->Clear();  // nothing left to destroy: no effect
        s.scene.Frame().End();
        EXPECT_EQ(s.Crates(), 0);
        EXPECT_TRUE(s.placer->Entities().empty());
    }
}

TEST(GrassGround, MapsOneCopyOfTheTextureOntoTheField) {
    struct Case {
        float groundMinX, groundMaxX, fieldX;
        float scaleX, offsetX;
    };
    const Case cases[] = {{10, 50, 10, 1, 0}, {0, 80, 20, 2, -0.5f}, {30, 50, 10, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        Sector s;
        const std::shared_ptr<Material> shared = s.ground->FindComponent<MeshDrawer>()->SharedMaterial();
        s.ground->GetTransform().SetPosition({(c.groundMinX + c.groundMaxX) / 2, 0, 20});
        s.ground->GetTransform().SetLocalScale({c.groundMaxX - c.groundMinX, 1, 40});
        s.grass->GetTransform().SetPosition({c.fieldX, 0, 0});
        auto texture = SolidTexture(128, {0, 1, 1, 1});
        s.grassGround->Setup(texture);
        Material& m = s.GroundMaterial();
        EXPECT_EQ(m.GetTexture("_MainTex"), texture.get());
        EXPECT_EQ(m.GetColor("_GrassColor"), Rgba(0, 0, 0, 0));
        EXPECT_FLOAT_EQ(m.GetTextureScale("_MainTex").x, c.scaleX);
        EXPECT_FLOAT_EQ(m.GetTextureOffset("_MainTex").x, c.offsetX);
        EXPECT_FLOAT_EQ(m.GetTextureScale("_MainTex").y, 1);
        EXPECT_FLOAT_EQ(m.GetTextureOffset("_MainTex").y, 0);

        s.grassGround->Setup(Rgba(0.2f, 0.3f, 0.4f, 1));  // a flat colour keeps the texture
        EXPECT_EQ(m.GetTexture("_MainTex"), texture.get());
        EXPECT_EQ(m.GetColor("_GrassColor"), Rgba(0.2f, 0.3f, 0.4f, 1));
        EXPECT_EQ(shared->GetTexture("_MainTex"), nullptr);  // the ground works on its own copy
    }
}

TEST(DisableBorder, HidesItsObjectOnlyWhenItsLevelIsCompleted) {
    Scene scene;
    SceneObject* border = scene.CreateObject("Border");
    auto* d = border->AddComponent<DisableBorder>();
    FieldOf<int>(*d, "_fieldIndex") = 3;
    const struct {
        int level;
        // The steps run on one border, so their order matters: level 4 comes before 3 to show that
        // a later level does not hide it, only an equal one, and the hiding step comes last.
        bool activeAfter;
    } steps[] = {{1, true}, {2, true}, {4, true}, {3, false}};
    for (const auto& step : steps) {
        d->OnFieldCompleted(step.level);
        EXPECT_EQ(border->ActiveSelf(), step.activeAfter) << "level " << step.level;
    }
}

}  // namespace
}  // namespace mf::test
