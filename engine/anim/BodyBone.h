// The roles of a humanoid rig and the scene objects that play them. Clips key roles, not object
// names, so one clip drives every character whose rig names its bones; the names are designer data
// with defaults that match the game's character models.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/Reflection.h"

namespace mf {

enum class BodyBone : int {
    Hips,
    Spine,
    Head,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
};

constexpr int BODY_BONE_COUNT = 15;

// The role's name as clips spell it ("RightUpperLeg").
const char* BodyBoneName(BodyBone bone);
std::optional<BodyBone> BodyBoneFromName(std::string_view name);

// The names of the scene objects that play each role, searched for below the animator's object.
// An empty name leaves the role unplayed.
struct RigBones {
    MF_STRUCT(RigBones)
    std::string hips = "Hips";
    std::string spine = "Spine";
    std::string head = "Head";
    std::string rightUpperArm = "UpperArm.R";
    std::string rightLowerArm = "LowerArm.R";
    std::string rightHand = "Hand.R";
    std::string leftUpperArm = "UpperArm.L";
    std::string leftLowerArm = "LowerArm.L";
    std::string leftHand = "Hand.L";
    std::string rightUpperLeg = "UpperLeg.R";
    std::string rightLowerLeg = "LowerLeg.R";
    std::string rightFoot = "Foot.R";
    std::string leftUpperLeg = "UpperLeg.L";
    std::string leftLowerLeg = "LowerLeg.L";
    std::string leftFoot = "Foot.L";

    const std::string& NameOf(BodyBone bone) const;
};

}  // namespace mf
