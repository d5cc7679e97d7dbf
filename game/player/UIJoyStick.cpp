/*
 * Turns a finger position into a stick value and draws the matching base and knob. OnStart
 * collects the rectangles and images that the other methods use, so it has to run first. SwithcOn
 * fixes the base for the length of a press, and UpdatePosition then measures every finger position
 * against it.
 */
#include "game/player/UIJoyStick.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"

namespace mf {

namespace {

// A finger this close to the base centre points nowhere.
constexpr float MIN_OFFSET_LENGTH = 1e-5f;

template <class T>
void CollectInChildren(const SceneObject& root, std::vector<Ref<T>>& out) {
    std::vector<T*> found;
    root.FindComponentsInChildren<T>(found);
    out.assign(found.begin(), found.end());
}

}  // namespace

// The base is this object's rectangle and the knob the first below it.
std::string UIJoyStick::MissingSceneData() const {
    // Checks the layout that the fixed indices 0 and 1 into _rectTransforms depend on.
    std::vector<UIRect*> rects;
    GetObject().FindComponentsInChildren<UIRect>(rects, true);
    if (rects.empty() || &rects[0]->GetObject() != &GetObject()) return "no UIRect (the base) on the object";
    if (rects.size() < 2) return "no UIRect (the knob) below the object";
    return {};
}

void UIJoyStick::OnStart() {
    CollectInChildren(GetObject(), _rectTransforms);
    CollectInChildren(GetObject(), _joystickElements);
}

void UIJoyStick::SwithcOn(Vec3 position) {
    for (const Ref<UIImage>& image : _joystickElements)
        if (UIImage* i = image.Get()) i->SetEnabled(true);
    _rectTransforms[0]->SetWorldPosition(position);
}

Vec3 UIJoyStick::UpdatePosition(Vec3 position) {
    UIRect& base = *_rectTransforms[0];
    const Vec3 basePosition = base.WorldPosition();
    const Vec3 offset = position - basePosition;
    // The width is scaled to world size because the finger offset is measured in screen pixels.
    const float radius = base.LocalRect().Width * base.WorldScale().x * 0.5f;
    const float length = offset.Length();
    // Avoids dividing by a length of zero when the finger is right on the centre.
    const Vec3 direction = length > MIN_OFFSET_LENGTH ? offset / length : Vec3::Zero();

    UIRect& knob = *_rectTransforms[1];
    // With a radius of 100, a finger 150 to the right leaves the knob at 100 and returns (1, 0,
    // 0); at 50 the knob sits under the finger and the value is 0.5.
    knob.SetWorldPosition(length > radius ? basePosition + direction * radius : position);
    return direction * std::clamp(length / radius, 0.0f, 1.0f);
}

void UIJoyStick::SwithcOff() {
    for (const Ref<UIImage>& image : _joystickElements)
        if (UIImage* i = image.Get()) i->SetEnabled(false);
}

MF_REFLECT(UIJoyStick) { MF_METHOD(SwithcOff); }

}  // namespace mf
