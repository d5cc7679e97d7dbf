// Rigid bodies: impulses, forces and torques, gravity, kinematic bodies and switching between the two.
#include "PhysicsTestUtil.h"
#include "tests/support/FixedStep.h"

namespace mf::test {
namespace {

// Checks how a PhysicsBody moves by acting on it and comparing its velocity and transform with
// values worked out by hand. The fixture brings a new scene and world to each test, and its makers
// add the body and collider. A check made before the first Steps call shows what takes effect at
// once, one made after it shows what waits for the physics step. Many bodies are made without
// gravity, so that the change in velocity is the one under test.
constexpr float G = 9.81f;

using PhysicsBodyTest = PhysicsTest;

TEST_F(PhysicsBodyTest, ImpulseChangesVelocityAtOnceByImpulseOverMass) {
    struct Case {
        float mass;
        Vec3 impulse;
    };
    const Case cases[] = {{1, {0, 10, 0}}, {2.5f, {1, 10, -3}}, {0.2f, {0.05f, 0, 0}}};
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        // Bodies of earlier cases stay in the same world, so each gets a place 10 units further
        // along x where nothing touches it.
        SceneObject* o = Make("body" + std::to_string(n), {n * 10.0f, 0, 0});
        PhysicsBody* rb = Body(o, c.mass, false, false);
        Box(o, Vec3::One());
        rb->AddImpulse(c.impulse);
        ExpectNear(rb->Velocity(), c.impulse / c.mass, 1e-4f);
        Vec3 before = o->GetTransform().Position();
        Steps(1);
        // The new velocity already carries the body through this first step: 10 up at 0.02 s a
        // step is a rise of 0.2.
        ExpectNear(o->GetTransform().Position(), before + c.impulse / c.mass * STEP_DT, 1e-4f);
    }
}

TEST_F(PhysicsBodyTest, ForceModesOverOneStep) {
    struct Case {
        ForceKind mode;
        Vec3 expectedNow;    // velocity right after the call
        Vec3 expectedAfter;  // velocity after one step
    };
    // A mass other than 1 keeps the kinds apart: v / m is 2 where the mass counts and v is 4 where
    // it does not.
    const float m = 2;
    const Vec3 v{4, 0, 0};
    const Case cases[] = {
        {ForceKind::Force, {}, v / m * STEP_DT},
        {ForceKind::Acceleration, {}, v * STEP_DT},
        {ForceKind::Impulse, v / m, v / m},
        {ForceKind::VelocityStep, v, v},
    };
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        SceneObject* o = Make("body" + std::to_string(n), {n * 10.0f, 0, 0});
        PhysicsBody* rb = Body(o, m, false, false);
        Box(o, Vec3::One());
        rb->AddForce(v, c.mode);
        ExpectNear(rb->Velocity(), c.expectedNow, 1e-5f);
        Steps(1);
        ExpectNear(rb->Velocity(), c.expectedAfter, 1e-5f);
        Steps(1);
        ExpectNear(rb->Velocity(), c.expectedAfter, 1e-5f);  // a force lasts one step only
    }
}

// Pulls its body along +x in every physics step, as a carrot slice is pulled to its place.
class Puller : public Component {
    MF_TYPE(Puller)
public:
    // Must be set before the first physics step, since the hook uses it without a null check.
    PhysicsBody* body = nullptr;
    void OnFixedStep() override { body->AddForce({3, 0, 0}); }
};
MF_REFLECT(Puller) {}

TEST_F(PhysicsBodyTest, ForceAddedInThePhysicsStepHookActsInThatStep) {
    SceneObject* o = Make("slice", {});
    PhysicsBody* rb = Body(o, 1.5f, false, false);
    o->AddComponent<SphereCollider>();
    o->AddComponent<Puller>()->body = rb;
    scene.Frame().Run(STEP_DT);  // the start phase, then one physics step
    // The force of 3 on mass 1.5 adds 2 * STEP_DT. A force held back until the following step
    // would leave zero here.
    EXPECT_NEAR(rb->Velocity().x, 3 / 1.5f * STEP_DT, 1e-5f);
    scene.Frame().Run(STEP_DT);
    EXPECT_NEAR(rb->Velocity().x, 2 * 3 / 1.5f * STEP_DT, 1e-5f);
}

TEST_F(PhysicsBodyTest, AngularImpulseAndTorqueUseTheInertia) {
    // A ball of radius r and mass m has inertia 2/5 m r^2 about every axis.
    const float m = 2, r = 0.5f, inertia = 0.4f * m * r * r;
    SceneObject* o = Make("ball", {});
    PhysicsBody* rb = Body(o, m, false, false);
    o->AddComponent<SphereCollider>()->SetRadius(r);
    // The inertia is 0.4 * 2 * 0.25 = 0.2, so an angular impulse of 1 gives a spin of 5.
    rb->AddAngularImpulse({0, 1, 0});
    ExpectNear(rb->AngularVelocity(), {0, 1 / inertia, 0}, 1e-3f);

    // Clears that spin, which would otherwise add to what the torque gives: 2 / 0.2 = 10, times
    // STEP_DT.
    rb->SetAngularVelocity({});
    rb->AddTorque({0, 0, 2});
    Steps(1);
    ExpectNear(rb->AngularVelocity(), {0, 0, 2 / inertia * STEP_DT}, 1e-3f);
}

TEST_F(PhysicsBodyTest, LocalTorqueTurnsAboutTheBodysOwnAxes) {
    SceneObject* o = Make("part", {});
    o->GetTransform().SetRotation(Quat::Euler(0, 0, 90));  // its local x points along world y
    PhysicsBody* rb = Body(o, 1, false, false);
    o->AddComponent<SphereCollider>();
    // VelocityStep leaves mass and inertia out, so the result shows the change of axes alone:
    // local x comes out as world y.
    rb->AddLocalTorque({1, 0, 0}, ForceKind::VelocityStep);
    ExpectNear(rb->AngularVelocity(), Quat::Euler(0, 0, 90) * Vec3(1, 0, 0), 1e-5f);
}

TEST_F(PhysicsBodyTest, ImpulsesBeforeTheBodyIsSwitchedOnAreKept) {
    SceneObject* o = Make("piece", {});
    // Switched off before the body is added, so both impulses reach a body that has not yet been
    // active.
    o->SetActive(false);
    PhysicsBody* rb = Body(o, 2, false, false);
    o->AddComponent<SphereCollider>()->SetRadius(0.5f);
    rb->AddImpulse({0, 4, 0});
    rb->AddAngularImpulse({0, 0.2f, 0});
    o->SetActive(true);
    // No step has run since SetActive, so the kept impulses must act on activation: 4 / 2 = 2
    // here, and 0.2 / 0.2 = 1 for the spin.
    ExpectNear(rb->Velocity(), {0, 2, 0}, 1e-5f);
    ExpectNear(rb->AngularVelocity(), {0, 0.2f / (0.4f * 2 * 0.25f), 0}, 1e-3f);
}

TEST_F(PhysicsBodyTest, GravityPullsDynamicBodiesOnlyWhileUsed) {
    SceneObject* falling = Make("falling", {0, 10, 0});
    PhysicsBody* a = Body(falling);
    Box(falling, Vec3::One());
    SceneObject* floating = Make("floating", {5, 10, 0});
    PhysicsBody* b = Body(floating, 1, false, false);
    Box(floating, Vec3::One());
    Steps(1);
    EXPECT_NEAR(a->Velocity().y, -G * STEP_DT, 1e-4f);
    EXPECT_EQ(b->Velocity(), Vec3());
    EXPECT_EQ(floating->GetTransform().Position(), Vec3(5, 10, 0));

    b->SetUseGravity(true);
    a->SetUseGravity(false);
    Steps(1);
    EXPECT_NEAR(a->Velocity().y, -G * STEP_DT, 1e-4f);  // keeps its speed, gains no more
    EXPECT_NEAR(b->Velocity().y, -G * STEP_DT, 1e-4f);
}

TEST_F(PhysicsBodyTest, KinematicBodyStaysPutAndFollowsItsTransform) {
    SceneObject* o = Make("part", {0, 3, 0});
    PhysicsBody* rb = Body(o, 1, true);
    Box(o, Vec3::One());
    rb->AddForce({0, 100, 0});
    rb->AddImpulse({100, 0, 0});
    Steps(50);
    EXPECT_EQ(o->GetTransform().Position(), Vec3(0, 3, 0));

    o->GetTransform().SetPosition({2, 3, 0});
    Steps(1);
    EXPECT_EQ(o->GetTransform().Position(), Vec3(2, 3, 0));
    RayHit hit;
    // The ray asks the physics world, not the transform, so it proves that the shape moved too.
    // The box's underside is at 3 - 0.5 = 2.5.
    ASSERT_TRUE(world.Raycast({2, 0, 0}, Vec3::Up(), 10, ALL_LAYERS, hit));
    EXPECT_EQ(hit.PhysicsBody, rb);
    EXPECT_NEAR(hit.Point.y, 2.5f, 1e-3f);
}

TEST_F(PhysicsBodyTest, KinematicBodyPushesDynamicOnes) {
    SceneObject* pusher = Make("pusher", {0, 0, 0});
    Body(pusher, 1, true);
    Box(pusher, {1, 1, 1});
    SceneObject* ball = Make("ball", {1.2f, 0, 0});
    PhysicsBody* rb = Body(ball, 1, false, false);
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    for (int i = 0; i < 20; ++i) {
        // The ball's near side starts at 0.7 and the pusher's face at 0.5, so they meet after
        // about four moves of 0.05. After 20 moves the face is at 1.5, which puts the ball's
        // centre near 2.
        pusher->FindComponent<PhysicsBody>()->MovePosition({0.05f * (i + 1), 0, 0});
        Steps(1);
    }
    EXPECT_NEAR(pusher->GetTransform().Position().x, 1.0f, 1e-4f);
    EXPECT_GT(rb->Velocity().x, 0.5f);
    EXPECT_GT(ball->GetTransform().Position().x, 1.9f);
}

TEST_F(PhysicsBodyTest, SwitchingKinematicAtRunTime) {
    SceneObject* o = Make("part", {0, 5, 0});
    o->GetTransform().SetRotation(Quat::Euler(0, 30, 0));
    PhysicsBody* rb = Body(o, 1, true);
    Box(o, Vec3::One());
    Steps(5);
    EXPECT_EQ(o->GetTransform().Position(), Vec3(0, 5, 0));

    // Let go: it starts at rest and falls; an impulse acts at once.
    rb->SetIsKinematic(false);
    rb->AddImpulse({0, 2, 0});
    EXPECT_NEAR(rb->Velocity().y, 2, 1e-5f);
    Steps(10);
    // Ten steps of gravity take off 10 * G * STEP_DT; asking for nine leaves one step of slack.
    EXPECT_LT(rb->Velocity().y, 2 - 9 * G * STEP_DT);
    EXPECT_NE(o->GetTransform().Position().y, 5.0f);

    // Held again: it stops where it is, keeps its rotation, and only code moves it.
    rb->AddAngularImpulse({0.3f, 0, 0.2f});
    // Lets the spin turn the body, so that the rotation to be kept differs from the one it started
    // with.
    Steps(3);
    Vec3 frozenAt = o->GetTransform().Position();
    Quat frozenRotation = o->GetTransform().Rotation();
    rb->SetIsKinematic(true);
    EXPECT_EQ(rb->Velocity(), Vec3());
    Steps(10);
    EXPECT_EQ(o->GetTransform().Position(), frozenAt);
    EXPECT_EQ(o->GetTransform().Rotation(), frozenRotation);
    Vec3 com = rb->WorldCenterOfMass();
    ExpectNear(com, frozenAt, 1e-4f);
    o->GetTransform().SetPosition({com.x, -6, com.z});
    Steps(1);
    EXPECT_EQ(o->GetTransform().Position(), Vec3(com.x, -6, com.z));
}

TEST_F(PhysicsBodyTest, BodyComesToRestOnStaticGround) {
    BoxAt("ground", {0, -0.5f, 0}, {40, 1, 40});
    SceneObject* crate = Make("crate", {0, 3, 0});
    PhysicsBody* rb = Body(crate);
    Box(crate, Vec3::One());
    // The ground's top is at y = 0, so the crate's centre rests at 0.5. Falling 2.5 takes about
    // 0.7 s, and 200 steps leave time to settle.
    Steps(200);
    EXPECT_NEAR(crate->GetTransform().Position().y, 0.5f, 0.05f);
    EXPECT_NEAR(rb->Velocity().Length(), 0.0f, 0.05f);
}

TEST_F(PhysicsBodyTest, DragSlowsTheBodyEachStep) {
    SceneObject* o = Make("slice", {});
    PhysicsBody* rb = Body(o, 1, false, false);
    rb->SetDrag(2);
    o->AddComponent<SphereCollider>();
    rb->SetVelocity({10, 0, 0});
    Steps(1);
    // The drag divides the velocity rather than subtracting from it: 10 / 1.04 = 9.615 at 0.02 s a
    // step, where 10 * (1 - 0.04) would give 9.6 and fail.
    EXPECT_NEAR(rb->Velocity().x, 10 / (1 + 2 * STEP_DT), 1e-3f);
}

TEST_F(PhysicsBodyTest, MovePositionAndRotationApplyAtTheNextStep) {
    SceneObject* o = Make("slice", {});
    PhysicsBody* rb = Body(o, 1, false, false);
    o->AddComponent<SphereCollider>();
    rb->MovePosition({1, 2, 3});
    rb->MoveRotation(Quat::Euler(0, 45, 0));
    EXPECT_EQ(o->GetTransform().Position(), Vec3());
    Steps(1);
    ExpectNear(o->GetTransform().Position(), {1, 2, 3}, 1e-5f);
    EXPECT_NEAR(Angle(o->GetTransform().Rotation(), Quat::Euler(0, 45, 0)), 0.0f, 0.05f);
}

TEST_F(PhysicsBodyTest, DynamicChildOfAMovingParentIsTeleportedWithIt) {
    SceneObject* holder = Make("holder", {});
    SceneObject* piece = Make("piece", {0, 1, 0}, 0, holder);
    PhysicsBody* rb = Body(piece, 1, false, false);
    Box(piece, Vec3::One());
    rb->SetVelocity({0, 0, 1});
    Steps(1);
    // The child must jump 5 along x with its parent while its own motion goes on. The jump must
    // not count as speed, which would be 5 / STEP_DT, so the velocity is compared as well.
    holder->GetTransform().SetPosition({5, 0, 0});
    Steps(1);
    ExpectNear(piece->GetTransform().Position(), {5, 1, 2 * STEP_DT}, 1e-4f);
    ExpectNear(rb->Velocity(), {0, 0, 1}, 1e-5f);
}

TEST_F(PhysicsBodyTest, RemovingTheBodyLeavesItsCollidersAsScenery) {
    SceneObject* o = Make("slice", {0, 2, 0});
    PhysicsBody* rb = Body(o);
    BoxCollider* box = Box(o, Vec3::One());
    Steps(5);
    Vec3 at = o->GetTransform().Position();
    rb->Destroy();
    // Destroy takes effect at the end of the frame, so rb must not be used after this call.
    scene.Frame().End();
    EXPECT_EQ(box->AttachedBody(), nullptr);
    Steps(20);
    EXPECT_EQ(o->GetTransform().Position(), at);
    RayHit hit;
    ASSERT_TRUE(world.Raycast({0, -10, 0}, Vec3::Up(), 20, ALL_LAYERS, hit));
    EXPECT_EQ(hit.Collider, box);
    EXPECT_EQ(hit.PhysicsBody, nullptr);
}

TEST_F(PhysicsBodyTest, ABodyMovedToAnotherLayerMeetsWhatThatLayerMeets) {
    // The floor is on layer 3; the body starts on layer 2, which passes through it.
    world.SetLayerCollision(2, 3, false);
    BoxAt("floor", {0, -0.5f, 0}, {10, 1, 10}, false, 3);
    SceneObject* o = Make("body", {0, 2, 0}, 2);
    PhysicsBody* rb = Body(o);
    Box(o, {0.5f, 0.5f, 0.5f});
    Steps(40);
    EXPECT_LT(o->GetTransform().Position().y, 0.0f) << "layer 2 falls through the floor";
    o->GetTransform().SetPosition({0, 2, 0});
    // The fall has built up a speed of nearly 8, which would carry over into the second drop.
    rb->SetVelocity(Vec3::Zero());
    o->SetLayer(4);  // meets the floor
    world.SyncTransforms();
    Steps(100);
    EXPECT_NEAR(o->GetTransform().Position().y, 0.25f, 0.05f) << "layer 4 lands on it";
}

}  // namespace
}  // namespace mf::test
