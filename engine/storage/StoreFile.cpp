#include "engine/storage/StoreFile.h"

#include <sqlite3.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/storage/DamagedStore.h"
#include "engine/storage/DurableWrites.h"

namespace fs = std::filesystem;

namespace mf {
namespace {

uintmax_t FileBytes(const fs::path& path) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

// The big-endian number of `count` bytes at `offset` of the file, or 0 when it is shorter.
uint32_t ReadNumber(const fs::path& path, std::streamoff offset, int count) {
    std::ifstream in(path, std::ios::binary);
    unsigned char bytes[4] = {};
    if (!in.seekg(offset) || !in.read(reinterpret_cast<char*>(bytes), count)) return 0;
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

// The page size in a database file's header (1 stands for 65536), and in a write-ahead log's header
// (0 when it is not a log SQLite would replay).
uint32_t DatabasePageSize(const fs::path& file) {
    const uint32_t size = ReadNumber(file, 16, 2);
    return size == 1 ? 65536 : size;
}

uint32_t LogPageSize(const fs::path& log) {
    const uint32_t magic = ReadNumber(log, 0, 4);
    return magic == 0x377f0682 || magic == 0x377f0683 ? ReadNumber(log, 8, 4) : 0;
}

std::string UriOf(const fs::path& path) {
    std::string uri = "file:";
    for (char c : fs::absolute(path).string()) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    return uri;
}

// The names of the tables in `db`.
StoreOutcome TableNames(sqlite3* db, std::vector<std::string>& names) {
    names.clear();
    return RunStatement(db, "SELECT name FROM sqlite_master WHERE type = 'table'", [&](sqlite3_stmt* s) {
        names.emplace_back(ColumnText(s, 0));
        return std::string();
    });
}

bool Holds(const std::vector<std::string>& names, const char* name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return !strcasecmp(n.c_str(), name); });
}

// The tables of the file as it is on disk, its write-ahead log left out; empty when it cannot be read
// that way (the ordinary open then says why).
std::vector<std::string> TablesWithoutLog(const fs::path& path) {
    std::vector<std::string> names;
    sqlite3* db = nullptr;
    const std::string uri = UriOf(path) + "?mode=ro&immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
        !TableNames(db, names).Ok())
        names.clear();
    sqlite3_close(db);
    return names;
}

StoreOutcome CheckLayout(sqlite3* db, const StoreTable& table) {
    const std::string sql =
        std::string("SELECT name, type, pk FROM pragma_table_info('") + table.Name + "') ORDER BY cid";
    const std::string wrong = std::string("the ") + table.Name + " table has an unexpected layout";
    size_t at = 0;
    StoreOutcome out = RunStatement(db, sql.c_str(), [&](sqlite3_stmt* s) {
        const StoreColumn* c = at < table.Columns.size() ? &table.Columns[at] : nullptr;
        ++at;
        if (c && !strcasecmp(std::string(ColumnText(s, 0)).c_str(), c->Name) &&
            !strcasecmp(std::string(ColumnText(s, 1)).c_str(), c->Type) && sqlite3_column_int(s, 2) == c->Pk)
            return std::string();
        return wrong;
    });
    if (out.Ok() && at != table.Columns.size()) return StoreOutcome::Damaged(wrong);
    return out;
}

// One attempt; on anything but Ok the caller closes `db`.
StoreOutcome TryOpen(const fs::path& path, const StoreSpec& spec, sqlite3*& db) {
    const fs::path log = WithSuffix(path, "-wal");
    const std::string foreignLog = "its write-ahead log " + log.string() + " belongs to another database";
    // SQLite replays whatever log lies beside the file; one left by another database would show that
    // database in place of ours, and be written into our file at the next checkpoint.
    std::vector<std::string> oursWithoutLog;
    if (FileBytes(log) > 0 && FileBytes(path) > 0) {
        const uint32_t logPage = LogPageSize(log);
        if (logPage != 0 && logPage != DatabasePageSize(path)) return StoreOutcome::Damaged(foreignLog);
        for (const std::string& name : TablesWithoutLog(path))
            if (std::any_of(spec.Tables.begin(), spec.Tables.end(),
                            [&](const StoreTable& t) { return !strcasecmp(t.Name, name.c_str()); }))
                oursWithoutLog.push_back(name);
    }

    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        return IsDamageCode(rc) ? StoreOutcome::Damaged(message) : StoreOutcome::Failed(message);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, spec.BusyWaitMs);
    // SQLite quietly opens a file it may not write read-only; every write would then fail on its own.
    if (sqlite3_db_readonly(db, "main") == 1) return StoreOutcome::Failed("attempt to write a readonly database");
    SaveAfterEachCommit(db);
    // Until the file is known to be ours, closing it leaves it and its log exactly as they are.
    KeepLogOnClose(db);

    // Everything up to the table creation only reads, so a damaged file goes aside byte for byte as
    // found. The integrity check is also the first real read of the header (NOTADB surfaces here).
    StoreOutcome out = RunStatement(db, "PRAGMA quick_check", [](sqlite3_stmt* s) {
        return ColumnText(s, 0) == "ok" ? std::string() : "integrity check failed: " + std::string(ColumnText(s, 0));
    });
    if (!out.Ok()) return out;
    std::vector<std::string> names;
    if (!(out = TableNames(db, names)).Ok()) return out;
    for (const std::string& name : oursWithoutLog)
        if (!Holds(names, name.c_str())) return StoreOutcome::Damaged(foreignLog);
    bool anyOurs = false;
    for (const StoreTable& table : spec.Tables) {
        if (!Holds(names, table.Name)) continue;
        anyOurs = true;
        if (!(out = CheckLayout(db, table)).Ok()) return out;
    }
    if (!anyOurs && !names.empty()) return StoreOutcome::Damaged("it holds tables, but none of a " + spec.What);
    if (spec.Read && !(out = spec.Read(db, anyOurs)).Ok()) return out;

    for (const StoreTable& table : spec.Tables)
        if (!(out = RunStatement(db, table.Create)).Ok()) return out;
    KeepLogOnClose(db, false);
    // WAL with synchronous=NORMAL: a commit is one append to the log, and a killed process keeps every
    // committed write (only a power cut can take the last few).
    out = RunStatement(db, "PRAGMA journal_mode=WAL", [&](sqlite3_stmt* s) {
        if (strcasecmp(std::string(ColumnText(s, 0)).c_str(), "wal"))
            Log().warn("The {} {} could not switch to WAL journaling (got '{}'); writes will be slower", spec.What,
                       path.string(), ColumnText(s, 0));
        return std::string();
    });
    if (!out.Ok() || !(out = RunStatement(db, "PRAGMA synchronous=NORMAL")).Ok()) return out;
    return spec.Prepare ? spec.Prepare(db) : out;
}

void CloseStore(const StoreSpec& spec, sqlite3*& db) {
    if (spec.Close) spec.Close();
    if (db) sqlite3_close(db);
    db = nullptr;
}

}  // namespace

std::string_view ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return {chars ? chars : "", static_cast<size_t>(sqlite3_column_bytes(stmt, column))};
}

StoreOutcome RunStatement(sqlite3* db, const char* sql, const std::function<std::string(sqlite3_stmt*)>& onRow) {
    auto failed = [&](int code) {
        std::string message = sqlite3_errmsg(db);
        return IsDamageCode(code) ? StoreOutcome::Damaged(message) : StoreOutcome::Failed(message);
    };
    sqlite3_stmt* stmt = nullptr;
    int code = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (code != SQLITE_OK) return failed(code);
    while ((code = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (!onRow) continue;
        std::string problem = onRow(stmt);
        if (!problem.empty()) {
            sqlite3_finalize(stmt);
            return StoreOutcome::Damaged(std::move(problem));
        }
    }
    StoreOutcome out = code == SQLITE_DONE ? StoreOutcome{} : failed(code);
    sqlite3_finalize(stmt);
    return out;
}

std::string DescribeStoreFailure(const fs::path& path, const std::string& sqliteMessage) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return "the path is a folder, not a file (" + sqliteMessage + ")";
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // SQLite keeps its log files next to the store, so the folder must be writable, not only the file.
    if (fs::is_directory(folder, ec) && access(folder.c_str(), W_OK) != 0)
        return "its folder " + folder.string() + " cannot be written (" + std::strerror(errno) +
               "; the store keeps its log files there)";
    if (PathExists(path) && access(path.c_str(), W_OK) != 0)
        return "the file cannot be written (" + std::string(std::strerror(errno)) + ")";
    return sqliteMessage;
}

StoreOutcome OpenStore(const fs::path& path, const StoreSpec& spec, sqlite3*& db) {
    std::error_code folderError;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), folderError);
    auto fail = [&](const std::string& error) {
        CloseStore(spec, db);
        std::string message = DescribeStoreFailure(path, error);
        if (folderError) message += " (creating its folder failed: " + folderError.message() + ")";
        return StoreOutcome::Failed(message);
    };
    std::error_code ec;
    if (fs::is_directory(path, ec)) return fail("unable to open database file");

    StoreOutcome out = TryOpen(path, spec, db);
    if (out.State != StoreOutcome::Result::Damaged) return out.Ok() ? out : fail(out.Error);

    const std::string damage = out.Error;
    KeepLogOnClose(db);
    CloseStore(spec, db);
    const fs::path aside = AsidePath(path, "corrupt");
    // A log left behind would be replayed into the fresh store, so failing to move it is failing to open.
    const AsideMove move = MoveStoreAside(path, aside);
    if (!move.Ok()) {
        const std::string what = move.Failed == path ? "it" : "its " + move.Failed.string();
        return StoreOutcome::Failed("the file is damaged (" + damage + ") and " + what + " could not be moved to " +
                                    aside.string() + ": " + move.Error.message());
    }
    Log().warn("The {} {} was damaged ({}); moved it to {} and starting a fresh one", spec.What, path.string(), damage,
               aside.string());
    out = TryOpen(path, spec, db);
    if (!out.Ok()) return fail(out.Error);
    out.MovedTo = aside;
    out.Damage = damage;
    return out;
}

}  // namespace mf
