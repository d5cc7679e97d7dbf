// Collider shapes and bounds, which body a collider belongs to, centres of mass, and colliders set up
// from scene data.
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "PhysicsTestUtil.h"
#include "engine/data/AssetStore.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/scene/TypeRegistry.h"

namespace mf::test {
namespace {

using ColliderTest = PhysicsTest;

// Builds small scenes with the fixture's helpers and compares what colliders and bodies report
// with values worked out by hand. Bounds, owning bodies and centres of mass are mostly read
// straight after a change, with no physics step between. Two changes are followed by another call
// first: a new parent by SyncTransforms, and a destroyed body by the end of the frame. The later
// tests fill the components from JSON and from a template object, and check that the fields and
// the world's collider count come out right.
TEST_F(ColliderTest, BoundsFollowShapeRotationAndWorldScale) {
    struct Case {
        const char* name;
        std::function<Collider*(SceneObject*)> add;
        Quat rotation;
        Vec3 scale;
        // Centre and half sizes in world space, not a minimum and a maximum corner.
        Box3 expected;
    };
    const Case cases[] = {
        {"box turned a quarter about y",
         [](SceneObject* o) {
             // The quarter turn swaps the half sizes along x and z, so (1, 0.5, 2) becomes (2,
             // 0.5, 1). It also carries the centre offset from +x to -z, which puts the middle at
             // (10, 0, -1).
             auto* b = o->AddComponent<BoxCollider>();
             b->SetSize({2, 1, 4});
             b->SetCenter({1, 0, 0});
             return b;
         },
         Quat::Euler(0, 90, 0),
         Vec3::One(),
         {{10, 0, -1}, {2, 0.5f, 1}}},
        {"box scaled",
         [](SceneObject* o) {
             // No size is set, so this relies on the default of one unit a side. The scale
             // stretches the offset as well as the box: 1 * 3 puts the centre at y = 3.
             auto* b = o->AddComponent<BoxCollider>();
             b->SetCenter({0, 1, 0});
             return b;
         },
         Quat::Identity(),
         {2, 3, 4},
         {{10, 3, 0}, {1, 1.5f, 2}}},
        {"sphere grows with the largest scale axis",
         [](SceneObject* o) {
             // A sphere stays round under uneven scale: 0.5 times the largest axis, 3, gives 1.5
             // in all directions.
             auto* s = o->AddComponent<SphereCollider>();
             s->SetRadius(0.5f);
             return s;
         },
         Quat::Identity(),
         {1, 3, 2},
         {{10, 0, 0}, {1.5f, 1.5f, 1.5f}}},
        {"capsule along x",
         [](SceneObject* o) {
             // Direction 0 is x. The height counts the round ends, so 3 gives a half length of
             // 1.5, not 1.5 plus the radius.
             auto* c = o->AddComponent<CapsuleCollider>();
             c->SetDirection(0);
             c->SetRadius(0.5f);
             c->SetHeight(3);
             return c;
         },
         Quat::Identity(),
         Vec3::One(),
         {{10, 0, 0}, {1.5f, 0.5f, 0.5f}}},
        {"hull points",
         [](SceneObject* o) {
             // The points span 0 to 2 in y and 0 to 3 in z, so the middle of the bounds lies away
             // from the object's origin. In x the scale of 2 widens -1 to 1 into -2 to 2.
             auto* m = o->AddComponent<MeshCollider>();
             m->SetPoints({{-1, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
             return m;
         },
         Quat::Identity(),
         {2, 1, 1},
         {{10, 1, 1.5f}, {2, 1, 1.5f}}},
    };
    for (const Case& c : cases) {
        SceneObject* o = Make(c.name, {10, 0, 0});
        o->GetTransform().SetRotation(c.rotation);
        o->GetTransform().SetLocalScale(c.scale);
        // The collider is added after the transform is set, and its bounds are read at once, so
        // they must be right without a sync.
        Box3 b = c.add(o)->Bounds();
        SCOPED_TRACE(c.name);
        ExpectNear(b.Center, c.expected.Center, 1e-4f);
        ExpectNear(b.Extents, c.expected.Extents, 1e-4f);
    }
}

TEST_F(ColliderTest, SwitchedOffColliderHasEmptyBoundsAndLeavesTheWorld) {
    BoxCollider* box = BoxAt("box", {1, 2, 3}, {2, 2, 2});
    EXPECT_TRUE(box->InWorld());
    EXPECT_EQ(world.ColliderCount(), 1);
    box->SetEnabled(false);
    EXPECT_FALSE(box->InWorld());
    EXPECT_EQ(world.ColliderCount(), 0);
    Box3 b = box->Bounds();
    // The centre falls back to a usable point, here the object's position, while the extents drop
    // to zero.
    EXPECT_EQ(b.Center, Vec3(1, 2, 3));
    EXPECT_EQ(b.Extents, Vec3());
}

// Three levels are nested here: root has a body, child has none, and inner has its own. A collider
// looks on its own object first and then upwards, so inner's box stops at innerBody and never
// reaches root's.
TEST_F(ColliderTest, CollidersBelongToTheNearestBodyAbove) {
    SceneObject* root = Make("root", {});
    PhysicsBody* rb = Body(root, 1, true);
    SceneObject* child = Make("child", {0, 1, 0}, 0, root);
    BoxCollider* own = Box(root, Vec3::One());
    BoxCollider* below = Box(child, Vec3::One());
    SceneObject* inner = Make("inner", {0, 2, 0}, 0, child);
    PhysicsBody* innerBody = Body(inner, 1, true);
    BoxCollider* innerBox = Box(inner, Vec3::One());
    BoxCollider* loose = BoxAt("loose", {5, 0, 0}, Vec3::One());

    EXPECT_EQ(own->AttachedBody(), rb);
    EXPECT_EQ(below->AttachedBody(), rb);
    EXPECT_EQ(innerBox->AttachedBody(), innerBody);
    EXPECT_EQ(loose->AttachedBody(), nullptr);

    // Moving an object under a body makes its collider part of it, at the next sync.
    loose->GetObject().SetParent(child);
    // Changing the parent alone is not enough to count on: the owning body is looked up again in
    // this call.
    world.SyncTransforms();
    EXPECT_EQ(loose->AttachedBody(), rb);

    // Without its body the colliders are scenery again.
    rb->Destroy();
    // The destroyed body is gone once the frame has ended, so the owners are checked after this,
    // and rb is not used again. The inner box keeps its own body throughout.
    scene.Frame().End();
    EXPECT_EQ(own->AttachedBody(), nullptr);
    EXPECT_EQ(below->AttachedBody(), nullptr);
    EXPECT_EQ(innerBox->AttachedBody(), innerBody);
}

// Volume is the weight here, and the body's mass of 2 plays no part in where the centre lies. Make
// takes world positions, so the child at x = 4 sits one unit to the right of root.
TEST_F(ColliderTest, CentreOfMassIsTheMiddleOfTheBodysVolume) {
    SceneObject* root = Make("root", {3, 0, 0});
    PhysicsBody* rb = Body(root, 2, true);
    auto* a = root->AddComponent<BoxCollider>();
    a->SetCenter({-1, 0, 0});
    SceneObject* child = Make("child", {4, 0, 0}, 0, root);
    Box(child, Vec3::One());
    // Two unit boxes at x = 2 and x = 4 balance at 3.
    ExpectNear(rb->WorldCenterOfMass(), {3, 0, 0}, 1e-4f);

    // A bigger box weighs more.
    a->SetSize({2, 2, 2});
    // Doubling each side makes the volume 8 against 1, so the offset from root is (-8 + 1) / 9,
    // about -0.78, and the centre moves to x = 2.22. The new size counts without a further call.
    ExpectNear(rb->WorldCenterOfMass(), {3 + (-1 * 8 + 1 * 1) / 9.0f, 0, 0}, 1e-4f);

    // It moves with the object, turned with it.
    root->GetTransform().SetPositionAndRotation({0, 0, 0}, Quat::Euler(0, 90, 0));
    // Turned a quarter about y, the offset of -0.78 along x ends up as +0.78 along z.
    ExpectNear(rb->WorldCenterOfMass(), Quat::Euler(0, 90, 0) * Vec3((-8 + 1) / 9.0f, 0, 0), 1e-4f);
}

TEST_F(ColliderTest, SceneDataSetsTheDesignerFields) {
    // Comes before the load, since the scene data names its components by type.
    RegisterPhysicsTypes();
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("mowfield_physics_" + std::to_string(::getpid()));
    fs::create_directories(dir / "scenes");
    {
        // The stream lives in its own block, so the file is flushed and closed before the store
        // reads it.
        std::ofstream f(dir / "scenes" / "crate.json");
        f << R"({"objects": [{
            "name": "Crate", "layer": 10,
            "components": [
                {"type": "PhysicsBody", "fields": {"Mass": 2.5, "Drag": 0.5, "AngularDrag": 1, "Gravity": false, "Kinematic": true}},
                {"type": "BoxCollider", "fields": {"Center": [0, 0.5, 0], "Size": [1, 2, 3], "IsTrigger": true}},
                {"type": "SphereCollider", "fields": {"Radius": 0.25}},
                {"type": "CapsuleCollider", "fields": {"Radius": 0.3, "Height": 1.5, "Direction": 2}},
                {"type": "MeshCollider", "fields": {"Points": [[0, 0, 0], [1, 0, 0], [0, 1, 0]]}},
                {"type": "CharacterMover", "fields": {"Radius": 0.4, "Height": 1.8, "Center": [0, 0.9, 0], "StepOffset": 0.2, "SkinWidth": 0.05, "SlopeLimit": 30}}
            ]}]})";
    }
    AssetStore store(dir);
    store.LoadScene(scene, "scenes/crate.json");
    // The files can go now: everything below reads the loaded scene.
    fs::remove_all(dir);

    SceneObject* crate = scene.Find("Crate");
    ASSERT_NE(crate, nullptr);
    auto* rb = crate->FindComponent<PhysicsBody>();
    EXPECT_FLOAT_EQ(rb->Mass(), 2.5f);
    EXPECT_FLOAT_EQ(rb->Drag(), 0.5f);
    EXPECT_FLOAT_EQ(rb->AngularDrag(), 1.0f);
    EXPECT_FALSE(rb->UseGravity());
    EXPECT_TRUE(rb->IsKinematic());
    auto* box = crate->FindComponent<BoxCollider>();
    EXPECT_EQ(box->Center(), Vec3(0, 0.5f, 0));
    EXPECT_EQ(box->Size(), Vec3(1, 2, 3));
    EXPECT_TRUE(box->IsTrigger());
    // The layer is set on the object in the data, and the collider reports it from there.
    EXPECT_EQ(box->Layer(), 10);
    EXPECT_FLOAT_EQ(crate->FindComponent<SphereCollider>()->Radius(), 0.25f);
    auto* capsule = crate->FindComponent<CapsuleCollider>();
    EXPECT_FLOAT_EQ(capsule->Height(), 1.5f);
    EXPECT_EQ(capsule->Direction(), 2);
    EXPECT_EQ(crate->FindComponent<MeshCollider>()->Points().size(), 3u);
    auto* mover = crate->FindComponent<CharacterMover>();
    EXPECT_FLOAT_EQ(mover->Radius(), 0.4f);
    EXPECT_FLOAT_EQ(mover->Height(), 1.8f);
    EXPECT_EQ(mover->Center(), Vec3(0, 0.9f, 0));
    EXPECT_FLOAT_EQ(mover->StepOffset(), 0.2f);
    EXPECT_FLOAT_EQ(mover->SkinWidth(), 0.05f);
    EXPECT_FLOAT_EQ(mover->SlopeLimit(), 30.0f);
    // Every collider made it into the world, set up as the data says.
    EXPECT_EQ(world.ColliderCount(), 5);
    EXPECT_TRUE(capsule->InWorld());
    EXPECT_EQ(box->AttachedBody(), rb);
    ASSERT_NE(TypeRegistry::Global().Find("Collider"), nullptr);
    EXPECT_TRUE(TypeOf<CharacterMover>().IsA(TypeOf<Collider>()));
}

TEST_F(ColliderTest, InstantiatedCopiesGetFreshCollidersWithTheTemplatesFields) {
    // The template belongs to no scene. Its own box must stay out of the world, which is why two
    // copies give a count of 2 and not 3.
    auto prototype = std::make_shared<SceneObject>(nullptr, "Piece");
    auto* rb = prototype->AddComponent<PhysicsBody>();
    rb->SetMass(3);
    auto* box = prototype->AddComponent<BoxCollider>();
    box->SetSize({2, 2, 2});
    SceneObject* a = scene.Instantiate(*prototype, {0, 0, 0}, Quat::Identity());
    SceneObject* b = scene.Instantiate(*prototype, {10, 0, 0}, Quat::Identity());
    EXPECT_EQ(world.ColliderCount(), 2);
    EXPECT_FLOAT_EQ(a->FindComponent<PhysicsBody>()->Mass(), 3.0f);
    EXPECT_EQ(b->FindComponent<BoxCollider>()->Size(), Vec3(2, 2, 2));
    // Each copy's box must find the body of its own copy, not one shared through the template.
    EXPECT_NE(a->FindComponent<BoxCollider>()->AttachedBody(), b->FindComponent<BoxCollider>()->AttachedBody());
}

}  // namespace
}  // namespace mf::test
