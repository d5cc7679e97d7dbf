// The cutting vehicle: its road wheels and steering wheel follow the steering, and its emitters
// start and stop with it.
#include "game/mowing/CarHandler.h"

#include <gtest/gtest.h>

#include <vector>

#include "MowingFixture.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/SceneObject.h"
#include "game/player/CharacterControll.h"
#include "tests/support/FixedStep.h"

namespace mf {
namespace {

using test::STEP_DT;

// A character facing +z (it never turns: its movement parameters are zero) with a vehicle under it,
// set up while put away and then brought out, as a booster does.
class VehicleRig {
public:
    // The parts are wired up while the vehicle is inactive, so the handler first becomes active
    // with its wheels and emitters in place.
    VehicleRig() {
        body = scene.CreateObject("Character");
        character = body->AddComponent<CharacterControll>();
        car = scene.CreateObject("Vehicle", body);
        car->SetActive(false);
        for (SceneObject*& w : wheels) w = scene.CreateObject("Wheel", car);
        steeringWheel = scene.CreateObject("SteeringWheel", car);
        back = scene.CreateObject("Back", car)->AddComponent<ParticleSystem>();
        dust = scene.CreateObject("Dust", car)->AddComponent<ParticleSystem>();
        handler = car->AddComponent<CarHandler>();
        test::FieldOf<std::vector<Ref<SceneObject>>>(*handler, "_wheels") = {wheels[0], wheels[1]};
        test::FieldOf<Ref<SceneObject>>(*handler, "_steeringWheel") = steeringWheel;
        test::FieldOf<std::vector<Ref<ParticleSystem>>>(*handler, "_backwardParticles") = {back};
        test::FieldOf<std::vector<Ref<ParticleSystem>>>(*handler, "_wheelParticles") = {dust};
        // A rate other than zero lets a test see the handler bring it down to zero when the
        // vehicle comes out.
        back->RatePerSecond = 50;
        car->SetActive(true);
    }
    void Steer(Vec3 direction, int frames) {
        for (int i = 0; i < frames; ++i) {
            // The direction is given anew before every frame, so it holds for the whole run
            // whatever a frame does to it.
            character->TargetDirection = direction;
            scene.Frame().Run(STEP_DT);
        }
    }
    // How far a part is turned away from the vehicle's heading, in degrees.
    float Turn(const SceneObject* part) const { return Angle(part->GetTransform().Forward(), Vec3::Forward()); }

    Scene scene;
    SceneObject* body = nullptr;
    CharacterControll* character = nullptr;
    SceneObject* car = nullptr;
    SceneObject* wheels[2] = {};
    SceneObject* steeringWheel = nullptr;
    ParticleSystem* back = nullptr;
    ParticleSystem* dust = nullptr;
    CarHandler* handler = nullptr;
};

// Turns +z about the up axis, so opposite signs give mirrored directions of length 1.
Vec3 Heading(float degrees) { return Quat::AxisAngle(Vec3::Up(), degrees) * Vec3::Forward(); }

TEST(CarHandler, TheFrontWheelsTurnTowardsTheSteeringUpTo45Degrees) {
    struct Case {
        const char* name;
        Vec3 direction;
        float wheelTurn;
        bool facesTarget;
    };
    // The backward case is nudged by 0.01 in x because a direction exactly opposite has no nearer
    // side to turn to. facesTarget marks the cases that lie within the 45 degree limit.
    const Case cases[] = {
        {"straight on", Vec3::Forward(), 0, true},
        {"30 degrees one way", Heading(30), 30, true},
        {"30 degrees the other way", Heading(-30), 30, true},
        {"hard right", Heading(90), 45, false},
        {"hard left", Heading(-90), 45, false},
        {"back", Heading(180) + Vec3{0.01f, 0, 0}, 45, false},
        {"no steering", Vec3::Zero(), 0, true},
    };
    for (const Case& c : cases) {
        VehicleRig rig;
        rig.Steer(c.direction, 2);
        for (SceneObject* w : rig.wheels) {
            EXPECT_NEAR(rig.Turn(w), c.wheelTurn, 0.05f) << c.name;
            if (c.facesTarget && c.direction.SqrLength() > 0) {
                EXPECT_NEAR(Angle(w->GetTransform().Forward(), c.direction), 0, 0.05f) << c.name;
            } else if (c.direction.SqrLength() > 0) {
                // Turn gives an angle without a sign, so the side is checked here. With the target
                // at 90 degrees, a wheel turned 45 the right way is 45 short of it; one turned the
                // wrong way would be 135 away.
                EXPECT_NEAR(Angle(w->GetTransform().Forward(), c.direction), Angle(Vec3::Forward(), c.direction) - 45,
                            0.05f)
                    << c.name << ": turned towards the target, not away";
            }
        }
    }
}

TEST(CarHandler, TheSteeringWheelCatchesUpWithThreeTimesTheWheelAngle) {
    struct Case {
        const char* name;
        float heading;
        float settled;
    };
    // The factor of three applies to the limited wheel angle: 20 gives 60, while 90 is first held
    // to 45 and so gives 135, not 270.
    const Case cases[] = {{"gentle", 20, 60}, {"hard right", 90, 135}, {"hard left", -90, 135}};
    for (const Case& c : cases) {
        VehicleRig rig;
        rig.Steer(Heading(c.heading), 2);
        const float early = rig.Turn(rig.steeringWheel);
        EXPECT_GT(early, 0) << c.name;
        // After two frames the wheel must still be below half its settled angle, 30 of 60 or 67.5
        // of 135.
        EXPECT_LT(early, c.settled * 0.5f) << c.name << ": it eases, it does not jump";
        // 300 more frames let the easing run out; what remains must be under half a degree.
        rig.Steer(Heading(c.heading), 300);
        EXPECT_NEAR(rig.Turn(rig.steeringWheel), c.settled, 0.5f) << c.name;
        // It turns about its own up axis only.
        EXPECT_NEAR(Angle(rig.steeringWheel->GetTransform().Up(), Vec3::Up()), 0, 0.05f) << c.name;
    }
}

TEST(CarHandler, EmittersFollowTheVehicleInAndOut) {
    VehicleRig rig;
    rig.Steer(Vec3::Forward(), 2);
    EXPECT_EQ(rig.back->RatePerSecond, 0) << "nothing mowed yet";
    EXPECT_EQ(rig.dust->RatePerUnit, CarHandler::WHEEL_RATE_OVER_DISTANCE);
    // The emitters have moved from the vehicle to the character, so they stay active when the
    // vehicle is put away and particles already in the air can finish.
    EXPECT_EQ(rig.back->GetObject().Parent(), rig.body);
    EXPECT_EQ(rig.dust->GetObject().Parent(), rig.body);

    rig.handler->UpdateParticles(true, {Rgba{0.5f, 0.5f, 0.5f, 1}});
    EXPECT_EQ(rig.back->RatePerSecond, CarHandler::BACKWARD_RATE);
    rig.car->SetActive(false);
    EXPECT_EQ(rig.back->RatePerSecond, 0);
    EXPECT_EQ(rig.dust->RatePerUnit, 0);
    EXPECT_TRUE(rig.dust->GetObject().ActiveInHierarchy()) << "its particles play out";
    rig.car->SetActive(true);
    // Bringing the vehicle out again restores the rate that putting it away had set to 0.
    EXPECT_EQ(rig.dust->RatePerUnit, CarHandler::WHEEL_RATE_OVER_DISTANCE);
}

}  // namespace
}  // namespace mf
