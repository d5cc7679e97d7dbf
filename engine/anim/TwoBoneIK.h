// Analytic two-bone IK for arms and legs: the joint between the bones bends until the end of the
// limb is as far from the limb's root as the target, then the upper bone swings the limb at the
// target. A target out of reach gets a straight limb pointing at it; one too close a fully folded
// limb. The bend stays in the plane the limb already bends in, so the animated knee or elbow
// direction is kept.
#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Transform.h"

namespace mf {

// The smallest rotation carrying direction `from` onto direction `to` (identity when either is zero).
Quat SwingBetween(Vec3 from, Vec3 to);

// Turns `upper` and `lower` (world rotations) so that `end`, a child of `lower`, reaches `target`.
// `StraightBendAxis`, in the upper bone's local space, is the axis about which a straight limb
// folds (a positive turn of the lower bone about it): +x for knees and -x for elbows on rigs whose
// bones share the character's axes.
void SolveTwoBoneIK(Transform& upper, Transform& lower, const Transform& end, Vec3 target, Vec3 straightBendAxis);

}  // namespace mf
