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
    Scene& scene = *host.scene;
    std::string scenePath = o.scene.empty() ? "scenes/main.json" : o.scene;
    try {
        host.store->LoadScene(scene, scenePath);
    } catch (const DataError& e) {
        Log().error("{}", e.what());
        return 1;
    }
    // Key B works in every windowed run; the timed presses only when asked for.
    if (!o.headless || o.debugBooster || o.debugComplete) {
        DebugAids* aids = scene.CreateObject("DebugAids")->AddComponent<DebugAids>();
        aids->boosterAt = o.debugBooster;
        aids->completeAt = o.debugComplete;
    }
    if (o.autoplay) {
        scene.CreateObject("Autoplay")->AddComponent<AutoplayBot>()->dragsJoystick = o.autoplayDrag;
        // The bot answers the first-start privacy question itself: nothing personalised, and
        // statistics only when a collector was named for the run.
        if (GameSettings* settings = scene.FindFirstActive<GameSettings>())
            if (!settings->PrivacyAnswered()) settings->AnswerPrivacy(false, o.analyticsUrl.has_value());
    }
    if (!o.openMenu.empty())
        if (PauseMenu* menu = scene.FindFirstActive<PauseMenu>())
            menu->ShowAtStart(o.openMenu == "settings" ? PauseMenu::Panel::Settings
                              : o.openMenu == "reset"  ? PauseMenu::Panel::ConfirmReset
                                                       : PauseMenu::Panel::Menu);
    if (o.showFps)
        if (FrameRateToggle* fps = scene.FindFirstActive<FrameRateToggle>()) fps->SetShown(true);
    if (o.debugBonus)
        if (DebugSawBonus* bonus = scene.FindFirstActive<DebugSawBonus>()) bonus->ScheduleBonus(*o.debugBonus);
    return 0;
}

}  // namespace mf
