/*
 * Sorts SQLite errors into damage and everything else, and renames a damaged store out of the way.
 * AsidePath picks a free name, which MoveStoreAside then uses for the file and its companions.
 * KeepLogOnClose has to be called before the connection is closed.
 */
#include "engine/storage/DamagedStore.h"

#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <string>

namespace fs = std::filesystem;

namespace mf {

bool IsDamageCode(int sqliteCode) {
    // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 0xff is 11, SQLITE_CORRUPT.
    switch (sqliteCode & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_MISMATCH:
        case SQLITE_ERROR: return true;
        default: return false;
    }
}

std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    fs::path out = path;
    // += appends without a separator, so "a.db" becomes "a.db-wal"; / would add a path component.
    out += std::string(suffix);
    return out;
}

bool PathExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

fs::path AsidePath(const fs::path& file, std::string_view label) {
    const std::string stamp = "." + std::string(label) + "-" + UtcStamp();
    fs::path aside = WithSuffix(file, stamp);
    for (int n = 1; PathExists(aside) || PathExists(WithSuffix(aside, "-wal")); ++n)
        aside = WithSuffix(file, stamp + "-" + std::to_string(n));
    return aside;
}

void KeepLogOnClose(sqlite3* db, bool keep) {
    if (db) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, keep ? 1 : 0, nullptr);
}

AsideMove MoveStoreAside(const fs::path& file, const fs::path& aside) {
    AsideMove move;
    // The store goes first: if this fails, its companions still lie beside it. A later failure
    // does not undo the moves already made.
    fs::rename(file, aside, move.Error);
    if (move.Error) {
        move.Failed = file;
        return move;
    }
    for (const char* companion : {"-wal", "-shm"}) {
        const fs::path from = WithSuffix(file, companion);
        if (!PathExists(from)) continue;
        fs::rename(from, WithSuffix(aside, companion), move.Error);
        if (move.Error) {
            move.Failed = from;
            return move;
        }
    }
    return move;
}

}  // namespace mf
