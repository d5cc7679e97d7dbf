// The end of a run whose last completed level cannot reach the disk (a full disk, a save locked by
// another program): the player hears of it and the run fails, instead of the progress going quietly.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "app/GameApp.h"
#include "engine/prefs/Prefs.h"
#include "tests/support/TempFolder.h"

namespace mf::test {
namespace {

TEST(SaveAtExit, ACompletedLevelThatCannotBeSavedFailsTheRunWithAMessage) {
    TempFolder folder("save-at-exit");
    const std::string save = (folder / "progress.db").string();
    { Prefs created(save); }
    LaunchOptions o;
    o.Headless = true;
    o.FixedDt = 1.0f / 60;
    o.Frames = 60;
    o.Seed = 7;
    o.Save = save;
    o.DebugComplete = 0.2f;  // a field completes, so the run has a level to save

    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "save locked by another program" : "save free");
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(save.c_str(), &other), SQLITE_OK);
        if (locked) {
            ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        testing::internal::CaptureStderr();
        const int code = RunGame(o);
        const std::string err = testing::internal::GetCapturedStderr();
        sqlite3_close(other);
        if (!locked) {
            EXPECT_EQ(code, 0) << err;
            continue;
        }
        EXPECT_EQ(code, 1) << err;
        // The free run saved level 1; this one completed level 2.
        EXPECT_NE(err.find("completed level 2 could not be saved to " + save), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace mf::test
