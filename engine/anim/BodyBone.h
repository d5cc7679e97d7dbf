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
    std::string Hips = "Hips";
    std::string Spine = "Spine";
    std::string Head = "Head";
    std::string RightUpperArm = "UpperArm.R";
    std::string RightLowerArm = "LowerArm.R";
    std::string RightHand = "Hand.R";
    std::string LeftUpperArm = "UpperArm.L";
    std::string LeftLowerArm = "LowerArm.L";
    std::string LeftHand = "Hand.L";
    std::string RightUpperLeg = "UpperLeg.R";
    std::string RightLowerLeg = "LowerLeg.R";
    std::string RightFoot = "Foot.R";
    std::string LeftUpperLeg = "UpperLeg.L";
    std::string LeftLowerLeg = "LowerLeg.L";
    std::string LeftFoot = "Foot.L";

    const std::string& NameOf(BodyBone bone) const;
};

}  // namespace mf
