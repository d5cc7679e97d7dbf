// The character's own idle, walk and seated clips (the ones Locomotion starts with), authored in code
// for a rig whose rest pose stands upright with arms and legs hanging straight down and every bone's
// axes along the character's (x right, y up, z forward). A positive turn about x swings a hanging
// limb backwards.
#pragma once

#include <memory>
#include <string>

#include "engine/anim/AnimationClip.h"

namespace mf {

// The name of the method the built-in walk calls at each footfall.
inline constexpr const char* FOOTSTEP_EVENT = "FootStepEvent";

struct LocomotionClips {
    // Standing and breathing: a slow 3 s loop with softly bent knees and elbows.
    static std::shared_ptr<AnimationClip> Idle();
    // A 1 s stride: the right foot lands at 0.25 s and the left at 0.75 s, each calling
    // `footstepEvent` (none when empty).
    static std::shared_ptr<AnimationClip> Walk(const std::string& footstepEvent = FOOTSTEP_EVENT);
    // Sitting on the vehicle: thighs forward, shins down, arms reaching for the steering wheel.
    static std::shared_ptr<AnimationClip> Seated();

    // When the right and the left foot of Walk() land.
    static constexpr float RIGHT_FOOTFALL = 0.25f;
    static constexpr float LEFT_FOOTFALL = 0.75f;
};

}  // namespace mf
