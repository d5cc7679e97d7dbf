// Countdown, the interpolation helpers and the single-instance accessor.
#include <gtest/gtest.h>

#include <spdlog/sinks/ringbuffer_sink.h>

#include "engine/core/Log.h"
#include "game/core/Countdown.h"
#include "game/core/Extensions.h"
#include "game/core/Singleton.h"

namespace mf {
namespace {

// Pins down the edge behaviour of small shared helpers: a countdown that reloads itself,
// interpolation outside its range, the centre of a rectangle's corners, and the lifetime of a
// single-instance component. The singleton tests capture log output through an extra sink and give
// each run a `Scene` of its own, since what the accessor returns depends on whether the instance
// was destroyed or the scene has quit.
TEST(Countdown, FiresOnEveryPeriodthTick) {
    struct Case {
        int period;
        std::vector<bool> fires;
    };
    const Case cases[] = {
        {1, {true, true, true}},
        {3, {false, false, true, false, false, true}},
        {0, {true, true}},  // a period of 0 or less fires every time
    };
    for (const Case& c : cases) {
        Countdown d(c.period);
        for (size_t i = 0; i < c.fires.size(); ++i)
            EXPECT_EQ(d.Thick(), c.fires[i]) << "period " << c.period << " tick " << i;
    }
    Countdown three(3);
    // The value goes 3, 2, 1; the third tick fires and reloads it to 3.
    three.Thick();
    three.Thick();
    EXPECT_EQ(three.value, 1);
    EXPECT_TRUE(three.Thick());
    EXPECT_EQ(three.value, 3);
}

TEST(Extensions, InterpolationDoesNotClamp) {
    EXPECT_FLOAT_EQ(Extensions::Remap(5, 0, 10, 100, 200), 150);
    // 15 lies at 1.5 of the range 0 to 10, so the result is 100 + 1.5 * 100 = 250, past the upper
    // end.
    EXPECT_FLOAT_EQ(Extensions::Remap(15, 0, 10, 100, 200), 250);
    EXPECT_FLOAT_EQ(Extensions::Lerp(2, 4, -1), 0);
    EXPECT_FLOAT_EQ(Extensions::InverseLerp(2, 4, 5), 1.5f);
    // A range of zero width divides by zero: 1/0 gives infinity here, and 0/0 below gives a NaN
    // that carries through the remap.
    EXPECT_TRUE(std::isinf(Extensions::InverseLerp(1, 1, 2)));
    EXPECT_TRUE(std::isnan(Extensions::Remap(1, 1, 1, 0, 1)));
}

// Offers only the corner query, which is all `GetScreenPosition` needs. The centre is (10 + 110) /
// 2 = 60 by (20 + 60) / 2 = 40.
struct FakeRect {
    void GetWorldCorners(Vec3 out[4]) const {
        out[0] = {10, 20, 0};
        out[1] = {10, 60, 0};
        out[2] = {110, 60, 0};
        out[3] = {110, 20, 0};
    }
};

TEST(Extensions, ScreenPositionIsTheCentreOfTheCorners) {
    EXPECT_EQ(Extensions::GetScreenPosition(FakeRect{}), (Vec3{60, 40, 0}));
}

class Keeper : public Singleton<Keeper> {
    MF_TYPE(Keeper)
};
MF_REFLECT(Keeper) {}

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps the last 16 messages, plenty for the two warnings expected.
        sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
        Log().sinks().push_back(sink);
    }
    // Removes the last sink, so a test must not leave another one added after `SetUp`.
    void TearDown() override { Log().sinks().pop_back(); }
    // Other messages land in the sink too, so only lines with the exact warning text count.
    int Warnings() const {
        int n = 0;
        for (const auto& line : sink->last_formatted())
            n += line.find("[Singleton] Instance 'Keeper' already destroyed. Returning null.") != std::string::npos;
        return n;
    }
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink;
};

TEST_F(SingletonTest, CreatesOneInstanceOnDemandThatSurvivesLoads) {
    Scene scene;
    Keeper* k = Keeper::Instance();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->GetObject().Name(), "Keeper (Singleton)");
    EXPECT_TRUE(k->GetObject().KeptAcrossLoads());
    EXPECT_EQ(Keeper::Instance(), k);
    scene.UnloadObjects();
    EXPECT_EQ(Keeper::Instance(), k);
}

TEST_F(SingletonTest, FindsTheOneAlreadyInTheScene) {
    Scene scene;
    Keeper* placed = scene.CreateObject("Level")->AddComponent<Keeper>();
    EXPECT_EQ(Keeper::Instance(), placed);
}

TEST_F(SingletonTest, AfterDestructionWarnsOnEveryCallAndReturnsNull) {
    Scene scene;
    Keeper::Instance()->GetObject().Destroy();
    scene.Frame().End();
    EXPECT_EQ(Keeper::Instance(), nullptr);
    EXPECT_EQ(Keeper::Instance(), nullptr);
    EXPECT_EQ(Warnings(), 2);
    // Even a new component placed in the scene is not picked up: once destroyed, the accessor
    // stays null.
    scene.CreateObject("late")->AddComponent<Keeper>();
    EXPECT_EQ(Keeper::Instance(), nullptr);  // final for the rest of the run
}

TEST_F(SingletonTest, QuitShutsItDownAndANewRunStartsOver) {
    {
        Scene scene;
        Keeper::Instance();
        scene.Quit();
        EXPECT_EQ(Keeper::Instance(), nullptr);
    }
    // The first scene is gone by the end of the block above, so this one begins a new run and the
    // accessor works again.
    Scene next;
    EXPECT_NE(Keeper::Instance(), nullptr);
}

}  // namespace
}  // namespace mf
