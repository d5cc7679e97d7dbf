// Clips: sampling between keys and across the loop, event crossings, and clips loaded from files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RigFixture.h"
#include "engine/anim/AnimTypes.h"
#include "engine/anim/AnimationClip.h"
#include "engine/data/AssetStore.h"
#include "tests/support/TempFolder.h"

namespace mf::test {
namespace {

namespace fs = std::filesystem;

// Keys and expected values both go through this helper, so a table can give a rotation as plain
// degrees.
Quat AboutX(float degrees) { return Quat::AxisAngle(Vec3::Right(), degrees); }

// A 1 s clip swinging the right thigh from 0 to 40 degrees at 0.5 s and back.
AnimationClip Swing(bool loop) {
    AnimationClip clip;
    clip.Length = 1;
    clip.Loop = loop;
    clip.AddKey(BodyBone::RightUpperLeg, 0.0f, AboutX(0), {0, 0, 0});
    // The last key sits at 0.5 s of a 1 s clip, so the second half has no key of its own. That is
    // where looping and non-looping clips differ.
    clip.AddKey(BodyBone::RightUpperLeg, 0.5f, AboutX(40), {0, 0.1f, 0});
    return clip;
}

TEST(AnimationClipSampling, InterpolatesBetweenKeysAndWrapsLoopingClipsBackToTheFirstKey) {
    struct Case {
        bool loop;
        float time;
        float degrees;
        float height;
    };
    // At 0.75 s a looping clip is halfway from the key at 0.5 s to the first key repeated at 1 s,
    // which gives 20 degrees and 0.05. Time 1.25 wraps to 0.25 and -0.25 wraps to 0.75. Without
    // looping, times outside the keys are held at the nearest one.
    const Case cases[] = {
        {true, 0.0f, 0, 0},        {true, 0.25f, 20, 0.05f},
        {true, 0.5f, 40, 0.1f},    {true, 0.75f, 20, 0.05f},  // from the last key back towards the first at `length`
        {true, 1.25f, 20, 0.05f},                             // the next cycle
        {true, -0.25f, 20, 0.05f}, {false, 0.75f, 40, 0.1f},  // held at the last key
        {false, 3.0f, 40, 0.1f},   {false, -1.0f, 0, 0},
    };
    for (const Case& c : cases) {
        AnimationClip clip = Swing(c.loop);
        Pose pose;
        clip.Sample(c.time, pose);
        std::string what = std::string(c.loop ? "looping" : "once") + " at " + std::to_string(c.time);
        ExpectSameRotation(pose[static_cast<int>(BodyBone::RightUpperLeg)].Rotation, AboutX(c.degrees), 0.2f, what);
        EXPECT_NEAR(pose[static_cast<int>(BodyBone::RightUpperLeg)].Position.y, c.height, 1e-4f) << what;
    }
}

TEST(AnimationClipSampling, RolesWithoutATrackStayAtRest) {
    AnimationClip clip = Swing(true);
    Pose pose;
    // The pose is filled with values no track would write, so the test fails if Sample leaves
    // roles without a track untouched instead of resetting them.
    pose[static_cast<int>(BodyBone::Head)] = {AboutX(30), {1, 2, 3}};  // whatever was there before
    clip.Sample(0.3f, pose);
    EXPECT_EQ(pose[static_cast<int>(BodyBone::Head)].Rotation, Quat::Identity());
    EXPECT_EQ(pose[static_cast<int>(BodyBone::Head)].Position, Vec3::Zero());
}

TEST(AnimationClipEvents, CrossingsCountEachPassOfTheEventTimeOnce) {
    struct Case {
        bool loop;
        float eventTime, from, advance;
        int crossings;
    };
    // An event counts when it lies after `from` and up to and including `from + advance`. From
    // 0.40 by 2.30 ends at 2.70 and so passes 0.5, 1.5 and 2.5. The rows that land exactly on the
    // event use 0.25 and 0.125, which floats hold exactly, so rounding cannot decide them.
    const Case cases[] = {
        {true, 0.25f, 0.24f, 0.02f, 1},   {true, 0.25f, 0.25f, 0.125f, 0},  // the start point does not count
        {true, 0.25f, 0.125f, 0.125f, 1},                                   // the end point does
        {true, 0.25f, 0.10f, 0.10f, 0},   {true, 0.10f, 0.95f, 0.20f, 1},   // across the loop
        {true, 0.00f, 0.99f, 0.02f, 1},   {true, 0.00f, 0.00f, 0.02f, 0},   // time 0 fires on each wrap
        {true, 0.50f, 0.40f, 2.30f, 3},                                     // a long step over several cycles
        {true, 0.50f, 0.40f, 0.00f, 0},   {false, 0.50f, 0.40f, 2.30f, 1},  // a clip that does not loop: once
        {false, 0.50f, 1.00f, 0.30f, 0},
    };
    for (const Case& c : cases) {
        AnimationClip clip = Swing(c.loop);
        EXPECT_EQ(clip.Crossings(c.eventTime, c.from, c.advance), c.crossings)
            << "event " << c.eventTime << " from " << c.from << " by " << c.advance << (c.loop ? " looping" : " once");
    }
}

// Each test gets its own folder, removed again afterwards. Files are written there as text and
// read back through an AssetStore opened on it.
class AnimationClipFiles : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAnimTypes();
        dir = folder.Path();
    }
    void TearDown() override { fs::remove_all(dir); }
    // The temporary stream closes at the end of the statement, so the whole text is on disk before
    // a store opens the file.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }

    TempFolder folder{"clips"};
    fs::path dir;
};

TEST_F(AnimationClipFiles, AClipFileLoadsItsTracksKeysAndEvents) {
    // The first key leaves out its position, which has to read as zero: the sample at 0.5 s
    // expects half of the second key's 0.5, that is 0.25.
    Write("wave.json", R"({"type": "AnimationClip", "fields": {
        "Length": 2, "Loop": false,
        "Tracks": [{"Bone": "RightUpperArm", "Keys": [{"Time": 0, "Rotation": [0, 0, 0]},
                                                      {"Time": 1, "Rotation": [0, 0, 90], "Position": [0, 0.5, 0]}]}],
        "Events": [{"Time": 1.5, "FunctionName": "Wave", "StringParameter": "hello"}]}})");
    AssetStore store(dir);
    auto clip = store.Load<AnimationClip>("wave.json");
    EXPECT_FLOAT_EQ(clip->Length, 2);
    EXPECT_FALSE(clip->Loop);
    ASSERT_EQ(clip->Events.size(), 1u);
    EXPECT_EQ(clip->Events[0].FunctionName, "Wave");
    EXPECT_EQ(clip->Events[0].StringParameter, "hello");
    Pose pose;
    clip->Sample(0.5f, pose);
    const BonePose& arm = pose[static_cast<int>(BodyBone::RightUpperArm)];
    ExpectSameRotation(arm.Rotation, Quat::Euler(0, 0, 45), 0.2f, "halfway");
    EXPECT_NEAR(arm.Position.y, 0.25f, 1e-5f);
}

TEST_F(AnimationClipFiles, UnknownRolesAndKeysOutOfOrderAreReportedWithTheirPlace) {
    struct Case {
        const char* tracks;
        const char* where;
    };
    // `where` is the path of the offending entry inside the file. In the second row that is key 1,
    // because its time 0.2 falls below the 0.5 of key 0.
    const Case cases[] = {
        {R"([{"Bone": "Tail", "Keys": []}])", "/fields/Tracks/0/Bone"},
        {R"([{"Bone": "Head", "Keys": [{"Time": 0.5}, {"Time": 0.2}]}])", "/fields/Tracks/0/Keys/1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case has its own file name and its own store, so nothing loaded for one case can
        // answer for the next.
        std::string name = "broken" + std::to_string(n++) + ".json";
        Write(name, std::string(R"({"type": "AnimationClip", "fields": {"Tracks": )") + c.tracks + "}}");
        AssetStore store(dir);
        // Loading has to throw. Only DataError is caught, so an exception of another type leaves
        // the test body and GoogleTest reports it as a failure.
        try {
            store.Load(name);
            ADD_FAILURE() << name << " loaded";
        } catch (const DataError& e) {
            EXPECT_EQ(e.Where(), c.where) << e.what();
            EXPECT_EQ(e.File(), name);
        }
    }
}

}  // namespace
}  // namespace mf::test
