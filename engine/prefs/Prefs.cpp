/*
 * Keeps whole-number settings in a map backed by an SQLite table. The constructor loads the usable
 * rows; after that GetInt and SetInt touch only the map, and SetInt queues what changed. Commit
 * writes the queue, after any pending DeleteAll, in one transaction; if that fails everything
 * stays queued, and CommitWhenDue spaces out the retries. Rows that cannot be used stay in the
 * file until Commit has copied it aside. The destructor makes a last attempt to save before it
 * closes the store.
 */
#include "engine/prefs/Prefs.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine/core/Log.h"
#include "engine/storage/DamagedStore.h"
#include "engine/storage/StoreFile.h"

namespace fs = std::filesystem;

namespace mf {
namespace {

// Opening may meet another copy of the game in the middle of a save; waiting a moment is fine at startup.
constexpr int OPEN_BUSY_WAIT_MS = 2000;
// At quit there is no next frame to retry in, so the last save may wait a little for the lock too.
constexpr int QUIT_BUSY_WAIT_MS = 1000;

fs::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // Launched without a login environment (some launchers do this): ask the password database.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when there is no fixed limit, hence the fallback size. The strings in
    // entry point into this buffer, so the folder is turned into a path before the function
    // returns.
    std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry also gives 0, but leaves found null, so both are checked.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return found->pw_dir;
    throw PrefsError("No folder to keep settings in: neither XDG_DATA_HOME nor HOME is set");
}

}  // namespace

Prefs::Prefs(const fs::path& path) : _path(path) {
    StoreSpec spec;
    spec.What = "settings store";
    // In SQLite the INTEGER of a column is only a preference: text or a real number can still be
    // stored there, which is why ReadValues looks at the type in each row.
    spec.Tables = {{"prefs",
                    {{"key", "TEXT", 1}, {"value", "INTEGER", 0}},
                    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)"}};
    spec.BusyWaitMs = OPEN_BUSY_WAIT_MS;
    spec.Read = [this](sqlite3* db, bool tablesExist) { return ReadValues(db, tablesExist); };
    spec.Prepare = [this](sqlite3* db) { return PrepareStatements(db); };
    spec.Close = [this] { FinalizeStatements(); };
    // If this throws, the constructor has not finished, so the destructor and its final save do
    // not run.
    const StoreOutcome opened = OpenStore(_path, spec, _db);
    if (!opened.Ok()) throw PrefsError("Cannot open settings store " + _path.string() + ": " + opened.Error);
    // From here on a save never waits for a lock: a frame must not stall, and a later frame retries.
    sqlite3_busy_timeout(_db, 0);
}

// The save needs the statements and the connection, so it comes before Close. Its result is
// dropped, because no later frame could retry.
Prefs::~Prefs() {
    CommitAtQuit();
    Close();
}

// Tries at once, even while CommitWhenDue is still waiting out a retry. The wait for a lock goes
// back to 0 afterwards, so a game that keeps running does not stall in later saves.
bool Prefs::CommitAtQuit() {
    if (!HasPendingWrites()) return true;
    sqlite3_busy_timeout(_db, QUIT_BUSY_WAIT_MS);
    const bool saved = Commit();
    sqlite3_busy_timeout(_db, 0);
    return saved;
}

// Cheap enough for every frame: it returns at once when nothing is queued or the next retry is not
// yet due.
void Prefs::CommitWhenDue(Clock::time_point now) {
    if (!HasPendingWrites() || (_failedCommits > 0 && now < _retryAt)) return;
    if (Commit()) return;
    // The analytics sender's steps: 1 s doubling to 5 min.
    const int doublings = std::min(_failedCommits - 1, 9);
    // Commit has just raised _failedCommits, so it is at least 1 here. The first failure waits 1
    // << 0 = 1 s, the fifth 16 s, the ninth 256 s; from the tenth on it would be 512 s, which is
    // cut to 300 s. The limit of 9 also keeps the shift from overflowing.
    _retryAt = now + std::min<Clock::duration>(std::chrono::seconds(1) * (1 << doublings), std::chrono::minutes(5));
}

// Drops whatever an earlier read left behind, so the map, the queue and the flags describe only
// the store being read now. A store without tables yields an empty map and no error.
StoreOutcome Prefs::ReadValues(sqlite3* db, bool tablesExist) {
    _values.clear();
    _pending.clear();
    _clearPending = false;
    _unreadableKeys.clear();
    _copyBeforeWrite = false;
    if (!tablesExist) return {};
    // One unusable value (a tool wrote text, a real number, a number beyond an int) must not cost the
    // player the other keys: it reads as absent, and the file is copied aside before the first save.
    return RunStatement(db, "SELECT key, value FROM prefs", [&](sqlite3_stmt* stmt) {
        const std::string key(ColumnText(stmt, 0));
        const sqlite3_int64 value = sqlite3_column_int64(stmt, 1);
        std::string problem;
        if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) {
            problem = "its name is not text";
        } else {
            switch (sqlite3_column_type(stmt, 1)) {
                case SQLITE_INTEGER:
                    // SQLite integers have 64 bits. Cast to int, 2147483648 would turn into a
                    // different number, so it is refused instead.
                    if (value >= INT_MIN && value <= INT_MAX) {
                        _values.emplace(key, Entry{static_cast<int>(value), false});
                        return std::string();
                    }
                    problem = fmt::format("{} is outside the range of a stored whole number ({}..{})", value, INT_MIN,
                                          INT_MAX);
                    break;
                case SQLITE_FLOAT:
                    problem = fmt::format("{} is not a whole number", sqlite3_column_double(stmt, 1));
                    break;
                case SQLITE_TEXT: {
                    // The text comes from the file, so it is cut to 40 bytes and its control
                    // characters replaced, which keeps the log message short and on one line.
                    std::string shown(ColumnText(stmt, 1).substr(0, 40));
                    for (char& c : shown)
                        if (static_cast<unsigned char>(c) < 0x20) c = '?';
                    problem = "the text '" + shown + "' is not a whole number";
                    break;
                }
                case SQLITE_BLOB:
                    problem =
                        fmt::format("{} bytes of binary data are not a whole number", sqlite3_column_bytes(stmt, 1));
                    break;
                default: problem = "it holds no value"; break;
            }
        }
        Log().warn("Settings store {}: the stored value of '{}' cannot be used ({}); reading it as not set",
                   _path.string(), key, problem);
        // The list does two jobs in Commit: it names the keys in the log, and while it is not
        // empty the unusable rows are deleted.
        _unreadableKeys.push_back(key);
        _copyBeforeWrite = true;
        return std::string();
    });
}

StoreOutcome Prefs::PrepareStatements(sqlite3* db) {
    // BEGIN IMMEDIATE takes the write lock at the start, so a store locked by another writer fails
    // there and not halfway through. The conditions of _dropUnreadable mirror the checks in
    // ReadValues; change one and the other must follow, or rows are deleted that were read as
    // good.
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&_begin, "BEGIN IMMEDIATE"},
        {&_commit, "COMMIT"},
        {&_rollback, "ROLLBACK"},
        {&_clear, "DELETE FROM prefs"},
        {&_upsert,
         "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value"},
        {&_dropUnreadable,
         "DELETE FROM prefs WHERE typeof(key) <> 'text' OR typeof(value) <> 'integer' OR "
         "value NOT BETWEEN -2147483648 AND 2147483647"},
    };
    for (auto [stmt, sql] : statements)
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) != SQLITE_OK)
            return StoreOutcome::Failed(sqlite3_errmsg(db));
    return {};
}

fs::path Prefs::CopyAside(std::string_view label) {
    const fs::path aside = AsidePath(_path, label);
    // A consistent copy of what is committed, the write-ahead log included, made by SQLite itself.
    sqlite3_stmt* stmt = nullptr;
    // VACUUM cannot run inside a transaction, so this has to be called before Commit begins one.
    // It also refuses a target file that already has content.
    int rc = sqlite3_prepare_v2(_db, "VACUUM INTO ?1", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, aside.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
    }
    // Read before the statement is finalized, since later calls on the connection may replace the
    // message.
    const std::string error = sqlite3_errmsg(_db);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_OK) {
        std::error_code ec;
        // A failed copy may leave part of a file behind. The error code form does not throw, so a
        // failed removal cannot hide the real problem.
        fs::remove(aside, ec);
        throw PrefsError("Could not copy settings store " + _path.string() + " to " + aside.string() + ": " +
                         DescribeStoreFailure(_path, error));
    }
    return aside;
}

namespace {

using StoredRows = std::vector<std::pair<std::string, std::string>>;

// Every key and value of an open store as text, in key order; false when it cannot be read.
bool ReadRows(sqlite3* db, StoredRows& rows) {
    rows.clear();
    return RunStatement(db, "SELECT key, value FROM prefs ORDER BY key",
                        [&](sqlite3_stmt* s) {
                            rows.emplace_back(ColumnText(s, 0), ColumnText(s, 1));
                            return std::string();
                        })
        .Ok();
}

// False for a file that cannot be opened or read as a settings store. The handle is closed even
// after a failed open, because SQLite usually hands one out then too; closing null does nothing.
bool HoldsRows(const fs::path& file, const StoredRows& rows) {
    sqlite3* db = nullptr;
    StoredRows found;
    const bool same = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
                      ReadRows(db, found) && found == rows;
    sqlite3_close(db);
    return same;
}

}  // namespace

// Looks for an earlier copy with the same label and the same rows before making a new one, so
// repeated calls do not pile up equal files. If the store's own rows or the folder cannot be read,
// a new copy is attempted. `made` tells the caller which of the two happened.
fs::path Prefs::KeepCopy(std::string_view label, bool& made) {
    StoredRows rows;
    const std::string prefix = _path.filename().string() + "." + std::string(label) + "-";
    std::error_code ec;
    if (ReadRows(_db, rows))
        for (const auto& entry : fs::directory_iterator(_path.parent_path().empty() ? "." : _path.parent_path(), ec)) {
            const std::string name = entry.path().filename().string();
            // SQLite's side files share the prefix of the copy they belong to, but are not
            // databases themselves.
            const bool companion = name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal");
            if (name.starts_with(prefix) && !companion && HoldsRows(entry.path(), rows)) {
                made = false;
                return entry.path();
            }
        }
    made = true;
    return CopyAside(label);
}

// Finalizing null does nothing, so with the pointers cleared this can run any number of times:
// OpenStore is given it as a callback, and Close calls it as well.
void Prefs::FinalizeStatements() {
    for (sqlite3_stmt** stmt : {&_begin, &_commit, &_rollback, &_clear, &_upsert, &_dropUnreadable}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
}

// The statements go first: sqlite3_close refuses a connection that still has some, and it would
// stay open.
void Prefs::Close() {
    FinalizeStatements();
    if (_db) sqlite3_close(_db);
    _db = nullptr;
}

int Prefs::GetInt(std::string_view key, int defaultValue) const {
    auto it = _values.find(key);
    return it == _values.end() ? defaultValue : it->second.Value;
}

void Prefs::SetInt(std::string_view key, int value) {
    auto it = _values.find(key);
    if (it == _values.end()) {
        it = _values.emplace(std::string(key), Entry{value, false}).first;
    } else if (it->second.Value == value) {
        return;  // already what is on disk or already queued; menus re-set the same value every frame
    }
    it->second.Value = value;
    // A key is queued once however often it changes: set to 3 and then to 5 before a save, only 5
    // is written. The queue holds iterators into _values, so an entry must not be erased while it
    // is queued.
    if (!it->second.Pending) {
        it->second.Pending = true;
        _pending.push_back(it);
    }
}

bool Prefs::HasKey(std::string_view key) const { return _values.find(key) != _values.end(); }

// The queue points into the map, so both are emptied together. Values set afterwards are queued
// again and written after the delete, so they survive it. _copyBeforeWrite stays as it is: a
// damaged file is still copied before it is emptied.
void Prefs::DeleteAll() {
    _values.clear();
    _pending.clear();
    _clearPending = true;
}

bool Prefs::Commit() {
    if (_pending.empty() && !_clearPending) return true;

    std::string error;
    if (_copyBeforeWrite) {
        // Nothing that could not be read is replaced before the file as found is kept.
        try {
            const fs::path copy = CopyAside("damaged");
            Log().warn("Settings store {} held values that could not be read ({}); kept a copy as {} before saving",
                       _path.string(), fmt::join(_unreadableKeys, ", "), copy.string());
            // Cleared as soon as the copy exists, so if the transaction below fails, the retries
            // do not make another copy each time.
            _copyBeforeWrite = false;
        } catch (const PrefsError& e) {
            ++_failedCommits;
            if (_failedCommits == 1 || _lastCommitError != e.what())
                Log().error("Not saving settings yet: {} (will keep retrying)", e.what());
            _lastCommitError = e.what();
            return false;
        }
    }
    // The message is read before the reset, and the reset runs on failure too, so the statement is
    // ready for the next attempt.
    auto step = [&](sqlite3_stmt* stmt) {
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) error = sqlite3_errmsg(_db);
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE;
    };

    bool ok = step(_begin);
    // The delete comes before the inserts; the other way round it would wipe the values just
    // written.
    if (ok && _clearPending) ok = step(_clear);
    if (ok && !_unreadableKeys.empty()) ok = step(_dropUnreadable);
    for (auto it : _pending) {
        if (!ok) break;
        // SQLITE_STATIC makes SQLite read the key in place without copying it. That holds because
        // the map is not changed until the bindings are cleared after the loop.
        sqlite3_bind_text(_upsert, 1, it->first.data(), static_cast<int>(it->first.size()), SQLITE_STATIC);
        sqlite3_bind_int(_upsert, 2, it->second.Value);
        ok = step(_upsert);
    }
    sqlite3_clear_bindings(_upsert);
    if (ok) ok = step(_commit);

    if (!ok) {
        // Autocommit is off only while a transaction is open. If BEGIN failed, or SQLite has
        // already rolled back by itself, there is nothing to undo.
        if (!sqlite3_get_autocommit(_db)) {
            sqlite3_step(_rollback);
            sqlite3_reset(_rollback);
        }
        // The writes stay queued for the next frame. Say so once per distinct problem, not 60 times a second.
        ++_failedCommits;
        if (_failedCommits == 1 || error != _lastCommitError)
            Log().error("Could not save settings to {}: {} (will keep retrying)", _path.string(), error);
        _lastCommitError = std::move(error);
        return false;
    }

    // The queue is let go only once COMMIT has succeeded; until then each entry must stay marked,
    // or its change would be lost.
    for (auto it : _pending) it->second.Pending = false;
    _pending.clear();
    _clearPending = false;
    _unreadableKeys.clear();
    if (_failedCommits > 0) {
        Log().info("Saved settings to {} after {} failed attempts", _path.string(), _failedCommits);
        _failedCommits = 0;
        _lastCommitError.clear();
    }
    return true;
}

// After DeleteAll every key counts as pending, even one that is not in the map, because its
// removal has not reached the file.
bool Prefs::IsPending(std::string_view key) const {
    auto it = _values.find(key);
    return _clearPending || (it != _values.end() && it->second.Pending);
}

bool Prefs::HasPendingWrites() const { return !_pending.empty() || _clearPending; }

const fs::path& Prefs::Path() const { return _path; }

// Gives the general data folder, with nothing of the game's own appended: a HOME of /home/player
// leads to /home/player/.local/share. HomeFolder, which may throw, is asked only when
// XDG_DATA_HOME is of no use.
fs::path Prefs::UserDataFolder() {
    fs::path base;
    // The XDG rules say a relative value is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        base = xdg;
    else
        base = HomeFolder() / ".local" / "share";
    return base;
}

}  // namespace mf
