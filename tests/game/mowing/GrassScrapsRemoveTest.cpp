// Scraps removal: small clumps cut off from the field disappear, but only off screen, one clump
// measured per frame; and nothing queued for a field outlives that field's grass.
#include "game/mowing/GrassScrapsRemove.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "MowingFixture.h"
#include "engine/render/Camera.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FixedStep.h"

namespace mf {
namespace {

using test::Blade;
using test::FieldOf;

using test::STEP_DT;
constexpr float CAMERA_HEIGHT = 5;
// Shrinks the visible area of the 1280 x 720 screen to a 10-pixel square around its centre, so that
// only the blade straight under the camera counts as seen.
constexpr Vec2 PINHOLE{-1270, -710};

// A field with a scraps remover and the main camera, set up the way scene data would.
class ScrapsWorld {
public:
    explicit ScrapsWorld(int limit = 10, Vec2 screenOffset = {}) : field(test::MakeField(scene)) {
        scene.SetScreen({1280, 720});
        camera = scene.CreateObject("MainCamera")->AddComponent<Camera>();
        camera->IsMain = true;
        LookAway();
        remover = field.object->AddComponent<GrassScrapsRemove>();
        FieldOf<int>(*remover, "_isScrapsCount") = limit;
        FieldOf<Vec2>(*remover, "_screenOffset") = screenOffset;
    }

    std::vector<int>& Candidates() { return field.Params().potentialScrapsList; }

    // The camera `height` above a world point, looking straight down.
    void LookAt(Vec3 point, float height = CAMERA_HEIGHT) {
        camera->GetTransform().SetPositionAndRotation(point + Vec3{0, height, 0},
                                                      Quat::LookRotation(Vec3::Down(), Vec3::Forward()));
    }
    void LookAtBlade(int index) { LookAt(field.Params().GetPosition(index)); }
    void LookAway() { LookAt({500, 0, 500}); }

    // Cuts a blade the way the mower does.
    void Cut(int index) {
        field.Blade(index).a = 0;
        field.Params().MarkAsPotentialScraps(index);
    }
    // Cuts every blade around the clump, leaving it an island.
    void Isolate(const std::vector<int>& clump) {
        for (int b : clump) {
            const int c = b % 128;
            for (int n : {c > 0 ? b - 1 : -1, c < 127 ? b + 1 : -1, b - 128, b + 128})
                if (n >= 0 && n < FieldParams::BLADE_COUNT && field.Stands(n) &&
                    std::find(clump.begin(), clump.end(), n) == clump.end())
                    Cut(n);
        }
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame().Run(STEP_DT);
    }
    int Standing() const {
        return static_cast<int>(std::count_if(field.Params().grassColors.begin(), field.Params().grassColors.end(),
                                              [](const Rgba& b) { return b.a > 0; }));
    }

    Scene scene;
    test::TestField field;
    Camera* camera = nullptr;
    GrassScrapsRemove* remover = nullptr;
};

TEST(GrassScrapsRemove, TheScreenAreaGrowsByHalfTheOffsetOnEachSide) {
    ScrapsWorld w(10, {100, 50});
    w.Frames(1);
    const Rect2 r = w.remover->ScreenRect();
    EXPECT_EQ(r, (Rect2{-50, -25, 1380, 770}));
    EXPECT_TRUE(r.Contains({-50, -25}));
    EXPECT_FALSE(r.Contains({1330, 100}));  // the right edge is outside
    EXPECT_FALSE(r.Contains({100, 745}));   // and so is the top edge
}

TEST(GrassScrapsRemove, NothingOnScreenIsMeasured) {
    ScrapsWorld w;
    const std::vector<int> clump{Blade(60, 60), Blade(61, 60)};
    w.Isolate(clump);
    const std::vector<int> marked = w.Candidates();
    w.LookAt({20, 0, 20}, 60);  // high above the middle: the whole field is in view

    w.Frames(20);

    EXPECT_EQ(w.Candidates(), marked);
    EXPECT_TRUE(w.remover->QueuedBlades().empty());
    for (int b : clump) EXPECT_TRUE(w.field.Stands(b));

    w.LookAway();
    w.Frames(40);
    for (int b : clump) EXPECT_FALSE(w.field.Stands(b));
}

TEST(GrassScrapsRemove, OnlyClumpsSmallerThanTheLimitAreRemoved) {
    struct Case {
        int limit;
        int clumpSize;
        bool removed;
    };
    const Case cases[] = {
        {4, 3, true}, {3, 3, false}, {10, 9, true}, {10, 10, false}, {2, 1, true}, {1, 1, false}, {0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", clump of " << c.clumpSize);
        ScrapsWorld w(c.limit);
        std::vector<int> clump;
        for (int i = 0; i < c.clumpSize; ++i) clump.push_back(Blade(30 + i, 40));
        w.Isolate(clump);
        const int standing = w.Standing();

        w.Frames(60);

        for (int b : clump) EXPECT_EQ(w.field.Stands(b), !c.removed);
        EXPECT_EQ(standing - w.Standing(), c.removed ? c.clumpSize : 0);
        // Every examined candidate is used up, and a removal marks no new ones.
        EXPECT_TRUE(w.Candidates().empty());
        EXPECT_TRUE(w.remover->QueuedBlades().empty());
    }
}

TEST(GrassScrapsRemove, AQueuedBladeOnScreenWaitsWhileTheRestOfItsClumpGoes) {
    ScrapsWorld w(10, PINHOLE);
    const std::vector<int> clump{Blade(50, 50), Blade(51, 50), Blade(52, 50)};
    w.Isolate(clump);
    w.LookAtBlade(clump[2]);

    w.Frames(40);

    EXPECT_FALSE(w.field.Stands(clump[0]));
    EXPECT_FALSE(w.field.Stands(clump[1]));
    EXPECT_TRUE(w.field.Stands(clump[2]));
    EXPECT_EQ(w.remover->QueuedBlades(), std::vector<int>{clump[2]});

    w.LookAway();
    w.Frames(1);
    EXPECT_FALSE(w.field.Stands(clump[2]));
    EXPECT_TRUE(w.remover->QueuedBlades().empty());
}

TEST(GrassScrapsRemove, AMarginKeepsBladesJustBeyondTheScreenEdgeCountedAsSeen) {
    for (float margin : {100.0f, 0.0f}) {
        SCOPED_TRACE(testing::Message() << "offset " << margin);
        ScrapsWorld w(10, {margin, 0});
        const int island = Blade(64, 64);
        w.Isolate({island});
        // 5.25 units to the side from 5 units up puts the island about 15 pixels past a side edge.
        const Vec3 p = w.field.Params().GetPosition(island);
        w.LookAt(p - Vec3{5.25f, 0, 0});
        const float x = w.camera->WorldToScreen(p).x;
        ASSERT_TRUE((x > 1280 && x < 1330) || (x < 0 && x > -50)) << x;

        w.Frames(40);

        EXPECT_EQ(w.field.Stands(island), margin > 0);
    }
}

TEST(GrassScrapsRemove, ABladeQueuedTwiceIsCutAndLeavesTheQueueOnce) {
    ScrapsWorld w(10, PINHOLE);
    const std::vector<int> clump{Blade(70, 20), Blade(71, 20)};
    w.Isolate(clump);
    w.LookAtBlade(clump[1]);
    w.Frames(40);
    ASSERT_EQ(w.remover->QueuedBlades(), std::vector<int>{clump[1]});
    ASSERT_TRUE(w.Candidates().empty());

    // The mower passes its cut neighbour again and marks it once more.
    w.Candidates().push_back(clump[1]);
    w.LookAway();
    w.Frames(1);

    EXPECT_FALSE(w.field.Stands(clump[1]));
    EXPECT_TRUE(w.remover->QueuedBlades().empty());
    EXPECT_TRUE(w.Candidates().empty());
}

TEST(GrassScrapsRemove, ABladeTheMowerCutIsDroppedFromTheQueue) {
    ScrapsWorld w(10, PINHOLE);
    const std::vector<int> clump{Blade(90, 90), Blade(91, 90)};
    w.Isolate(clump);
    w.LookAtBlade(clump[1]);
    w.Frames(40);
    ASSERT_EQ(w.remover->QueuedBlades(), std::vector<int>{clump[1]});

    w.Cut(clump[1]);
    const int standing = w.Standing();
    w.LookAway();
    w.Frames(1);
    EXPECT_TRUE(w.remover->QueuedBlades().empty());
    EXPECT_EQ(w.Standing(), standing);
}

TEST(GrassScrapsRemove, WhatWasQueuedBeforeAFieldIsRetiredNeverCutsItsRegrownGrass) {
    ScrapsWorld w(10, PINHOLE);
    const std::vector<int> clump{Blade(10, 100), Blade(11, 100)};
    w.Isolate(clump);
    w.Cut(Blade(40, 40));  // a cut edge elsewhere: candidates are left over too
    w.LookAtBlade(clump[1]);
    w.Frames(3);
    ASSERT_FALSE(w.remover->QueuedBlades().empty());
    ASSERT_FALSE(w.Candidates().empty());

    // Retired to the pool, regrown, and back at the end of the chain.
    w.field.object->SetActive(false);
    w.field.Regrow({0.9f, 0.9f, 0.3f, 1});
    w.field.object->SetActive(true);
    w.LookAway();
    w.Frames(40);

    EXPECT_EQ(w.Standing(), FieldParams::BLADE_COUNT);
    EXPECT_TRUE(w.remover->QueuedBlades().empty());
    EXPECT_TRUE(w.Candidates().empty());
}

TEST(GrassScrapsRemove, AQueueNeverReachesAFieldThatReplacedItsOwn) {
    ScrapsWorld w(10, PINHOLE);
    const std::vector<int> clump{Blade(10, 100), Blade(11, 100)};
    w.Isolate(clump);
    w.LookAtBlade(clump[1]);
    w.Frames(40);
    ASSERT_EQ(w.remover->QueuedBlades(), std::vector<int>{clump[1]});

    test::TestField other = test::MakeField(w.scene, {}, {0.5f, 0.5f, 0.5f, 1}, "Other");
    w.field.generator->Field = other.data;
    w.LookAway();
    w.Frames(40);

    EXPECT_TRUE(other.Stands(clump[1]));
    EXPECT_TRUE(w.field.Stands(clump[1]));
    EXPECT_TRUE(w.remover->QueuedBlades().empty());
}

TEST(GrassScrapsRemove, SteadyFramesAllocateNothing) {
    ScrapsWorld w(10, PINHOLE);
    const std::vector<int> clump{Blade(50, 50), Blade(51, 50), Blade(52, 50)};
    w.Isolate(clump);
    w.LookAtBlade(clump[2]);
    w.Frames(2);
    test::AllocationCounter counter;
    w.Frames(40);
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(w.remover->QueuedBlades(), std::vector<int>{clump[2]});
}

}  // namespace
}  // namespace mf
