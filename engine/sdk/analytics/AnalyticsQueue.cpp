/*
 * Keeps analytics payloads as rows of an SQLite table, with the install id in a second table. The
 * constructor gives OpenStore callbacks that read the stored state, prepare the statements and
 * release them; the later operations reuse those statements under _mutex and do nothing to the
 * file when _db is null. _count mirrors the number of rows, so that the cap is checked without a
 * query: ReadState sets it, and the operations change it only after SQLite has reported success.
 */
#include "engine/sdk/analytics/AnalyticsQueue.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/storage/StoreFile.h"

namespace fs = std::filesystem;

namespace mf {
namespace {

constexpr int BUSY_WAIT_MS = 2000;

}  // namespace

// The loop ends only when getentropy has filled all 16 bytes, so no id is built from unset memory.
std::string NewUuid() {
    unsigned char b[16];
    // getentropy: the system's random source on Linux and in the browser alike (crypto.getRandomValues).
    while (getentropy(b, sizeof b) != 0) {}
    // Keeps the low four bits and sets the high four to 4: 0xb7 becomes 0x47, so the third group
    // starts with "4".
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
    // Keeps the low six bits and sets the top two to binary 10: 0xd7 becomes 0x97. The fourth
    // group thus starts with 8, 9, a or b.
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
    // 32 hex digits, 4 hyphens and the closing zero make 37.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

// Checks the 8-4-4-4-12 shape only: version and variant digits are not looked at, and upper-case
// hex passes.
bool IsUuid(std::string_view t) {
    if (t.size() != 36) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // One comparison refuses both a hyphen in the wrong place and another character where a
        // hyphen belongs.
        if (dash != (t[i] == '-')) return false;
        if (!dash && !std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
    }
    return true;
}

AnalyticsQueue::AnalyticsQueue(const fs::path& path, size_t maxEvents) : _path(path), _maxEvents(maxEvents) {
    StoreSpec spec;
    spec.What = "analytics queue";
    // AUTOINCREMENT keeps SQLite from giving a deleted row's seq to a new one. Without it, events
    // appended after the table was emptied could start again at 1, and a Remove() for an earlier
    // batch would delete them unsent.
    spec.Tables = {
        {"events",
         {{"seq", "INTEGER", 1}, {"payload", "TEXT", 0}},
         "CREATE TABLE IF NOT EXISTS events(seq INTEGER PRIMARY KEY AUTOINCREMENT, payload TEXT NOT NULL)"},
        {"meta",
         {{"key", "TEXT", 1}, {"value", "TEXT", 0}},
         "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)"},
    };
    spec.BusyWaitMs = BUSY_WAIT_MS;
    spec.Read = [this](sqlite3* db, bool tablesExist) { return ReadState(db, tablesExist); };
    spec.Prepare = [this](sqlite3* db) { return PrepareStatements(db); };
    spec.Close = [this] { FinalizeStatements(); };
    const StoreOutcome opened = OpenStore(_path, spec, _db);
    // A moved file is no failure: the queue works and the note only tells of it. If opening fails
    // as well, the failure text below replaces it, and Append() hands that text to its callers.
    if (!opened.MovedTo.empty()) _openNote = "damaged queue moved to " + opened.MovedTo.string();
    if (!opened.Ok()) {
        _openNote = "cannot keep analytics events in " + _path.string() + ": " + opened.Error;
        Log().warn("{}; events will not be kept", _openNote);
    }
}

AnalyticsQueue::~AnalyticsQueue() { Close(); }

// Finalizing a null statement does nothing, so this also works after only some were prepared, or
// when called twice.
void AnalyticsQueue::FinalizeStatements() {
    for (sqlite3_stmt** s : {&_insert, &_trim, &_oldest, &_remove, &_storeId}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
}

// Statements go first: sqlite3_close refuses a connection that still has unfinalized ones.
void AnalyticsQueue::Close() {
    FinalizeStatements();
    if (_db) sqlite3_close(_db);
    _db = nullptr;
}

bool AnalyticsQueue::Exec(const char* sql, std::string& error) {
    char* message = nullptr;
    const int rc = sqlite3_exec(_db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // SQLite may leave the message null, hence the general text for the code. A message it did
        // set belongs to the caller and is freed with sqlite3_free.
        error = _path.string() + ": " + (message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        return false;
    }
    return true;
}

StoreOutcome AnalyticsQueue::ReadState(sqlite3* db, bool tablesExist) {
    _installId.clear();
    _count = 0;
    // A fresh file has no tables to query; the empty id and zero count set above are already its
    // state.
    if (!tablesExist) return {};
    // With no such row _installId stays empty, and InstallId() makes one later. A stored value of
    // the wrong shape yields a reason instead of an empty string.
    StoreOutcome out = RunStatement(db, "SELECT value FROM meta WHERE key = 'install_id'", [&](sqlite3_stmt* s) {
        _installId = std::string(ColumnText(s, 0));
        return IsUuid(_installId) ? std::string() : std::string("the install id is not a UUID");
    });
    if (!out.Ok()) return out;
    return RunStatement(db, "SELECT COUNT(*) FROM events", [&](sqlite3_stmt* s) {
        _count = static_cast<size_t>(sqlite3_column_int64(s, 0));
        return std::string();
    });
}

StoreOutcome AnalyticsQueue::PrepareStatements(sqlite3* db) {
    // The trim picks its rows in a subquery because DELETE with its own LIMIT needs a special
    // SQLite build option. Ordering by seq is ordering by age.
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&_insert, "INSERT INTO events(payload) VALUES(?)"},
        {&_trim, "DELETE FROM events WHERE seq IN (SELECT seq FROM events ORDER BY seq LIMIT ?)"},
        {&_oldest, "SELECT seq, payload FROM events ORDER BY seq LIMIT ?"},
        {&_remove, "DELETE FROM events WHERE seq BETWEEN ? AND ?"},
        {&_storeId, "INSERT OR REPLACE INTO meta(key, value) VALUES('install_id', ?)"},
    };
    for (auto [stmt, sql] : statements)
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) != SQLITE_OK)
            return StoreOutcome::Failed(sqlite3_errmsg(db));
    return {};
}

const std::string& AnalyticsQueue::InstallId() {
    std::lock_guard lock(_mutex);
    if (_installId.empty() && _db) {
        // Made with the first event a player agreed to send, so nothing identifies a player who never did.
        const std::string id = NewUuid();
        sqlite3_bind_text(_storeId, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        const bool stored = sqlite3_step(_storeId) == SQLITE_DONE;
        sqlite3_reset(_storeId);
        // The id is adopted only once it is on disk. After a failure the caller gets an empty
        // string and the next call tries again with a new UUID.
        if (stored)
            _installId = id;
        else
            Log().warn("Could not keep the install id in {}: {}", _path.string(), sqlite3_errmsg(_db));
    }
    return _installId;
}

bool AnalyticsQueue::Append(std::string_view payload, std::string& error) {
    std::lock_guard lock(_mutex);
    if (!_db) {
        error = _openNote;
        return false;
    }
    // Rows to drop so that the new one fits. With a cap of 1000: 10 rows give 0, 1000 give 1, and
    // 1005 (a file filled under a larger cap) give 6. Comparing first keeps the unsigned
    // subtraction from wrapping.
    const size_t over = _count + 1 > _maxEvents ? _count + 1 - _maxEvents : 0;
    // IMMEDIATE takes the write lock here, so a locked database fails before anything has changed.
    if (!Exec("BEGIN IMMEDIATE", error)) return false;
    bool ok = true;
    if (over > 0) {
        sqlite3_bind_int64(_trim, 1, static_cast<sqlite3_int64>(over));
        ok = sqlite3_step(_trim) == SQLITE_DONE;
        sqlite3_reset(_trim);
    }
    if (ok) {
        // SQLITE_STATIC makes no copy; the payload outlives the step, and the binding is cleared
        // before returning.
        sqlite3_bind_text(_insert, 1, payload.data(), static_cast<int>(payload.size()), SQLITE_STATIC);
        ok = sqlite3_step(_insert) == SQLITE_DONE;
        sqlite3_reset(_insert);
        sqlite3_clear_bindings(_insert);
    }
    if (!ok) {
        // Read before the rollback, whose own result would replace the connection's message.
        error = _path.string() + ": " + sqlite3_errmsg(_db);
        std::string ignored;
        Exec("ROLLBACK", ignored);
        return false;
    }
    // A failed COMMIT can leave the transaction open, which would make the next BEGIN fail.
    if (!Exec("COMMIT", error)) {
        std::string ignored;
        Exec("ROLLBACK", ignored);
        return false;
    }
    _count = _count + 1 - over;
    _droppedByCap += over;
    return true;
}

std::vector<QueuedEvent> AnalyticsQueue::Oldest(size_t maxCount, size_t maxBytes) {
    std::vector<QueuedEvent> out;
    std::lock_guard lock(_mutex);
    if (!_db || maxCount == 0) return out;
    sqlite3_bind_int64(_oldest, 1, static_cast<sqlite3_int64>(maxCount));
    size_t bytes = 0;
    while (sqlite3_step(_oldest) == SQLITE_ROW) {
        const std::string_view payload = ColumnText(_oldest, 1);
        // With maxBytes 100, payloads of 60, 30 and 20 give the first two, as the third would make
        // 110. A first payload of 500 is still returned, alone, so it cannot block the queue for
        // good.
        if (!out.empty() && bytes + payload.size() > maxBytes) break;
        bytes += payload.size();
        out.push_back({sqlite3_column_int64(_oldest, 0), std::string(payload)});
    }
    // Ends the read, which would otherwise hold its snapshot and keep the log from being fully
    // checkpointed.
    sqlite3_reset(_oldest);
    return out;
}

size_t AnalyticsQueue::Remove(int64_t first, int64_t last) {
    std::lock_guard lock(_mutex);
    if (!_db) return 0;
    sqlite3_bind_int64(_remove, 1, first);
    sqlite3_bind_int64(_remove, 2, last);
    size_t removed = 0;
    // Both ends are included. If the cap dropped seq 4 meanwhile, Remove(4, 6) finds two rows and
    // returns 2.
    if (sqlite3_step(_remove) == SQLITE_DONE) removed = static_cast<size_t>(sqlite3_changes(_db));
    sqlite3_reset(_remove);
    _count -= std::min(removed, _count);
    return removed;
}

void AnalyticsQueue::Clear() {
    std::lock_guard lock(_mutex);
    if (!_db) return;
    // A withdrawn consent takes the install id with the events: a later yes starts a new one, so what
    // is sent then cannot be linked to what was sent before.
    // Secure deletion blanks the rows in their pages, and the checkpoint empties the log that still
    // holds the pages as they were.
    std::string error;
    // The order matters: secure deletion must be on before the rows go, and the checkpoint must
    // follow COMMIT because it cannot run inside the transaction.
    if (Exec("PRAGMA secure_delete=ON; BEGIN IMMEDIATE; DELETE FROM events; DELETE FROM meta WHERE key = "
             "'install_id'; COMMIT; PRAGMA wal_checkpoint(TRUNCATE)",
             error)) {
        _count = 0;
        _installId.clear();
    } else {
        std::string ignored;
        // Autocommit is off only while a transaction is open; a failure outside it leaves nothing
        // to roll back.
        if (!sqlite3_get_autocommit(_db)) Exec("ROLLBACK", ignored);
        Log().warn("Could not empty the analytics queue: {}", error);
    }
}

size_t AnalyticsQueue::Count() const {
    std::lock_guard lock(_mutex);
    return _count;
}

uint64_t AnalyticsQueue::DroppedByCap() const {
    std::lock_guard lock(_mutex);
    return _droppedByCap;
}

}  // namespace mf
