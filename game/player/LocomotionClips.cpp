#include "game/player/LocomotionClips.h"

namespace mf {

namespace {

// Keys a role at evenly spaced times from 0 with Euler rotations; positions stay at rest.
void Rotations(AnimationClip& clip, BodyBone bone, float step, std::initializer_list<Vec3> eulers) {
    float time = 0;
    for (Vec3 e : eulers) {
        clip.AddKey(bone, time, Quat::Euler(e));
        time += step;
    }
}

// A limb pair in a stride: the left side plays the right side's keys half a cycle later.
void Stride(AnimationClip& clip, BodyBone right, BodyBone left, Vec3 k0, Vec3 k1, Vec3 k2, Vec3 k3) {
    Rotations(clip, right, 0.25f, {k0, k1, k2, k3});
    auto mirror = [](Vec3 e) { return Vec3{e.x, -e.y, -e.z}; };
    Rotations(clip, left, 0.25f, {mirror(k2), mirror(k3), mirror(k0), mirror(k1)});
}

std::shared_ptr<AnimationClip> NewClip(float length) {
    auto clip = std::make_shared<AnimationClip>();
    clip->Length = length;
    clip->Loop = true;
    return clip;
}

}  // namespace

std::shared_ptr<AnimationClip> LocomotionClips::Idle() {
    auto clip = NewClip(3.0f);
    AnimationClip& c = *clip;
    c.AddKey(BodyBone::Hips, 0.0f, Quat::Identity(), {0, -0.005f, 0});
    c.AddKey(BodyBone::Hips, 1.5f, Quat::Identity(), {0, -0.015f, 0});
    Rotations(c, BodyBone::Spine, 1.5f, {{1, 0, 0}, {3, 0, 0}});
    Rotations(c, BodyBone::Head, 1.5f, {{0, 0, 0}, {-2, 0, 0}});
    Rotations(c, BodyBone::RightUpperArm, 1.5f, {{2, 0, 5}, {2, 0, 7}});
    Rotations(c, BodyBone::LeftUpperArm, 1.5f, {{2, 0, -5}, {2, 0, -7}});
    Rotations(c, BodyBone::RightLowerArm, 1.5f, {{-12, 0, 0}, {-15, 0, 0}});
    Rotations(c, BodyBone::LeftLowerArm, 1.5f, {{-12, 0, 0}, {-15, 0, 0}});
    // soft knees: a limb that is never quite straight gives the IK a bend direction to keep
    for (BodyBone b : {BodyBone::RightUpperLeg, BodyBone::LeftUpperLeg}) Rotations(c, b, 1.5f, {{-3, 0, 0}});
    for (BodyBone b : {BodyBone::RightLowerLeg, BodyBone::LeftLowerLeg}) Rotations(c, b, 1.5f, {{6, 0, 0}});
    for (BodyBone b : {BodyBone::RightFoot, BodyBone::LeftFoot}) Rotations(c, b, 1.5f, {{-3, 0, 0}});
    return clip;
}

std::shared_ptr<AnimationClip> LocomotionClips::Walk(const std::string& footstepEvent) {
    auto clip = NewClip(1.0f);
    AnimationClip& c = *clip;
    // the body dips as each foot lands and rises as the other passes it
    const float bob[4] = {0.01f, -0.03f, 0.01f, -0.03f};
    const float twist[4] = {0, -4, 0, 4};
    for (int k = 0; k < 4; ++k)
        c.AddKey(BodyBone::Hips, 0.25f * static_cast<float>(k), Quat::Euler(0, twist[k], 0), {0, bob[k], 0});
    Rotations(c, BodyBone::Spine, 0.25f, {{4, 0, 0}, {4, 6, 0}, {4, 0, 0}, {4, -6, 0}});
    Rotations(c, BodyBone::Head, 0.25f, {{-2, 0, 0}, {-2, -3, 0}, {-2, 0, 0}, {-2, 3, 0}});
    // right leg: passing forward, heel strike, under the body, push-off
    Stride(c, BodyBone::RightUpperLeg, BodyBone::LeftUpperLeg, {0, 0, 0}, {-25, 0, 0}, {0, 0, 0}, {22, 0, 0});
    Stride(c, BodyBone::RightLowerLeg, BodyBone::LeftLowerLeg, {45, 0, 0}, {4, 0, 0}, {12, 0, 0}, {20, 0, 0});
    Stride(c, BodyBone::RightFoot, BodyBone::LeftFoot, {-10, 0, 0}, {-5, 0, 0}, {0, 0, 0}, {15, 0, 0});
    // arms swing against the legs
    Stride(c, BodyBone::RightUpperArm, BodyBone::LeftUpperArm, {0, 0, 6}, {18, 0, 6}, {0, 0, 6}, {-18, 0, 6});
    Stride(c, BodyBone::RightLowerArm, BodyBone::LeftLowerArm, {-20, 0, 0}, {-12, 0, 0}, {-20, 0, 0}, {-35, 0, 0});
    if (!footstepEvent.empty()) {
        c.AddEvent(RIGHT_FOOTFALL, footstepEvent);
        c.AddEvent(LEFT_FOOTFALL, footstepEvent);
    }
    return clip;
}

std::shared_ptr<AnimationClip> LocomotionClips::Seated() {
    auto clip = NewClip(1.0f);
    AnimationClip& c = *clip;
    Rotations(c, BodyBone::Spine, 1.0f, {{8, 0, 0}});
    Rotations(c, BodyBone::Head, 1.0f, {{-6, 0, 0}});
    Rotations(c, BodyBone::RightUpperLeg, 1.0f, {{-80, 0, 8}});
    Rotations(c, BodyBone::LeftUpperLeg, 1.0f, {{-80, 0, -8}});
    Rotations(c, BodyBone::RightLowerLeg, 1.0f, {{80, 0, 0}});
    Rotations(c, BodyBone::LeftLowerLeg, 1.0f, {{80, 0, 0}});
    Rotations(c, BodyBone::RightUpperArm, 1.0f, {{-50, 0, 10}});
    Rotations(c, BodyBone::LeftUpperArm, 1.0f, {{-50, 0, -10}});
    Rotations(c, BodyBone::RightLowerArm, 1.0f, {{-30, 0, 0}});
    Rotations(c, BodyBone::LeftLowerArm, 1.0f, {{-30, 0, 0}});
    return clip;
}

}  // namespace mf
