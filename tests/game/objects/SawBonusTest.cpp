// The saw bonus: three saws 120 degrees apart, each on a circle of radius speed over turn rate, gone
// after its lifetime.
#include <gtest/gtest.h>

#include <cmath>

#include "game/objects/SawBonus.h"
#include "tests/game/objects/ObjectsFixture.h"

namespace mf {
namespace {

using namespace objects_test;

struct Bonus {
    Scene scene;
    SawBonus* bonus = nullptr;
    std::shared_ptr<ObjectTemplate> saw = std::make_shared<ObjectTemplate>();

    Bonus(float speed, float turnRate, float lifeTime = 10) {
        saw->Prototype = std::make_shared<SceneObject>(nullptr, "Saw");
        auto* flying = saw->Prototype->AddComponent<FlyingSaw>();
        FieldOf<float>(*flying, "_speed") = speed;
        FieldOf<float>(*flying, "_angularSpeed") = turnRate;
        FieldOf<float>(*flying, "_lifeTime") = lifeTime;
        SceneObject* point = scene.CreateObject("BonusPoint");
        point->GetTransform().SetPositionAndRotation({4, 0.5f, 6}, Quat::Euler(0, 30, 0));
        bonus = point->AddComponent<SawBonus>();
        FieldOf<std::shared_ptr<ObjectTemplate>>(*bonus, "_sawPrefab") = saw;
    }
};

TEST(SawBonus, ActivateThrowsThreeSawsOneHundredTwentyDegreesApartEveryTime) {
    Bonus b(10, 1);
    b.bonus->Activate();
    std::vector<SceneObject*> saws = RootsNamed(b.scene, "Saw");
    ASSERT_EQ(saws.size(), 3u);
    const float expected[3] = {30, 150, 270};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(Heading(*saws[i]), expected[i], 1e-3f) << i;
        EXPECT_NEAR(Distance(saws[i]->GetTransform().Position(), {4, 0.5f, 6}), 0, 1e-5f);
        EXPECT_EQ(saws[i]->Parent(), nullptr);
    }
    b.bonus->Activate();
    EXPECT_EQ(RootsNamed(b.scene, "Saw").size(), 6u);
    EXPECT_EQ(b.bonus->ActivationCount(), 2);
}

TEST(FlyingSaw, ASawRunsOnACircleOfRadiusSpeedOverTurnRate) {
    struct Case {
        float speed, turnRate, radius;
    };
    for (const Case c : {Case{10, 1, 572.958f}, Case{6, 60, 5.72958f}, Case{4, -90, 2.54648f}}) {
        EXPECT_NEAR(FlyingSaw::CircleRadius(c.speed, c.turnRate), c.radius, c.radius * 1e-4f);
        Bonus b(c.speed, c.turnRate);
        b.bonus->Activate();
        SceneObject* saw = RootsNamed(b.scene, "Saw")[0];
        const Vec3 start = saw->GetTransform().Position();
        // The centre lies off the saw's side: to its right for a positive turn.
        const Vec3 side = saw->GetTransform().Right() * (c.turnRate > 0 ? 1.0f : -1.0f);
        const Vec3 centre = start + side * c.radius;
        const float step = 0.001f;  // small steps keep the polygon close to the circle
        for (int i = 0; i < 2000; ++i) b.scene.Frame().Run(step);
        const Vec3 p = saw->GetTransform().Position();
        EXPECT_NEAR(Distance(p, centre), c.radius, c.radius * 0.002f) << c.turnRate;
        EXPECT_FLOAT_EQ(p.y, start.y);
        // two seconds along the arc: the chord spans the angle turned
        const float turned = std::fabs(c.turnRate) * 2 * PI / 180;
        EXPECT_NEAR(Distance(p, start), 2 * c.radius * std::sin(turned / 2), c.radius * 0.01f);
    }
    EXPECT_TRUE(std::isinf(FlyingSaw::CircleRadius(5, 0)));
}

TEST(FlyingSaw, WithoutTurningASawFliesStraightAndItsLifeEndsAfterItsTime) {
    Bonus b(5, 0, 0);
    b.bonus->Activate();
    Ref<SceneObject> saw = RootsNamed(b.scene, "Saw")[0];
    const Vec3 heading = saw->GetTransform().Forward();
    b.scene.Frame().Run(0.1f);  // age 0 is not past a lifetime of 0: it moves
    ASSERT_TRUE(saw);
    EXPECT_NEAR(Distance(saw->GetTransform().Position(), Vec3{4, 0.5f, 6} + heading * 0.5f), 0, 1e-4f);
    b.scene.Frame().Run(0.1f);  // past it now: it still moves, then goes at the end of the frame
    EXPECT_FALSE(saw);
}

}  // namespace
}  // namespace mf
