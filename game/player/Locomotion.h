// The character's idle, walk and seated clips and the rule that blends them, played by the animator
// of its own object as three layers ("Idle", "Walk", "Seated"): idle and walk blend by the
// animator's "Speed" parameter (idle at 0, walk from `WalkSpeed` on), and that blend gives way to
// the seated clip as "Seated" goes from 0 to 1. The weights are set in the update, after the
// character has set the parameters, so the same frame's animation plays them; clips changed in the
// designer data reach the animator there too.
#pragma once

#include <memory>
#include <string>

#include "engine/anim/AnimationClip.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace mf {

class Animator;

class Locomotion : public Component {
    MF_TYPE(Locomotion)
public:
    static constexpr const char* SPEED_PARAMETER = "Speed";
    static constexpr const char* SEATED_PARAMETER = "Seated";
    static constexpr const char* IDLE_LAYER = "Idle";
    static constexpr const char* WALK_LAYER = "Walk";
    static constexpr const char* SEATED_LAYER = "Seated";

    // Designer data.
    std::shared_ptr<AnimationClip> IdleClip;  // the character's own clips unless scene data says otherwise
    std::shared_ptr<AnimationClip> WalkClip;
    std::shared_ptr<AnimationClip> SeatedClip;
    float WalkSpeed = 1;  // the "Speed" at which the walk plays at full weight

    Locomotion();

    // This frame's blend.
    float WalkWeight() const { return _walkWeight; }
    float SeatedWeight() const { return _seatedWeight; }

    std::string MissingSceneData() const override;
    void OnStart() override;
    void OnUpdate() override;

private:
    int LayerOf(Animator& animator, const char* name, const std::shared_ptr<AnimationClip>& clip) const;

    Ref<Animator> _animator;
    int _speedId;
    int _seatedId;
    int _idle = -1;
    int _walk = -1;
    int _seated = -1;
    float _walkWeight = 0;
    float _seatedWeight = 0;
};

}  // namespace mf
