// Event channels and their listeners.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/data/AssetStore.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeRegistry.h"
#include "game/GameTypes.h"
#include "game/core/GameEventListener.h"

namespace mf {
namespace {

// Records payloads and can run an action when called.
class Probe : public IGameEventListener<int> {
public:
    // The log is held by reference and must outlive the probe. Probes of one test share it, which
    // is what makes the order of calls between them visible.
    Probe(std::string n, std::vector<std::string>& log) : name(std::move(n)), _log(log) {}
    void OnEventRaised(int item) override {
        _log.push_back(name + "=" + std::to_string(item));
        // Runs after the entry is written, so a probe that unsubscribes itself still shows its own
        // call.
        if (action) action();
    }
    std::string name;
    std::function<void()> action;

private:
    std::vector<std::string>& _log;
};

using Calls = std::vector<std::string>;

// Subscribing A, B, C must deliver C, B, A. The second registration of A neither adds an entry nor
// moves it: a move to the end would put A first in the log.
TEST(GameEvent, RaiseWalksFromTheLastSubscriberToTheFirst) {
    IntEvent channel;
    Calls log;
    Probe a("A", log), b("B", log), c("C", log);
    channel.RegisterListener(&a);
    channel.RegisterListener(&b);
    channel.RegisterListener(&c);
    channel.RegisterListener(&a);  // duplicates are ignored
    channel.Raise(-7);
    EXPECT_EQ(log, (Calls{"C=-7", "B=-7", "A=-7"}));
}

// Each case subscribes A, B, C, D, so the walk starts at D and ends at A. A listener removed
// before its turn must not be called, one removed after its turn changes nothing, and the rest get
// exactly one call however the list shrinks.
TEST(GameEvent, RemovalsDuringARaiseNeverSkipOrRepeatASubscribedListener) {
    struct Case {
        const char* what;
        std::function<void(IntEvent&, Probe* [4])> setup;
        Calls expected;
    };
    const Case cases[] = {
        {"D removes itself",
         [](IntEvent& ch, Probe* p[4]) { p[3]->action = [&ch, p] { ch.UnregisterListener(p[3]); }; },
         {"D=1", "C=1", "B=1", "A=1"}},
        {"D removes B and C",
         [](IntEvent& ch, Probe* p[4]) {
             // As a parameter `p` is a pointer into the loop's `probes` array, so copying it into
             // the action is fine as long as the raise happens within the same iteration.
             p[3]->action = [&ch, p] {
                 ch.UnregisterListener(p[1]);
                 ch.UnregisterListener(p[2]);
             };
         },
         {"D=1", "A=1"}},
        {"C removes A, B and itself",
         [](IntEvent& ch, Probe* p[4]) {
             // D was already called when C empties the rest of the list, so the walk has to end
             // there without touching A or B.
             p[2]->action = [&ch, p] {
                 ch.UnregisterListener(p[0]);
                 ch.UnregisterListener(p[1]);
                 ch.UnregisterListener(p[2]);
             };
         },
         {"D=1", "C=1"}},
        {"B removes D (already called)",
         [](IntEvent& ch, Probe* p[4]) { p[1]->action = [&ch, p] { ch.UnregisterListener(p[3]); }; },
         {"D=1", "C=1", "B=1", "A=1"}},
        {"C subscribes a newcomer",
         [](IntEvent& ch, Probe* p[4]) {
             // Static, because the action uses the newcomer after this setup function has
             // returned. It writes to its own sink, so the case checks that the four first
             // subscribers are still called once each.
             static Calls sink;
             static Probe newcomer("N", sink);
             p[2]->action = [&ch] { ch.RegisterListener(&newcomer); };
         },
         {"D=1", "C=1", "B=1", "A=1"}},
    };
    for (const Case& c : cases) {
        // A new channel and new probes per case keep removals and actions from leaking into the
        // next one.
        IntEvent channel;
        Calls log;
        Probe a("A", log), b("B", log), cc("C", log), d("D", log);
        Probe* probes[4] = {&a, &b, &cc, &d};
        for (Probe* p : probes) channel.RegisterListener(p);
        c.setup(channel, probes);
        channel.Raise(1);
        EXPECT_EQ(log, c.expected) << c.what;
    }
}

// The outer raise calls C and B; B then drops A and raises 2, which reaches C and B. Back in the
// outer raise nobody is left below B, so A gets neither value.
TEST(GameEvent, NestedRaisesEachDeliverOnce) {
    IntEvent channel;
    Calls log;
    Probe a("A", log), b("B", log), c("C", log);
    channel.RegisterListener(&a);
    channel.RegisterListener(&b);
    channel.RegisterListener(&c);
    bool again = true;
    b.action = [&] {
        if (again) {
            // Cleared before the nested raise, which calls this same action again; otherwise it
            // would recurse without end.
            again = false;
            channel.UnregisterListener(&a);
            channel.Raise(2);
        }
    };
    channel.Raise(1);
    EXPECT_EQ(log, (Calls{"C=1", "B=1", "C=2", "B=2"}));
}

// Target for listener bindings that stores what it receives. With `hideOnCall` it deactivates its
// own object in the middle of the raise.
class Counter : public Component {
    MF_TYPE(Counter)
public:
    std::vector<int> got;
    bool hideOnCall = false;
    void Take(int v) {
        got.push_back(v);
        if (hideOnCall) GetObject().SetActive(false);
    }
};
// Makes `Take` available by name, which both `FindMethod("Take")` and the scene data below depend
// on.
MF_REFLECT(Counter) { MF_METHOD(Take); }

class Listeners : public ::testing::Test {
protected:
    // The object stays inactive until channel and binding are set, so the listener goes live fully
    // wired. The counter comes back through the reference parameter.
    IntListener* MakeListener(const std::string& name, Counter*& counter) {
        SceneObject* o = scene.CreateObject(name);
        o->SetActive(false);
        counter = o->AddComponent<Counter>();
        auto* l = o->AddComponent<IntListener>();
        l->SetGameEvent(channel);
        // This binding hands on the raised value itself: `Raise(4)` leaves a 4 in `got`.
        l->EventResponse().Bindings.push_back({o, &TypeOf<Counter>(), TypeOf<Counter>().FindMethod("Take"), false, {}});
        o->SetActive(true);
        return l;
    }
    Scene scene;
    std::shared_ptr<IntEvent> channel = std::make_shared<IntEvent>();
};

TEST_F(Listeners, SubscribedExactlyWhileEnabled) {
    Counter* c = nullptr;
    IntListener* l = MakeListener("a", c);
    EXPECT_EQ(channel->ListenerCount(), 1);
    l->SetEnabled(false);
    channel->Raise(3);
    EXPECT_TRUE(c->got.empty());
    l->SetEnabled(true);
    l->OnEnable();  // a second enable without a disable keeps one subscription
    EXPECT_EQ(channel->ListenerCount(), 1);
    channel->Raise(4);
    EXPECT_EQ(c->got, (std::vector<int>{4}));
    EXPECT_EQ(channel->GetListeners(), (std::vector<std::string>{"a (IntListener)"}));
    l->GetObject().Destroy();
    // Ending the frame completes the destruction, so the subscription is counted only afterwards.
    scene.Frame().End();
    EXPECT_EQ(channel->ListenerCount(), 0);
}

// The walk goes last, middle, first. Middle drops its own subscription during its call, yet first
// must still receive the 5, and the count falls from three to two.
TEST_F(Listeners, AListenerThatHidesItsObjectDuringARaiseLeavesTheOthersIntact) {
    Counter *first = nullptr, *middle = nullptr, *last = nullptr;
    MakeListener("first", first);
    MakeListener("middle", middle);
    MakeListener("last", last);
    middle->hideOnCall = true;
    channel->Raise(5);
    EXPECT_EQ(first->got, (std::vector<int>{5}));
    EXPECT_EQ(middle->got, (std::vector<int>{5}));
    EXPECT_EQ(last->got, (std::vector<int>{5}));
    EXPECT_EQ(channel->ListenerCount(), 2);
}

// The switch takes effect at once, without disabling and enabling the listener.
TEST_F(Listeners, ChangingTheChannelOfALiveListenerMovesTheSubscription) {
    Counter* c = nullptr;
    IntListener* l = MakeListener("a", c);
    auto other = std::make_shared<IntEvent>();
    l->SetGameEvent(other);
    EXPECT_EQ(channel->ListenerCount(), 0);
    EXPECT_EQ(other->ListenerCount(), 1);
}

TEST(ChannelAssets, SharedByEveryReferenceAndWiredFromSceneData) {
    namespace fs = std::filesystem;
    RegisterGameTypes();
    // The scene data names components by type, so this test-only type has to be registered before
    // the scene is loaded.
    TypeRegistry::Global().Register<Counter>();
    // The process id keeps test runs going on at the same time out of each other's files.
    fs::path root = fs::temp_directory_path() / ("mowfield-channels-" + std::to_string(::getpid()));
    fs::create_directories(root / "channels");
    fs::create_directories(root / "scenes");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the store reads it.
    std::ofstream(root / "channels/done.json") << R"({"type": "IntEvent"})";
    std::ofstream(root / "scenes/s.json") << R"({"objects": [
        {"id": "hud", "components": [{"type": "Counter"},
            {"type": "IntListener", "fields": {"gameEvent": "channels/done.json",
             "eventResponse": [{"target": "hud", "component": "Counter", "method": "Take"}]}}]},
        {"id": "log", "components": [{"type": "Counter"},
            {"type": "IntListener", "fields": {"gameEvent": "channels/done.json",
             "eventResponse": [{"target": "log", "component": "Counter", "method": "Take", "argument": 0}]}}]}
    ]})";
    AssetStore store(root);
    Scene scene;
    store.LoadScene(scene, "scenes/s.json");
    // Loading the path again yields the channel the scene's listeners hold, as the count of two
    // shows.
    auto channel = store.Load<IntEvent>("channels/done.json");
    EXPECT_EQ(channel->ListenerCount(), 2);
    channel->Raise(9);
    EXPECT_EQ(scene.Root(0)->FindComponent<Counter>()->got, (std::vector<int>{9}));
    // The fixed argument 0 in the second binding replaces the raised 9, while the first binding,
    // having none, passes the 9 on.
    EXPECT_EQ(scene.Root(1)->FindComponent<Counter>()->got, (std::vector<int>{0}));
    fs::remove_all(root);
}

}  // namespace
}  // namespace mf
