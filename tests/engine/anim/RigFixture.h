// A small humanoid built from scene objects with the default bone names, standing at the origin:
// hips 1 unit up, arms 0.3 + 0.25 long, legs 0.45 + 0.45 long, all rest rotations identity.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/scene/Scene.h"
#include "tests/support/ExpectNear.h"

namespace mf::test {

// Gives tests a character they can pose: the constructor builds a tree of objects under a root
// carrying an Animator, and Of and At later reach the bones through that animator's own lookup. A
// bone therefore has to be bound, which the tests allow for by running a frame first. This step
// makes 50 frames one second.
inline constexpr float DT = 0.02f;

struct Rig {
    explicit Rig(Scene& scene, Vec3 at = {}) {
        root = scene.CreateObject("Character");
        root->GetTransform().SetLocalPosition(at);
        animator = root->AddComponent<Animator>();
        SceneObject* model = Bone("Model", root, {});  // bones need not be direct children
        SceneObject* hips = Bone("Hips", model, {0, 1, 0});
        SceneObject* spine = Bone("Spine", hips, {0, 0.2f, 0});
        Bone("Head", spine, {0, 0.4f, 0});
        // The right side comes first, at +x, and the left mirrors it: "UpperArm.L" sits at x =
        // -0.2.
        for (int side : {1, -1}) {
            std::string s = side > 0 ? ".R" : ".L";
            float x = static_cast<float>(side);
            SceneObject* upperArm = Bone("UpperArm" + s, spine, {0.2f * x, 0.3f, 0});
            SceneObject* lowerArm = Bone("LowerArm" + s, upperArm, {0, -UPPER_ARM, 0});
            Bone("Hand" + s, lowerArm, {0, -LOWER_ARM, 0});
            SceneObject* upperLeg = Bone("UpperLeg" + s, hips, {0.1f * x, -0.05f, 0});
            SceneObject* lowerLeg = Bone("LowerLeg" + s, upperLeg, {0, -UPPER_LEG, 0});
            // Adding up the offsets puts the foot at 1 - 0.05 - 0.45 - 0.45 = 0.05 above the root.
            Bone("Foot" + s, lowerLeg, {0, -LOWER_LEG, 0});
        }
    }

    SceneObject* Bone(const std::string& name, SceneObject* parent, Vec3 local) {
        SceneObject* o = parent->GetScene().CreateObject(name, parent);
        o->GetTransform().SetLocalPosition(local);
        return o;
    }
    // Dereferences the lookup directly, so it must not be called for a bone the animator did not
    // find.
    Transform& Of(BodyBone bone) const { return animator->GetBone(bone)->GetTransform(); }
    Vec3 At(BodyBone bone) const { return Of(bone).Position(); }

    static constexpr float UPPER_ARM = 0.3f;
    static constexpr float LOWER_ARM = 0.25f;
    static constexpr float UPPER_LEG = 0.45f;
    static constexpr float LOWER_LEG = 0.45f;

    // Both point at things living in the scene given to the constructor, so the rig is usable only
    // while that scene exists.
    SceneObject* root = nullptr;
    Animator* animator = nullptr;
};

inline bool IsFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace mf::test
