// The autoplay bot: plays the real game through the same path as a player. Every frame it writes
// the character's TargetDirection (a unit vector, as input does). On each field it first mows lanes
// across the whole field, back and forth like a gardener, then hunts the blades that are left; once
// a field is done, the next field's first lane lies beyond the open door, so it walks on by itself.
// It never touches the blade data. On the way it detours to carrots and crates within a few units.
// Ads are watched to their end and closed; once the free booster is used, the bot buys a booster
// (watches a rewarded ad) on every other field. Once it has the stars, it throws a saw bonus from
// the bonus button, one a field, a little way into the field.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace mf {

class CharacterControll;
class FieldData;
class LevelManager;
class UIBoosterHandler;
class UIButton;
class UIDialogueHandler;

class AutoplayBot : public Component {
    MF_TYPE(AutoplayBot)
public:
    // Lanes are narrower than the cutter, so they overlap a little.
    static constexpr float LANE_WIDTH = 1.8f;
    static constexpr float LANE_MARGIN = 0.8f;
    // Seconds without progress before the bot gives up on what it is heading for.
    static constexpr float STUCK_SECONDS = 1.0f;
    // Seconds spent chasing one blade before the bot tries others first.
    static constexpr float CHASE_SECONDS = 6.0f;
    static constexpr int MAX_SKIPPED = 32;
    static constexpr float DIALOGUE_READ_SECONDS = 1.0f;
    // Carrots and crates closer than this draw the bot off its way, each for at most DETOUR_SECONDS.
    static constexpr float DETOUR_RADIUS = 4.0f;
    static constexpr float DETOUR_SECONDS = 5.0f;
    static constexpr int MAX_IGNORED = 8;
    // The saw bonus is thrown once this share of the field's grass is mown, so the saws fly over
    // the field rather than over its door.
    static constexpr float BONUS_AFTER_MOWN = 0.2f;

    // Also holds the mouse down and drags it the way the bot steers, so that the on-screen joystick
    // shows as it would under a player's finger (the bot's own steering still decides).
    bool DragsJoystick = false;

    void OnUpdate() override;
    void OnAfterUpdate() override;

private:
    // Watches an ad on screen (true while one is up) and takes the boosters the panel offers.
    bool WatchAds(LevelManager* level);
    // Presses the saw-bonus button when it can be used, once a field.
    void UseSawBonus(const LevelManager& level, const FieldData& field);
    bool NextLaneTarget(const FieldData& field, Vec3 position, Vec3& target);
    int NearestStandingBlade(const FieldData& field, Vec3 from) const;
    bool Skipped(int blade) const;
    void Skip(int blade);
    bool TrackProgress(Vec3 position);
    // The nearest carrot still to slice or crate still to crush within reach on the current field.
    SceneObject* NearbyFieldObject(const SceneObject& sector, Vec3 position) const;
    bool Ignored(const SceneObject* o) const;
    UIDialogueHandler* Dialogue();

    const FieldData* _field = nullptr;
    int _lane = 0;
    bool _laneDone = false;
    int _target = -1;
    float _chaseTime = 0;
    int _skipped[MAX_SKIPPED];
    int _skippedCount = 0;
    Vec3 _lastPosition;
    float _stuckTime = 0;
    Ref<UIBoosterHandler> _booster;
    int _boosterField = -1;  // the field the last bought booster was bought on
    Ref<UIButton> _bonusButton;
    int _bonusField = -1;  // the field the last saw bonus was thrown on
    Ref<UIDialogueHandler> _dialogue;
    bool _dialogueLooked = false;
    float _dialogueTime = 0;
    Ref<SceneObject> _detour;
    float _detourTime = 0;
    Ref<SceneObject> _ignored[MAX_IGNORED];
    int _ignoredCount = 0;
};

}  // namespace mf
