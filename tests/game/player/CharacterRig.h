// A character built in code the way a designer builds it in the scene, for the character tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/scene/Scene.h"
#include "game/field/GrassGenerator.h"
#include "game/level/LevelManager.h"
#include "game/player/CharacterControll.h"
#include "tests/support/ExpectNear.h"
#include "tests/support/FieldOf.h"
#include "tests/support/FixedStep.h"

namespace mf::test {

// A character with a foot cutter, a vehicle and two saws of different shapes, steered by hand.
class CharacterRig {
public:
    CharacterRig() {
        body = scene.CreateObject("Character");
        animator = body->AddComponent<Animator>();
        footCutter = scene.CreateObject("FootCutter", body);
        vehicle = scene.CreateObject("Vehicle", body);
        vehicle->SetActive(false);
        footSaw = scene.CreateObject("FootSaw", footCutter);
        footSaw->GetTransform().SetLocalScale(FOOT_SAW_SCALE);
        vehicleSaw = scene.CreateObject("VehicleSaw", vehicle);
        vehicleSaw->GetTransform().SetLocalScale(VEHICLE_SAW_SCALE);
        character = body->AddComponent<CharacterControll>();
        Designer<std::vector<Ref<SceneObject>>>("_grassCutters") = {footCutter, vehicle};
        Designer<std::vector<Ref<SceneObject>>>("_saws") = {footSaw, vehicleSaw};
        Designer<MovmentParams>("_movmentParams") = PARAMS;
    }

    // A designer field, set the way scene data sets it.
    template <class F>
    F& Designer(const char* name) {
        return FieldOf<F>(*character, name);
    }

    // Runs the start-up frame, in which nothing steers yet.
    void Start() { scene.Frame().Run(STEP_DT); }
    // One frame of steering the way input does it: a fresh unit direction before the update.
    void Steer(Vec3 direction) {
        character->TargetDirection = direction.Normalized();
        scene.Frame().Run(STEP_DT);
    }
    Quat Facing() const { return body->GetTransform().Rotation(); }
    float AnimatorSpeed() const { return animator->GetParameter("Speed"); }

    static constexpr Vec3 FOOT_SAW_SCALE{0.5f, 0.1f, 0.25f};
    static constexpr Vec3 VEHICLE_SAW_SCALE{1.0f, 0.2f, 2.0f};
    static constexpr MovmentParams PARAMS{5.0f, 2.0f, 4.0f, 1.5f};

    Scene scene;
    SceneObject* body = nullptr;
    SceneObject* footCutter = nullptr;
    SceneObject* vehicle = nullptr;
    SceneObject* footSaw = nullptr;
    SceneObject* vehicleSaw = nullptr;
    Animator* animator = nullptr;
    CharacterControll* character = nullptr;
};

// The same character on the first of two fields whose grass left the test sets by hand; the level
// manager is held still so it does not count blades over it.
class FieldRig : public CharacterRig {
public:
    FieldRig() {
        manager = LevelManager::Instance();
        manager->SetEnabled(false);
        for (auto& field : fields) {
            auto* generator = scene.CreateObject("Field")->AddComponent<GrassGenerator>();
            field = std::make_shared<FieldData>();
            generator->Field = field;
            manager->AddField(generator);
        }
    }

    // Starts the character with the given share of grass standing on the current field.
    void StartWithGrassLeft(float grassLeft, float sawScaleSpeed) {
        Designer<float>("_sawScaleSpeed") = sawScaleSpeed;
        manager->CurrentField()->GrassLeft = grassLeft;
        Start();
    }
    // One frame after the level manager measured `grassLeft` on the current field.
    void FrameWithGrassLeft(float grassLeft) {
        manager->CurrentField()->GrassLeft = grassLeft;
        scene.Frame().Run(STEP_DT);
    }

    LevelManager* manager = nullptr;
    std::shared_ptr<FieldData> fields[2];
};

}  // namespace mf::test
