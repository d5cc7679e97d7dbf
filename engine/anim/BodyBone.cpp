/*
 * Ties each body role to its clip spelling and to the rig field holding its object's name. One
 * table, indexed by the enum's value, serves the lookups in both directions, so its rows must keep
 * the enum's order.
 */
#include "engine/anim/BodyBone.h"

namespace mf {

namespace {

struct Role {
    const char* Name;
    // A pointer to member, so one constant table works for every RigBones instance.
    std::string RigBones::*Field;
};

// In BodyBone order.
constexpr std::array<Role, BODY_BONE_COUNT> ROLES{{
    {"Hips", &RigBones::Hips},
    {"Spine", &RigBones::Spine},
    {"Head", &RigBones::Head},
    {"RightUpperArm", &RigBones::RightUpperArm},
    {"RightLowerArm", &RigBones::RightLowerArm},
    {"RightHand", &RigBones::RightHand},
    {"LeftUpperArm", &RigBones::LeftUpperArm},
    {"LeftLowerArm", &RigBones::LeftLowerArm},
    {"LeftHand", &RigBones::LeftHand},
    {"RightUpperLeg", &RigBones::RightUpperLeg},
    {"RightLowerLeg", &RigBones::RightLowerLeg},
    {"RightFoot", &RigBones::RightFoot},
    {"LeftUpperLeg", &RigBones::LeftUpperLeg},
    {"LeftLowerLeg", &RigBones::LeftLowerLeg},
    {"LeftFoot", &RigBones::LeftFoot},
}};

}  // namespace

const char* BodyBoneName(BodyBone bone) { return ROLES[static_cast<int>(bone)].Name; }

// Exact, case-sensitive match; an unknown name gives nullopt.
std::optional<BodyBone> BodyBoneFromName(std::string_view name) {
    for (int i = 0; i < BODY_BONE_COUNT; ++i)
        if (name == ROLES[i].Name) return static_cast<BodyBone>(i);
    return std::nullopt;
}

// Returns a reference into this rig, valid only as long as the rig is. The role must be a real
// one, as the index is not checked.
const std::string& RigBones::NameOf(BodyBone bone) const { return this->*ROLES[static_cast<int>(bone)].Field; }

MF_REFLECT_STRUCT(RigBones) {
    MF_FIELD(Hips);
    MF_FIELD(Spine);
    MF_FIELD(Head);
    MF_FIELD(RightUpperArm);
    MF_FIELD(RightLowerArm);
    MF_FIELD(RightHand);
    MF_FIELD(LeftUpperArm);
    MF_FIELD(LeftLowerArm);
    MF_FIELD(LeftHand);
    MF_FIELD(RightUpperLeg);
    MF_FIELD(RightLowerLeg);
    MF_FIELD(RightFoot);
    MF_FIELD(LeftUpperLeg);
    MF_FIELD(LeftLowerLeg);
    MF_FIELD(LeftFoot);
}

}  // namespace mf
