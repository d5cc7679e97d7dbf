// Clip sets: which clip comes next, at what volume, and what an empty set leaves alone.
#include <gtest/gtest.h>

#include "SoundFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Random.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/GameTypes.h"

namespace mf::test {
namespace {

// The tests share a muted audio system and one source. GetClip picks a clip and writes a volume to
// the source it is given, while PlayAtPoint picks by the same index and takes a voice from the
// audio system.
class ClipSets : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterGameTypes();
        // A fixed seed makes the random picks and volume offsets repeat from run to run, so the
        // spread checks cannot fail by chance now and then.
        Random::Shared().Seed(7);
        audio = &AudioSystem::Install(scene, AudioSettings{.Mute = true});
        source = scene.CreateObject("Speaker")->AddComponent<AudioSource>();
        source->PlayWhenEnabled = false;
    }

    Scene scene;
    AudioSystem* audio = nullptr;
    AudioSource* source = nullptr;
};

TEST_F(ClipSets, PicksComeInTurnOrAtRandomAsSetUp) {
    struct Case {
        const char* what;
        int clips;
        bool randomly;
        std::vector<int> picks;  // empty: any valid index
    };
    const Case cases[] = {
        {"three in turn: the index moves before the first pick", 3, false, {1, 2, 0, 1, 2, 0, 1}},
        {"one in turn", 1, false, {0, 0, 0, 0}},
        {"one at random", 1, true, {0, 0, 0, 0}},
        {"three at random", 3, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::shared_ptr<AudioClip>> clips = Clips(c.clips);
        std::shared_ptr<AudioClipsData> set = MakeSet(clips, c.randomly);
        // A listed order runs for the length of its list. A random set gets 60 picks, about 20 for
        // each of three clips, so asking for more than 5 leaves wide room.
        const int count = c.picks.empty() ? 60 : static_cast<int>(c.picks.size());
        std::vector<int> seen(c.clips, 0);
        for (int i = 0; i < count; ++i) {
            const int picked = IndexOf(clips, set->GetClip(*source));
            // ASSERT, because a negative result would go on to index seen.
            ASSERT_GE(picked, 0);
            EXPECT_EQ(picked, set->Index());
            if (!c.picks.empty()) {
                EXPECT_EQ(picked, c.picks[i]) << "pick " << i;
            }
            ++seen[picked];
        }
        if (c.picks.empty()) {
            for (int n : seen) EXPECT_GT(n, 5) << "every clip of a random set comes up";
        }
    }
}

TEST_F(ClipSets, PlayAtPointFollowsTheSameOrder) {
    std::vector<std::shared_ptr<AudioClip>> clips = Clips(3);
    std::shared_ptr<AudioClipsData> set = MakeSet(clips, false);
    // The index starts at 0 and moves before each pick: 0 to 1, 1 to 2, round to 0, then 1 again.
    const int expected[] = {1, 2, 0, 1};
    for (int want : expected) {
        set->PlayAtPoint({1, 2, 3}, audio);
        EXPECT_EQ(set->Index(), want);
    }
    EXPECT_EQ(audio->VoicesInUse(), 4) << "each pick played a sound of its own";
}

TEST_F(ClipSets, VolumeIsTheBaseVolumePlusAnOffsetInItsRange) {
    std::shared_ptr<AudioClipsData> exact = MakeSet(Clips(2), true, 0.6f);
    for (int i = 0; i < 10; ++i) {
        exact->GetClip(*source);
        EXPECT_EQ(source->Volume, 0.6f) << "no offset range: exactly the base volume";
    }
    // Offsets from -0.2 to 0.1 around 0.6 give volumes from 0.4 to 0.7. The checks below want at
    // least one of 200 draws in the lowest sixth of that range (under 0.45) and one in the highest
    // (over 0.65).
    std::shared_ptr<AudioClipsData> wobbly = MakeSet(Clips(2), true, 0.6f, -0.2f, 0.1f);
    float lowest = 1, highest = 0;
    for (int i = 0; i < 200; ++i) {
        wobbly->GetClip(*source);
        lowest = std::min(lowest, source->Volume);
        highest = std::max(highest, source->Volume);
    }
    EXPECT_GE(lowest, 0.4f);
    EXPECT_LE(highest, 0.7f);
    EXPECT_LT(lowest, 0.45f) << "the offsets spread over the range";
    EXPECT_GT(highest, 0.65f);
    wobbly->SetVolume(*source);
    EXPECT_EQ(source->Volume, 0.6f) << "SetVolume leaves the offset out";
}

TEST_F(ClipSets, AnEmptySetPlaysNothingAndLeavesTheVolume) {
    std::shared_ptr<AudioClipsData> empty = MakeSet({}, false, 0.3f, -0.1f, 0.1f);
    // 0.85 lies outside what this set could produce (0.2 to 0.4), so any write to the volume would
    // show.
    source->Volume = 0.85f;
    EXPECT_EQ(empty->GetClip(*source), nullptr);
    EXPECT_EQ(source->Volume, 0.85f);
    empty->PlayAtPoint({}, audio);
    EXPECT_EQ(audio->VoicesInUse(), 0);
    // With no clips there is nothing to move on to, so the index must stay where it started.
    EXPECT_EQ(empty->Index(), 0);
}

TEST_F(ClipSets, TwoUsersOfOneSetShareItsIndex) {
    std::vector<std::shared_ptr<AudioClip>> clips = Clips(3);
    std::shared_ptr<AudioClipsData> set = MakeSet(clips, false);
    // The index belongs to the set and not to its users. It runs 1, 2, 0, 1 across the four picks
    // below, whoever asks.
    AudioSource* other = scene.CreateObject("Other")->AddComponent<AudioSource>();
    // One user picks for its source, the other for a point: each pick moves the common index on.
    EXPECT_EQ(IndexOf(clips, set->GetClip(*source)), 1);
    set->PlayAtPoint({}, audio);
    EXPECT_EQ(set->Index(), 2);
    EXPECT_EQ(IndexOf(clips, set->GetClip(*other)), 0);
    EXPECT_EQ(IndexOf(clips, set->GetClip(*source)), 1);
    // Loading the asset again starts the index over.
    set->OnLoaded();
    // Without the reset this pick would be 2, the one after the last; starting over from 0 gives
    // 1.
    EXPECT_EQ(IndexOf(clips, set->GetClip(*other)), 1);
}

}  // namespace
}  // namespace mf::test
