#include "app/GameScene.h"

#include "app/AutoplayBot.h"
#include "app/DebugAids.h"
#include "engine/core/Log.h"
#include "game/objects/DebugSawBonus.h"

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
    if (o.autoplay) scene.CreateObject("Autoplay")->AddComponent<AutoplayBot>();
    // Key B works in every windowed run; the timed presses only when asked for.
    if (!o.headless || o.debugBooster || o.debugComplete) {
        DebugAids* aids = scene.CreateObject("DebugAids")->AddComponent<DebugAids>();
        aids->boosterAt = o.debugBooster;
        aids->completeAt = o.debugComplete;
    }
    if (o.debugBonus)
        if (DebugSawBonus* bonus = scene.FindFirstActive<DebugSawBonus>()) bonus->ScheduleBonus(*o.debugBonus);
    return 0;
}

}  // namespace mf
