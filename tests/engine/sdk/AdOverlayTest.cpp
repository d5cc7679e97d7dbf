// The ad overlay: it covers the screen above every other canvas and catches every press; the close
// button, the rewarded countdown and the close question answer the mouse; a press on the picture is
// a click.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/sdk/AdClient.h"
#include "engine/sdk/AdOverlay.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"
#include "tests/support/FixedStep.h"

namespace mf {
namespace {

using test::FRAME_DT;
constexpr const char* UNIT = "0123456789abcdef";

// Answers a load at once with one landscape and one portrait picture built in memory. No file or
// network is involved, so the tests depend only on the client and the overlay.
class StillProvider : public AdProvider {
public:
    std::string_view Name() const override { return "still"; }
    bool Initialise(const AdProviderSetup&, AdWorker&, AdError&) override { return true; }
    bool Load(const AdLoadRequest&, AdCreative& c, AdError&) override {
        c.Id = "still";
        // Four bytes a pixel, so 16 * 9 * 4 = 576 bytes, each 200. The portrait picture swaps the
        // sides, and its 9:16 shape is what the portrait test recognises it by.
        c.Frames.push_back({16, 9, std::vector<uint8_t>(16 * 9 * 4, 200), 0});
        c.PortraitFrames.push_back({9, 16, std::vector<uint8_t>(9 * 16 * 4, 100), 0});
        return true;
    }
};

class AdOverlayTest : public ::testing::Test {
protected:
    // Listeners subscribe before Initialise, and three frames run after it so that start-up is
    // over before a test loads an ad.
    void SetUp() override {
        scene.SetScreen({1280, 720});
        // Input is static state shared by all tests in the process, so it is cleared here and
        // again in TearDown. Otherwise a button left down by one test would be held in the next.
        Input::Reset();
        scene.Systems().Get<UISystem>();
        AdSettings s;
        // The tests run two frames after each load, which leaves room for this one-frame load.
        // Raising the value means raising those waits too.
        s.FixedLoadFrames = 1;
        client = &AdClient::Install(scene, s, std::make_unique<StillProvider>());
        client->InterstitialEvents.Clicked.Subscribe([this](std::string_view, const AdInfo&) { ++clicks; });
        client->RewardedEvents.RewardReceived.Subscribe(
            [this](std::string_view, const AdReward&, const AdInfo&) { ++rewards; });
        client->Initialise();
        Frames(3);
    }
    void TearDown() override { Input::Reset(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Input::BeginFrame();
            scene.Frame().Run(FRAME_DT);
        }
    }
    // A click of the mouse at a screen point, delivered with the next frame.
    void ClickAt(Vec2 p) {
        Input::BeginFrame();
        Input::FeedMouseMove(p);
        Input::FeedMouseButton(0, true);
        scene.Frame().Run(FRAME_DT);
        // The release gets a frame of its own, so the UI sees the button down in one frame and up
        // in the next. A click therefore also moves the ad's clock on by two frames.
        Input::BeginFrame();
        Input::FeedMouseButton(0, false);
        scene.Frame().Run(FRAME_DT);
    }
    // The path must name an object with a UIRect. A rect at x = 100 with width 40 gives x = 120.
    Vec2 CentreOf(const char* path) const {
        SceneObject* o = Find(path);
        EXPECT_NE(o, nullptr) << path;
        // EXPECT_NE records the failure but does not stop the helper, so a missing object has to
        // be caught here before it is dereferenced.
        if (!o) return {};
        const Rect2 r = o->FindComponent<UIRect>()->ScreenRect();
        return {r.x + r.Width / 2, r.y + r.Height / 2};
    }
    // Paths are relative to the overlay's root. An empty path stands for the overlay itself, which
    // is how Active("") asks whether an ad covers the screen.
    SceneObject* Find(const char* path) const { return scene.Find(std::string("AdOverlay/") + path); }
    // False for a missing object as well as for one switched off, itself or through a parent. A
    // false answer does not tell these apart.
    bool Active(const char* path) const {
        SceneObject* o = Find(path);
        return o && o->ActiveInHierarchy();
    }

    Scene scene;
    AdClient* client = nullptr;
    int clicks = 0;
    int rewards = 0;
};

TEST_F(AdOverlayTest, AnInterstitialCoversTheScreenAndClosesByItsButtonAfterFiveSeconds) {
    client->LoadInterstitial(UNIT);
    Frames(2);
    client->ShowInterstitial(UNIT);
    Frames(1);
    ASSERT_TRUE(Active(""));
    // Presses anywhere land on the ad, never on what lies below.
    Input::BeginFrame();
    Input::FeedMouseMove({20, 20});
    Input::FeedMouseButton(0, true);
    EXPECT_TRUE(scene.Systems().Get<UISystem>().IsPointerOverUI(UISystem::MOUSE_POINTER));
    // Released before any frame has run, so this press is not counted as a click. The single click
    // expected below comes from ClickAt alone.
    Input::FeedMouseButton(0, false);
    // The picture keeps its shape (16:9 on a 16:9 screen).
    const Rect2 pic = Find("Picture")->FindComponent<UIRect>()->ScreenRect();
    EXPECT_NEAR(pic.Width / pic.Height, 16.0f / 9.0f, 0.01f);
    EXPECT_FALSE(Active("Close"));
    // Until the close button comes, the countdown says when it will.
    ASSERT_TRUE(Active("Countdown"));
    EXPECT_EQ(Find("Countdown/Text")->FindComponent<UIText>()->Text(), "Close in 5");
    ClickAt(CentreOf("Picture"));
    Frames(1);
    EXPECT_EQ(clicks, 1);
    // The cast drops a fraction of a frame. The four frames already run since the show make up for
    // it, so just under 2 s remain and the text reads 2.
    Frames(static_cast<int>(3 / FRAME_DT));
    EXPECT_EQ(Find("Countdown/Text")->FindComponent<UIText>()->Text(), "Close in 2");
    EXPECT_FALSE(Active("Close"));
    // About 5 s plus a few frames have now passed since the show, which is enough for the button
    // even after both casts rounded down.
    Frames(static_cast<int>(2 / FRAME_DT));
    ASSERT_TRUE(Active("Close"));
    EXPECT_FALSE(Active("Countdown")) << "the close button takes the countdown's place";
    ClickAt(CentreOf("Close"));
    EXPECT_EQ(client->Showing(), nullptr);
    EXPECT_FALSE(Active(""));
}

TEST_F(AdOverlayTest, OnAPhoneHeldUprightTheCloseButtonIsThumbSizedAndEverythingFits) {
    // The screen is turned before the ad is loaded and shown, so the overlay is laid out for the
    // upright shape from the start.
    scene.SetScreen({720, 1280});
    client->LoadRewardedAd(UNIT);
    Frames(2);
    client->ShowRewardedAd(UNIT);
    Frames(2);
    // Checks that a part lies within the 720 x 1280 screen, with half a pixel to spare for
    // rounding, and returns its rect so the caller can check the size too.
    auto onScreen = [&](const char* path) {
        const Rect2 r = Find(path)->FindComponent<UIRect>()->ScreenRect();
        EXPECT_GE(r.x, -0.5f) << path;
        EXPECT_LE(r.x + r.Width, 720.5f) << path;
        EXPECT_GE(r.y, -0.5f) << path;
        EXPECT_LE(r.y + r.Height, 1280.5f) << path;
        return r;
    };
    const Rect2 close = onScreen("Close");
    EXPECT_GE(std::min(close.Width, close.Height), 96.0f);
    onScreen("Countdown");
    onScreen("Picture");
    // The reward is not yet earned, so Close opens the question instead of ending the ad. The
    // question can only be measured once it is open.
    ClickAt(CentreOf("Close"));
    ASSERT_TRUE(Active("Question"));
    onScreen("Question");
    EXPECT_GE(onScreen("Question/No").Height, 70.0f);
}

TEST_F(AdOverlayTest, ARewardedAdCountsDownAndAsksBeforeAnEarlyClose) {
    client->LoadRewardedAd(UNIT);
    Frames(2);
    client->ShowRewardedAd(UNIT);
    // 3.1 s of 15 leave 11.9 s, shown as 12. The extra tenth keeps the time away from a whole
    // second, where one frame more or less could change the number.
    Frames(static_cast<int>(3.1f / FRAME_DT));
    ASSERT_TRUE(Active("Countdown"));
    EXPECT_EQ(Find("Countdown/Text")->FindComponent<UIText>()->Text(), "Reward in 12");
    const float fill = Find("Countdown/Bar/Fill")->FindComponent<UIRect>()->SizeOffset.x;
    // A full bar is 520 wide, so 3.1 / 15 = 0.207 of it is about 107. The tolerance of 0.02 equals
    // 0.3 s of the 15.
    EXPECT_NEAR(fill / 520.0f, 3.1f / 15.0f, 0.02f);

    ClickAt(CentreOf("Close"));
    ASSERT_TRUE(Active("Question"));
    ClickAt(CentreOf("Question/No"));
    EXPECT_FALSE(Active("Question"));
    ASSERT_NE(client->Showing(), nullptr);
    ClickAt(CentreOf("Close"));
    ClickAt(CentreOf("Question/Yes"));
    EXPECT_EQ(client->Showing(), nullptr);
    // Two more frames give a late reward event the chance to arrive before the count is checked.
    Frames(2);
    EXPECT_EQ(rewards, 0);

    client->LoadRewardedAd(UNIT);
    Frames(2);
    ASSERT_TRUE(client->IsRewardedAdReady(UNIT));
    client->ShowRewardedAd(UNIT);
    // Just past the full 15 s. The reward arrives once while the ad is still open, and Close then
    // ends it without asking.
    Frames(static_cast<int>(15.2f / FRAME_DT));
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(Find("Countdown/Text")->FindComponent<UIText>()->Text(), "Reward granted!");
    ClickAt(CentreOf("Close"));
    EXPECT_EQ(client->Showing(), nullptr);
}

TEST_F(AdOverlayTest, APortraitScreenGetsThePortraitPicture) {
    scene.SetScreen({720, 1280});
    client->LoadInterstitial(UNIT);
    Frames(2);
    client->ShowInterstitial(UNIT);
    Frames(1);
    const Rect2 pic = Find("Picture")->FindComponent<UIRect>()->ScreenRect();
    // The provider offers both pictures, so the shape tells which was used: 9 / 16 = 0.56 for the
    // portrait one, against 1.78 for the landscape one.
    EXPECT_NEAR(pic.Width / pic.Height, 9.0f / 16.0f, 0.01f);
    EXPECT_LE(pic.Width, 720.0f);
}

}  // namespace
}  // namespace mf
