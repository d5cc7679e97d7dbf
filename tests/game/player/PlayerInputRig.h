// A camera rig steering a character the way the main scene builds it: a screen-space HUD with the
// floating joystick (a 200-pixel base, so a 100-pixel radius) and a raycast-catching top bar, a rig
// with two cameras, and input fed frame by frame the way the platform layer feeds it.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "game/level/LevelManager.h"
#include "game/player/CharacterControll.h"
#include "game/player/PlayerInput.h"
#include "game/player/UIJoyStick.h"
#include "tests/support/ExpectNear.h"
#include "tests/support/FieldOf.h"

namespace mf::test {

// What the character's direction holds before input writes it.
inline constexpr Vec3 UNSET_DIRECTION{0, 0, 0};

class PlayerInputRig : public ::testing::Test {
protected:
    static constexpr float DT = 1.0f / 60.0f;
    static constexpr float RADIUS = 100.0f;
    // The top bar covers y 620..720 across the whole screen.
    static constexpr Rect2 TOP_BAR{0, 620, 1280, 100};
    static constexpr Vec3 RIG_START{-10, 12, 0};
    static constexpr Vec3 CHARACTER_START{4, 0, 2};
    static constexpr Vec3 HEAD_OFFSET{0, 1.5f, 0.5f};

    void SetUp() override {
        scene.SetScreen({1280, 720});
        Input::Reset();

        hud = scene.CreateObject("HUD");
        hud->AddComponent<Canvas>()->DesignResolution = {1280, 720};  // one canvas unit per pixel
        auto* bar = AddRect("TopBar", hud, TOP_BAR);
        bar->GetObject().AddComponent<UIImage>();
        baseRect = AddRect("JoyStick", hud, {0, 0, 2 * RADIUS, 2 * RADIUS});
        baseRect->Pivot = {0.5f, 0.5f};
        baseImage = HiddenImage(*baseRect);
        joyStick = baseRect->GetObject().AddComponent<UIJoyStick>();
        knobRect = AddRect("Knob", &baseRect->GetObject(), {0, 0, 80, 80});
        knobRect->Pivot = {0.5f, 0.5f};
        knobImage = HiddenImage(*knobRect);

        body = scene.CreateObject("Character");
        body->GetTransform().SetPosition(CHARACTER_START);
        scene.CreateObject("Head", body)->GetTransform().SetLocalPosition(HEAD_OFFSET);
        character = body->AddComponent<CharacterControll>();
        // Held still, so what input writes stays readable after the frame.
        character->SetEnabled(false);
        manager = LevelManager::Instance();
        manager->SetEnabled(false);
        manager->Character = character;

        rig = scene.CreateObject("CameraRig");
        rig->GetTransform().SetPosition(RIG_START);
        rig->GetTransform().SetRotation(Quat::Euler(50, 90, 0));
        cameras[0] = scene.CreateObject("MainCamera", rig)->AddComponent<Camera>();
        cameras[1] = scene.CreateObject("FieldCamera", rig)->AddComponent<Camera>();
        for (Camera* camera : cameras) camera->FieldOfView = PlayerInput::FOOT_FIELD_OF_VIEW;
        input = rig->AddComponent<PlayerInput>();
        Designer<Ref<UIJoyStick>>("_joyStick") = joyStick;
        Designer<Curve>("_cameraHeight") = Curve::Linear(0.5f, 0, 2, 6);
    }
    void TearDown() override { Input::Reset(); }

    template <class F>
    F& Designer(const char* name) {
        return FieldOf<F>(*input, name);
    }

    // One frame: a new input phase, this frame's events, then the scene's frame.
    void Frame(const std::function<void()>& feed = [] {}) {
        Input::BeginFrame();
        feed();
        scene.Frame().Run(DT);
    }
    // The start-up frame, with no input.
    void Start() { Frame(); }

    void TouchFrame(int finger, Vec2 position, TouchPhase phase) {
        Frame([&] { Input::FeedTouch(finger, position, phase); });
    }
    void MouseFrame(Vec2 position, bool down) {
        Frame([&] {
            Input::FeedMouseMove(position);
            Input::FeedMouseButton(0, down);
        });
    }
    // A press at `from`, then a drag to `to` in the next frame.
    void Drag(Vec2 from, Vec2 to) {
        TouchFrame(0, from, TouchPhase::Began);
        TouchFrame(0, to, TouchPhase::Moved);
    }

    bool JoyStickShown() const { return baseImage->Enabled() && knobImage->Enabled(); }
    bool JoyStickHidden() const { return !baseImage->Enabled() && !knobImage->Enabled(); }
    Vec2 BaseAt() const { return {baseRect->WorldPosition().x, baseRect->WorldPosition().y}; }
    Vec2 KnobAt() const { return {knobRect->WorldPosition().x, knobRect->WorldPosition().y}; }

    Scene scene;
    SceneObject* hud = nullptr;
    UIRect* baseRect = nullptr;
    UIRect* knobRect = nullptr;
    UIImage* baseImage = nullptr;
    UIImage* knobImage = nullptr;
    UIJoyStick* joyStick = nullptr;
    SceneObject* body = nullptr;
    CharacterControll* character = nullptr;
    LevelManager* manager = nullptr;
    SceneObject* rig = nullptr;
    Camera* cameras[2] = {};
    PlayerInput* input = nullptr;

private:
    UIRect* AddRect(const char* name, SceneObject* parent, Rect2 placement) {
        auto* r = scene.CreateObject(name, parent)->AddComponent<UIRect>();
        r->AnchorMin = r->AnchorMax = {0, 0};
        r->Pivot = {0, 0};
        r->AnchoredPosition = {placement.x, placement.y};
        r->SizeOffset = {placement.Width, placement.Height};
        return r;
    }
    // The joystick's graphics never catch the pointer, or a press would hide its own joystick.
    static UIImage* HiddenImage(UIRect& rect) {
        auto* image = rect.GetObject().AddComponent<UIImage>();
        image->CatchesPointer = false;
        image->SetEnabled(false);
        return image;
    }
};

}  // namespace mf::test
