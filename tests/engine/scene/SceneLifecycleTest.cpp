// The hook rules components rely on: creation, enabling, start, per-frame order and destruction.
#include <gtest/gtest.h>

#include "tests/engine/scene/Recorder.h"

namespace mf::test {
namespace {

using Calls = std::vector<std::string>;

// The hook log is one static list shared by the whole test program, so each test empties it first
// and does not see what earlier ones left.
class SceneLifecycle : public ::testing::Test {
protected:
    void SetUp() override { HookLog().clear(); }
    // The label is set after AddComponent returns, so a hook fired during the add is logged under
    // the default "r". Tests that check labelled create or enable hooks therefore add to an
    // inactive object and activate it afterwards.
    Recorder* AddRecorder(SceneObject* o, const std::string& label) {
        auto* r = o->AddComponent<Recorder>();
        r->label = label;
        return r;
    }
    // Hooks recorded since the last call; physics steps only when asked for, since they depend on
    // how frame times add up.
    Calls Take(bool withFixedSteps = false) {
        Calls out;
        for (const std::string& e : HookLog())
            if (withFixedSteps || e.find(":fixed") == std::string::npos) out.push_back(e);
        // Fixed-step entries that were filtered out are dropped as well, so a later Take(true)
        // counts only the steps since this call.
        HookLog().clear();
        return out;
    }
    Scene scene;
};

TEST_F(SceneLifecycle, CreateAndEnableFollowActivationAndStartComesBeforeFirstUpdate) {
    SceneObject* o = scene.CreateObject("o");
    o->SetActive(false);
    Recorder* r = AddRecorder(o, "a");
    EXPECT_EQ(Take(), Calls{});  // nothing while the object is inactive

    o->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"a:create", "a:enable"}));

    scene.Frame().Run(0.01f);
    EXPECT_EQ(Take(), (Calls{"a:start", "a:update", "a:late"}));

    // No frame runs between these two calls, so the expected pair shows that SetActive calls the
    // hooks directly and does not leave them for the next frame.
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"a:disable", "a:enable"}));  // create and start only once

    r->SetEnabled(false);
    scene.Frame().Run(0.01f);
    EXPECT_EQ(Take(), (Calls{"a:disable"}));  // no updates while disabled
}

// Creation depends on the object becoming active, while enabling also needs the component's own
// flag. Start then waits for the first frame after enabling, even though a frame has already
// passed.
TEST_F(SceneLifecycle, DisabledComponentIsCreatedButStartsOnlyOnceEnabled) {
    SceneObject* o = scene.CreateObject("o");
    o->SetActive(false);
    Recorder* r = AddRecorder(o, "a");
    r->SetEnabled(false);
    o->SetActive(true);
    scene.Frame().Run(0.01f);
    EXPECT_EQ(Take(), (Calls{"a:create"}));

    r->SetEnabled(true);
    EXPECT_EQ(Take(), (Calls{"a:enable"}));
    scene.Frame().Run(0.01f);
    EXPECT_EQ(Take(), (Calls{"a:start", "a:update", "a:late"}));
}

TEST_F(SceneLifecycle, DeactivatingAnAncestorDisablesDescendantsOnce) {
    SceneObject* parent = scene.CreateObject("parent");
    SceneObject* child = scene.CreateObject("child", parent);
    AddRecorder(parent, "p");
    AddRecorder(child, "c");
    // The child is off through its own flag before the parent changes, which is why it must not
    // get a second disable below.
    child->SetActive(false);
    Take();

    parent->SetActive(false);
    EXPECT_EQ(Take(), (Calls{"p:disable"}));  // the child was already inactive
    // Changes only the child's own flag. The flag is remembered, so activating the parent later
    // enables both, parent first.
    child->SetActive(true);
    EXPECT_EQ(Take(), Calls{});  // still inside an inactive parent
    EXPECT_FALSE(child->ActiveInHierarchy());
    parent->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"p:enable", "c:enable"}));
}

TEST_F(SceneLifecycle, TypesStartInTheirStageOrder) {
    SceneObject* o = scene.CreateObject("o");
    AddRecorder(o, "late-added-normal");
    // Added second but expected first: its type is registered at stage -100, and that outranks the
    // order of adding. Both starts also come before either update.
    auto* early = o->AddComponent<EarlyRecorder>();
    early->label = "early";
    Take();
    scene.Frame().Run(0.01f);
    Calls log = Take();
    // Guards the four index accesses below; further entries such as the late hooks may follow.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], "early:start");
    EXPECT_EQ(log[1], "late-added-normal:start");
    EXPECT_EQ(log[2], "early:update");
    EXPECT_EQ(log[3], "late-added-normal:update");
}

// Adds a Recorder from inside an update, once: the stored pointer keeps later updates from adding
// another.
class Spawner : public Component {
    MF_TYPE(Spawner)
public:
    void OnUpdate() override {
        if (!spawned) spawned = GetScene().CreateObject("spawned")->AddComponent<Recorder>();
    }
    Recorder* spawned = nullptr;
};
MF_REFLECT(Spawner) {}

TEST_F(SceneLifecycle, ComponentEnabledDuringUpdateStartsNextFrameBeforeItsFirstUpdate) {
    scene.CreateObject("s")->AddComponent<Spawner>();
    scene.Frame().Run(0.01f);
    // The new component is created and enabled in the middle of the update, yet gets neither a
    // start nor an update or late hook in that frame. The label is "r" because nothing sets
    // another.
    EXPECT_EQ(Take(), (Calls{"r:create", "r:enable"}));
    scene.Frame().Run(0.01f);
    EXPECT_EQ(Take(), (Calls{"r:start", "r:update", "r:late"}));
}

TEST_F(SceneLifecycle, DestructionHappensAtEndOfFrameAndHandlesReadEmpty) {
    SceneObject* parent = scene.CreateObject("parent");
    SceneObject* child = scene.CreateObject("child", parent);
    Recorder* pr = AddRecorder(parent, "p");
    AddRecorder(child, "c");
    scene.Frame().Run(0.01f);
    Take();

    // Taken before the destruction, because the raw pointers can no longer be tested for life
    // after End.
    Ref<SceneObject> parentRef = parent;
    Ref<SceneObject> childRef = child;
    Ref<Recorder> recorderRef = pr;
    parent->Destroy();
    EXPECT_TRUE(parentRef);  // still there for the rest of the frame
    // Runs the update part of a frame without its end, which separates "marked for destruction"
    // from "destroyed". The recorder still updates: once in the earlier frame and once here makes
    // 2.
    scene.Frame().Update();
    EXPECT_EQ(pr->updates, 2);

    scene.Frame().End();
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(recorderRef);
    EXPECT_EQ(scene.RootCount(), 0);
    // The log also holds this frame's update entries, so the hooks are counted and not compared as
    // a list. The order between parent and child is left open.
    Calls log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "p:disable"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "c:destroy"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "p:destroy"), 1);
}

TEST_F(SceneLifecycle, DestroyingOneComponentKeepsTheObject) {
    SceneObject* o = scene.CreateObject("o");
    Recorder* a = AddRecorder(o, "a");
    AddRecorder(o, "b");
    scene.Frame().Run(0.01f);
    Take();
    a->Destroy();
    // The end of the frame alone carries out the destruction, so no update entries mix into the
    // expected list.
    scene.Frame().End();
    EXPECT_EQ(Take(), (Calls{"a:disable", "a:destroy"}));
    EXPECT_EQ(o->ComponentCount(), 1);
    scene.Frame().Run(0.01f);
    // No "b:start" here, since b already started in the first frame.
    EXPECT_EQ(Take(), (Calls{"b:update", "b:late"}));
}

TEST_F(SceneLifecycle, FixedStepsFollowGameTimeInWholeSteps) {
    AddRecorder(scene.CreateObject("o"), "a");
    scene.Frame().Run(0.05f);  // 2 steps of 0.02, 0.01 left over
    // Take must be asked for the fixed entries, as it leaves them out by default.
    Calls log = Take(true);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:fixed"), 2);
    scene.Frame().Run(0.01f);  // the leftover completes a third
    log = Take(true);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:fixed"), 1);
    scene.GetTime().Scale = 0.0f;  // paused: no physics
    // At normal speed 0.1 s would cover five steps of 0.02, so zero steps can only come from the
    // scale.
    scene.Frame().Run(0.1f);
    log = Take(true);
    EXPECT_EQ(std::count(log.begin(), log.end(), "a:fixed"), 0);
}

TEST_F(SceneLifecycle, FramesLongerThanTheCapCountAsTheCap) {
    scene.Frame().Run(5.0f);
    EXPECT_FLOAT_EQ(scene.GetTime().FrameTime, Time::MAX_FRAME_TIME);
}

TEST_F(SceneLifecycle, FindFirstActiveSkipsInactiveObjects) {
    // The hidden object is created first, so finding s means that the search passed over it and
    // did not just return the oldest match.
    SceneObject* hidden = scene.CreateObject("hidden");
    AddRecorder(hidden, "h");
    hidden->SetActive(false);
    SceneObject* shown = scene.CreateObject("shown");
    Recorder* s = AddRecorder(shown, "s");
    EXPECT_EQ(scene.FindFirstActive<Recorder>(), s);
    shown->SetActive(false);
    EXPECT_EQ(scene.FindFirstActive<Recorder>(), nullptr);
}

TEST_F(SceneLifecycle, QuitReachesEveryCreatedComponent) {
    AddRecorder(scene.CreateObject("a"), "a");
    AddRecorder(scene.CreateObject("b", scene.Find("a")), "b");
    Take();
    // No frame has run, so neither component has started; having been created is enough to receive
    // the quit hook.
    scene.Quit();
    EXPECT_EQ(Take(), (Calls{"a:quit", "b:quit"}));
}

TEST_F(SceneLifecycle, UnloadKeepsObjectsMarkedToSurvive) {
    SceneObject* kept = scene.CreateObject("kept");
    kept->KeepAcrossLoads();
    Ref<SceneObject> gone = scene.CreateObject("gone");
    scene.UnloadObjects();
    // Empty straight after the call: unloading does not wait for the end of a frame as Destroy
    // does.
    EXPECT_FALSE(gone);
    ASSERT_EQ(scene.RootCount(), 1);
    EXPECT_EQ(scene.Root(0), kept);
}

}  // namespace
}  // namespace mf::test
