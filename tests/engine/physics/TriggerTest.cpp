// Trigger callbacks: when they come, to whom, and what callbacks may do.
#include "PhysicsTestUtil.h"

namespace mf::test {
namespace {

// Checks trigger callbacks by moving and switching colliders, running steps and comparing the log
// with the expected lines, order included. The recorders on both sides of a pair write to one
// static log. Take hands it over and empties it, so a test takes the log between phases, or old
// lines would count against the next check. Tables build a TriggerScene for each case but share
// that log. A test can set recorder->react to act from inside a callback, which is how switching,
// destroying and throwing during the round are tried.
struct TriggerScene : PhysicsScene {
    // A trigger box of size 2 at the origin with a recorder.
    BoxCollider* Trigger(const std::string& name = "T", int layer = 0) {
        // Reaches from -1 to 1 on each axis; tests place things inside or outside by that.
        BoxCollider* t = BoxAt(name, {}, {2, 2, 2}, true, layer);
        recorder = t->GetObject().AddComponent<TriggerRecorder>();
        return t;
    }
    BoxCollider* Other(const std::string& name, Vec3 at, int layer = 0) {
        BoxCollider* b = BoxAt(name, at, {0.5f, 0.5f, 0.5f}, false, layer);
        // Records too, so an event normally shows as two lines, the trigger's first.
        b->GetObject().AddComponent<TriggerRecorder>();
        return b;
    }
    // Steps until something is heard, at most `steps` times; checks it took exactly that many.
    Log StepUntilHeard(int steps) {
        // Goes one step past the expected count, so something heard a step late fails with its
        // number instead of as silence.
        for (int i = 1; i <= steps + 1; ++i) {
            Steps(1);
            Log log = Take();
            if (!log.empty()) {
                EXPECT_EQ(i, steps) << "heard after " << i << " steps";
                return log;
            }
        }
        return {};
    }

    // Null until Trigger has run, and then the recorder of the last trigger made.
    TriggerRecorder* recorder = nullptr;
};

class TriggerTest : public ::testing::Test, public TriggerScene {
protected:
    void SetUp() override { TriggerLog().clear(); }
};

TEST_F(TriggerTest, EnterThenStayEachStepThenLeaveOnSeparation) {
    Trigger();
    BoxCollider* a = Other("A", {5, 0, 0});
    BoxCollider* b = Other("B", {-5, 0, 0});
    Steps(1);
    EXPECT_EQ(Take(), Log{});

    // B was switched on after A, so its pair comes second although it moved in first.
    b->GetTransform().SetPosition({-0.5f, 0, 0});
    a->GetTransform().SetPosition({0.5f, 0, 0});
    Steps(1);
    EXPECT_EQ(Take(), (Log{"T:enter:A", "A:enter:T", "T:enter:B", "B:enter:T"}));
    Steps(2);
    EXPECT_EQ(Take(),
              (Log{"T:stay:A", "A:stay:T", "T:stay:B", "B:stay:T", "T:stay:A", "A:stay:T", "T:stay:B", "B:stay:T"}));

    a->GetTransform().SetPosition({3, 0, 0});
    Steps(1);
    EXPECT_EQ(Take(), (Log{"T:leave:A", "A:leave:T", "T:stay:B", "B:stay:T"}));
    b->GetTransform().SetPosition({-3, 0, 0});
    Steps(2);
    EXPECT_EQ(Take(), (Log{"T:leave:B", "B:leave:T"}));
    EXPECT_EQ(world.TriggerPairCount(), 0);
}

TEST_F(TriggerTest, EveryKindOfColliderEntersAndLeaves) {
    struct Case {
        const char* name;
        std::function<SceneObject*(TriggerScene&)> make;    // starts outside the trigger
        std::function<void(SceneObject*)> moveIn, moveOut;  // applied before a step
        int stepsIn = 1;                                    // steps until it is inside
    };
    // Returns an action that holds its own copy of p, since it runs long after this call is over.
    auto place = [](Vec3 p) { return [p](SceneObject* o) { o->GetTransform().SetPosition(p); }; };
    const Case cases[] = {
        {"static moved by code",
         [](TriggerScene& t) {
             return &t.Other("O", {4, 0, 0})->GetObject();
         },
         place({0.5f, 0, 0}), place({4, 0, 0})},
        {"kinematic body",
         [](TriggerScene& t) {
             SceneObject* o = &t.Other("O", {4, 0, 0})->GetObject();
             t.Body(o, 1, true);
             return o;
         },
         place({0.5f, 0, 0}), place({4, 0, 0})},
        {"kinematic body moved at the step",
         [](TriggerScene& t) {
             SceneObject* o = &t.Other("O", {4, 0, 0})->GetObject();
             t.Body(o, 1, true);
             return o;
         },
         [](SceneObject* o) {
             // The move waits for the step, yet the overlap must be heard in that same step.
             o->FindComponent<PhysicsBody>()->MovePosition({0.5f, 0, 0});
         },
         [](SceneObject* o) {
             o->FindComponent<PhysicsBody>()->MovePosition({4, 0, 0});
         }},
        {"dynamic body thrown through",
         [](TriggerScene& t) {
             SceneObject* o = &t.Other("O", {4, 0, 0})->GetObject();
             t.Body(o, 1, false, false);
             return o;
         },
         [](SceneObject* o) {
             // The near faces are 3.75 - 1 = 2.75 apart and close by 0.2 a step at 0.02 s, so they
             // overlap after 14 steps and are heard in the 15th. The box flies out on its own, so
             // the action for moving out is empty.
             o->FindComponent<PhysicsBody>()->SetVelocity({-10, 0, 0});
         },
         [](SceneObject*) {}, 15},
        {"part of a body below it",
         [](TriggerScene& t) {
             // The body is on the root, the collider and recorder on the child 1 above it, so the
             // lines name the child. Moving the root to y = -1 brings the child to y = 0.
             SceneObject* root = t.Make("root", {4, 0, 0});
             t.Body(root, 1, true);
             SceneObject* o = &t.Other("O", {4, 1, 0})->GetObject();
             o->SetParent(root);
             return o;
         },
         [](SceneObject* o) {
             o->Parent()->GetTransform().SetPosition({0.5f, -1, 0});
         },
         [](SceneObject* o) {
             o->Parent()->GetTransform().SetPosition({4, -1, 0});
         }},
        {"character mover",
         [](TriggerScene& t) {
             // No collider is added by hand: the mover alone must make the object count.
             SceneObject* o = t.Make("O", {4, 0, 0});
             auto* m = o->AddComponent<CharacterMover>();
             m->SetHeight(1);
             m->SetRadius(0.25f);
             o->AddComponent<TriggerRecorder>();
             return o;
         },
         [](SceneObject* o) {
             // Move takes an offset, so -3.5 leads from 4 to 0.5.
             o->FindComponent<CharacterMover>()->Move({-3.5f, 0, 0});
         },
         [](SceneObject* o) {
             o->FindComponent<CharacterMover>()->Move({3.5f, 0, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerScene t;
        t.Trigger();
        SceneObject* o = c.make(t);
        t.Steps(1);
        EXPECT_EQ(t.Take(), Log{});
        c.moveIn(o);
        Log log = t.StepUntilHeard(c.stepsIn);
        EXPECT_EQ(log, (Log{"T:enter:O", "O:enter:T"}));
        c.moveOut(o);
        log.clear();
        // Stays may come before the leave, in a number that differs by case, so the lines are
        // gathered until a leave ends them, for 40 steps at most.
        for (int i = 0; i < 40 && (log.empty() || log.back().find("leave") == std::string::npos); ++i) {
            t.Steps(1);
            Log more = t.Take();
            log.insert(log.end(), more.begin(), more.end());
        }
        // The index below would wrap round on a shorter log, so the test stops here.
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2], "T:leave:O");
        EXPECT_EQ(log.back(), "O:leave:T");
    }
}

TEST_F(TriggerTest, SwitchingEitherSideOffDeliversTheLeaveAtOnce) {
    // An object that is switched off takes its own components with it: only the other side hears.
    const Log both{"T:leave:O", "O:leave:T"}, triggerSide{"T:leave:O"}, otherSide{"O:leave:T"};
    struct Case {
        const char* name;
        std::function<void(BoxCollider& trigger, BoxCollider& other)> act;
        // True where the act is a Destroy, which is carried out at the end of the frame.
        bool atEndOfFrame;
        Log expected;
    };
    // Where the object lives on, as when a collider is disabled, destroyed or turned solid, its
    // recorder still hears the leave.
    const Case cases[] = {
        {"trigger disabled", [](BoxCollider& t, BoxCollider&) { t.SetEnabled(false); }, false, both},
        {"other disabled", [](BoxCollider&, BoxCollider& o) { o.SetEnabled(false); }, false, both},
        {"trigger object deactivated", [](BoxCollider& t, BoxCollider&) { t.GetObject().SetActive(false); }, false,
         otherSide},
        {"other object deactivated", [](BoxCollider&, BoxCollider& o) { o.GetObject().SetActive(false); }, false,
         triggerSide},
        {"other's parent deactivated", [](BoxCollider&, BoxCollider& o) { o.GetObject().Parent()->SetActive(false); },
         false, triggerSide},
        {"other object destroyed", [](BoxCollider&, BoxCollider& o) { o.GetObject().Destroy(); }, true, triggerSide},
        {"trigger collider destroyed", [](BoxCollider& t, BoxCollider&) { t.Destroy(); }, true, both},
        {"trigger turned solid", [](BoxCollider& t, BoxCollider&) { t.SetIsTrigger(false); }, false, both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriggerScene t;
        BoxCollider* trigger = t.Trigger();
        SceneObject* parent = t.Make("parent", {});
        BoxCollider* other = t.Other("O", {0.5f, 0, 0});
        other->GetObject().SetParent(parent);
        t.Steps(2);
        EXPECT_EQ(t.Take(), (Log{"T:enter:O", "O:enter:T", "T:stay:O", "O:stay:T"}));
        c.act(*trigger, *other);
        if (c.atEndOfFrame) {
            EXPECT_EQ(t.Take(), Log{});
            t.scene.Frame().End();
        }
        // No physics step has run since the act: the leave comes from the switch itself.
        EXPECT_EQ(t.Take(), c.expected);
        t.Steps(2);
        EXPECT_EQ(t.Take(), Log{});
        EXPECT_EQ(t.world.TriggerPairCount(), 0);
    }
}

TEST_F(TriggerTest, SwitchedBackOnItEntersAgain) {
    BoxCollider* trigger = Trigger();
    Other("O", {0.5f, 0, 0});
    Steps(1);
    trigger->SetEnabled(false);
    Take();
    Steps(1);
    EXPECT_EQ(Take(), Log{});
    trigger->SetEnabled(true);
    // The boxes overlapped the whole time, yet the pair starts afresh with an enter, not a stay.
    Steps(1);
    EXPECT_EQ(Take(), (Log{"T:enter:O", "O:enter:T"}));
}

TEST_F(TriggerTest, LayersThatDoNotCollideMakeNoPairs) {
    Trigger("T", 4);
    BoxCollider* other = Other("O", {0.5f, 0, 0}, 5);
    world.SetLayerCollision(4, 5, false);
    Steps(3);
    EXPECT_EQ(Take(), Log{});

    // Nothing moves here: changing the layer matrix is enough to start the pair.
    world.SetLayerCollision(4, 5, true);
    Steps(1);
    EXPECT_EQ(Take(), (Log{"T:enter:O", "O:enter:T"}));

    world.SetLayerCollision(4, 6, false);
    // Layer 6 does not meet layer 4, so the pair ends although the boxes still overlap.
    other->GetObject().SetLayer(6);
    Steps(1);
    EXPECT_EQ(Take(), (Log{"T:leave:O", "O:leave:T"}));
}

TEST_F(TriggerTest, CallbackThatSwitchesItsOwnTriggerOffEndsTheRound) {
    Trigger();
    recorder->react = [this](const char* event, Collider&) {
        // The leave is delivered inside this call, so react runs again with "leave"; the test for
        // enter keeps it from acting twice.
        if (std::string(event) == "enter") recorder->GetObject().FindComponent<BoxCollider>()->SetEnabled(false);
    };
    Other("A", {0.5f, 0, 0});
    Other("B", {-0.5f, 0, 0});
    Steps(1);
    // A's pair is the first: its enter switches the trigger off, which ends it at once; B's pair,
    // not yet announced, is dropped without a word, and neither A nor B heard an enter.
    EXPECT_EQ(Take(), (Log{"T:enter:A", "T:leave:A"}));
    Steps(2);
    EXPECT_EQ(Take(), Log{});
}

TEST_F(TriggerTest, CallbacksMayDeactivateAndDestroyObjects) {
    Trigger();
    recorder->react = [](const char* event, Collider& other) {
        if (std::string(event) != "enter") return;
        // A is switched off during the trigger's enter, so its own enter is not heard.
        if (other.GetObject().Name() == "A") other.GetObject().SetActive(false);
        if (other.GetObject().Name() == "B") other.GetObject().Destroy();
    };
    Other("A", {0.5f, 0, 0});
    Other("B", {-0.5f, 0, 0});
    Other("C", {0, 0.5f, 0});
    // Run, unlike Steps, also ends the frame, which is when B's Destroy is carried out.
    scene.Frame().Run(0.02f);
    // A goes at once; B only at the end of the frame, when its own components go with it.
    EXPECT_EQ(Take(), (Log{"T:enter:A", "T:leave:A", "T:enter:B", "B:enter:T", "T:enter:C", "C:enter:T", "T:leave:B"}));
    scene.Frame().Run(0.02f);
    EXPECT_EQ(Take(), (Log{"T:stay:C", "C:stay:T"}));
}

TEST_F(TriggerTest, CallbackMayLetAKinematicPartGoAndThrowIt) {
    // An obstacle: its trigger on the root, the loose part a kinematic body below it.
    BoxCollider* trigger = Trigger();
    // At y = 3 the part is clear of the trigger, whose top is at 1.
    SceneObject* part = Make("part", {0, 3, 0}, 0, &trigger->GetObject());
    PhysicsBody* rb = Body(part, 2, true);
    Box(part, {0.5f, 0.5f, 0.5f});
    // The locals are captured by reference; they outlast the steps that can call this.
    recorder->react = [&](const char* event, Collider&) {
        if (std::string(event) != "enter") return;
        // Comes first, so the leave is out before the part is let go, and the mover never gets its
        // enter.
        trigger->SetEnabled(false);
        rb->SetIsKinematic(false);
        rb->AddImpulse({0, 10, 0});
        rb->AddLocalTorque({0.2f, 0.1f, 0}, ForceKind::Impulse);
    };
    CharacterMover* cutter = Make("O", {4, 0, 0})->AddComponent<CharacterMover>();
    cutter->SetHeight(1);
    cutter->GetObject().AddComponent<TriggerRecorder>();
    Steps(1);
    cutter->Move({-4, 0, 0});
    Steps(1);
    EXPECT_EQ(Take(), (Log{"T:enter:O", "T:leave:O"}));
    EXPECT_FALSE(rb->IsKinematic());
    EXPECT_NEAR(rb->Velocity().y, 5, 1e-4f);  // callbacks follow the step: the throw is all there is yet
    EXPECT_GT(rb->AngularVelocity().Length(), 0.1f);
    Steps(10);
    // Ten steps at 5 upwards, less gravity's 0.2, bring it to about 3.8.
    EXPECT_GT(part->GetTransform().Position().y, 3.5f);
    Steps(5);
    EXPECT_EQ(Take(), Log{});  // the trigger stays off
}

TEST_F(TriggerTest, NoPairsBetweenTriggersOrWithinAnObjectOrABody) {
    Trigger();
    BoxAt("T2", {1.5f, 0, 0}, {1.4f, 1, 1}, true)->GetObject().AddComponent<TriggerRecorder>();  // overlaps T only
    Box(&recorder->GetObject(), {1, 1, 1});  // a solid box on the trigger's own object
    SceneObject* body = Make("body", {0, 5, 0});
    Body(body, 1, true);
    Box(body, {1, 1, 1});
    // Spans y = 5 to 6 and so overlaps the body's box, which ends at 5.5, but both belong to one
    // body.
    SceneObject* sensor = Make("sensor", {0, 5.5f, 0}, 0, body);
    Box(sensor, {1, 1, 1}, true);
    sensor->AddComponent<TriggerRecorder>();
    Steps(2);
    EXPECT_EQ(Take(), Log{});
}

TEST_F(TriggerTest, OverlapFollowsTheTrueShapeNotItsBox) {
    SceneObject* t = Make("T", {});
    auto* ball = t->AddComponent<SphereCollider>();
    ball->SetRadius(1);
    ball->SetIsTrigger(true);
    t->AddComponent<TriggerRecorder>();
    // The box's nearest corner is at (0.75, 0.75), 1.06 from the centre. Once the box is at (0.6,
    // 0.6), that corner is at 0.35 each way, 0.49 away.
    BoxCollider* other = Other("O", {1, 1, 0});  // inside the ball's box, outside the ball
    Steps(2);
    EXPECT_EQ(Take(), Log{});
    other->GetTransform().SetPosition({0.6f, 0.6f, 0});
    Steps(1);
    EXPECT_EQ(Take(), (Log{"T:enter:O", "O:enter:T"}));
}

TEST_F(TriggerTest, OnlyEnabledComponentsHear) {
    Trigger();
    auto* deaf = recorder->GetObject().AddComponent<TriggerRecorder>();
    // If it heard as well, T's line would appear twice.
    deaf->SetEnabled(false);
    Other("O", {0.5f, 0, 0});
    Steps(1);
    EXPECT_EQ(Take(), (Log{"T:enter:O", "O:enter:T"}));
}

// Hears only the ends of an overlap, as most trigger users do.
class EndsRecorder : public Component {
    // Has no OnTriggerStay of its own, which is what tells it apart from TriggerRecorder; both
    // write the same form of line.
    MF_TYPE(EndsRecorder)
public:
    void OnTriggerEnter(Collider& other) override { Note("enter", other); }
    void OnTriggerLeave(Collider& other) override { Note("leave", other); }

private:
    void Note(const char* event, Collider& other) {
        TriggerLog().push_back(GetObject().Name() + ":" + event + ":" + other.GetObject().Name());
    }
};
MF_REFLECT(EndsRecorder) {}

TEST_F(TriggerTest, StaysGoOnlyToWhoHearsThemAndToListenersAddedDuringTheOverlap) {
    BoxCollider* t = BoxAt("T", {}, {2, 2, 2}, true, 0);
    t->GetObject().AddComponent<EndsRecorder>();
    BoxCollider* o = BoxAt("O", {0.5f, 0, 0}, {0.5f, 0.5f, 0.5f}, false, 0);
    o->GetObject().AddComponent<EndsRecorder>();
    Steps(2);
    EXPECT_EQ(Take(), (Log{"T:enter:O", "O:enter:T"})) << "no stays for the ends-only listeners";

    t->GetObject().AddComponent<TriggerRecorder>();
    Steps(1);
    EXPECT_EQ(Take(), (Log{"T:stay:O"})) << "a stay listener that joins during the overlap hears its stays";
    o->GetTransform().SetPosition({5, 0, 0});
    Steps(1);
    // T has two listeners by now and each hears the leave, though the later one never got an
    // enter.
    EXPECT_EQ(Take(), (Log{"T:leave:O", "T:leave:O", "O:leave:T"}));
}

TEST_F(TriggerTest, TriggerMadeAroundAColliderSeesItAtTheNextStep) {
    SceneObject* character = Make("character", {1, 0, 0});
    character->AddComponent<CharacterMover>();
    Steps(1);
    SceneObject* volume = Make("GrassTrigger", {}, 0);
    BoxCollider* box = volume->AddComponent<BoxCollider>();
    box->SetIsTrigger(true);
    box->SetSize({40, 1, 40});
    // Spans x = -23.6 to 16.4, so the character at x = 1 is inside from the start and need not
    // move.
    box->SetCenter({-3.6f, 0, 0});
    volume->AddComponent<TriggerRecorder>();
    Steps(1);
    EXPECT_EQ(Take(), (Log{"GrassTrigger:enter:character"}));
}

TEST_F(TriggerTest, TriggerRidingOnAFallingBodyMeetsWhatItFallsTowards) {
    BoxAt("pad", {0, -0.5f, 0}, {4, 1, 4});
    SceneObject* body = Make("body", {0, 5, 0});
    PhysicsBody* rb = Body(body);
    body->AddComponent<SphereCollider>()->SetRadius(0.5f);
    SceneObject* sensor = Make("sensor", {0, 5, 0}, 0, body);
    // Reaches 1.5 below the body's centre, so it meets the pad's top at y = 0 when the centre is
    // at 1.5, well before the ball does at 0.5.
    Box(sensor, {3, 3, 3}, true);
    sensor->AddComponent<TriggerRecorder>();
    bool entered = false;
    for (int i = 0; i < 100 && !entered; ++i) {
        Steps(1);
        entered = !Take().empty();
    }
    EXPECT_TRUE(entered);
    EXPECT_GT(body->GetTransform().Position().y, 0.5f);  // the sensor met the pad before the body did
    EXPECT_LT(rb->Velocity().y, 0.0f);
    Steps(100);
    EXPECT_NEAR(body->GetTransform().Position().y, 0.5f, 0.05f);  // the trigger held nothing up
}

TEST_F(TriggerTest, SteadyOverlapsMakeBulletAllocateNothing) {
    for (int i = 0; i < 20; ++i) {
        std::string n = std::to_string(i);
        // Triggers 2 wide stand 3 apart, so each overlaps its own O and none of the neighbours,
        // which makes 20 pairs.
        BoxAt("T" + n, {i * 3.0f, 0, 0}, {2, 2, 2}, true)->GetObject().AddComponent<TriggerRecorder>();
        SceneObject* o = Make("O" + n, {i * 3.0f + 0.3f, 0, 0});
        Body(o, 1, true);
        Box(o, {0.5f, 0.5f, 0.5f});
    }
    // Lets new pairs form and allocate before the count is taken.
    Steps(5);
    EXPECT_EQ(world.TriggerPairCount(), 20);
    // The count is static and not tied to this world, so the difference matters, not its value.
    uint64_t before = PhysicsWorld::BulletAllocationCount();
    Steps(50);
    EXPECT_EQ(PhysicsWorld::BulletAllocationCount(), before);
}

}  // namespace
}  // namespace mf::test
