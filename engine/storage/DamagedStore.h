// What the game's SQLite files (the settings store, the analytics queue) share when one goes bad:
// which errors mean the file itself is damaged, and moving a damaged file aside under a stamped name,
// together with its write-ahead log and shared-memory companions, so that nothing of it is lost and
// a fresh file can take its place. Each store decides itself what a failed move means for it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

struct sqlite3;

namespace mf {

// True for SQLite result codes (primary or extended) that say the file's contents are unusable, as
// opposed to the disk, permissions or a lock being in the way. SQLITE_ERROR counts too: the stores'
// fixed statements only fail that way on a table they did not make.
bool IsDamageCode(int sqliteCode);

// The current time as a compact UTC stamp, 20261224T013000Z.
std::string UtcStamp();

// `path` with `suffix` appended to its file name.
std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix);

// Never throws: a folder that cannot even be looked at is reported by whatever tries to use it.
bool PathExists(const std::filesystem::path& path);

// Where a file goes aside: "<file>.<label>-<UTC stamp>", with "-1", "-2", ... appended while that name
// or its log is taken, so that two files put aside within a second never overwrite each other.
std::filesystem::path AsidePath(const std::filesystem::path& file, std::string_view label);

// Whether closing the connection leaves its write-ahead log as it is (no checkpoint into the file, no
// removal of the log): a file that may be damaged must be closed that way, since whatever can still be
// rescued by hand lives in those two. Null is fine.
void KeepLogOnClose(sqlite3* db, bool keep = true);

// How moving a file aside went: `Failed` is empty on success, else the file that could not be moved
// (the store itself or one of its companions) with the reason in `error`.
struct AsideMove {
    std::filesystem::path Failed;
    std::error_code Error;
    bool Ok() const { return Failed.empty(); }
};

// Moves `file` to `aside`, then its "-wal" and "-shm" companions beside it under the names SQLite looks
// for, so that opening the moved file by hand still finds its log. Stops at the first failure.
AsideMove MoveStoreAside(const std::filesystem::path& file, const std::filesystem::path& aside);

}  // namespace mf
