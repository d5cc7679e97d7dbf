// Light flashes: the intensity follows the curve, the tint follows the curve above 1, and the light
// ends white at intensity 1.
#include <gtest/gtest.h>

#include "engine/render/Light.h"
#include "game/objects/LightSplash.h"
#include "tests/game/objects/ObjectsFixture.h"

namespace mf {
namespace {

using namespace objects_test;

// Checks how a LightSplash drives the Light on the same object over time. Flash builds the lamp,
// puts the curve and an orange tint into the component and runs one frame; a test then calls Run()
// and reads colour and intensity back from the light.
struct Flash {
    Scene scene;
    Light* light = nullptr;
    LightSplash* splash = nullptr;
    explicit Flash(Curve curve) {
        SceneObject* o = scene.CreateObject("Lamp");
        light = o->AddComponent<Light>();
        light->Kind = LightType::Point;
        light->Intensity = 0;
        splash = o->AddComponent<LightSplash>();
        FieldOf<Curve>(*splash, "_curve") = std::move(curve);
        FieldOf<Rgba>(*splash, "_color") = Rgba{1, 0.5f, 0, 1};
        scene.Frame().Run(DT);
    }
};

TEST(LightSplash, AFlashFollowsItsCurveAndTintsOnlyAboveOne) {
    // 0 -> 3 at 0.5 s -> 0 at 1 s, straight lines
    Flash f(Curve({{0, 0, 6, 6}, {0.5f, 3, 6, -6}, {1, 0, -6, -6}}));
    f.splash->Run();
    bool sawWhiteLow = false, sawFullTint = false;
    // The 49 readings span 0 to 0.96 s and so end before the curve does at 1 s; the 0.1 s after
    // the loop carries the flash past its end.
    for (int i = 0; i < 49; ++i) {
        const float v = f.light->Intensity;
        const Rgba c = f.light->Color;
        if (v <= 1) {
            EXPECT_EQ(c, Rgba::White()) << v;
            sawWhiteLow = true;
        } else if (v >= 2) {
            EXPECT_EQ(c, (Rgba{1, 0.5f, 0, 1})) << v;
            sawFullTint = true;
        } else {
            // Between 1 and 2 the tint blends in linearly: at 1.5 green is 1 - 0.5 x 0.5 = 0.75.
            EXPECT_NEAR(c.g, 1 - 0.5f * (v - 1), 1e-4f);
        }
        f.scene.Frame().Run(DT);
    }
    EXPECT_TRUE(sawWhiteLow);
    EXPECT_TRUE(sawFullTint);
    RunFor(f.scene, 0.1f);
    EXPECT_EQ(f.light->Color, Rgba::White());
    EXPECT_FLOAT_EQ(f.light->Intensity, 1);
}

// The single key sits at time 0, so the flash ends inside Run() without a frame. The blue set
// first proves that white is written, and the intensity ends at 1, not at the key's 3.
TEST(LightSplash, ACurveEndingAtZeroSetsWhiteAtOnce) {
    Flash f(Curve({{0, 3, 0, 0}}));
    f.light->Color = Rgba{0, 0, 1, 1};
    f.splash->Run();
    EXPECT_EQ(f.light->Color, Rgba::White());
    EXPECT_FLOAT_EQ(f.light->Intensity, 1);
}

}  // namespace
}  // namespace mf
