/*
 * Maps HumanBone values to role names and to the RigBones fields that name the matching objects.
 * Lookups by value index the table directly while lookups by name scan it, so a row out of enum
 * order would pair a role with another's field.
 */
#include "engine/anim/HumanBone.h"

namespace mf {

namespace {

struct Role {
    const char* name;
    // Names a field without naming an instance; NameOf supplies the instance through this.
    std::string RigBones::*field;
};

// In HumanBone order.
constexpr std::array<Role, HUMAN_BONE_COUNT> ROLES{{
    {"Hips", &RigBones::hips},
    {"Spine", &RigBones::spine},
    {"Head", &RigBones::head},
    {"RightUpperArm", &RigBones::rightUpperArm},
    {"RightLowerArm", &RigBones::rightLowerArm},
    {"RightHand", &RigBones::rightHand},
    {"LeftUpperArm", &RigBones::leftUpperArm},
    {"LeftLowerArm", &RigBones::leftLowerArm},
    {"LeftHand", &RigBones::leftHand},
    {"RightUpperLeg", &RigBones::rightUpperLeg},
    {"RightLowerLeg", &RigBones::rightLowerLeg},
    {"RightFoot", &RigBones::rightFoot},
    {"LeftUpperLeg", &RigBones::leftUpperLeg},
    {"LeftLowerLeg", &RigBones::leftLowerLeg},
    {"LeftFoot", &RigBones::leftFoot},
}};

}  // namespace

// The value is used as an index unchecked, so it must lie from 0 to HUMAN_BONE_COUNT - 1.
const char* HumanBoneName(HumanBone bone) { return ROLES[static_cast<int>(bone)].name; }

// The row number found is cast back to the enum, which again relies on the table's order. No match
// gives nullopt.
std::optional<HumanBone> HumanBoneFromName(std::string_view name) {
    for (int i = 0; i < HUMAN_BONE_COUNT; ++i)
        if (name == ROLES[i].name) return static_cast<HumanBone>(i);
    return std::nullopt;
}

const std::string& RigBones::NameOf(HumanBone bone) const { return this->*ROLES[static_cast<int>(bone)].field; }

MF_REFLECT_STRUCT(RigBones) {
    MF_FIELD(hips);
    MF_FIELD(spine);
    MF_FIELD(head);
    MF_FIELD(rightUpperArm);
    MF_FIELD(rightLowerArm);
    MF_FIELD(rightHand);
    MF_FIELD(leftUpperArm);
    MF_FIELD(leftLowerArm);
    MF_FIELD(leftHand);
    MF_FIELD(rightUpperLeg);
    MF_FIELD(rightLowerLeg);
    MF_FIELD(rightFoot);
    MF_FIELD(leftUpperLeg);
    MF_FIELD(leftLowerLeg);
    MF_FIELD(leftFoot);
}

}  // namespace mf
