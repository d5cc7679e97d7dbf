#include "engine/anim/BodyBone.h"

namespace mf {

namespace {

struct Role {
    const char* name;
    std::string RigBones::*field;
};

// In BodyBone order.
constexpr std::array<Role, BODY_BONE_COUNT> ROLES{{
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

const char* BodyBoneName(BodyBone bone) { return ROLES[static_cast<int>(bone)].name; }

std::optional<BodyBone> BodyBoneFromName(std::string_view name) {
    for (int i = 0; i < BODY_BONE_COUNT; ++i)
        if (name == ROLES[i].name) return static_cast<BodyBone>(i);
    return std::nullopt;
}

const std::string& RigBones::NameOf(BodyBone bone) const { return this->*ROLES[static_cast<int>(bone)].field; }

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
