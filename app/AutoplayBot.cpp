#include "app/AutoplayBot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/sdk/AdClient.h"
#include "engine/ui/UIButton.h"
#include "game/core/FrameStage.h"
#include "game/field/FieldData.h"
#include "game/field/GrassGenerator.h"
#include "game/level/LevelManager.h"
#include "game/objects/CrateInteruction.h"
#include "game/objects/SlicingCarrot.h"
#include "game/player/CharacterControll.h"
#include "game/ui/UIBoosterHandler.h"
#include "game/ui/UIDialogueHandler.h"

namespace mf {

namespace {
constexpr float FIELD = FieldParams::MAX_FIELD_LENGTH;
// Where the cutter works, ahead of the character.
constexpr float CUTTER_REACH = 1.3f;
// A blade closer than this and well off to the side lies inside the turning circle: run on and
// come round to it instead of circling it for ever.
constexpr float TURN_CIRCLE = 2.6f;
constexpr float SIDE_ANGLE = 70.0f;
}  // namespace

bool AutoplayBot::TrackProgress(Vec3 position) {
    _stuckTime = (position - _lastPosition).SqrLength() < 1e-6f ? _stuckTime + GetTime().FrameTime : 0.0f;
    _lastPosition = position;
    if (_stuckTime <= STUCK_SECONDS) return false;
    _stuckTime = 0;
    return true;
}

bool AutoplayBot::NextLaneTarget(const FieldData& field, Vec3 position, Vec3& target) {
    const int lanes = static_cast<int>((FIELD - 2 * LANE_MARGIN) / LANE_WIDTH) + 1;
    if (_lane >= lanes) return false;
    Vec3 origin = field.Params.GetPosition(0);
    float z = origin.z + LANE_MARGIN + LANE_WIDTH * static_cast<float>(_lane);
    bool forward = _lane % 2 == 0;
    float startX = origin.x + (forward ? LANE_MARGIN : FIELD - LANE_MARGIN);
    float endX = origin.x + (forward ? FIELD - LANE_MARGIN : LANE_MARGIN);
    // Head for the lane's start until on the lane, then run along it to its end.
    if (!_laneDone && std::fabs(position.z - z) < 0.6f && std::fabs(position.x - startX) < 2.0f) _laneDone = true;
    target = _laneDone ? Vec3{endX, 0, z} : Vec3{startX, 0, z};
    if (_laneDone && (forward ? position.x >= endX - 0.5f : position.x <= endX + 0.5f)) {
        ++_lane;
        _laneDone = false;
    }
    return true;
}

bool AutoplayBot::Skipped(int blade) const {
    for (int i = 0; i < _skippedCount && i < MAX_SKIPPED; ++i)
        if (_skipped[i] == blade) return true;
    return false;
}

void AutoplayBot::Skip(int blade) {
    if (blade >= 0) _skipped[_skippedCount++ % MAX_SKIPPED] = blade;
}

int AutoplayBot::NearestStandingBlade(const FieldData& field, Vec3 from) const {
    const FieldParams& p = field.Params;
    int best = -1;
    float bestDistance = std::numeric_limits<float>::max();
    for (int i = 0; i < FieldParams::BLADE_COUNT; ++i) {
        if (p.grassColors[i].a <= 0.0f || Skipped(i)) continue;
        Vec3 d = p.GetPosition(i) - from;
        float sq = d.x * d.x + d.z * d.z;
        if (sq < bestDistance) {
            bestDistance = sq;
            best = i;
        }
    }
    return best;
}

bool AutoplayBot::WatchAds(LevelManager* level) {
    AdClient* ads = GetScene().Systems().Find<AdClient>();
    if (!ads) return false;
    // An ad on screen is watched to its end and closed, the way a patient player would.
    if (const AdShowing* showing = ads->Showing()) {
        if (showing->CloseButtonShown()) ads->PressClose();
        return true;
    }
    // Once the free booster is used, the bot buys one more on every other field (one each), so a run
    // sees interstitials between its boosters.
    if (!_booster) _booster = GetScene().FindFirstActive<UIBoosterHandler>();
    UIBoosterHandler* booster = _booster.Get();
    if (level && !level->IsFirstBooster && booster && booster->OfferedOnScreen() && level->CurrentFieldIndex % 2 == 1 &&
        level->CurrentFieldIndex != _boosterField)
        if (UIButton* button = booster->ActivateButton()) {
            _boosterField = level->CurrentFieldIndex;
            button->Click();
        }
    return false;
}

void AutoplayBot::UseSawBonus(const LevelManager& level, const FieldData& field) {
    if (level.CurrentFieldIndex == _bonusField || field.GrassLeft > 1 - BONUS_AFTER_MOWN) return;
    if (!_bonusButton)
        if (UIBonusAvailable* bonus = GetScene().FindFirstActive<UIBonusAvailable>())
            _bonusButton = bonus->GetObject().FindComponent<UIButton>();
    UIButton* button = _bonusButton.Get();
    if (!button || !button->IsInteractable()) return;
    _bonusField = level.CurrentFieldIndex;
    button->Click();
}

UIDialogueHandler* AutoplayBot::Dialogue() {
    // The dialogue is part of the HUD and lives as long as the scene, shown or not: looked for once,
    // hidden objects included, rather than searched for in the whole scene every frame.
    if (!_dialogueLooked) {
        _dialogueLooked = true;
        for (int i = 0; i < GetScene().RootCount() && !_dialogue; ++i)
            _dialogue = GetScene().Root(i)->FindComponentInChildren<UIDialogueHandler>(true);
    }
    return _dialogue.Get();
}

bool AutoplayBot::Ignored(const SceneObject* o) const {
    for (int i = 0; i < _ignoredCount && i < MAX_IGNORED; ++i)
        if (_ignored[i] == o) return true;
    return false;
}

SceneObject* AutoplayBot::NearbyFieldObject(const SceneObject& sector, Vec3 position) const {
    SceneObject* best = nullptr;
    float bestDistance = DETOUR_RADIUS * DETOUR_RADIUS;
    // Placed carrots and crates are children of the sector root; a spent one has its trigger off.
    for (int i = 0; i < sector.ChildCount(); ++i) {
        SceneObject* o = sector.Child(i);
        if (!o->ActiveInHierarchy() || o->MarkedForDestruction() || Ignored(o)) continue;
        if (!o->FindComponent<SlicingCarrot>() && !o->FindComponent<CrateInteruction>()) continue;
        const Collider* trigger = o->FindComponent<Collider>();
        if (!trigger || !trigger->Enabled()) continue;
        Vec3 d = o->GetTransform().Position() - position;
        const float sq = d.x * d.x + d.z * d.z;
        if (sq < bestDistance) {
            bestDistance = sq;
            best = o;
        }
    }
    return best;
}

void AutoplayBot::OnAfterUpdate() {
    // Like a player, the bot reads the how-to-play dialogue for a moment and closes it.
    if (UIDialogueHandler* dialogue = Dialogue(); dialogue && dialogue->IsActiveAndEnabled()) {
        if ((_dialogueTime += GetTime().FrameTime) > DIALOGUE_READ_SECONDS) {
            _dialogueTime = 0;
            dialogue->Diasable();
        }
    }
    if (!DragsJoystick) return;
    LevelManager* level = LevelManager::Instance();
    CharacterControll* character = level ? level->Character.Get() : nullptr;
    const Camera* camera = Camera::Main();
    if (!character || !camera) return;
    // The steering direction as it looks on screen, from a press low in the middle of the screen.
    const Vec3 at = character->GetTransform().Position();
    const Vec3 a = camera->WorldToScreen(at), b = camera->WorldToScreen(at + character->TargetDirection);
    Vec2 onScreen{b.x - a.x, b.y - a.y};
    const float length = onScreen.Length();
    if (length < 1e-4f) return;
    onScreen = onScreen * (1.0f / length);
    const Vec2 press{0.5f * static_cast<float>(GetScene().Screen().Width),
                     0.28f * static_cast<float>(GetScene().Screen().Height)};
    const float reach = 0.09f * static_cast<float>(std::min(GetScene().Screen().Width, GetScene().Screen().Height));
    if (!Input::GetMouseButton(0)) {
        Input::FeedMouseMove(press);
        Input::FeedMouseButton(0, true);
        return;
    }
    Input::FeedMouseMove(press + onScreen * reach);
}

void AutoplayBot::OnUpdate() {
    LevelManager* level = LevelManager::Instance();
    if (WatchAds(level)) return;
    CharacterControll* character = level ? level->Character.Get() : nullptr;
    FieldData* field = level ? level->CurrentField() : nullptr;
    if (!character || !field) return;
    UseSawBonus(*level, *field);

    Transform& body = character->GetTransform();
    Vec3 position = body.Position();
    if (field != _field) {
        _field = field;
        _lane = 0;
        _laneDone = false;
        _target = -1;
        _skippedCount = 0;
        _detour.Reset();
        _ignoredCount = 0;
    }
    bool stuck = TrackProgress(position);

    // A carrot or a crate close by comes first, for a while; then the lanes go on.
    GrassGenerator* generator = level->CurrentGenerator();
    if (const SceneObject* sector = generator ? generator->GetObject().Parent() : nullptr) {
        SceneObject* detour = _detour.Get();
        const Collider* trigger = detour ? detour->FindComponent<Collider>() : nullptr;
        if (detour && (!trigger || !trigger->Enabled() || _detourTime > DETOUR_SECONDS || stuck)) {
            if (_detourTime > DETOUR_SECONDS || stuck) _ignored[_ignoredCount++ % MAX_IGNORED] = detour;
            detour = nullptr;
        }
        if (!detour) {
            detour = NearbyFieldObject(*sector, position);
            _detourTime = 0;
        }
        _detour = detour;
        if (detour) {
            _detourTime += GetTime().FrameTime;
            Vec3 to = detour->GetTransform().Position() - position;
            to.y = 0;
            if (to.SqrLength() > 1e-8f) {
                character->TargetDirection = to.Normalized();
                return;
            }
        }
    }

    Vec3 target;
    bool onLanes = NextLaneTarget(*field, position, target);
    if (onLanes && stuck) {
        ++_lane;  // something stands in this lane: leave the rest of it to the clean-up
        _laneDone = false;
        onLanes = NextLaneTarget(*field, position, target);
    }
    if (!onLanes) {
        Vec3 cutter = position + body.Forward() * CUTTER_REACH;
        _chaseTime += GetTime().FrameTime;
        if (stuck || _chaseTime > CHASE_SECONDS) Skip(_target);
        if (stuck || _chaseTime > CHASE_SECONDS || _target < 0 || field->Params.grassColors[_target].a <= 0.0f) {
            _target = NearestStandingBlade(*field, cutter);
            _chaseTime = 0;
            // every blade left was given up on once: try them all again
            if (_target < 0 && _skippedCount > 0) {
                _skippedCount = 0;
                _target = NearestStandingBlade(*field, cutter);
            }
        }
        if (_target < 0) return;
        target = field->Params.GetPosition(_target);
        Vec3 to = target - position;
        to.y = 0;
        if (to.Length() < TURN_CIRCLE && std::fabs(SignedAngle(body.Forward(), to, Vec3::Up())) > SIDE_ANGLE) {
            character->TargetDirection = body.Forward();
            return;
        }
    }
    Vec3 to = target - position;
    to.y = 0;
    if (to.SqrLength() > 1e-8f) character->TargetDirection = to.Normalized();
}

// Steers before the character moves in the same frame.
MF_REFLECT(AutoplayBot) { t.Stage(FrameStage::Bot); }

}  // namespace mf
