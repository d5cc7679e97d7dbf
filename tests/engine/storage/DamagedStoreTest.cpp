// Putting a damaged SQLite file aside: which errors count as damage, names that never overwrite an
// earlier copy, and the file moved together with its log under the names SQLite looks for.
#include "engine/storage/DamagedStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace fs = std::filesystem;

namespace mf {
namespace {

class DamagedStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string folder = (fs::temp_directory_path() / "mowfield-damaged-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        dir = folder;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir;
};

TEST(DamageCodeTest, OnlyUnusableContentsCountAsDamage) {
    struct Case {
        int code;
        bool damage;
    };
    const Case cases[] = {
        {SQLITE_NOTADB, true},    {SQLITE_CORRUPT, true},     {SQLITE_CORRUPT_INDEX, true}, {SQLITE_FORMAT, true},
        {SQLITE_MISMATCH, true},  {SQLITE_ERROR, true},       {SQLITE_BUSY, false},         {SQLITE_LOCKED, false},
        {SQLITE_CANTOPEN, false}, {SQLITE_IOERR_READ, false}, {SQLITE_READONLY, false},     {SQLITE_FULL, false},
        {SQLITE_PERM, false},     {SQLITE_OK, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsDamageCode(c.code), c.damage) << sqlite3_errstr(c.code);
}

TEST_F(DamagedStoreTest, AsideNamesCarryTheLabelAndAStampAndNeverReuseATakenName) {
    const fs::path file = dir / "progress.db";
    const fs::path first = AsidePath(file, "corrupt");
    EXPECT_TRUE(std::regex_match(first.filename().string(), std::regex(R"(progress\.db\.corrupt-\d{8}T\d{6}Z)")))
        << first;

    // Within the same second, a name whose file or whose log is taken is passed over. (Should the clock
    // tick between the calls, the stamp alone keeps the names apart.)
    Write(first, "earlier copy");
    const fs::path second = AsidePath(file, "corrupt");
    EXPECT_NE(second, first);
    EXPECT_FALSE(fs::exists(second));
    Write(WithSuffix(second, "-wal"), "earlier log");
    const fs::path third = AsidePath(file, "corrupt");
    EXPECT_NE(third, second);
    EXPECT_NE(third, first);
    EXPECT_FALSE(fs::exists(third));
    EXPECT_FALSE(fs::exists(WithSuffix(third, "-wal")));
}

TEST_F(DamagedStoreTest, TheFileAndItsCompanionsMoveTogether) {
    const fs::path file = dir / "analytics.db";
    Write(file, "pages");
    Write(WithSuffix(file, "-wal"), "log");
    const fs::path aside = AsidePath(file, "corrupt");
    const AsideMove move = MoveStoreAside(file, aside);
    ASSERT_TRUE(move.Ok()) << move.Failed << ": " << move.Error.message();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(WithSuffix(file, "-wal")));
    EXPECT_EQ(Read(aside), "pages");
    EXPECT_EQ(Read(WithSuffix(aside, "-wal")), "log");
    EXPECT_FALSE(fs::exists(WithSuffix(aside, "-shm")));  // there was none
}

TEST_F(DamagedStoreTest, AMoveThatFailsNamesTheFileItCouldNotMove) {
    // The store itself: nothing there to move.
    const fs::path missing = dir / "missing.db";
    AsideMove move = MoveStoreAside(missing, AsidePath(missing, "corrupt"));
    EXPECT_EQ(move.Failed, missing);
    EXPECT_TRUE(move.Error);

    // A companion: its place beside the moved file is a folder with something in it.
    const fs::path file = dir / "progress.db";
    Write(file, "pages");
    Write(WithSuffix(file, "-shm"), "shared");
    const fs::path aside = AsidePath(file, "corrupt");
    fs::create_directories(WithSuffix(aside, "-shm") / "occupied");
    move = MoveStoreAside(file, aside);
    EXPECT_EQ(move.Failed, WithSuffix(file, "-shm"));
    EXPECT_TRUE(move.Error);
    EXPECT_EQ(Read(aside), "pages");
    EXPECT_EQ(Read(WithSuffix(file, "-shm")), "shared");  // left where it was, not lost
}

}  // namespace
}  // namespace mf
