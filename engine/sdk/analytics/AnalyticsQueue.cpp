#include "engine/sdk/analytics/AnalyticsQueue.h"

#include <sqlite3.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/storage/DamagedStore.h"
#include "engine/storage/DurableWrites.h"

namespace fs = std::filesystem;

namespace mf {
namespace {

constexpr int BUSY_WAIT_MS = 2000;

std::string_view Text(sqlite3_stmt* stmt, int column) {
    const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return {chars ? chars : "", static_cast<size_t>(sqlite3_column_bytes(stmt, column))};
}

}  // namespace

std::string NewUuid() {
    unsigned char b[16];
    // getentropy: the system's random source on Linux and in the browser alike (crypto.getRandomValues).
    while (getentropy(b, sizeof b) != 0) {}
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

bool IsUuid(std::string_view t) {
    if (t.size() != 36) return false;
    for (size_t i = 0; i < t.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (t[i] == '-')) return false;
        if (!dash && !std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
    }
    return true;
}

AnalyticsQueue::AnalyticsQueue(const fs::path& path, size_t maxEvents) : _path(path), _maxEvents(maxEvents) {
    std::error_code ec;
    if (_path.has_parent_path()) fs::create_directories(_path.parent_path(), ec);
    std::string error;
    bool damaged = false;
    if (!TryOpen(error, damaged) && damaged && MoveAside(error)) {
        damaged = false;
        TryOpen(error, damaged);
    }
    if (!_db) {
        _openNote = "cannot keep analytics events in " + _path.string() + ": " + error;
        Log().warn("{}; events will not be kept", _openNote);
    }
}

AnalyticsQueue::~AnalyticsQueue() { Close(); }

void AnalyticsQueue::Close() {
    for (sqlite3_stmt** s : {&_insert, &_trim, &_oldest, &_remove}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (_db) sqlite3_close(_db);
    _db = nullptr;
}

bool AnalyticsQueue::Exec(const char* sql, std::string& error) {
    char* message = nullptr;
    const int rc = sqlite3_exec(_db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        error = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool AnalyticsQueue::TryOpen(std::string& error, bool& damaged) {
    Close();
    damaged = false;
    int rc = sqlite3_open_v2(_path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](int code) {
        error = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(code);
        damaged = IsDamageCode(code);
        Close();
        return false;
    };
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(_db, 1);
    sqlite3_busy_timeout(_db, BUSY_WAIT_MS);
    SaveAfterEachCommit(_db);
    // Until the file is known to be ours, closing it leaves it and its log as they are.
    KeepLogOnClose(_db);

    // Runs a query; `onRow` may reject a row, which marks the file as not ours.
    auto query = [&](const char* sql, auto&& onRow) -> bool {
        sqlite3_stmt* stmt = nullptr;
        int code = sqlite3_prepare_v2(_db, sql, -1, &stmt, nullptr);
        if (code != SQLITE_OK) return fail(code);
        while ((code = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (!onRow(stmt)) {
                sqlite3_finalize(stmt);
                damaged = true;
                Close();
                return false;
            }
        }
        sqlite3_finalize(stmt);
        if (code != SQLITE_DONE) return fail(code);
        return true;
    };
    auto any = [](sqlite3_stmt*) { return true; };

    // Only reads until the layout is known to be ours, so a file moved aside is exactly as we found it.
    if (!query("PRAGMA quick_check", [&](sqlite3_stmt* s) {
            if (Text(s, 0) == "ok") return true;
            error = "integrity check failed: " + std::string(Text(s, 0));
            return false;
        }))
        return false;
    struct Column {
        const char* Name;
        const char* Type;
        int Pk;
    };
    auto layout = [&](const char* table, std::initializer_list<Column> want) {
        const std::string sql =
            std::string("SELECT name, type, pk FROM pragma_table_info('") + table + "') ORDER BY cid";
        size_t at = 0;
        if (!query(sql.c_str(), [&](sqlite3_stmt* s) {
                const Column* c = at < want.size() ? want.begin() + at : nullptr;
                ++at;
                if (c && !strcasecmp(std::string(Text(s, 0)).c_str(), c->Name) &&
                    !strcasecmp(std::string(Text(s, 1)).c_str(), c->Type) && sqlite3_column_int(s, 2) == c->Pk)
                    return true;
                error = std::string("the ") + table + " table has an unexpected layout";
                return false;
            }))
            return false;
        if (at != 0 && at != want.size()) {
            error = std::string("the ") + table + " table has an unexpected layout";
            damaged = true;
            Close();
            return false;
        }
        return true;
    };
    if (!layout("events", {{"seq", "INTEGER", 1}, {"payload", "TEXT", 0}})) return false;
    if (!layout("meta", {{"key", "TEXT", 1}, {"value", "TEXT", 0}})) return false;

    KeepLogOnClose(_db, false);

    // WAL with synchronous=NORMAL: each event is one append to the log, and a killed game keeps every
    // committed event (only a power cut can take the last few).
    if (!query("PRAGMA journal_mode=WAL", any)) return false;
    if (!query("PRAGMA synchronous=NORMAL", any)) return false;
    if (!Exec("CREATE TABLE IF NOT EXISTS events(seq INTEGER PRIMARY KEY AUTOINCREMENT, payload TEXT NOT NULL);"
              "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);",
              error)) {
        const int code = sqlite3_errcode(_db);
        return fail(code);
    }

    _installId.clear();
    if (!query("SELECT value FROM meta WHERE key = 'install_id'", [&](sqlite3_stmt* s) {
            _installId = std::string(Text(s, 0));
            if (IsUuid(_installId)) return true;
            error = "the install id is not a UUID";
            return false;
        }))
        return false;
    if (_installId.empty()) {
        const std::string id = NewUuid();
        const std::string sql = "INSERT INTO meta(key, value) VALUES('install_id', '" + id + "')";  // our own text
        if (!Exec(sql.c_str(), error)) return fail(sqlite3_errcode(_db));
        _installId = id;
    }
    _count = 0;
    if (!query("SELECT COUNT(*) FROM events", [&](sqlite3_stmt* s) {
            _count = static_cast<size_t>(sqlite3_column_int64(s, 0));
            return true;
        }))
        return false;

    auto prepare = [&](const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
    };
    if (!prepare("INSERT INTO events(payload) VALUES(?)", &_insert) ||
        !prepare("DELETE FROM events WHERE seq IN (SELECT seq FROM events ORDER BY seq LIMIT ?)", &_trim) ||
        !prepare("SELECT seq, payload FROM events ORDER BY seq LIMIT ?", &_oldest) ||
        !prepare("DELETE FROM events WHERE seq BETWEEN ? AND ?", &_remove))
        return fail(sqlite3_errcode(_db));
    return true;
}

bool AnalyticsQueue::MoveAside(const std::string& reason) {
    const fs::path target = AsidePath(_path, "corrupt");
    const AsideMove move = MoveStoreAside(_path, target);
    if (!move.Ok()) {
        // A log left behind would be replayed into a fresh queue: better keep no events this run.
        Log().warn("The analytics queue {} is damaged ({}) and {} could not be moved aside: {}", _path.string(), reason,
                   move.Failed.string(), move.Error.message());
        return false;
    }
    _openNote = "damaged queue moved to " + target.string();
    Log().warn("The analytics queue {} is damaged ({}); it was moved to {} and a fresh queue is used", _path.string(),
               reason, target.string());
    return true;
}

bool AnalyticsQueue::Append(std::string_view payload, std::string& error) {
    std::lock_guard lock(_mutex);
    if (!_db) {
        error = _openNote;
        return false;
    }
    const size_t over = _count + 1 > _maxEvents ? _count + 1 - _maxEvents : 0;
    if (!Exec("BEGIN IMMEDIATE", error)) return false;
    bool ok = true;
    if (over > 0) {
        sqlite3_bind_int64(_trim, 1, static_cast<sqlite3_int64>(over));
        ok = sqlite3_step(_trim) == SQLITE_DONE;
        sqlite3_reset(_trim);
    }
    if (ok) {
        sqlite3_bind_text(_insert, 1, payload.data(), static_cast<int>(payload.size()), SQLITE_STATIC);
        ok = sqlite3_step(_insert) == SQLITE_DONE;
        sqlite3_reset(_insert);
        sqlite3_clear_bindings(_insert);
    }
    if (!ok) {
        error = sqlite3_errmsg(_db);
        std::string ignored;
        Exec("ROLLBACK", ignored);
        return false;
    }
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
        const std::string_view payload = Text(_oldest, 1);
        if (!out.empty() && bytes + payload.size() > maxBytes) break;
        bytes += payload.size();
        out.push_back({sqlite3_column_int64(_oldest, 0), std::string(payload)});
    }
    sqlite3_reset(_oldest);
    return out;
}

size_t AnalyticsQueue::Remove(int64_t first, int64_t last) {
    std::lock_guard lock(_mutex);
    if (!_db) return 0;
    sqlite3_bind_int64(_remove, 1, first);
    sqlite3_bind_int64(_remove, 2, last);
    size_t removed = 0;
    if (sqlite3_step(_remove) == SQLITE_DONE) removed = static_cast<size_t>(sqlite3_changes(_db));
    sqlite3_reset(_remove);
    _count -= std::min(removed, _count);
    return removed;
}

void AnalyticsQueue::Clear() {
    std::lock_guard lock(_mutex);
    if (!_db) return;
    std::string error;
    if (Exec("DELETE FROM events", error)) {
        _count = 0;
    } else {
        Log().warn("Could not empty the analytics queue {}: {}", _path.string(), error);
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
