// The stored settings as a part of the frame loop: what the game writes during a frame is committed
// together at the end of that frame, so a save of several keys lands whole or not at all.
#pragma once

#include <memory>

#include "engine/prefs/Prefs.h"
#include "engine/scene/Scene.h"

namespace mf {

class PrefsSystem : public SceneSystem {
public:
    explicit PrefsSystem(std::unique_ptr<Prefs> prefs) : _prefs(std::move(prefs)) {}
    ~PrefsSystem() override { _prefs->CommitAtQuit(); }

    Prefs& Store() { return *_prefs; }
    void EndFrame() override { _prefs->CommitWhenDue(Prefs::Clock::now()); }

private:
    std::unique_ptr<Prefs> _prefs;
};

}  // namespace mf
