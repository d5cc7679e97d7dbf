// A scene whose level manager has restored saved progress (the level reached and whether the free
// booster was taken) and lays out no fields, with a pixel canvas for the HUD pieces under test. The
// level manager starts before every other component, as in the game.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/prefs/Prefs.h"
#include "engine/prefs/PrefsSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIRect.h"
#include "game/GameTypes.h"
#include "game/level/LevelManager.h"

namespace mf::test {

struct SavedProgress {
    int finishedLevels = 0;
    bool firstBoosterToCome = true;
};

class SavedProgressRig {
public:
    static constexpr float DT = 1.0f / 60.0f;

    explicit SavedProgressRig(SavedProgress saved) {
        RegisterGameTypes();
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("mowfield-ui-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        auto prefs = std::make_unique<Prefs>(dir / "progress.db");
        prefs->SetInt("Version", 1003);
        prefs->SetInt("Level", saved.finishedLevels);
        prefs->SetInt("IsFirstBooster", saved.firstBoosterToCome ? 1 : 0);
        scene.Systems().Add<PrefsSystem>(std::move(prefs));
        level = scene.CreateObject("Level")->AddComponent<LevelManager>();
        scene.SetScreen({1280, 720});
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>()->DesignResolution = {1280, 720};
    }

    SceneObject* Widget(const char* name, SceneObject* parent = nullptr) {
        SceneObject* o = scene.CreateObject(name, parent ? parent : canvas);
        o->AddComponent<UIRect>()->SizeOffset = {300, 80};
        return o;
    }
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / DT + 0.5f); ++i) scene.Frame().Run(DT);
    }

    Scene scene;
    LevelManager* level = nullptr;
    SceneObject* canvas = nullptr;
};

}  // namespace mf::test
