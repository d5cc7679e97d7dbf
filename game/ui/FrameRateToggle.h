// Shows and hides the frame-rate label: hidden by default, F3 toggles it, the command line or a
// stored setting may switch it on.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class SceneObject;

class FrameRateToggle : public Component {
    MF_TYPE(FrameRateToggle)
public:
    static constexpr int TOGGLE_KEY = 60;  // SDL_SCANCODE_F3

    void SetShown(bool shown);
    bool Shown() const;
    void Toggle() { SetShown(!Shown()); }
    // For responses with a fixed argument (a settings switch).
    void Show() { SetShown(true); }
    void Hide() { SetShown(false); }

    void OnUpdate() override;

private:
    Ref<SceneObject> _label;
};

}  // namespace mf
