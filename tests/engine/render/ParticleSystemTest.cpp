// Particles: emission rates, lifetimes, the pool, mesh-edge shapes and the quads they are drawn as.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/AllocationCounter.h"
#include "engine/data/AssetStore.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshDrawer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Scene.h"
#include "tests/support/ExpectAssert.h"
#include "tests/support/ExpectNear.h"
#include "tests/support/FixedStep.h"
#include "tests/support/TempFolder.h"

namespace mf::test {
namespace {

// Runs particle emitters through fixed frames and checks the particle count, the particles
// themselves and the mesh their quads are written to. The fixture's emitter starts silent and
// still, so a test switches on just what it measures; tests that loop over cases build a fresh
// scene per case, so no particles carry over. Emit adds particles at once, while ageing, movement,
// rate emission and the rewriting of the mesh come with the frames, so a frame has to run before
// new quads can be read. The last two tests load an emitter from scene data and check meshes
// edited in place, which mesh-edge shapes rely on.
class Particles : public ::testing::Test {
protected:
    void SetUp() override {
        emitterObject = scene.CreateObject("Emitter");
        ps = emitterObject->AddComponent<ParticleSystem>();
        ps->StartLifetime = 100;  // nothing dies unless a test says so
        ps->StartSpeed = 0;
        // With no rate and an emitter at rest, Emit is the one source of particles, so a count
        // after Emit(n) can be checked exactly.
        ps->RatePerSecond = 0;
    }
    // A step is 0.02 s, so Run(50) is one second of simulated time however fast the machine is.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) scene.Frame().Run(STEP_DT);
    }

    Scene scene;
    // Both pointers point into the scene: the fixture never deletes them, and they are good only
    // while it lives.
    SceneObject* emitterObject = nullptr;
    ParticleSystem* ps = nullptr;
};

// The closest point to p on the segment ab, and where along it (0..1) that is.
float SegmentParameter(Vec3 p, Vec3 a, Vec3 b) { return Clamp01(Dot(p - a, b - a) / (b - a).SqrLength()); }

TEST_F(Particles, RateOverTimeEmitsThatManyParticlesPerSecond) {
    struct Case {
        float rate;
        int frames;
    };
    // A frame's share is often not a whole number. 137.5 per second is 2.75 a frame and must come
    // to 110 after 40 frames; 3 per second is 0.06 a frame, which would round to nothing each time
    // unless the fraction is carried over, yet 6 are due after 100 frames.
    for (Case c : {Case{10, 50}, Case{50, 50}, Case{137.5f, 40}, Case{0, 30}, Case{3, 100}}) {
        Scene s;
        auto* p = s.CreateObject("E")->AddComponent<ParticleSystem>();
        p->StartLifetime = 100;
        p->RatePerSecond = c.rate;
        for (int i = 0; i < c.frames; ++i) s.Frame().Run(STEP_DT);
        float expected = c.rate * STEP_DT * static_cast<float>(c.frames);
        // One particle of slack allows for a fraction still waiting when the last frame ends.
        EXPECT_NEAR(static_cast<float>(p->ParticleCount()), expected, 1.0f) << c.rate << " per second";
    }
}

TEST_F(Particles, RateOverDistanceEmitsThatManyParticlesPerUnitTravelled) {
    struct Case {
        float rate;
        float step;
        int frames;
    };
    // 10 per unit at 0.03 units a frame is 0.3 of a particle, so the 15 due after 50 frames depend
    // on carrying the remainder. The zero step checks that an emitter standing still emits nothing
    // by distance.
    for (Case c : {Case{4, 0.25f, 40}, Case{1, 0.5f, 20}, Case{10, 0.03f, 50}, Case{5, 0, 20}}) {
        Scene s;
        SceneObject* o = s.CreateObject("E");
        auto* p = o->AddComponent<ParticleSystem>();
        p->StartLifetime = 100;
        p->RatePerSecond = 0;
        p->RatePerUnit = c.rate;
        for (int i = 0; i < c.frames; ++i) {
            // (0.6, 0, 0.8) has length 1, so the emitter travels exactly c.step each frame, and
            // along two axes at once: measuring only one of them would give too few particles.
            o->GetTransform().Translate({c.step * 0.6f, 0, c.step * 0.8f});
            s.Frame().Run(STEP_DT);
        }
        float expected = c.rate * c.step * static_cast<float>(c.frames);
        EXPECT_NEAR(static_cast<float>(p->ParticleCount()), expected, 1.0f) << c.rate << " per unit, step " << c.step;
    }
}

// The counts are read at 0.4 s and 0.6 s, clear of the 0.5 s limit itself, where the rounding of
// summed steps could tip the result by a frame.
TEST_F(Particles, ParticlesDieAtTheEndOfTheirLifetime) {
    ps->StartLifetime = 0.5f;
    ps->Emit(10);
    EXPECT_EQ(ps->ParticleCount(), 10);
    Run(20);  // 0.4 s
    EXPECT_EQ(ps->ParticleCount(), 10);
    Run(10);  // 0.6 s
    EXPECT_EQ(ps->ParticleCount(), 0);
}

TEST_F(Particles, AConstantRateSettlesAtRateTimesLifetime) {
    ps->StartLifetime = 0.5f;
    ps->RatePerSecond = 100;
    // Three seconds are six lifetimes, long enough for deaths to balance births: 100 per second
    // living 0.5 s leaves 50 alive. Two are born each frame, hence the tolerance of 2.
    Run(150);
    EXPECT_NEAR(ps->ParticleCount(), 50, 2);
    // Strictly less: a particle that reaches its lifetime is gone by the end of that frame and is
    // never seen at full age.
    for (int i = 0; i < ps->ParticleCount(); ++i) EXPECT_LT(ps->GetParticle(i).Age, 0.5f);
}

TEST_F(Particles, ThePoolNeverHoldsMoreThanMaxParticles) {
    ps->MaxParticles = 20;
    // This is 20 particles a frame, so the first frame fills the pool and the other nine push
    // against the limit.
    ps->RatePerSecond = 1000;
    for (int i = 0; i < 10; ++i) {
        scene.Frame().Run(STEP_DT);
        EXPECT_LE(ps->ParticleCount(), 20);
    }
    EXPECT_EQ(ps->ParticleCount(), 20);
    // Emit obeys the same limit as the rate. The mesh still has four vertices for each of the 20
    // particles, which makes 80.
    ps->Emit(100);
    EXPECT_EQ(ps->ParticleCount(), 20);
    EXPECT_EQ(ps->RenderMesh()->Vertices().size(), 80u);
    ps->MaxParticles = 5;  // shrinking the pool drops the surplus
    Run(1);
    EXPECT_EQ(ps->ParticleCount(), 5);
    // MaxParticles may ask for more than MAX_PARTICLES_LIMIT, but emission stops at the constant.
    ps->MaxParticles = 1000000;
    ps->Emit(ParticleSystem::MAX_PARTICLES_LIMIT + 10);
    EXPECT_EQ(ps->ParticleCount(), ParticleSystem::MAX_PARTICLES_LIMIT);
    Run(1);  // within what a 16-bit index format holds
    // Ties two constants together: at four vertices a particle, raising MAX_PARTICLES_LIMIT too
    // far would overrun the 16-bit index range.
    EXPECT_LE(ps->RenderMesh()->Vertices().size(), Mesh::MAX_VERTICES_16BIT);
}

TEST_F(Particles, StopEndsEmissionButNotTheParticlesAndClearRemovesThem) {
    EXPECT_TRUE(ps->IsPlaying());  // plays on awake
    ps->RatePerSecond = 50;
    Run(10);
    // About 10 are expected after 0.2 s at 50 per second. The count is stored rather than assumed,
    // so the later checks compare against what really was emitted.
    int emitted = ps->ParticleCount();
    EXPECT_GT(emitted, 0);
    ps->Stop();
    Run(10);
    EXPECT_EQ(ps->ParticleCount(), emitted);
    ps->Emit(3);  // Emit works while stopped
    EXPECT_EQ(ps->ParticleCount(), emitted + 3);
    ps->Clear();
    EXPECT_EQ(ps->ParticleCount(), 0);
    ps->Play();
    Run(10);
    EXPECT_NEAR(ps->ParticleCount(), emitted, 1);

    Scene s;
    SceneObject* o = s.CreateObject("Quiet");
    // The object is inactive while the component is added, so PlayWhenEnabled can be cleared
    // before the emitter is first enabled. On an active object it would already be playing, as the
    // fixture's own emitter is.
    o->SetActive(false);
    auto* quiet = o->AddComponent<ParticleSystem>();
    quiet->PlayWhenEnabled = false;
    o->SetActive(true);
    for (int i = 0; i < 10; ++i) s.Frame().Run(STEP_DT);
    EXPECT_FALSE(quiet->IsPlaying());
    EXPECT_EQ(quiet->ParticleCount(), 0);
}

// A triangle with one colour and normal a corner.
std::shared_ptr<Mesh> ColouredTriangle(bool tiltedNormals) {
    // The three edges differ in length, so picking by length shows in the counts. The tilted
    // normals and the third corner's alpha of 0.5 make a wrong interpolation visible; with upright
    // normals, any mix of corners gives the same direction.
    auto m = std::make_shared<Mesh>();
    m->SetVertices({{0, 0, 0}, {2, 0, 0}, {0, 0, 1}});
    m->SetTriangles({0, 1, 2});
    if (tiltedNormals)
        m->SetNormals({Vec3::Up(), Vec3::Right(), Vec3{0, 1, 1}.Normalized()});
    else
        m->SetNormals({Vec3::Up(), Vec3::Up(), Vec3::Up()});
    m->SetColors({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}});
    return m;
}

// Works backwards from each particle: its velocity gives the normal, taking the offset off along
// that normal gives the birth point, and the nearest edge and the place along it give the normal
// and colour to expect there.
TEST_F(Particles, MeshEdgeParticlesStartOnTheEdgesOffsetAlongTheNormalInTheShapesColours) {
    for (bool tilted : {false, true}) {
        Scene s;
        SceneObject* o = s.CreateObject("E");
        auto* p = o->AddComponent<ParticleSystem>();
        p->RatePerSecond = 0;
        p->StartLifetime = 10;
        // Must not be zero, since the direction of flight is what the normal is read from below.
        p->StartSpeed = 2;
        p->StartColor = {1, 1, 1, 0.8f};
        auto mesh = ColouredTriangle(tilted);
        p->Shape.Enabled = true;
        p->Shape.Type = ParticleShapeType::MeshEdges;
        p->Shape.Geometry = mesh;
        p->Shape.NormalOffset = 0.5f;
        // No frame runs after this, so the particles are still exactly where they were born.
        p->Emit(300);
        ASSERT_EQ(p->ParticleCount(), 300);
        const auto& v = mesh->Vertices();
        const auto& n = mesh->Normals();
        const auto& col = mesh->Colors();
        int perEdge[3] = {0, 0, 0};
        for (int i = 0; i < p->ParticleCount(); ++i) {
            const ParticleSystem::Particle& particle = p->GetParticle(i);
            // the birth point is the position less the offset along the direction of flight
            Vec3 normal = particle.Velocity.Normalized();
            Vec3 onShape = particle.Position - normal * 0.5f;
            int best = -1;
            float bestDistance = 1e9f, t = 0;
            // The emitter does not tell which edge it picked, so the closest of the three is
            // taken. Near a corner two edges tie, which does no harm: both interpolate to that
            // corner's normal and colour.
            for (int e = 0; e < 3; ++e) {
                int a = e, b = (e + 1) % 3;
                float u = SegmentParameter(onShape, v[a], v[b]);
                float d = Distance(onShape, LerpUnclamped(v[a], v[b], u));
                if (d < bestDistance) bestDistance = d, best = e, t = u;
            }
            ASSERT_LT(bestDistance, 1e-4f) << "particle " << i << (tilted ? " tilted" : "");
            int a = best, b = (best + 1) % 3;
            ++perEdge[best];
            // A mix of two unit normals is shorter than 1, so it is normalised before comparing:
            // halfway between up and right it is (0.5, 0.5, 0), about 0.71 long.
            ExpectWithin(normal, LerpUnclamped(n[a], n[b], t).Normalized(), 1e-3f, "normal");
            EXPECT_NEAR(particle.Velocity.Length(), 2.0f, 1e-4f);
            // The interpolated mesh colour is multiplied by the start colour: midway between the
            // second and third corners alpha is 0.75 * 0.8 = 0.6.
            Rgba expected = Lerp(col[a], col[b], t) * Rgba{1, 1, 1, 0.8f};
            EXPECT_NEAR(particle.Color.r, expected.r, 1e-3f);
            EXPECT_NEAR(particle.Color.g, expected.g, 1e-3f);
            EXPECT_NEAR(particle.Color.b, expected.b, 1e-3f);
            EXPECT_NEAR(particle.Color.a, expected.a, 1e-3f);
        }
        // edges are picked by length: 2, sqrt 5 and 1 units
        EXPECT_GT(perEdge[1], perEdge[2]);
        // Of 300 particles the edges can expect about 115, 128 and 57. The first two are too close
        // for a random draw to rank, so each is compared with the short edge alone.
        EXPECT_GT(perEdge[0], perEdge[2]);
        EXPECT_GT(perEdge[2], 0);
    }
}

TEST_F(Particles, MeshEdgeParticlesFollowTheEmitterPlacementAndCanIgnoreTheMeshColours) {
    // Moved and turned, so that a shape point left in local space, or moved without being rotated,
    // fails the checks below.
    emitterObject->GetTransform().SetPositionAndRotation({5, 1, 0}, Quat::Euler(0, 90, 0));
    ps->SimulationSpace = ParticleSimulationSpace::World;
    ps->StartColor = {0.2f, 0.4f, 0.6f, 1};
    ps->Shape.Enabled = true;
    ps->Shape.Type = ParticleShapeType::MeshEdges;
    ps->Shape.Geometry = ColouredTriangle(false);
    ps->Shape.NormalOffset = 0.25f;
    ps->Shape.UseMeshColors = false;
    ps->Emit(50);
    for (int i = 0; i < ps->ParticleCount(); ++i) {
        const auto& particle = ps->GetParticle(i);
        // With world simulation the stored position is in world space, so it is taken back into
        // the emitter's space, where the triangle's coordinates are known.
        Vec3 local = emitterObject->GetTransform().PointToLocal(particle.Position);
        EXPECT_NEAR(local.y, 0.25f, 1e-4f);  // the offset along the shape's up normal
        EXPECT_GE(local.x, -1e-4f);
        EXPECT_GE(local.z, -1e-4f);
        // The long edge from (2, 0, 0) to (0, 0, 1) is the line x / 2 + z = 1; its midpoint (1, 0,
        // 0.5) gives 0.5 + 0.5.
        EXPECT_LE(local.x / 2 + local.z, 1 + 1e-4f);  // on the triangle's outline
        EXPECT_EQ(particle.Color, ps->StartColor);
    }
}

TEST_F(Particles, AShapeWithoutEdgesEmitsNothing) {
    ps->Shape.Enabled = true;
    ps->Shape.Type = ParticleShapeType::MeshEdges;
    ps->Emit(5);  // no mesh
    EXPECT_EQ(ps->ParticleCount(), 0);
    auto empty = std::make_shared<Mesh>();
    empty->SetVertices({{0, 0, 0}, {1, 0, 0}});
    ps->Shape.Geometry = empty;
    // Two particles a frame would be due, but a mesh with vertices and no triangles has no edge to
    // start them on.
    ps->RatePerSecond = 100;
    Run(5);
    EXPECT_EQ(ps->ParticleCount(), 0);
    // a mesh rewritten in place is picked up again
    empty->MutableVertices().push_back({0, 0, 1});
    empty->MutableTriangles() = {0, 1, 2};
    // Tells the emitter that the same mesh object has new contents: the pointer in Shape.Geometry
    // has not changed, but MarkChanged raises the mesh's version.
    empty->MarkChanged();
    Run(5);
    EXPECT_GT(ps->ParticleCount(), 0);
}

TEST_F(Particles, WorldParticlesStayBehindAMovingEmitterAndLocalOnesMoveWithIt) {
    for (auto space : {ParticleSimulationSpace::World, ParticleSimulationSpace::Local}) {
        Scene s;
        SceneObject* o = s.CreateObject("E");
        auto* p = o->AddComponent<ParticleSystem>();
        p->RatePerSecond = 0;
        p->StartLifetime = 10;
        p->StartSpeed = 0;
        p->SimulationSpace = space;
        p->Emit(1);
        s.Frame().Run(STEP_DT);
        // The particle was born with the emitter at the origin. After this move a world particle
        // must still be drawn at the origin and a local one at x = 3.
        o->GetTransform().SetPosition({3, 0, 0});
        s.Frame().Run(STEP_DT);
        // the quad's centre, in world space
        const auto& vertices = p->RenderMesh()->Vertices();
        ASSERT_EQ(vertices.size(), 4u);
        // The mesh is in the emitter's local space even for world particles, so both cases go
        // through PointToWorld. Corners 0 and 2 are opposite, and their midpoint is the centre.
        Vec3 centre = o->GetTransform().PointToWorld((vertices[0] + vertices[2]) * 0.5f);
        Vec3 expected = space == ParticleSimulationSpace::World ? Vec3{0, 0, 0} : Vec3{3, 0, 0};
        ExpectWithin(centre, expected, 1e-4f, space == ParticleSimulationSpace::World ? "world" : "local");
    }
}

TEST_F(Particles, GravityPullsParticlesDown) {
    ps->GravityModifier = 0.5f;
    ps->Emit(1);
    // 50 frames are one second, which is the 1.0f in both formulas below.
    Run(50);
    const auto& p = ps->GetParticle(0);
    EXPECT_NEAR(p.Velocity.y, -ParticleSystem::GRAVITY * 0.5f * 1.0f, 1e-3f);
    // The tolerance is wide because moving in 0.02 s steps strays from the exact curve by about a
    // hundredth of the acceleration, whereas the velocity adds up without such an error.
    EXPECT_NEAR(p.Position.y, -0.5f * ParticleSystem::GRAVITY * 0.5f * 1.0f, 0.1f);
    EXPECT_NEAR(p.Position.x, 0, 1e-6f);
}

TEST_F(Particles, PointParticlesFlyOutInEveryDirectionAtTheStartSpeed) {
    ps->StartSpeed = 3;
    ps->Emit(200);
    Vec3 sum;
    for (int i = 0; i < ps->ParticleCount(); ++i) {
        EXPECT_NEAR(ps->GetParticle(i).Velocity.Length(), 3.0f, 1e-4f);
        EXPECT_EQ(ps->GetParticle(i).Position, Vec3::Zero());
        sum += ps->GetParticle(i).Velocity.Normalized();
    }
    // 200 random unit vectors average out to a length of about 0.07, while a spread leaning to one
    // side would come out well above 0.2.
    EXPECT_LT(sum.Length() / 200, 0.2f);  // no favoured direction
}

// Camera and emitter are both turned, and the emitter is scaled by 2, so corners are taken to
// world space before they are measured. Quads built in local space without undoing the placement
// would come out tilted and 0.8 wide.
TEST_F(Particles, QuadsFaceTheMainCameraAndCarryColourOverLifetime) {
    SceneObject* cameraObject = scene.CreateObject("Camera");
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->IsMain = true;
    cameraObject->GetTransform().SetPositionAndRotation({0, 5, -5}, Quat::Euler(40, 15, 0));
    emitterObject->GetTransform().SetPositionAndRotation({1, 0, 2}, Quat::Euler(0, 70, 0));
    emitterObject->GetTransform().SetLocalScale({2, 2, 2});
    ps->StartSize = 0.4f;
    ps->StartLifetime = 1;
    ps->StartColor = {1, 0.5f, 0.5f, 1};
    ps->ColorOverLifetime = {{1, 1, 1, 1}, {1, 1, 1, 0}};
    ps->Emit(3);
    Run(25);  // half their life
    const Mesh& mesh = *ps->RenderMesh();
    ASSERT_EQ(mesh.Vertices().size(), 12u);
    // Two triangles a quad: 3 * 6 = 18 indices over 3 * 4 = 12 vertices.
    ASSERT_EQ(mesh.Triangles().size(), 18u);
    ASSERT_EQ(mesh.Colors().size(), 12u);
    ASSERT_EQ(mesh.UVs().size(), 12u);
    const Vec3 forward = cameraObject->GetTransform().Forward();
    const Transform& t = emitterObject->GetTransform();
    for (int q = 0; q < 3; ++q) {
        Vec3 c[4];
        for (int k = 0; k < 4; ++k) c[k] = t.PointToWorld(mesh.Vertices()[q * 4 + k]);
        // square, as big as the start size in the world whatever the emitter's scale, facing the camera
        EXPECT_NEAR(Distance(c[0], c[1]), 0.4f, 1e-4f);
        EXPECT_NEAR(Distance(c[1], c[2]), 0.4f, 1e-4f);
        // Both edges are at right angles to the camera's forward, so the quads lie parallel to the
        // view plane rather than turning towards the camera's position.
        EXPECT_NEAR(Dot(c[1] - c[0], forward), 0, 1e-4f);
        EXPECT_NEAR(Dot(c[3] - c[0], forward), 0, 1e-4f);
        // wound like Mesh::Quad, so the front side is the one towards the camera
        EXPECT_LT(Dot(Cross(c[1] - c[0], c[2] - c[0]), forward), 0);
        for (int k = 0; k < 4; ++k) {
            Rgba color = mesh.Colors()[q * 4 + k];
            EXPECT_NEAR(color.g, 0.5f, 1e-5f);
            // Half a life takes alpha from 1 to 0.5. The tolerance is a little over one frame,
            // which is 0.02 of this one-second life.
            EXPECT_NEAR(color.a, 0.5f, 0.03f);
        }
        // Dividing a vertex index by 4 gives its quad, so no triangle may reach into a neighbour's
        // corners.
        for (int k = 0; k < 6; ++k) EXPECT_EQ(mesh.Triangles()[q * 6 + k] / 4, static_cast<uint32_t>(q));
    }
}

TEST_F(Particles, WithoutACameraQuadsLieFlatFacingUp) {
    ps->StartSize = 0.5f;
    ps->Emit(2);
    Run(1);
    const Mesh& mesh = *ps->RenderMesh();
    ASSERT_EQ(mesh.Vertices().size(), 8u);
    for (const Vec3& v : mesh.Vertices()) EXPECT_NEAR(v.y, 0, 1e-6f);
    // The order of the corners must agree with the normal: were the winding reversed, the front
    // would face the ground.
    EXPECT_GT(Dot(Cross(mesh.Vertices()[1] - mesh.Vertices()[0], mesh.Vertices()[2] - mesh.Vertices()[0]), Vec3::Up()),
              0);
    EXPECT_EQ(mesh.Normals()[0], Vec3::Up());
}

TEST_F(Particles, TheEmitterDrawsIntoAMeshOfItsOwnOnItsObjectsMeshFilter) {
    // SetUp added nothing but the ParticleSystem, so the filter has to come with it.
    auto* filter = emitterObject->FindComponent<MeshFilter>();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->Geometry, ps->RenderMesh());
    uint32_t version = ps->RenderMesh()->Version();
    ps->Emit(1);
    Run(1);
    EXPECT_GT(ps->RenderMesh()->Version(), version);
    ps->Clear();
    Run(1);
    EXPECT_TRUE(ps->RenderMesh()->Vertices().empty());
    version = ps->RenderMesh()->Version();
    Run(3);  // nothing to draw and nothing drawn before: the mesh is left alone
    EXPECT_EQ(ps->RenderMesh()->Version(), version);

    // A copied emitter needs a mesh of its own, with the copied filter pointing at it; sharing
    // one, the two emitters would overwrite each other's quads every frame.
    SceneObject* copy = scene.Instantiate(*emitterObject);
    auto* copied = copy->FindComponent<ParticleSystem>();
    EXPECT_NE(copied->RenderMesh(), ps->RenderMesh());
    EXPECT_EQ(copy->FindComponent<MeshFilter>()->Geometry, copied->RenderMesh());
    EXPECT_FLOAT_EQ(copied->StartLifetime, 100);
}

TEST_F(Particles, SteadyEmissionAllocatesNothing) {
    SceneObject* cameraObject = scene.CreateObject("Camera");
    cameraObject->AddComponent<Camera>()->IsMain = true;
    ps->RatePerSecond = 200;
    ps->RatePerUnit = 5;
    // At 200 per second this keeps about 60 particles alive, so births and deaths go on in every
    // measured stretch. The warm-up of 1.2 s spans four lifetimes.
    ps->StartLifetime = 0.3f;
    ps->SimulationSpace = ParticleSimulationSpace::World;
    ps->Shape.Enabled = true;
    ps->Shape.Type = ParticleShapeType::MeshEdges;
    ps->Shape.Geometry = ColouredTriangle(true);
    Run(60);  // warm up: the pool and the mesh reach their working size
    uint64_t before = AllocationCount();
    for (int i = 0; i < 120; ++i) {
        // Moving 0.05 units at 5 per unit brings distance emission, a quarter of a particle a
        // frame, into the measured loop as well.
        emitterObject->GetTransform().Translate({0.05f, 0, 0});
        scene.Frame().Run(STEP_DT);
    }
    EXPECT_EQ(AllocationCount() - before, 0u);
    // Guards the check above, which an emitter that had stopped would pass without doing any work.
    EXPECT_GT(ps->ParticleCount(), 40);
}

// The mowing particles' shape: a strip of triangles whose index list is reserved once and then
// rewritten in place, more triangles one frame than the frame before.
TEST_F(Particles, AShapeWhoseTrianglesGrowInPlaceAllocatesNothingOnceEmitting) {
    constexpr int TRIANGLES = 64;
    auto strip = std::make_shared<Mesh>();
    std::vector<Vec3> vertices;
    // Integer division is meant: the vertices zigzag (0,0,0), (0,0,1), (1,0,0), (1,0,1) and so on,
    // so any three in a row form a triangle and x grows along the strip.
    for (int i = 0; i < TRIANGLES + 2; ++i)
        vertices.push_back({static_cast<float>(i / 2), 0, static_cast<float>(i % 2)});
    strip->SetVertices(std::move(vertices));
    // Room for all 192 indices is taken before counting starts; otherwise push_back in the loop
    // would reallocate and the test would count its own allocations.
    strip->MutableTriangles().reserve(TRIANGLES * 3);
    strip->MutableTriangles() = {0, 1, 2};
    strip->MarkChanged();
    ps->RatePerSecond = 600;
    ps->Shape.Enabled = true;
    ps->Shape.Type = ParticleShapeType::MeshEdges;
    ps->Shape.Geometry = strip;
    scene.Frame().Run(STEP_DT);  // the first frame fits the emitter to its shape

    uint64_t before = AllocationCount();
    // Adds one triangle a frame, from (1, 2, 3) to (63, 64, 65), so the emitter meets a longer
    // edge list each time and must already have room for it.
    for (uint32_t t = 1; t < TRIANGLES; ++t) {
        std::vector<uint32_t>& triangles = strip->MutableTriangles();
        for (uint32_t corner : {t, t + 1, t + 2}) triangles.push_back(corner);
        strip->MarkChanged();
        scene.Frame().Run(STEP_DT);
    }
    EXPECT_EQ(AllocationCount() - before, 0u);
    EXPECT_EQ(strip->Triangles().size(), TRIANGLES * 3u);
    // Particles start on the newest triangles too: the edges followed the growing list.
    float farthest = 0;
    for (int i = 0; i < ps->ParticleCount(); ++i) farthest = std::max(farthest, ps->GetParticle(i).Position.x);
    // The strip ends at x = 32 and the threshold is 28, which only triangles added in the last
    // frames reach.
    EXPECT_GT(farthest, TRIANGLES / 2 - 4);
}

TEST(ParticleSystemFiles, SceneDataSetsTheEmitterAndItsShape) {
    namespace fs = std::filesystem;
    // Has to come before LoadScene, which finds components by the type names in the file.
    RegisterRenderTypes();
    const TempFolder folder("particle-scene");
    const fs::path dir = folder.Path();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the store reads it.
    std::ofstream(dir / "scene.json") << R"({"objects": [{"name": "Sparks", "components": [
        {"type": "ParticleSystem", "fields": {
            "RatePerSecond": 25, "RatePerUnit": 5, "StartColor": [0.5, 1, 0.5, 1], "MaxParticles": 64,
            "SimulationSpace": 1, "GravityModifier": 0.2, "StartLifetime": 0.7, "StartSize": 0.05,
            "ColorOverLifetime": {"Start": [1, 1, 1, 1], "End": [1, 1, 1, 0]},
            "Shape": {"Enabled": true, "Type": 1, "NormalOffset": 10, "UseMeshColors": false}}},
        {"type": "MeshDrawer"}]}]})";
    Scene scene;
    AssetStore store(dir);
    store.LoadScene(scene, dir / "scene.json");
    fs::remove_all(dir);
    auto* ps = scene.Find("Sparks")->FindComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_FLOAT_EQ(ps->RatePerSecond, 25);
    EXPECT_FLOAT_EQ(ps->RatePerUnit, 5);
    EXPECT_EQ(ps->MaxParticles, 64);
    // Enums are stored as numbers, so reordering the enumerators would change the meaning of
    // existing scene files. The shape's Type, also 1 in the data, is read the same way.
    EXPECT_EQ(ps->SimulationSpace, ParticleSimulationSpace::World);
    EXPECT_EQ(ps->Shape.Type, ParticleShapeType::MeshEdges);
    EXPECT_FLOAT_EQ(ps->Shape.NormalOffset, 10);
    EXPECT_FALSE(ps->Shape.UseMeshColors);
    EXPECT_EQ(ps->ColorOverLifetime.End.a, 0);
    // The data lists no MeshFilter, so it must be added along with the components that are listed.
    EXPECT_NE(scene.Find("Sparks")->FindComponent<MeshFilter>(), nullptr);
}

TEST(MeshInPlace, MarkChangedChecksTheBuffersAndRefreshesBoundsAndVersion) {
    Mesh m;
    m.MutableVertices() = {{0, 0, 0}, {1, 2, 0}, {0, 0, 3}};
    m.MutableTriangles() = {0, 1, 2};
    uint32_t version = m.Version();
    m.MarkChanged();
    EXPECT_GT(m.Version(), version);
    // The maximum is taken per axis: x and y come from the second vertex, z from the third.
    EXPECT_EQ(m.Bounds().Max(), (Vec3{1, 2, 3}));
    EXPECT_EQ(m.SubMeshBounds(0).Max(), (Vec3{1, 2, 3}));
    m.MutableTriangles().push_back(7);
    // Index 7 points past the three vertices. The Mutable accessors check nothing themselves, so
    // MarkChanged is where a bad index is caught.
    EXPECT_ASSERTION(m.MarkChanged());
    m.MutableTriangles().pop_back();
    // The bad index is gone by now, so the vertex count, one over the 16-bit limit, is the only
    // thing left to object to.
    m.MutableVertices().resize(Mesh::MAX_VERTICES_16BIT + 1);
    EXPECT_ASSERTION(m.MarkChanged());
    m.IndexWidth = IndexFormat::UInt32;
    // The same buffers pass once the index format is wide enough.
    m.MarkChanged();
}

}  // namespace
}  // namespace mf::test
