// A scene with one screen-space canvas on a 1280 x 720 screen, and helpers to build widgets on it
// and to drive frames with input the way the platform layer feeds it.
#pragma once

#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"

namespace mf::test {

class UIFixture : public ::testing::Test {
protected:
    static constexpr float DT = 1.0f / 60.0f;

    void SetUp() override {
        scene.SetScreen({1280, 720});
        Input::Reset();
        canvasObject = scene.CreateObject("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
        canvas->DesignResolution = {1280, 720};  // one canvas unit per pixel
    }
    void TearDown() override { Input::Reset(); }

    // A rectangle anchored at its parent's bottom-left corner, pivot at its own bottom-left, so
    // `placement` reads directly as x, y, width, height inside the parent.
    UIRect* AddRect(const char* name, SceneObject* parent, Rect2 placement) {
        SceneObject* o = scene.CreateObject(name, parent ? parent : canvasObject);
        auto* r = o->AddComponent<UIRect>();
        r->AnchorMin = r->AnchorMax = {0, 0};
        r->Pivot = {0, 0};
        r->AnchoredPosition = {placement.x, placement.y};
        r->SizeOffset = {placement.Width, placement.Height};
        return r;
    }
    template <class T>
    T* AddWidget(const char* name, SceneObject* parent, Rect2 placement) {
        return AddRect(name, parent, placement)->GetObject().template AddComponent<T>();
    }

    UISystem& UI() { return scene.Systems().Get<UISystem>(); }

    // One frame: new input phase, then the events of this frame, then the scene's frame.
    template <class Feed>
    void Frame(Feed&& feed) {
        Input::BeginFrame();
        feed();
        scene.Frame().Run(DT);
    }
    void Frame() {
        Frame([] {});
    }

    void MouseDown(Vec2 p) {
        Frame([&] {
            Input::FeedMouseMove(p);
            Input::FeedMouseButton(0, true);
        });
    }
    void MouseUp(Vec2 p) {
        Frame([&] {
            Input::FeedMouseMove(p);
            Input::FeedMouseButton(0, false);
        });
    }

    Scene scene;
    SceneObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;

private:
};

}  // namespace mf::test
