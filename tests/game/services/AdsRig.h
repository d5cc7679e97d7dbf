// A small world for the ad components: the advertising client over a scripted provider (each load
// answers at the next frame, success or failure as the script says), the level manager held still
// (its timer and field index set by the test), the Ads object with Interstitial and Rewarded, and the
// booster panel built the way the scene builds it.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/sdk/AdClient.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"
#include "game/core/GameEvent.h"
#include "game/level/LevelManager.h"
#include "game/services/Interstitial.h"
#include "game/services/Rewarded.h"
#include "game/ui/UIBoosterHandler.h"
#include "tests/support/FieldOf.h"

namespace mf::test {

// Answers loads from a script of outcomes (true: an ad, false: no fill); an empty script fills.
class ScriptedProvider : public AdProvider {
public:
    struct Script {
        std::mutex mutex;
        std::deque<bool> outcomes[2];  // by format
    };
    explicit ScriptedProvider(std::shared_ptr<Script> s) : _s(std::move(s)) {}
    std::string_view Name() const override { return "scripted"; }
    bool Initialise(const AdProviderSetup&, AdWorker&, AdError&) override { return true; }
    bool Load(const AdLoadRequest& r, AdCreative& c, AdError& e) override {
        bool ok = true;
        {
            std::lock_guard lock(_s->mutex);
            auto& q = _s->outcomes[static_cast<int>(r.Format)];
            if (!q.empty()) {
                ok = q.front();
                q.pop_front();
            }
        }
        if (!ok) {
            e.ErrorCode = AdError::NO_FILL;
            return false;
        }
        c.Id = "scripted";
        c.Frames.push_back({1, 1, {0, 0, 0, 255}, 0});
        return true;
    }

private:
    std::shared_ptr<Script> _s;
};

class BoolRecorder : public IGameEventListener<bool> {
public:
    std::vector<bool> values;
    void OnEventRaised(bool v) override { values.push_back(v); }
};

class AdsRig : public ::testing::Test {
protected:
    static constexpr float DT = 0.02f;

    void Build(AdSettings settings = {}) {
        settings.FixedLoadFrames = 1;
        script = std::make_shared<Script>();
        client = &AdClient::Install(scene, settings, std::make_unique<ScriptedProvider>(script));
        log.reserve(1 << 14);  // recording must not allocate in the frames a test counts
        boosts.values.reserve(256);
        client->SetLogger([this](const AdLogEntry& e) { log.push_back(e); });
        level = LevelManager::Instance();
        level->SetEnabled(false);  // the test sets the timer and the field index

        SceneObject* ads = scene.CreateObject("Ads");
        interstitial = ads->AddComponent<Interstitial>();
        rewarded = ads->AddComponent<Rewarded>();

        booster = std::make_shared<BoolEvent>();
        booster->RegisterListener(&boosts);
        SceneObject* canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        panel = scene.CreateObject("BoosterPanel", canvas);
        panelRect = panel->AddComponent<UIRect>();
        panelRect->AnchorMin = panelRect->AnchorMax = {1, 0.5f};
        outline = scene.CreateObject("Outline", panel)->AddComponent<UIImage>();
        SceneObject* faceObject = scene.CreateObject("Countdown", panel);
        face = faceObject->AddComponent<UIButton>();
        label = scene.CreateObject("Label", faceObject)->AddComponent<UIText>();
        activate = scene.CreateObject("Activate", panel)->AddComponent<UIButton>();
        handler = panel->AddComponent<UIBoosterHandler>();
        Binding b;
        b.Target = panel;
        b.Type = &handler->Type();
        b.Method = handler->Type().FindMethod("OnBoosterActivate");
        activate->OnClick.Bindings.push_back(b);
        FieldOf<std::shared_ptr<BoolEvent>>(*handler, "_boosterEvent") = booster;
        FieldOf<std::vector<Ref<UIButton>>>(*handler, "_buttons") = std::vector<Ref<UIButton>>{face, activate};
        FieldOf<Ref<UIText>>(*handler, "_text") = Ref<UIText>(label);
    }
    // One frame; the level timer grows as the level manager would grow it.
    void Frame(float dt = DT) {
        scene.Frame().Run(dt);
        level->LevelTimer += scene.GetTime().FrameTime;
    }
    void Frames(int n, float dt = DT) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    void Seconds(float s) { Frames(static_cast<int>(s / DT + 0.5f)); }
    // The field index while the completed channel is raised is that of the field just completed.
    void CompleteField(int index, bool interstitialFirst = false) {
        level->CurrentFieldIndex = index;
        if (interstitialFirst) interstitial->OnLevelCompleted(index + 1);
        handler->OnFieldCompleted(index + 1);
        if (!interstitialFirst) interstitial->OnLevelCompleted(index + 1);
        level->CurrentFieldIndex = index + 1;
    }
    // Game times of the load requests of one format.
    std::vector<double> LoadTimes(AdFormat format) const {
        std::vector<double> t;
        for (const AdLogEntry& e : log)
            if (e.Type == AdLogEntry::LOAD_REQUESTED && e.Format == format) t.push_back(e.GameTime);
        return t;
    }
    int Count(AdLogEntry::Kind kind, AdFormat format) const {
        int n = 0;
        for (const AdLogEntry& e : log) n += e.Type == kind && e.Format == format;
        return n;
    }
    // Watches the ad on screen to its end and closes it.
    void WatchAndClose() {
        ASSERT_NE(client->Showing(), nullptr);
        for (int i = 0; i < 2000 && !client->Showing()->CloseButtonShown(); ++i) Frame();
        client->PressClose();
        Frame();
    }

    using Script = ScriptedProvider::Script;
    Scene scene;
    std::shared_ptr<Script> script;
    AdClient* client = nullptr;
    std::vector<AdLogEntry> log;
    LevelManager* level = nullptr;
    Interstitial* interstitial = nullptr;
    Rewarded* rewarded = nullptr;
    std::shared_ptr<BoolEvent> booster;
    BoolRecorder boosts;
    SceneObject* panel = nullptr;
    UIRect* panelRect = nullptr;
    UIImage* outline = nullptr;
    UIButton* face = nullptr;
    UIButton* activate = nullptr;
    UIText* label = nullptr;
    UIBoosterHandler* handler = nullptr;
};

}  // namespace mf::test
