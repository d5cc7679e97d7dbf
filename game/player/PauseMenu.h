// Pausing on the desktop: Esc stops game time and shows a small "Paused" overlay; Esc again, a click
// or a tap carries on. Losing the window focus pauses too, so the run does not go on unseen. The
// overlay covers the screen and catches the pointer, so the click that resumes does not also steer.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class SceneObject;

class PauseMenu : public Component {
    MF_TYPE(PauseMenu)
public:
    bool IsPaused() const { return _paused; }
    void Pause();
    void Resume();

    void OnStart() override;
    void OnUpdate() override;

private:
    // Hidden while playing.
    Ref<SceneObject> _overlay;
    bool _paused = false;
    // The time scale to go back to.
    float _resumeTimeScale = 1;
};

}  // namespace mf
