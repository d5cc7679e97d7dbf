#include "app/AutoplayBot.h"

#include <limits>

#include "engine/scene/SceneObject.h"
#include "game/core/LevelManager.h"
#include "game/field/FieldData.h"
#include "game/player/CharacterControll.h"

namespace mf {

int AutoplayBot::NearestStandingBlade(const FieldData& field, Vec3 from, int skip) const {
    const FieldParams& p = field.Params;
    int best = -1;
    float bestDistance = std::numeric_limits<float>::max();
    for (int i = 0; i < FieldParams::BLADE_COUNT; ++i) {
        if (p.grassColors[i].a <= 0.0f || i == skip) continue;
        Vec3 d = p.GetPosition(i) - from;
        float sq = d.x * d.x + d.z * d.z;
        if (sq < bestDistance) {
            bestDistance = sq;
            best = i;
        }
    }
    return best;
}

void AutoplayBot::OnUpdate() {
    LevelManager* level = LevelManager::Instance();
    CharacterControll* character = level ? level->Character.Get() : nullptr;
    FieldData* field = level ? level->CurrentField() : nullptr;
    if (!character || !field) return;

    Vec3 position = character->GetTransform().Position();
    bool targetGone = _targetField != field || _target < 0 || field->Params.grassColors[_target].a <= 0.0f;
    // A target the character cannot reach (behind an obstacle) is dropped after a while.
    _stuckTime = (position - _lastPosition).SqrLength() < 1e-6f ? _stuckTime + GetTime().deltaTime : 0.0f;
    _lastPosition = position;
    if (_stuckTime > STUCK_SECONDS) {
        _unreachable = _target;
        targetGone = true;
        _stuckTime = 0;
    }
    if (targetGone) {
        _targetField = field;
        _target = NearestStandingBlade(*field, position, _unreachable);
    }
    if (_target < 0) return;
    Vec3 to = field->Params.GetPosition(_target) - position;
    to.y = 0;
    if (to.SqrLength() > 1e-8f) character->TargetDirection = to.Normalized();
}

MF_REFLECT(AutoplayBot) { t.Order(EXECUTION_ORDER); }

}  // namespace mf
