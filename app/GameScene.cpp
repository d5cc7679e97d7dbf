#include "app/GameScene.h"

#include "app/AutoplayBot.h"
#include "app/DebugAids.h"
#include "engine/core/Log.h"
#include "game/objects/DebugSawBonus.h"
#include "game/player/PauseMenu.h"
#include "game/ui/FrameRateToggle.h"
#include "game/ui/GameSettings.h"

namespace mf {

int LoadGameScene(const LaunchOptions& o, GameHost& host) {
    Scene& scene = *host.MainScene;
    std::string scenePath = o.Scene.empty() ? "scenes/main.json" : o.Scene;
    try {
        host.Store->LoadScene(scene, scenePath);
    } catch (const DataError& e) {
        Log().error("{}", e.what());
        return 1;
    }
    // Key B works in every windowed run; the timed presses only when asked for.
    if (!o.Headless || o.DebugBooster || o.DebugComplete || o.DebugStars) {
        DebugAids* aids = scene.CreateObject("DebugAids")->AddComponent<DebugAids>();
        aids->BoosterAt = o.DebugBooster;
        aids->CompleteAt = o.DebugComplete;
        aids->StarsAt = o.DebugStars;
        if (o.DebugStars) {
            try {
                aids->Star = host.Store->LoadTemplate("templates/star.json");
            } catch (const DataError& e) {
                Log().error("{}", e.what());
                return 1;
            }
        }
    }
    if (o.Autoplay) {
        scene.CreateObject("Autoplay")->AddComponent<AutoplayBot>()->DragsJoystick = o.AutoplayDrag;
        // The bot answers the first-start privacy question for its own run, storing nothing:
        // nothing personalised, and statistics only when a collector was named for the run. An
        // answer the player stored stands.
        if (GameSettings* settings = scene.FindFirstActive<GameSettings>())
            if (!settings->PrivacyAnswered()) settings->AnswerPrivacyForRun(false, o.AnalyticsUrl.has_value());
    } else if (o.Headless) {
        if (PauseMenu* menu = scene.FindFirstActive<PauseMenu>()) menu->LeavePrivacyUnasked();
    }
    if (!o.OpenMenu.empty())
        if (PauseMenu* menu = scene.FindFirstActive<PauseMenu>())
            menu->ShowAtStart(o.OpenMenu == "settings" ? PauseMenu::Panel::Settings
                              : o.OpenMenu == "reset"  ? PauseMenu::Panel::ConfirmReset
                                                       : PauseMenu::Panel::Menu);
    if (o.ShowFps)
        if (FrameRateToggle* fps = scene.FindFirstActive<FrameRateToggle>()) fps->SetShown(true);
    if (o.DebugBonus)
        if (DebugSawBonus* bonus = scene.FindFirstActive<DebugSawBonus>()) bonus->ScheduleBonus(*o.DebugBonus);
    return 0;
}

}  // namespace mf
