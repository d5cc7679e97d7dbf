// The settings store must never lose or half-save the player's progress: a save lands whole or not at all,
// a crash keeps the last save, and a damaged file is kept for rescue instead of taking the game down.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "tests/support/ForeignLog.h"
#include "tests/support/LogCapture.h"

namespace mf::test {
namespace {

namespace fs = std::filesystem;
using Rows = std::map<std::string, long long>;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs statements on a connection of our own, the way another process (or a bad tool) would see the file.
void RawExec(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// What is actually committed to the file, read past the store's in-memory copy.
Rows OnDisk(const fs::path& path) {
    Rows rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &stmt, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] = sqlite3_column_int64(stmt, 1);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// Runs `body` in a forked child that is expected to die by SIGKILL, like a game killed mid-session.
// Returns false (with a message) if the child ended any other way.
::testing::AssertionResult DiesKilled(const std::function<void()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        try {
            body();
        } catch (...) {}
        _exit(3);  // body never got to the kill
    }
    if (pid < 0) return ::testing::AssertionFailure() << "fork failed";
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return ::testing::AssertionFailure() << "waitpid failed";
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        return ::testing::AssertionFailure() << "child did not die by SIGKILL (status " << status << ")";
    return ::testing::AssertionSuccess();
}

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string folder = (fs::temp_directory_path() / "mowfield-prefs-XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        _root = folder;
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(_root, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(_root, ec);
    }
    // One level below the temp folder, so every test also relies on the store creating its folder.
    fs::path DbPath() const { return _root / "save" / "progress.db"; }

    fs::path _root;
};

TEST_F(PrefsTest, ReadsDefaultsUntilSetAndKeepsValuesAcrossReopen) {
    {
        Prefs prefs(DbPath());
        EXPECT_EQ(prefs.Path(), DbPath());
        EXPECT_TRUE(fs::exists(DbPath()));
        EXPECT_FALSE(prefs.HasKey("coins"));
        EXPECT_EQ(prefs.GetInt("coins"), 0);
        EXPECT_EQ(prefs.GetInt("coins", 42), 42);

        prefs.SetInt("coins", 10);
        prefs.SetInt("coins", 15);  // the later write wins
        prefs.SetInt("level", -3);
        prefs.SetInt("lowest", INT_MIN);
        prefs.SetInt("highest", INT_MAX);
        prefs.SetInt("", 7);  // an empty name is still a name
        EXPECT_TRUE(prefs.HasKey("coins"));
        EXPECT_EQ(prefs.GetInt("coins", 42), 15);
        EXPECT_FALSE(prefs.HasKey("coin"));  // no prefix matching
    }                                        // closing without an explicit Commit() still saves

    Prefs reopened(DbPath());
    EXPECT_FALSE(reopened.HasPendingWrites());
    EXPECT_EQ(reopened.GetInt("coins"), 15);
    EXPECT_EQ(reopened.GetInt("level"), -3);
    EXPECT_EQ(reopened.GetInt("lowest"), INT_MIN);
    EXPECT_EQ(reopened.GetInt("highest"), INT_MAX);
    EXPECT_EQ(reopened.GetInt("", 0), 7);
    EXPECT_EQ(reopened.GetInt("never-set", -1), -1);
}

TEST_F(PrefsTest, OnlyCommittedWritesReachTheDisk) {
    Prefs prefs(DbPath());
    EXPECT_FALSE(prefs.HasPendingWrites());

    prefs.SetInt("music", 80);
    prefs.SetInt("sfx", 60);
    EXPECT_TRUE(prefs.HasPendingWrites());
    EXPECT_EQ(OnDisk(DbPath()), Rows{});

    prefs.Commit();
    EXPECT_FALSE(prefs.HasPendingWrites());
    EXPECT_EQ(OnDisk(DbPath()), (Rows{{"music", 80}, {"sfx", 60}}));

    prefs.SetInt("music", 80);  // what the disk already holds: nothing to save
    EXPECT_FALSE(prefs.HasPendingWrites());

    prefs.SetInt("music", 30);
    prefs.SetInt("music", 80);  // changed and changed back in one frame still counts as written
    prefs.SetInt("sfx", 0);
    EXPECT_TRUE(prefs.HasPendingWrites());
    EXPECT_EQ(OnDisk(DbPath()), (Rows{{"music", 80}, {"sfx", 60}}));

    prefs.Commit();
    EXPECT_EQ(OnDisk(DbPath()), (Rows{{"music", 80}, {"sfx", 0}}));
}

TEST_F(PrefsTest, DeleteAllThenSetIntInTheSameFrameKeepsOnlyTheNewValues) {
    {
        Prefs prefs(DbPath());
        prefs.SetInt("coins", 5);
        prefs.SetInt("level", 2);
    }
    Prefs prefs(DbPath());
    prefs.DeleteAll();
    EXPECT_TRUE(prefs.HasPendingWrites());
    EXPECT_FALSE(prefs.HasKey("coins"));
    EXPECT_EQ(prefs.GetInt("level", -1), -1);

    prefs.SetInt("coins", 5);  // same value the wiped row had: must be written again, not skipped
    prefs.SetInt("tutorial", 1);
    prefs.Commit();

    EXPECT_EQ(OnDisk(DbPath()), (Rows{{"coins", 5}, {"tutorial", 1}}));
}

// Another copy of the game holding the write lock makes saves fail; they must neither claim success nor be
// dropped, and a frame with nothing written must not even touch the database.
TEST_F(PrefsTest, FailedCommitKeepsWritesForTheNextTry) {
    {
        Prefs prefs(DbPath());
        prefs.SetInt("old", 1);
    }
    Prefs prefs(DbPath());

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    LogCapture log;
    prefs.Commit();  // nothing written: succeeds quietly despite the lock
    EXPECT_EQ(log.Text(), "");

    prefs.DeleteAll();
    prefs.SetInt("new", 2);
    prefs.Commit();
    prefs.Commit();  // still locked; the log already said so
    const std::string text = log.Text();
    EXPECT_TRUE(prefs.HasPendingWrites());
    EXPECT_EQ(prefs.GetInt("new"), 2);
    EXPECT_TRUE(Contains(text, "[error]")) << text;
    EXPECT_TRUE(Contains(text, DbPath().string())) << text;
    EXPECT_TRUE(Contains(text, "database is locked")) << text;
    EXPECT_EQ(text.find("[error]"), text.rfind("[error]")) << "one report per problem, not per frame:\n" << text;

    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(OnDisk(DbPath()), (Rows{{"old", 1}}));

    prefs.Commit();
    EXPECT_FALSE(prefs.HasPendingWrites());
    EXPECT_EQ(OnDisk(DbPath()), (Rows{{"new", 2}}));
}

// A save that keeps failing (a full disk, another program's lock) is tried again after 1 s, then 2, 4 ...
// up to 5 min, never every frame; once it goes through the schedule starts over.
TEST_F(PrefsTest, AFailingSaveIsRetriedAfterAGrowingPause) {
    Prefs prefs(DbPath());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DbPath().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    LogCapture log;
    prefs.SetInt("Level", 3);

    using std::chrono::milliseconds;
    const Prefs::Clock::time_point t0{};
    struct Step {
        int atMs;
        int failedAfter;
    };
    const Step steps[] = {{0, 1},      {10, 1},      {999, 1},     {1000, 2},    {2999, 2},     {3000, 3},
                          {6999, 3},   {7000, 4},    {15000, 5},   {31000, 6},   {63000, 7},    {127000, 8},
                          {255000, 9}, {511000, 10}, {810999, 10}, {811000, 11}, {1110999, 11}, {1111000, 12}};
    for (const Step& step : steps) {
        prefs.CommitWhenDue(t0 + milliseconds(step.atMs));
        EXPECT_EQ(prefs.FailedCommits(), step.failedAfter) << "at " << step.atMs << " ms";
    }

    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    prefs.CommitWhenDue(t0 + milliseconds(1111000 + 300000));
    EXPECT_FALSE(prefs.HasPendingWrites());
    EXPECT_EQ(OnDisk(DbPath()), (Rows{{"Level", 3}}));
    EXPECT_EQ(prefs.FailedCommits(), 0);
}

// A save that breaks after some rows were already written must take those rows back with it.
TEST_F(PrefsTest, CommitThatFailsHalfwayWritesNothing) {
    Prefs prefs(DbPath());
    prefs.SetInt("coins", 1);
    prefs.Commit();
    RawExec(DbPath(),
            "CREATE TRIGGER poison BEFORE INSERT ON prefs WHEN NEW.key = 'poison' "
            "BEGIN SELECT RAISE(ABORT, 'poisoned row'); END");

    prefs.SetInt("coins", 2);  // written before the bad row...
    prefs.SetInt("poison", 1);
    prefs.SetInt("zebra", 3);  // ...and after it
    LogCapture log;
    prefs.Commit();
    EXPECT_TRUE(Contains(log.Text(), "poisoned row")) << log.Text();
    EXPECT_TRUE(prefs.HasPendingWrites());
    EXPECT_EQ(OnDisk(DbPath()), (Rows{{"coins", 1}}));

    RawExec(DbPath(), "DROP TRIGGER poison");
    prefs.Commit();
    EXPECT_FALSE(prefs.HasPendingWrites());
    EXPECT_EQ(OnDisk(DbPath()), (Rows{{"coins", 2}, {"poison", 1}, {"zebra", 3}}));
}

TEST_F(PrefsTest, KilledGameKeepsTheLastCommitWholeAndNothingAfterIt) {
    ASSERT_TRUE(DiesKilled([&] {
        Prefs prefs(DbPath());
        prefs.SetInt("coins", 100);
        prefs.SetInt("level", 4);
        prefs.SetInt("hat", 2);
        prefs.Commit();
        prefs.SetInt("coins", 0);
        prefs.SetInt("boots", 1);
        prefs.SetInt("level", 5);
        kill(getpid(), SIGKILL);
    }));

    Prefs prefs(DbPath());
    EXPECT_EQ(prefs.GetInt("coins"), 100);
    EXPECT_EQ(prefs.GetInt("level"), 4);
    EXPECT_EQ(prefs.GetInt("hat"), 2);
    EXPECT_FALSE(prefs.HasKey("boots"));
    EXPECT_EQ(OnDisk(DbPath()), (Rows{{"coins", 100}, {"hat", 2}, {"level", 4}}));
}

TEST_F(PrefsTest, KilledInsideATransactionLeavesThePreviousSaveIntact) {
    {
        Prefs prefs(DbPath());
        prefs.SetInt("coins", 100);
        prefs.SetInt("level", 4);
    }
    ASSERT_TRUE(DiesKilled([&] {
        sqlite3* db = nullptr;
        if (sqlite3_open(DbPath().c_str(), &db) != SQLITE_OK) return;
        // A tiny cache forces the half-done transaction's pages out into the log file before the kill, so
        // recovery really has uncommitted data on disk to throw away.
        sqlite3_exec(db, "PRAGMA cache_size=2", nullptr, nullptr, nullptr);
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return;
        sqlite3_exec(db, "UPDATE prefs SET value = -1; DELETE FROM prefs WHERE key = 'level'", nullptr, nullptr,
                     nullptr);
        for (int i = 0; i < 2000; ++i) {
            const std::string sql = "INSERT INTO prefs VALUES('junk-" + std::to_string(i) + std::string(200, 'x') +
                                    "', " + std::to_string(i) + ")";
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        }
        kill(getpid(), SIGKILL);
    }));
    EXPECT_GT(fs::file_size(fs::path(DbPath()) += "-wal"), 4096u * 10);

    Prefs prefs(DbPath());
    EXPECT_EQ(OnDisk(DbPath()), (Rows{{"coins", 100}, {"level", 4}}));
    EXPECT_EQ(prefs.GetInt("coins"), 100);
    EXPECT_EQ(prefs.GetInt("level"), 4);
    EXPECT_FALSE(prefs.HasKey("junk-0" + std::string(200, 'x')));
}

// Ways a settings file can be unreadable. Each writes the bad file (and maybe its companions) at `path`.
struct DamagedFile {
    const char* name;
    std::function<void(const fs::path& path)> make;
};

fs::path Companion(const fs::path& path, const char* suffix) { return fs::path(path) += suffix; }

std::string Garbage(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (auto& b : bytes) b = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    return bytes;
}

const DamagedFile kDamagedFiles[] = {
    {"Garbage", [](const fs::path& path) { WriteBytes(path, Garbage(3000, 1)); }},
    {"GarbageWithLogFiles",
     [](const fs::path& path) {
         WriteBytes(path, Garbage(8192, 2));
         WriteBytes(Companion(path, "-wal"), Garbage(5000, 3));
         WriteBytes(Companion(path, "-shm"), Garbage(32768, 4));
     }},
    {"DamagedPage",
     [](const fs::path& path) {
         fs::create_directories(path.parent_path());
         std::string sql = "BEGIN; CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL);";
         for (int i = 0; i < 300; ++i) sql += "INSERT INTO prefs VALUES('key-" + std::to_string(i) + "', 1);";
         RawExec(path, sql + "COMMIT;");
         std::string bytes = ReadBytes(path);
         ASSERT_GT(bytes.size(), 3u * 4096);
         bytes.replace(4096, 4096, Garbage(4096, 5));  // the page after the header page
         WriteBytes(path, bytes);
     }},
    {"TextValues",
     [](const fs::path& path) {
         fs::create_directories(path.parent_path());
         RawExec(path,
                 "CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT); INSERT INTO prefs VALUES('music', 'loud')");
     }},
    {"NoPrimaryKey",
     [](const fs::path& path) {
         fs::create_directories(path.parent_path());
         RawExec(path, "CREATE TABLE prefs(key TEXT, value INTEGER); INSERT INTO prefs VALUES('music', 1)");
     }},
    {"SomeoneElsesDatabase",
     [](const fs::path& path) {
         fs::create_directories(path.parent_path());
         RawExec(path, "CREATE TABLE recipes(name TEXT); INSERT INTO recipes VALUES('nettle soup')");
     }},
    // A good save (its progress in the file itself) with the log of another database beside it.
    {"ForeignLog",
     [](const fs::path& path) {
         { Prefs(path).SetInt("music", 1); }
         PutForeignLogBeside(path);
     }},
    {"ForeignLogOfAnotherPageSize",
     [](const fs::path& path) {
         { Prefs(path).SetInt("music", 1); }
         PutForeignLogBeside(path, 1024);
     }},
};

void PrintTo(const DamagedFile& file, std::ostream* out) { *out << file.name; }

class PrefsDamagedTest : public PrefsTest, public ::testing::WithParamInterface<DamagedFile> {};

TEST_P(PrefsDamagedTest, MovesTheFileAsideUntouchedAndStartsFresh) {
    GetParam().make(DbPath());
    std::map<std::string, std::string> before;  // suffix -> bytes, for the file and whichever companions exist
    for (const char* suffix : {"", "-wal", "-shm"})
        if (fs::exists(Companion(DbPath(), suffix))) before[suffix] = ReadBytes(Companion(DbPath(), suffix));

    LogCapture log;
    std::optional<Prefs> prefs;
    ASSERT_NO_THROW(prefs.emplace(DbPath()));

    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(DbPath().parent_path())) {
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, std::regex(R"(progress\.db\.corrupt-\d{8}T\d{6}Z)"))) aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    for (const auto& [suffix, bytes] : before) {
        SCOPED_TRACE("companion '" + suffix + "'");
        ASSERT_TRUE(fs::exists(Companion(aside[0], suffix.c_str())));
        // The -shm file is only SQLite's index of the log, rebuilt by whoever reads it; nothing to rescue there.
        if (suffix != "-shm") {
            EXPECT_TRUE(ReadBytes(Companion(aside[0], suffix.c_str())) == bytes);
        }
    }

    const std::string text = log.Text();
    EXPECT_TRUE(Contains(text, "[warning]")) << text;
    EXPECT_TRUE(Contains(text, DbPath().string() + " ")) << text;
    EXPECT_TRUE(Contains(text, aside[0].string())) << text;

    EXPECT_FALSE(prefs->HasKey("music"));
    EXPECT_FALSE(prefs->HasKey("key-1"));
    prefs->SetInt("music", 5);
    prefs.reset();

    Prefs reopened(DbPath());  // the fresh store is healthy: no second move, the value is back
    EXPECT_EQ(reopened.GetInt("music"), 5);
    EXPECT_EQ(OnDisk(DbPath()), (Rows{{"music", 5}}));
    int corruptFiles = 0;  // the -shm index may have been made while the foreign log was looked at
    for (const auto& entry : fs::directory_iterator(DbPath().parent_path())) {
        const std::string name = entry.path().filename().string();
        corruptFiles += Contains(name, ".corrupt-") && !Contains(name, "-shm") ? 1 : 0;
    }
    before.erase("-shm");
    EXPECT_EQ(corruptFiles, static_cast<int>(before.size()));
}

INSTANTIATE_TEST_SUITE_P(, PrefsDamagedTest, ::testing::ValuesIn(kDamagedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Values a tool or a hand edit can leave in a readable store. Each is one bad row among good ones.
struct UnreadableValue {
    const char* name;
    const char* sql;    // the value as SQL
    const char* cause;  // what the warning must say about it
};

const UnreadableValue kUnreadableValues[] = {
    {"Text", "'seven'", "the text 'seven' is not a whole number"},
    {"Real", "7.5", "7.5 is not a whole number"},
    {"Blob", "x'0102'", "2 bytes of binary data"},
    {"BeyondAnInt", "4611686018427387904", "4611686018427387904 is outside the range"},
    {"BelowAnInt", "-2147483649", "-2147483649 is outside the range"},
};

void PrintTo(const UnreadableValue& value, std::ostream* out) { *out << value.name; }

class PrefsUnreadableValueTest : public PrefsTest, public ::testing::WithParamInterface<UnreadableValue> {};

TEST_P(PrefsUnreadableValueTest, KeepsTheGoodKeysAndCopiesTheFileAsideBeforeTheFirstSave) {
    fs::create_directories(DbPath().parent_path());
    RawExec(DbPath(), std::string("CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                                  "INSERT INTO prefs VALUES('Level', 7), ('Stars', 12), ('Volume', ") +
                          GetParam().sql + ");");
    std::map<std::string, std::string> found;
    auto folder = [&] {
        found.clear();
        for (const auto& entry : fs::directory_iterator(DbPath().parent_path()))
            found[entry.path().filename().string()] = entry.path().string();
    };

    LogCapture log;
    {
        Prefs prefs(DbPath());
        EXPECT_EQ(prefs.GetInt("Level"), 7);
        EXPECT_EQ(prefs.GetInt("Stars"), 12);
        EXPECT_FALSE(prefs.HasKey("Volume"));
        EXPECT_EQ(prefs.GetInt("Volume", -1), -1);
        EXPECT_EQ(prefs.UnreadableKeys(), std::vector<std::string>{"Volume"});
        const std::string text = log.Text();
        EXPECT_TRUE(Contains(text, "[warning]")) << text;
        EXPECT_TRUE(Contains(text, "'Volume'")) << text;
        EXPECT_TRUE(Contains(text, GetParam().cause)) << text;
        EXPECT_TRUE(Contains(text, DbPath().string())) << text;

        folder();
        for (const auto& [name, path] : found) EXPECT_FALSE(Contains(name, ".damaged-")) << "copied before any save";

        prefs.SetInt("Level", 8);
        prefs.Commit();
        prefs.SetInt("Level", 9);
        prefs.Commit();  // only the first save copies
    }
    folder();
    std::vector<fs::path> copies;
    for (const auto& [name, path] : found)
        if (std::regex_match(name, std::regex(R"(progress\.db\.damaged-\d{8}T\d{6}Z)"))) copies.push_back(path);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(Contains(log.Text(), copies[0].string())) << log.Text();

    // The copy is the file as it was found, bad value included; the store itself is clean again.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(copies[0].c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, quote(value) FROM prefs ORDER BY key", -1, &stmt, nullptr),
              SQLITE_OK);
    std::map<std::string, std::string> copied;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        copied[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))] =
            reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    EXPECT_EQ(copied["Level"], "7");
    EXPECT_EQ(copied["Stars"], "12");
    EXPECT_EQ(copied.count("Volume"), 1u);
    EXPECT_EQ(OnDisk(DbPath()), (Rows{{"Level", 9}, {"Stars", 12}}));

    LogCapture reopenLog;
    Prefs reopened(DbPath());
    EXPECT_TRUE(reopened.UnreadableKeys().empty());
    EXPECT_FALSE(Contains(reopenLog.Text(), "[warning]")) << reopenLog.Text();
}

INSTANTIATE_TEST_SUITE_P(, PrefsUnreadableValueTest, ::testing::ValuesIn(kUnreadableValues),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, KeepCopyMakesOneCopyOfEachContent) {
    Prefs prefs(DbPath());
    prefs.SetInt("Level", 7);
    prefs.Commit();
    bool made = false;
    const fs::path first = prefs.KeepCopy("v0", made);
    EXPECT_TRUE(made);
    for (int again = 0; again < 3; ++again) {
        EXPECT_EQ(prefs.KeepCopy("v0", made), first);
        EXPECT_FALSE(made);
    }
    prefs.SetInt("Level", 8);
    prefs.Commit();
    const fs::path second = prefs.KeepCopy("v0", made);
    EXPECT_TRUE(made);
    EXPECT_NE(second, first);
    EXPECT_EQ(OnDisk(second), (Rows{{"Level", 8}}));
    EXPECT_TRUE(prefs.KeepCopy("v1002", made) != second && made) << "another label is another copy";
}

TEST_F(PrefsTest, CopyAsideKeepsWhatIsCommittedUnderADistinctName) {
    Prefs prefs(DbPath());
    prefs.SetInt("Level", 4);
    prefs.Commit();
    prefs.SetInt("Level", 5);  // pending, not on disk: not in the copy
    const fs::path first = prefs.CopyAside("v1002");
    const fs::path second = prefs.CopyAside("v1002");  // within the same second: a new name, not overwritten
    EXPECT_NE(first, second);
    for (const fs::path& copy : {first, second}) {
        EXPECT_TRUE(
            std::regex_match(copy.filename().string(), std::regex(R"(progress\.db\.v1002-\d{8}T\d{6}Z(-\d+)?)")))
            << copy;
        EXPECT_EQ(OnDisk(copy), (Rows{{"Level", 4}}));
    }
}

// Folders where no store can be created at all; only then may opening throw.
struct BlockedFolder {
    const char* name;
    std::function<fs::path(const fs::path& root)> make;  // returns the store path to try
    bool meaningfulForRoot;                              // permission bits do not stop root
    const char* cause;                                   // what the message must say
};

const BlockedFolder kBlockedFolders[] = {
    {"ParentIsAFile",
     [](const fs::path& root) {
         WriteBytes(root / "save", "not a folder");
         return root / "save" / "progress.db";
     },
     true, "creating its folder failed"},
    {"KernelFolder", [](const fs::path&) { return fs::path("/proc/self/mowfield-progress.db"); }, true,
     "cannot be written"},
    {"ReadOnlyFolder",
     [](const fs::path& root) {
         fs::create_directories(root / "save");
         fs::permissions(root / "save", fs::perms::owner_read | fs::perms::owner_exec);
         return root / "save" / "progress.db";
     },
     false, "its folder "},
    {"ReadOnlyFolderWithASave",
     [](const fs::path& root) {
         {
             Prefs prefs(root / "save" / "progress.db");
             prefs.SetInt("Level", 3);
         }
         fs::permissions(root / "save", fs::perms::owner_read | fs::perms::owner_exec);
         return root / "save" / "progress.db";
     },
     false, "its folder "},
    {"PathIsAFolder",
     [](const fs::path& root) {
         fs::create_directories(root / "save" / "progress.db");
         return root / "save" / "progress.db";
     },
     true, "is a folder, not a file"},
};

void PrintTo(const BlockedFolder& folder, std::ostream* out) { *out << folder.name; }

class PrefsBlockedTest : public PrefsTest, public ::testing::WithParamInterface<BlockedFolder> {};

TEST_P(PrefsBlockedTest, ThrowsNamingThePathAndTheReason) {
    if (!GetParam().meaningfulForRoot && geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    const fs::path path = GetParam().make(_root);
    try {
        Prefs prefs(path);
        FAIL() << "opened a store at " << path;
    } catch (const PrefsError& e) {
        const std::string what = e.what();
        EXPECT_TRUE(Contains(what, path.string())) << what;
        EXPECT_TRUE(Contains(what, GetParam().cause)) << what;
        EXPECT_FALSE(Contains(what, "readonly database")) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(, PrefsBlockedTest, ::testing::ValuesIn(kBlockedFolders),
                         [](const auto& info) { return std::string(info.param.name); });

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : _name(name) {
        if (const char* old = getenv(name)) _old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (_old)
            setenv(_name, _old->c_str(), 1);
        else
            unsetenv(_name);
    }

private:
    const char* _name;
    std::optional<std::string> _old;
};

TEST(PrefsUserDataFolder, FollowsXdgDataHomeAndFallsBackToHome) {
    struct Case {
        std::optional<std::string> xdg;
        fs::path expected;
    };
    const Case cases[] = {
        {"/srv/data", "/srv/data"},
        {std::nullopt, "/home/player/.local/share"},
        {"", "/home/player/.local/share"},
        {"relative/data", "/home/player/.local/share"},  // not absolute, so ignored
    };
    ScopedEnv home("HOME", "/home/player");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? "XDG_DATA_HOME='" + *c.xdg + "'" : "XDG_DATA_HOME unset");
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(Prefs::UserDataFolder(), c.expected);
    }
}

}  // namespace
}  // namespace mf::test
