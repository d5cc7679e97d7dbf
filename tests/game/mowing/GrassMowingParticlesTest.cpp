// The mowing particles: how the marker holder becomes an emitter, which segments of the cutter edge
// emit and in what colour, when the character counts as mowing, and the vehicle's rear clippings.
#include "game/mowing/GrassMowingParticles.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "MowingFixture.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/SceneObject.h"
#include "game/level/LevelManager.h"
#include "game/mowing/CarHandler.h"
#include "game/player/CharacterControll.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FixedStep.h"

namespace mf {
namespace {

using test::STEP_DT;
constexpr Rgba GRASS{0.2f, 0.6f, 0.4f, 1};

// The level manager's particle template: an emitter whose first child is a second emitter.
std::shared_ptr<ObjectTemplate> ParticleTemplate() {
    auto t = std::make_shared<ObjectTemplate>();
    t->Prototype = std::make_shared<SceneObject>(nullptr, "GrassParticles");
    t->Prototype->AddComponent<ParticleSystem>();
    auto second = std::make_shared<SceneObject>(nullptr, "Second");
    second->AddComponent<ParticleSystem>();
    t->Prototype->AddChildDetached(second);
    return t;
}

// A character at `position` facing +z, with a cutter (local x scale `cutterScale`) carrying a marker
// holder 0.5 in front of it; the markers are in the holder's space. With `vehicle`, the cutter sits
// under a CarHandler between the character and the cutter.
class ParticleRig {
public:
    ParticleRig(Vec3 position, const std::vector<Vec3>& markers, float cutterScale = 1, bool vehicle = false)
        : field(test::MakeField(scene, {}, GRASS)) {
        LevelManager* manager = LevelManager::Instance();
        manager->SetEnabled(false);  // it would clear a nearly mowed field under the test
        manager->AddField(field.generator);
        manager->GrassMowingParticle = ParticleTemplate();

        body = scene.CreateObject("Character");
        body->GetTransform().SetPosition(position);
        character = body->AddComponent<CharacterControll>();
        SceneObject* cutterParent = body;
        if (vehicle) {
            car = scene.CreateObject("Vehicle", body);
            for (int i = 0; i < 2; ++i) backward[i] = scene.CreateObject("Back", car)->AddComponent<ParticleSystem>();
            handler = car->AddComponent<CarHandler>();
            test::FieldOf<std::vector<Ref<ParticleSystem>>>(*handler, "_backwardParticles") = {backward[0],
                                                                                               backward[1]};
            cutterParent = car;
        }
        cutter = scene.CreateObject("Cutter", cutterParent);
        cutter->GetTransform().SetLocalScale({cutterScale, 1, 1});
        holder = scene.CreateObject("Markers", cutter);
        holder->GetTransform().SetLocalPosition({0, 0, 0.5f / cutterScale});
        setup = holder->AddComponent<GrassMowingParticles>();
        test::FieldOf<float>(*setup, "_normalOffset") = 0.25f;
        test::FieldOf<int>(*setup, "_particlesPerTriangle") = 20;
        for (const Vec3& m : markers) scene.CreateObject("Vertex", holder)->GetTransform().SetLocalPosition(m);
    }

    // Frames at a steady stick deflection `speed` (the character neither turns nor moves: its
    // movement parameters are all zero).
    void Run(int frames, float speed = 1) {
        for (int i = 0; i < frames; ++i) {
            character->TargetDirection = Vec3::Forward() * speed;
            scene.Frame().Run(STEP_DT);
        }
    }
    GrassMowingParticles* Emitter() const {
        std::vector<GrassMowingParticles*> all;
        cutter->FindComponentsInChildren<GrassMowingParticles>(all);
        return all.size() == 1 ? all[0] : nullptr;
    }
    float Rate(int emitter) const { return Emitter()->Emitter(emitter)->RatePerSecond; }
    // The four blades around a world point.
    std::array<int, 4> Cell(Vec3 world) const {
        bool inside = false;
        return field.Params().GetIndicesClosestTo(world, inside);
    }

    Scene scene;
    test::TestField field;
    SceneObject* body = nullptr;
    CharacterControll* character = nullptr;
    SceneObject* car = nullptr;
    CarHandler* handler = nullptr;
    std::array<ParticleSystem*, 2> backward{};
    SceneObject* cutter = nullptr;
    SceneObject* holder = nullptr;
    GrassMowingParticles* setup = nullptr;
};

// Five markers across the cutter edge, one unit apart; the middle ones (1 and 3) sit at x ∓ 0.5.
const std::vector<Vec3> EDGE = {{-1, 0, 0}, {-0.5f, 0, 0}, {0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}};
const Vec3 ON_FIELD{10, 0, 10.1f};

TEST(GrassMowingParticles, TheMarkerHolderBecomesAnEmitterWithTheMarkersFirst) {
    ParticleRig rig(ON_FIELD, EDGE);
    rig.Run(3);

    GrassMowingParticles* emitter = rig.Emitter();
    ASSERT_NE(emitter, nullptr) << "the holder is gone, only the emitter copy is left";
    SceneObject& copy = emitter->GetObject();
    EXPECT_EQ(copy.Parent(), rig.cutter);
    ASSERT_EQ(copy.ChildCount(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(copy.Child(i)->Name(), "Vertex") << i;
    EXPECT_EQ(copy.Child(5)->Name(), "Second");

    const Mesh& mesh = *emitter->EmissionMesh();
    EXPECT_EQ(mesh.Name, "GrassParticles");
    ASSERT_EQ(mesh.Vertices().size(), 6u);
    // The markers kept their world places: the copy sits at the template's placement, the holder
    // 0.5 further on.
    for (int i = 0; i < 5; ++i) {
        const Vec3 expected = EDGE[static_cast<size_t>(i)] + Vec3{0, 0, 0.5f};
        EXPECT_LT(Distance(mesh.Vertices()[static_cast<size_t>(i)], expected), 1e-5f) << i;
        EXPECT_EQ(mesh.Normals()[static_cast<size_t>(i)], Vec3::Up());
    }
    for (int e = 0; e < 2; ++e) {
        const ParticleShape& shape = emitter->Emitter(e)->Shape;
        EXPECT_TRUE(shape.Enabled) << e;
        EXPECT_EQ(shape.Type, ParticleShapeType::MeshEdges) << e;
        EXPECT_EQ(shape.Geometry, emitter->EmissionMesh()) << e;
        EXPECT_FLOAT_EQ(shape.NormalOffset, 0.25f) << e;
    }
    EXPECT_EQ(emitter->Emitter(1)->GetObject().Name(), "Second");
}

// A template without a particle system is a designer's slip: the holder still becomes one silent
// emitter, and the copy never copies itself again (that looped at start-up, growing without end).
TEST(GrassMowingParticles, ATemplateWithoutAParticleSystemIsCopiedOnce) {
    ParticleRig rig(ON_FIELD, EDGE);
    auto bare = std::make_shared<ObjectTemplate>();
    bare->Prototype = std::make_shared<SceneObject>(nullptr, "NoParticles");
    bare->Prototype->AddChildDetached(std::make_shared<SceneObject>(nullptr, "Second"));
    LevelManager::Instance()->GrassMowingParticle = bare;
    rig.Run(5);

    std::vector<GrassMowingParticles*> all;
    rig.cutter->FindComponentsInChildren<GrassMowingParticles>(all, true);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->GetObject().Name(), "NoParticles");
    EXPECT_EQ(all[0]->Emitter(0), nullptr);
    EXPECT_EQ(rig.cutter->ChildCount(), 1);
}

TEST(GrassMowingParticles, TrianglesRunInOverlappingTriplesOverTheMarkersAndTheTemplateChildren) {
    struct Case {
        const char* name;
        int markers;
        std::vector<int> triangles;  // the template's one child is the last vertex
    };
    const Case cases[] = {
        {"five markers", 5, {1, 2, 0, 3, 4, 2}},
        {"four markers: the last triangle ends on the template's child", 4, {1, 2, 0, 3, 4, 2}},
        {"three markers", 3, {1, 2, 0}},
        {"one marker: two vertices, no triangle", 1, {}},
    };
    for (const Case& c : cases) {
        std::vector<Vec3> markers(EDGE.begin(), EDGE.begin() + c.markers);
        ParticleRig rig(ON_FIELD, markers);
        rig.Run(3);
        GrassMowingParticles* emitter = rig.Emitter();
        ASSERT_NE(emitter, nullptr) << c.name;
        EXPECT_EQ(emitter->Triangles(), c.triangles) << c.name;
        const std::vector<uint32_t>& meshTriangles = emitter->EmissionMesh()->Triangles();
        EXPECT_EQ(std::vector<int>(meshTriangles.begin(), meshTriangles.end()), c.triangles) << c.name;
        const float rate = 20.0f * static_cast<float>(c.triangles.size() / 3);
        EXPECT_FLOAT_EQ(rig.Rate(0), rate) << c.name;
        EXPECT_FLOAT_EQ(rig.Rate(1), rate) << c.name;
        EXPECT_EQ(rig.character->IsMowing, rate > 0) << c.name;
    }
}

TEST(GrassMowingParticles, OnlyAMovingCharacterOverStandingGrassMows) {
    struct Case {
        const char* name;
        Vec3 position;
        float speed;
        bool cutEverything;
        int triangles;
        bool mowing;
    };
    const Case cases[] = {
        {"running over grass", ON_FIELD, 1, false, 2, true},
        {"crawling over grass", ON_FIELD, 0.11f, false, 2, true},
        {"standing still over grass", ON_FIELD, 0.1f, false, 2, false},
        {"running over mowed ground", ON_FIELD, 1, true, 0, false},
        {"running with the edge off the field", {-5, 0, 10}, 1, false, 0, false},
        {"half the edge over the field's near side", {0.2f, 0, 10.1f}, 1, false, 1, true},
    };
    for (const Case& c : cases) {
        ParticleRig rig(c.position, EDGE);
        if (c.cutEverything)
            for (Rgba& blade : rig.field.Params().grassColors) blade.a = 0;
        rig.Run(3, c.speed);
        GrassMowingParticles* emitter = rig.Emitter();
        ASSERT_NE(emitter, nullptr) << c.name;
        EXPECT_EQ(emitter->Triangles().size(), static_cast<size_t>(c.triangles * 3)) << c.name;
        EXPECT_EQ(rig.character->IsMowing, c.mowing) << c.name;
        const float rate = c.mowing ? 20.0f * static_cast<float>(c.triangles) : 0.0f;
        EXPECT_FLOAT_EQ(rig.Rate(0), rate) << c.name;
        EXPECT_FLOAT_EQ(rig.Rate(1), rate) << c.name;
    }
}

TEST(GrassMowingParticles, AWiderCutterThrowsMoreClippings) {
    for (const float scale : {0.5f, 1.0f, 2.0f}) {
        ParticleRig rig(ON_FIELD, {{-0.2f, 0, 0}, {0, 0, 0}, {0.2f, 0, 0}}, scale);
        rig.Run(3);
        EXPECT_FLOAT_EQ(rig.Rate(0), scale * 20.0f) << scale;
    }
}

TEST(GrassMowingParticles, ASegmentTakesTheColourOfTheFirstStandingBladeAroundItsMiddle) {
    ParticleRig rig(ON_FIELD, EDGE);
    rig.Run(1);  // the holder hands over to the emitter
    const Vec3 middle = ON_FIELD + Vec3{-0.5f, 0, 0.5f};
    const Rgba lastStanding{0.9f, 0.8f, 0.1f, 0.5f};
    const std::array<int, 4> cell = rig.Cell(middle);
    for (int i = 0; i < 3; ++i) rig.field.Blade(cell[static_cast<size_t>(i)]).a = 0;
    rig.field.Blade(cell[3]) = lastStanding;
    rig.Run(2);

    GrassMowingParticles* emitter = rig.Emitter();
    ASSERT_NE(emitter, nullptr);
    ASSERT_EQ(emitter->Colors().size(), 2u);
    EXPECT_EQ(emitter->Colors()[0], lastStanding);
    EXPECT_EQ(emitter->Colors()[1], GRASS);
    // The shared vertex 2 was tinted by the first segment, then by the second.
    const std::vector<Rgba>& tints = emitter->EmissionMesh()->Colors();
    const Rgba first{lastStanding.r * 1.1f, lastStanding.g * 1.1f, lastStanding.b * 1.1f, 1};
    const Rgba second{GRASS.r * 1.1f, GRASS.g * 1.1f, GRASS.b * 1.1f, 1};
    for (int v : {0, 1}) EXPECT_EQ(tints[static_cast<size_t>(v)], first) << v;
    for (int v : {2, 3, 4}) EXPECT_EQ(tints[static_cast<size_t>(v)], second) << v;
    EXPECT_EQ(tints[5], (Rgba{1, 0, 0, 1})) << "the template's child never cut and is still unsampled";
}

TEST(GrassMowingParticles, TintsStayOnceTheGrassUnderThemIsGone) {
    ParticleRig rig(ON_FIELD, EDGE);
    rig.Run(3);
    for (Rgba& blade : rig.field.Params().grassColors) blade.a = 0;
    rig.Run(1);
    GrassMowingParticles* emitter = rig.Emitter();
    ASSERT_NE(emitter, nullptr);
    EXPECT_TRUE(emitter->Triangles().empty());
    EXPECT_EQ(emitter->EmissionMesh()->Colors()[0], (Rgba{GRASS.r * 1.1f, GRASS.g * 1.1f, GRASS.b * 1.1f, 1}));
    EXPECT_FALSE(rig.character->IsMowing);
}

TEST(GrassMowingParticles, AReEnabledCutterStartsSilent) {
    ParticleRig rig(ON_FIELD, EDGE);
    rig.Run(3);
    ASSERT_GT(rig.Rate(0), 0);
    rig.cutter->SetActive(false);
    rig.cutter->SetActive(true);
    EXPECT_EQ(rig.Rate(0), 0);
    EXPECT_EQ(rig.Rate(1), 0);
}

TEST(GrassMowingParticles, TheVehicleThrowsTheGrassColoursOutBehind) {
    ParticleRig rig(ON_FIELD, EDGE, 1, true);
    rig.Run(1);
    const Rgba left{0.1f, 0.5f, 0.2f, 1}, right{0.7f, 0.9f, 0.3f, 1};
    for (int b : rig.Cell(ON_FIELD + Vec3{-0.5f, 0, 0.5f})) rig.field.Blade(b) = left;
    for (int b : rig.Cell(ON_FIELD + Vec3{0.5f, 0, 0.5f})) rig.field.Blade(b) = right;
    rig.Run(2);

    EXPECT_TRUE(rig.character->IsMowing);
    for (ParticleSystem* p : rig.backward) {
        EXPECT_FLOAT_EQ(p->RatePerSecond, CarHandler::BACKWARD_RATE);
        EXPECT_EQ(p->GetObject().Parent(), rig.body) << "handed to the vehicle's parent";
    }
    EXPECT_EQ(rig.backward[0]->StartColor, left * 0.8f);
    EXPECT_EQ(rig.backward[1]->StartColor, right * 0.8f) << "the colour half-way along the edge";

    rig.Run(2, 0);
    EXPECT_FALSE(rig.character->IsMowing);
    for (ParticleSystem* p : rig.backward) EXPECT_EQ(p->RatePerSecond, 0);
    EXPECT_EQ(rig.backward[0]->StartColor, left * 0.8f) << "the last colours stay";
}

TEST(GrassMowingParticles, MowingFramesAllocateNothing) {
    // The vehicle's emitter also feeds the rear spray, so this covers both kinds of cutter.
    ParticleRig rig(ON_FIELD, EDGE, 1, true);
    rig.Run(5);  // set-up, then the emitters' pools and edge lists reach their size
    ASSERT_TRUE(rig.character->IsMowing);
    // Cutting and uncutting the edge switches triangles on and off from frame to frame.
    const std::array<int, 4> cell = rig.Cell(ON_FIELD + Vec3{0.5f, 0, 0.5f});
    test::AllocationCounter counter;
    for (int frame = 0; frame < 20; ++frame) {
        for (int b : cell) rig.field.Blade(b).a = frame % 2 == 0 ? 0.0f : 1.0f;
        rig.Run(1);
    }
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_TRUE(rig.character->IsMowing);
}

}  // namespace
}  // namespace mf
