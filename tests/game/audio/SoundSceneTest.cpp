// The main scene as the generator writes it: every effect channel reaches its sound, every clip set
// has clips, and the character carries its voice, its footsteps and the mower loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "SoundFixture.h"
#include "engine/audio/AudioClipLoader.h"
#include "engine/audio/AudioSource.h"
#include "engine/data/AssetStore.h"
#include "engine/render/PngLoader.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/audio/LevelSoundsHandler.h"
#include "game/audio/LoopSoundHandler.h"
#include "game/audio/MowingSoundHandler.h"
#include "game/audio/StepSoundsHandler.h"
#include "game/core/GameEventListener.h"
#include "game/objects/PlateSwitch.h"
#include "game/player/CharacterControll.h"
#include "tests/support/game/ShippedScene.h"

namespace mf::test {
namespace {

namespace fs = std::filesystem;

// Loads the shipped scene afresh for each test and compares its sound wiring with what the game
// expects. One test gathers a map from channel path to handler method off the listeners of
// `LevelSounds`, then checks it against the plate channels found in the sector templates and a
// fixed table of effects. The other tests read clip sets by field name and look up the sound
// components on the player and its mower child.
class SoundScene : public ::testing::Test {
protected:
    void SetUp() override { LoadShippedScene(scene); }

    // Both listener kinds fill the same map, keyed by channel path, so a second binding on a path
    // would overwrite the first. A failed ASSERT here leaves only this helper; the calling test
    // carries on with whatever was collected.
    template <class L>
    void CollectBindings(SceneObject& o, std::map<std::string, std::string>& channelToMethod) {
        std::vector<L*> listeners;
        o.GetComponents<L>(listeners);
        for (L* l : listeners) {
            ASSERT_NE(l->GameEvent(), nullptr);
            for (const Binding& b : l->EventResponse().Bindings) {
                ASSERT_NE(b.Method, nullptr);
                EXPECT_EQ(b.Target.Get(), &o);
                EXPECT_EQ(b.Type, &TypeOf<LevelSoundsHandler>());
                channelToMethod[l->GameEvent()->Path()] = b.Method->Name;
            }
        }
    }

    Scene scene;
};

TEST_F(SoundScene, EveryEffectChannelReachesItsSound) {
    SceneObject* sounds = scene.Find("LevelSounds");
    ASSERT_NE(sounds, nullptr);
    ASSERT_NE(sounds->FindComponent<LevelSoundsHandler>(), nullptr);
    std::map<std::string, std::string> wired;
    CollectBindings<VoidListener>(*sounds, wired);
    CollectBindings<IntListener>(*sounds, wired);
    const std::map<std::string, std::string> expected = {
        {"channels/SawShrink.json", "OnSawShrink"},   {"channels/FieldCompleted.json", "OnLevelClear"},
        {"channels/Slicing.json", "OnSlice"},         {"channels/Assembly.json", "OnAssembly"},
        {"channels/FenceCut.json", "OnFenceCut"},     {"channels/WoodCut.json", "OnWoodCut"},
        {"channels/CeramicCut.json", "OnCeramicCut"}, {"channels/CrateCrush.json", "OnCrateCrush"},
    };
    // Every plate of every sector raises channels of its own (so its lamp answers it alone); each
    // one's press and release are heard.
    std::map<std::string, std::string> plates;
    // The templates come from a store of their own, so their channels are matched with the scene's
    // by path, not by object identity.
    AssetStore store{fs::path(MOWFIELD_SOURCE_ASSETS)};
    RegisterImageLoaders(store);
    RegisterAudioLoaders(store);
    for (const char* sector : {"a", "b", "c", "d"}) {
        std::vector<PlateSwitch*> found;
        store.LoadTemplate(std::string("templates/sector_") + sector + ".json")
            ->Prototype->FindComponentsInChildren<PlateSwitch>(found, true);
        EXPECT_FALSE(found.empty()) << sector;
        for (PlateSwitch* p : found) {
            // Keying by path exposes sharing: six plates give twelve entries only while no two of
            // their channels have the same path.
            plates[FieldOf<std::shared_ptr<VoidEvent>>(*p, "_plateOn")->Path()] = "OnPlateOn";
            plates[FieldOf<std::shared_ptr<VoidEvent>>(*p, "_plateOff")->Path()] = "OnPlateOff";
        }
    }
    EXPECT_EQ(plates.size(), 12u) << "six plates, two channels each, none shared";
    for (const auto& [channel, method] : plates) {
        // For a channel nobody listens to, `operator[]` yields an empty string, so the comparison
        // fails and names the channel.
        EXPECT_EQ(wired[channel], method) << channel;
        // Matched plates are taken out, so the comparison after the loop sees only the fixed
        // effects. Being a whole-map comparison, it fails on a missing channel, a wrong method and
        // an unexpected extra binding alike.
        wired.erase(channel);
    }
    EXPECT_EQ(wired, expected);
}

TEST_F(SoundScene, EveryClipSetHasClips) {
    auto* handler = scene.Find("LevelSounds")->FindComponent<LevelSoundsHandler>();
    for (const char* field : {"_coin", "_clear", "_slicing", "_assembly", "_fenceCut", "_woodCut", "_ceramicCut",
                              "_crateCrush", "_plateOn", "_plateOff"}) {
        SCOPED_TRACE(field);
        std::shared_ptr<AudioClipsData>& set = FieldOf<std::shared_ptr<AudioClipsData>>(*handler, field);
        // Fatal, because the next lines dereference the set; the trace above tells which field it
        // was.
        ASSERT_NE(set, nullptr);
        EXPECT_GT(set->ClipCount(), 0);
        EXPECT_GT(set->BaseVolume(), 0.0f);
    }
}

TEST_F(SoundScene, TheCharacterCarriesItsVoiceStepsAndMowerLoop) {
    SceneObject* player = scene.Find("Player");
    ASSERT_NE(player, nullptr);
    auto* character = player->FindComponent<CharacterControll>();
    auto* voice = player->FindComponent<AudioSource>();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(character->AudioSource.Get(), voice);
    EXPECT_FALSE(voice->PlayWhenEnabled);
    auto* steps = player->FindComponent<StepSoundsHandler>();
    ASSERT_NE(steps, nullptr) << "the walk clip's footstep events go to the object with the animator";
    // Footsteps need at least two clips per surface, where the other sets pass with one.
    for (const char* field : {"_grassFootSteps", "_concreteFootSteps"})
        EXPECT_GT(FieldOf<std::shared_ptr<AudioClipsData>>(*steps, field)->ClipCount(), 1) << field;

    // The mower loop has an audio source on a child object, apart from the voice source on the
    // player, so looping is set on one and not shared with the other.
    SceneObject* mower = scene.Find("Player/MowingSound");
    ASSERT_NE(mower, nullptr);
    auto* loopSource = mower->FindComponent<AudioSource>();
    ASSERT_NE(loopSource, nullptr);
    EXPECT_TRUE(loopSource->Loop);
    ASSERT_NE(mower->FindComponent<LoopSoundHandler>(), nullptr);
    ASSERT_NE(mower->FindComponent<MowingSoundHandler>(), nullptr);
}

}  // namespace
}  // namespace mf::test
