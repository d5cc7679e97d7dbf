// A spinning object turns at its own rate in world terms, whatever its parent does.
#include <gtest/gtest.h>

#include "engine/scene/Scene.h"
#include "game/objects/Spin.h"
#include "tests/support/FieldOf.h"

namespace mf {
namespace {

using test::FieldOf;

// Turns a blade's parent by hand between frames and checks that the blade's world heading still
// changes by its own speed times the frame time. Heading() gives degrees from +z towards +x in the
// range -180 to 180, so the test compares headings through DeltaAngle to cope with the wrap.
float Heading(const SceneObject& o) {
    Vec3 f = o.GetTransform().Forward();
    return std::atan2(f.x, f.z) * RAD2DEG;
}

TEST(Spin, TurnsAtItsRateWhateverTheParentDoes) {
    struct Case {
        float speed;
        float parentTurnPerFrame;
    };
    const Case cases[] = {{90, 0}, {90, 45}, {0, 30}, {-60, -20}};
    for (const Case& c : cases) {
        Scene scene;
        SceneObject* parent = scene.CreateObject("carrier");
        SceneObject* blade = scene.CreateObject("blade", parent);
        auto* spin = blade->AddComponent<Spin>();
        FieldOf<float>(*spin, "_speed") = c.speed;
        const float dt = 0.1f;
        scene.Frame().Run(dt);  // the first frame only spins
        for (int i = 0; i < 5; ++i) {
            // Read before the parent turns, so that turn would show in the difference: at speed 90
            // with the parent turning 45, the change must be 9 degrees, not 54.
            float before = Heading(*blade);
            parent->GetTransform().SetRotation(Quat::AxisAngle(Vec3::Up(), c.parentTurnPerFrame) *
                                               parent->GetTransform().Rotation());
            scene.Frame().Run(dt);
            EXPECT_NEAR(DeltaAngle(before, Heading(*blade)), c.speed * dt, 0.05f)
                << "speed " << c.speed << " parent turn " << c.parentTurnPerFrame;
        }
    }
}

}  // namespace
}  // namespace mf
