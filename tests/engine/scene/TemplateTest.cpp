// Copies of object hierarchies: fresh components, internal references re-pointed, assets shared.
#include <gtest/gtest.h>

#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Response.h"
#include "tests/engine/scene/Recorder.h"

namespace mf::test {
namespace {

// An asset type, held through a shared pointer: a copied object should point at the same instance
// instead of getting its own.
class Note : public Asset {
    MF_TYPE(Note)
public:
    std::string text;
};
MF_REFLECT(Note) { MF_FIELD(text); }

// A described struct nested in a component. Its list of handles makes the copy look for references
// inside structs and vectors, not just in direct fields.
struct Tuning {
    MF_STRUCT(Tuning)
    float speed = 1;
    std::vector<Ref<SceneObject>> targets;
};
MF_REFLECT_STRUCT(Tuning) {
    MF_FIELD(speed);
    MF_FIELD(targets);
}

// Carries one member of each kind the copy must treat differently: handles into and out of the
// hierarchy, a shared asset, a nested struct, a callback list and one member that is not
// described.
class Linker : public Component {
    MF_TYPE(Linker)
public:
    Ref<SceneObject> inside;
    Ref<SceneObject> outside;
    Ref<Recorder> recorder;
    std::shared_ptr<Note> note;
    Tuning tuning;
    Response<int> onHit;
    int runtimeOnly = 0;  // not described: copies start from the default
};
MF_REFLECT(Linker) {
    MF_FIELD(inside);
    MF_FIELD(outside);
    MF_FIELD(recorder);
    MF_FIELD(note);
    MF_FIELD(tuning);
    MF_FIELD(onHit);
}

TEST(Templates, CopiesRepointInternalReferencesAndShareTheRest) {
    Scene scene;
    SceneObject* outsider = scene.CreateObject("outsider");

    // Prototypes are built on their own and held by shared pointers here instead of being created
    // in the scene, so they serve as a source for copies and get no frames.
    auto proto = std::make_shared<SceneObject>(nullptr, "crate");
    auto lid = std::make_shared<SceneObject>(nullptr, "lid");
    proto->AddChildDetached(lid);
    lid->SetLayer(7);
    lid->GetTransform().SetLocalPosition({0, 1, 0});
    auto* rec = lid->AddComponent<Recorder>();
    rec->label = "lid";
    auto* link = proto->AddComponent<Linker>();
    link->inside = lid.get();
    link->outside = outsider;
    link->recorder = rec;
    link->note = std::make_shared<Note>();
    link->tuning.speed = 3;
    // One target inside the copied hierarchy and one outside, so a single list needs both
    // treatments.
    link->tuning.targets = {lid.get(), outsider};
    // Binds the event to Ping on the lid's recorder. The target is a reference too, and must be
    // moved to the copied lid or the copy would ring the prototype.
    link->onHit.Bindings.push_back({lid.get(), &TypeOf<Recorder>(), TypeOf<Recorder>().FindMethod("Ping"), false, {}});
    link->runtimeOnly = 42;
    EXPECT_FALSE(proto->ActiveInHierarchy());  // a prototype never runs

    SceneObject* copy = scene.Instantiate(*proto, {10, 0, 0}, Quat::Identity());
    auto* c = copy->FindComponent<Linker>();
    ASSERT_NE(c, nullptr);
    SceneObject* copiedLid = copy->Find("lid");
    ASSERT_NE(copiedLid, nullptr);
    EXPECT_NE(copiedLid, lid.get());
    EXPECT_EQ(copiedLid->Layer(), 7);
    // The copy is placed at (10, 0, 0) and the lid keeps its local (0, 1, 0), which gives (10, 1,
    // 0).
    EXPECT_EQ(copiedLid->GetTransform().Position(), (Vec3{10, 1, 0}));
    EXPECT_EQ(c->inside.Get(), copiedLid);
    EXPECT_EQ(c->outside.Get(), outsider);
    EXPECT_EQ(c->recorder.Get(), copiedLid->FindComponent<Recorder>());
    EXPECT_EQ(copiedLid->FindComponent<Recorder>()->label, "lid");
    EXPECT_EQ(c->note, link->note);  // assets are shared
    EXPECT_FLOAT_EQ(c->tuning.speed, 3);
    EXPECT_EQ(c->tuning.targets[0].Get(), copiedLid);
    EXPECT_EQ(c->tuning.targets[1].Get(), outsider);
    EXPECT_EQ(c->onHit.Bindings[0].Target.Get(), copiedLid);
    EXPECT_EQ(c->runtimeOnly, 0);
    EXPECT_TRUE(copy->ActiveInHierarchy());

    // Clears what instantiating logged, so that only the call remains.
    HookLog().clear();
    c->onHit.Call(1);
    // The label was copied too, so the log alone cannot tell the copied lid from the original; the
    // check of the binding's target above does that.
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"lid:ping"}));
}

TEST(Templates, CopyUnderAParentKeepsLocalPlacementAndActiveFlags) {
    Scene scene;
    SceneObject* parent = scene.CreateObject("parent");
    parent->GetTransform().SetPosition({5, 0, 0});
    auto proto = std::make_shared<SceneObject>(nullptr, "thing");
    proto->GetTransform().SetLocalPosition({1, 0, 0});
    auto hidden = std::make_shared<SceneObject>(nullptr, "hidden");
    // Set on the child alone, so the copy must carry each object's own active flag and not just
    // the root's.
    hidden->SetActive(false);
    proto->AddChildDetached(hidden);
    hidden->AddComponent<Recorder>();

    HookLog().clear();
    SceneObject* copy = scene.Instantiate(*proto, parent);
    EXPECT_EQ(copy->Parent(), parent);
    // This overload takes a parent and no position: the local (1, 0, 0) is kept and added to the
    // parent's (5, 0, 0).
    EXPECT_EQ(copy->GetTransform().Position(), (Vec3{6, 0, 0}));
    EXPECT_FALSE(copy->Find("hidden")->ActiveInHierarchy());
    EXPECT_TRUE(HookLog().empty());  // the inactive child's component is not created yet
}

}  // namespace
}  // namespace mf::test
