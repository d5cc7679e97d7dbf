// Buttons: a click is a press and a release of the same pointer over the same interactable button;
// the click responses run in order; the pressed and disabled looks tint the target graphic.
#include <string>

#include "UIFixture.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UICanvasGroup.h"
#include "engine/ui/UIImage.h"

namespace mf::test {
namespace {

// Each response appends a word and a space, so one string comparison shows which of them ran, how
// often, in what order and with what argument.
class ClickLog : public Component {
    MF_TYPE(ClickLog)
public:
    std::string log;
    void First() { log += "first "; }
    void Second() { log += "second "; }
    void Amount(int v) { log += std::to_string(v) + " "; }
};
MF_REFLECT(ClickLog) {
    MF_METHOD(First);
    MF_METHOD(Second);
    MF_METHOD(Amount);
}

class UIButtons : public UIFixture {
protected:
    // The base SetUp comes first because the widgets go into what it prepares. First is already
    // bound here, so a Bind in a test adds a response behind it.
    void SetUp() override {
        UIFixture::SetUp();
        image = AddWidget<UIImage>("Activate", nullptr, {100, 100, 200, 80});
        button = image->GetObject().AddComponent<UIButton>();
        log = scene.CreateObject("Handler")->AddComponent<ClickLog>();
        Bind(*button, "First");
    }
    // Finds the method by name in the reflected type, so it has to be listed under MF_REFLECT
    // above. Bindings are appended, which sets the order the responses run in.
    void Bind(UIButton& b, const char* method, bool withArgument = false, int argument = 0) {
        Binding binding;
        binding.Target = &log->GetObject();
        binding.Type = &TypeOf<ClickLog>();
        binding.Method = TypeOf<ClickLog>().FindMethod(method);
        binding.HasArgument = withArgument;
        binding.FixedArgument = Argument::Of(argument);
        b.OnClick.Bindings.push_back(binding);
    }
    void TouchFrame(int finger, Vec2 p, TouchPhase phase) {
        Frame([&] { Input::FeedTouch(finger, p, phase); });
    }

    // The button covers x 100 to 300 and y 100 to 180, so this point lies in it, while {600, 500}
    // is past both far edges.
    static constexpr Vec2 INSIDE{150, 120};
    static constexpr Vec2 OUTSIDE{600, 500};
    UIImage* image = nullptr;
    UIButton* button = nullptr;
    ClickLog* log = nullptr;
};

TEST_F(UIButtons, MouseClicksOnlyOnPressAndReleaseInsideAnInteractableButton) {
    struct Case {
        const char* name;
        Vec2 press, release;
        bool interactable, groupInteractable;
        bool clicks;
    };
    // Each row that must not click breaks just one condition of the first row. The last row uses
    // points one unit in from opposite corners: the button has to be the same, not the spot.
    const Case cases[] = {
        {"press and release inside", INSIDE, INSIDE, true, true, true},
        {"released outside", INSIDE, OUTSIDE, true, true, false},
        {"pressed outside, released inside", OUTSIDE, INSIDE, true, true, false},
        {"not interactable", INSIDE, INSIDE, false, true, false},
        {"its canvas group is not interactable", INSIDE, INSIDE, true, false, false},
        {"released elsewhere on the same button", {101, 101}, {299, 179}, true, true, true},
    };
    // The group sits on the canvas object, so its flag has to reach the button through the
    // hierarchy.
    auto* group = canvasObject->AddComponent<UICanvasGroup>();
    for (const Case& c : cases) {
        log->log.clear();
        button->Interactable = c.interactable;
        group->Interactable = c.groupInteractable;
        MouseDown(c.press);
        Frame();
        MouseUp(c.release);
        EXPECT_EQ(log->log, c.clicks ? "first " : "") << c.name;
    }
}

TEST_F(UIButtons, ClickResponsesRunInOrderWithTheirArguments) {
    Bind(*button, "Second");
    Bind(*button, "Amount", true, -25);
    MouseDown(INSIDE);
    EXPECT_EQ(log->log, "") << "nothing happens on the press";
    MouseUp(INSIDE);
    EXPECT_EQ(log->log, "first second -25 ");
    button->Click();  // what code does to press a button on the player's behalf
    // The log was not cleared, so the three responses show up twice: Click runs the whole list
    // without any pointer.
    EXPECT_EQ(log->log, "first second -25 first second -25 ");
}

TEST_F(UIButtons, InteractableCountsAtPressAndAtRelease) {
    MouseDown(INSIDE);
    button->Interactable = false;
    Frame();
    button->Interactable = true;
    MouseUp(INSIDE);
    EXPECT_EQ(log->log, "first ") << "only the state at press and release counts";

    log->log.clear();
    MouseDown(INSIDE);
    button->Interactable = false;
    MouseUp(INSIDE);
    EXPECT_EQ(log->log, "");
}

TEST_F(UIButtons, AButtonDestroyedWhileHeldIsForgotten) {
    MouseDown(INSIDE);
    image->GetObject().Destroy();
    Frame();
    // The release lands where the button was. The log can still be read because it lives on the
    // separate Handler object, but image and button must not be used any more.
    MouseUp(INSIDE);
    EXPECT_EQ(log->log, "");
    EXPECT_EQ(UI().ButtonAt(INSIDE), nullptr);
}

TEST_F(UIButtons, APanelOnTopTakesThePress) {
    // Covers 0 to 400 both ways and is added after the button, so it lies on top at INSIDE. It
    // carries no button, yet it still stops the press.
    AddWidget<UIImage>("Cover", nullptr, {0, 0, 400, 400});
    MouseDown(INSIDE);
    MouseUp(INSIDE);
    EXPECT_EQ(log->log, "");
}

TEST_F(UIButtons, PressOnAChildGraphicGoesToTheButtonAbove) {
    auto* icon = AddWidget<UIImage>("Icon", &image->GetObject(), {10, 10, 20, 20});
    // The icon starts at 100 + 10 = 110 and is 20 wide, so 115 hits the icon first and the button
    // is found through its parent.
    MouseDown({115, 115});
    MouseUp({115, 115});
    EXPECT_EQ(log->log, "first ");
    EXPECT_EQ(UI().ButtonAt({115, 115}), button);
    icon->CatchesPointer = false;
    EXPECT_EQ(UI().PointerTargetAt({115, 115}), image);
}

TEST_F(UIButtons, FingersClickLikeTheMouseAndCancelledTouchesDoNot) {
    TouchFrame(2, INSIDE, TouchPhase::Began);
    TouchFrame(2, {160, 130}, TouchPhase::Moved);
    TouchFrame(2, {160, 130}, TouchPhase::Ended);
    EXPECT_EQ(log->log, "first ");

    log->log.clear();
    TouchFrame(2, INSIDE, TouchPhase::Began);
    TouchFrame(2, INSIDE, TouchPhase::Canceled);
    EXPECT_EQ(log->log, "");

    // Both phases arrive before a single frame, so looking only at where the finger stands at the
    // end of the frame would miss the tap.
    Frame([&] {
        Input::FeedTouch(5, INSIDE, TouchPhase::Began);
        Input::FeedTouch(5, INSIDE, TouchPhase::Ended);
    });
    EXPECT_EQ(log->log, "first ") << "a tap shorter than a frame still clicks";
}

TEST_F(UIButtons, APressBelongsToItsOwnPointer) {
    // Mouse down on the button, a finger lifted over it: neither is a click.
    MouseDown(INSIDE);
    TouchFrame(1, OUTSIDE, TouchPhase::Began);
    TouchFrame(1, INSIDE, TouchPhase::Moved);
    TouchFrame(1, INSIDE, TouchPhase::Ended);
    EXPECT_EQ(log->log, "");
    // The mouse was held all along; letting go outside ends its press without a click before the
    // next part.
    MouseUp(OUTSIDE);
    EXPECT_EQ(log->log, "");

    // Two fingers: the one that pressed the button clicks it, the other does not.
    TouchFrame(1, INSIDE, TouchPhase::Began);
    TouchFrame(2, INSIDE, TouchPhase::Began);
    TouchFrame(2, INSIDE, TouchPhase::Ended);
    EXPECT_EQ(log->log, "first ");
    // Finger 1 still holds its own press after finger 2 has clicked, and loses the click by
    // lifting outside.
    TouchFrame(1, OUTSIDE, TouchPhase::Moved);
    TouchFrame(1, OUTSIDE, TouchPhase::Ended);
    EXPECT_EQ(log->log, "first ");
}

TEST_F(UIButtons, PressedAndDisabledLooksTintTheTargetGraphic) {
    image->Color = {1, 0.5f, 0, 1};
    button->PressedColor = {0.5f, 0.5f, 0.5f, 1};
    button->DisabledColor = {1, 1, 1, 0.25f};
    auto drawn = [&] { return UI().DrawList().at(0).Color; };

    Frame();
    EXPECT_EQ(drawn(), Rgba(1, 0.5f, 0, 1));
    MouseDown(INSIDE);
    // The tint multiplies channel by channel: 1 * 0.5 = 0.5 for red, 0.5 * 0.5 = 0.25 for green,
    // and alpha stays 1.
    EXPECT_EQ(drawn(), Rgba(0.5f, 0.25f, 0, 1));
    Frame([] { Input::FeedMouseMove(OUTSIDE); });
    EXPECT_EQ(drawn(), Rgba(1, 0.5f, 0, 1)) << "dragged off, the button lets go of its look";
    Frame([] { Input::FeedMouseMove(INSIDE); });
    EXPECT_EQ(drawn(), Rgba(0.5f, 0.25f, 0, 1));
    MouseUp(INSIDE);
    EXPECT_EQ(drawn(), Rgba(1, 0.5f, 0, 1));

    button->Interactable = false;
    Frame();
    EXPECT_EQ(drawn(), Rgba(1, 0.5f, 0, 0.25f));
    // Interactable is still false here, so only switching the component off can bring the plain
    // colour back.
    button->SetEnabled(false);
    Frame();
    EXPECT_EQ(drawn(), Rgba(1, 0.5f, 0, 1)) << "a disabled button leaves its graphic as designed";
}

}  // namespace
}  // namespace mf::test
