// The autoplay bot: plays the real game through the same path as a player. Every frame it writes
// the character's TargetDirection (a unit vector, as input does), heading for the nearest standing
// blade of the current field; once a field is done that is a blade of the next field, so it walks
// through the open door by itself. It never touches the blade data.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace mf {

class FieldData;

class AutoplayBot : public Component {
    MF_TYPE(AutoplayBot)
public:
    // Steers before the character moves in the same frame.
    static constexpr int EXECUTION_ORDER = -500;
    // Seconds without progress before the bot gives up on a target it cannot reach.
    static constexpr float STUCK_SECONDS = 1.5f;

    void OnUpdate() override;

private:
    int NearestStandingBlade(const FieldData& field, Vec3 from, int skip) const;

    const FieldData* _targetField = nullptr;
    int _target = -1;
    int _unreachable = -1;
    Vec3 _lastPosition;
    float _stuckTime = 0;
};

}  // namespace mf
