#include "game/player/PauseMenu.h"

#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/sdk/AdClient.h"

namespace mf {

namespace {

bool PressBegan() {
    if (Input::GetMouseButtonDown(static_cast<int>(MouseButton::Left))) return true;
    for (int i = 0; i < Input::TouchCount(); ++i)
        if (Input::GetTouch(i).phase == TouchPhase::Began) return true;
    return false;
}

}  // namespace

void PauseMenu::OnStart() {
    if (SceneObject* overlay = _overlay.Get()) overlay->SetActive(_paused);
}

void PauseMenu::OnUpdate() {
    // While an ad is up, input belongs to the ad (and game time has stopped already).
    if (const AdClient* ads = AdClient::Of(GetScene()); ads && ads->Showing()) return;
    if (_paused) {
        if (Input::EscapeDown() || PressBegan()) Resume();
    } else if (Input::EscapeDown()) {
        Pause();
    }
}

void PauseMenu::Pause() {
    if (_paused) return;
    _paused = true;
    Time& time = GetScene().GetTime();
    _resumeTimeScale = time.timeScale;
    time.timeScale = 0;
    if (SceneObject* overlay = _overlay.Get()) overlay->SetActive(true);
}

void PauseMenu::Resume() {
    if (!_paused) return;
    _paused = false;
    GetScene().GetTime().timeScale = _resumeTimeScale;
    if (SceneObject* overlay = _overlay.Get()) overlay->SetActive(false);
}

MF_REFLECT(PauseMenu) {
    MF_FIELD(_overlay);
    MF_METHOD(Pause);
    MF_METHOD(Resume);
}

}  // namespace mf
