#include "engine/prefs/Prefs.h"

#include <pwd.h>
#include <sqlite3.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine/core/Log.h"
#include "engine/storage/DamagedStore.h"
#include "engine/storage/DurableWrites.h"

namespace fs = std::filesystem;

namespace mf {
namespace {

// Opening may meet another copy of the game in the middle of a save; waiting a moment is fine at startup.
constexpr int kOpenBusyWaitMs = 2000;
// At quit there is no next frame to retry in, so the last save may wait a little for the lock too.
constexpr int kQuitBusyWaitMs = 1000;

fs::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // Launched without a login environment (some launchers do this): ask the password database.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return found->pw_dir;
    throw PrefsError("No folder to keep settings in: neither XDG_DATA_HOME nor HOME is set");
}

}  // namespace

Prefs::Prefs(const fs::path& path) : _path(path) {
    std::error_code folderError;
    if (_path.has_parent_path()) fs::create_directories(_path.parent_path(), folderError);
    auto fail = [&](const std::string& error) {
        Close();
        std::string message = "Cannot open settings store " + _path.string() + ": " + DescribeFailure(error);
        if (folderError) message += " (creating its folder failed: " + folderError.message() + ")";
        throw PrefsError(message);
    };

    std::string error;
    std::error_code ec;
    if (fs::is_directory(_path, ec)) fail("unable to open database file");
    OpenResult result = TryOpen(error);
    if (result == OpenResult::Damaged) {
        MoveAside(error);
        result = TryOpen(error);
    }
    if (result != OpenResult::Ok) fail(error);
}

Prefs::~Prefs() {
    if (HasPendingWrites()) {
        sqlite3_busy_timeout(_db, kQuitBusyWaitMs);
        Commit();
    }
    Close();
}

Prefs::OpenResult Prefs::TryOpen(std::string& error) {
    Close();
    _values.clear();
    _pending.clear();
    _clearPending = false;
    _unreadableKeys.clear();
    _copyBeforeWrite = false;

    int rc = sqlite3_open_v2(_path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto failed = [&](int code) {
        error = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(code);
        return IsDamageCode(code) ? OpenResult::Damaged : OpenResult::Failed;
    };
    if (rc != SQLITE_OK) return failed(rc);
    sqlite3_extended_result_codes(_db, 1);
    sqlite3_busy_timeout(_db, kOpenBusyWaitMs);
    SaveAfterEachCommit(_db);

    // Runs one statement to completion; `onRow` sees each row and may reject the contents.
    auto run = [&](const char* sql, auto&& onRow) -> OpenResult {
        sqlite3_stmt* stmt = nullptr;
        int code = sqlite3_prepare_v2(_db, sql, -1, &stmt, nullptr);
        if (code != SQLITE_OK) return failed(code);
        while ((code = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (!onRow(stmt)) {
                sqlite3_finalize(stmt);
                return OpenResult::Damaged;
            }
        }
        if (code != SQLITE_DONE) {
            OpenResult out = failed(code);
            sqlite3_finalize(stmt);
            return out;
        }
        sqlite3_finalize(stmt);
        return OpenResult::Ok;
    };
    auto anyRow = [](sqlite3_stmt*) { return true; };
    auto text = [](sqlite3_stmt* stmt, int column) {
        const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return std::string_view(chars ? chars : "", static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
    };

    // Everything up to the journal switch only reads, so a damaged file is moved aside byte for byte as we
    // found it. The integrity check is also the first real read of the header (NOTADB surfaces here).
    OpenResult result = run("PRAGMA quick_check", [&](sqlite3_stmt* stmt) {
        if (text(stmt, 0) == "ok") return true;
        error = "integrity check failed: " + std::string(text(stmt, 0));
        return false;
    });
    if (result != OpenResult::Ok) return result;

    // A table left by something else (or an older layout) would accept our writes but hand back values we
    // cannot read next launch, so insist on exactly the layout this code creates.
    static constexpr struct {
        const char* Name;
        const char* Type;
        int Pk;
    } kLayout[] = {{"key", "TEXT", 1}, {"value", "INTEGER", 0}};
    int columns = 0;
    result = run("SELECT name, type, pk FROM pragma_table_info('prefs') ORDER BY cid", [&](sqlite3_stmt* stmt) {
        const int at = columns++;
        if (at < 2 && !strcasecmp(std::string(text(stmt, 0)).c_str(), kLayout[at].Name) &&
            !strcasecmp(std::string(text(stmt, 1)).c_str(), kLayout[at].Type) &&
            sqlite3_column_int(stmt, 2) == kLayout[at].Pk)
            return true;
        error = "the prefs table has an unexpected layout";
        return false;
    });
    if (result != OpenResult::Ok) return result;
    if (columns != 0 && columns != 2) {
        error = "the prefs table has an unexpected layout";
        return OpenResult::Damaged;
    }

    if (columns != 0) {
        // One unusable value (a tool wrote text, a real number, a number beyond an int) must not cost the
        // player the other keys: it reads as absent, and the file is copied aside before the first save.
        result = run("SELECT key, value FROM prefs", [&](sqlite3_stmt* stmt) {
            const std::string key(text(stmt, 0));
            const sqlite3_int64 value = sqlite3_column_int64(stmt, 1);
            std::string problem;
            if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT) {
                problem = "its name is not text";
            } else {
                switch (sqlite3_column_type(stmt, 1)) {
                    case SQLITE_INTEGER:
                        if (value >= INT_MIN && value <= INT_MAX) {
                            _values.emplace(key, Entry{static_cast<int>(value), false});
                            return true;
                        }
                        problem = fmt::format("{} is outside the range of a stored whole number ({}..{})", value,
                                              INT_MIN, INT_MAX);
                        break;
                    case SQLITE_FLOAT:
                        problem = fmt::format("{} is not a whole number", sqlite3_column_double(stmt, 1));
                        break;
                    case SQLITE_TEXT: {
                        std::string shown(text(stmt, 1).substr(0, 40));
                        for (char& c : shown)
                            if (static_cast<unsigned char>(c) < 0x20) c = '?';
                        problem = "the text '" + shown + "' is not a whole number";
                        break;
                    }
                    case SQLITE_BLOB:
                        problem = fmt::format("{} bytes of binary data are not a whole number",
                                              sqlite3_column_bytes(stmt, 1));
                        break;
                    default: problem = "it holds no value"; break;
                }
            }
            Log().warn("Settings store {}: the stored value of '{}' cannot be used ({}); reading it as not set",
                       _path.string(), key, problem);
            _unreadableKeys.push_back(key);
            _copyBeforeWrite = true;
            return true;
        });
        if (result != OpenResult::Ok) return result;
    }

    // WAL with synchronous=NORMAL: a commit is one append to the log, and a killed process loses at most
    // the frame it was in (only a power cut can also take the last few commits).
    result = run("PRAGMA journal_mode=WAL", [&](sqlite3_stmt* stmt) {
        if (!strcasecmp(std::string(text(stmt, 0)).c_str(), "wal")) return true;
        Log().warn("Settings store {} could not switch to WAL journaling (got '{}'); saves will be slower",
                   _path.string(), text(stmt, 0));
        return true;
    });
    if (result != OpenResult::Ok) return result;
    if ((result = run("PRAGMA synchronous=NORMAL", anyRow)) != OpenResult::Ok) return result;
    result = run("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)", anyRow);
    if (result != OpenResult::Ok) return result;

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
    for (auto [stmt, sql] : statements) {
        rc = sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
        if (rc != SQLITE_OK) return failed(rc);
    }

    // From here on a save never waits for a lock: a frame must not stall, and the next frame retries.
    sqlite3_busy_timeout(_db, 0);
    return OpenResult::Ok;
}

void Prefs::MoveAside(const std::string& reason) {
    KeepLogOnClose(_db);
    Close();

    const fs::path aside = AsidePath(_path, "corrupt");
    // A stale log left behind would be replayed into the fresh store, so failing to move it is fatal.
    const AsideMove move = MoveStoreAside(_path, aside);
    if (move.Failed == _path)
        throw PrefsError("Settings store " + _path.string() + " is unreadable (" + reason +
                         ") and could not be moved to " + aside.string() + ": " + move.Error.message());
    if (!move.Ok())
        throw PrefsError("Settings store " + _path.string() + " is unreadable (" + reason + ") and its " +
                         move.Failed.string() + " could not be moved aside: " + move.Error.message());
    Log().warn("Settings store {} was unreadable ({}); moved it to {} and starting with fresh settings", _path.string(),
               reason, aside.string());
}

fs::path Prefs::CopyAside(std::string_view label) {
    const fs::path aside = AsidePath(_path, label);
    // A consistent copy of what is committed, the write-ahead log included, made by SQLite itself.
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(_db, "VACUUM INTO ?1", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, aside.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
    }
    const std::string error = sqlite3_errmsg(_db);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_OK) {
        std::error_code ec;
        fs::remove(aside, ec);
        throw PrefsError("Could not copy settings store " + _path.string() + " to " + aside.string() + ": " +
                         DescribeFailure(error));
    }
    return aside;
}

std::string Prefs::DescribeFailure(const std::string& sqliteMessage) const {
    std::error_code ec;
    if (fs::is_directory(_path, ec)) return "the path is a folder, not a file (" + sqliteMessage + ")";
    const fs::path folder = _path.has_parent_path() ? _path.parent_path() : fs::path(".");
    // SQLite keeps its log files next to the store, so the folder must be writable, not only the file.
    if (fs::is_directory(folder, ec) && access(folder.c_str(), W_OK) != 0)
        return "its folder " + folder.string() + " cannot be written (" + std::strerror(errno) +
               "; the store keeps its log files there)";
    if (PathExists(_path) && access(_path.c_str(), W_OK) != 0)
        return "the file cannot be written (" + std::string(std::strerror(errno)) + ")";
    return sqliteMessage;
}

void Prefs::Close() {
    for (sqlite3_stmt** stmt : {&_begin, &_commit, &_rollback, &_clear, &_upsert, &_dropUnreadable}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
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
    if (!it->second.Pending) {
        it->second.Pending = true;
        _pending.push_back(it);
    }
}

bool Prefs::HasKey(std::string_view key) const { return _values.find(key) != _values.end(); }

void Prefs::DeleteAll() {
    _values.clear();
    _pending.clear();
    _clearPending = true;
}

void Prefs::Commit() {
    if (_pending.empty() && !_clearPending) return;

    std::string error;
    if (_copyBeforeWrite) {
        // Nothing that could not be read is replaced before the file as found is kept.
        try {
            const fs::path copy = CopyAside("damaged");
            Log().warn("Settings store {} held values that could not be read ({}); kept a copy as {} before saving",
                       _path.string(), fmt::join(_unreadableKeys, ", "), copy.string());
            _copyBeforeWrite = false;
        } catch (const PrefsError& e) {
            ++_failedCommits;
            if (_failedCommits == 1 || _lastCommitError != e.what())
                Log().error("Not saving settings yet: {} (will keep retrying)", e.what());
            _lastCommitError = e.what();
            return;
        }
    }
    auto step = [&](sqlite3_stmt* stmt) {
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) error = sqlite3_errmsg(_db);
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE;
    };

    bool ok = step(_begin);
    if (ok && _clearPending) ok = step(_clear);
    if (ok && !_unreadableKeys.empty()) ok = step(_dropUnreadable);
    for (auto it : _pending) {
        if (!ok) break;
        sqlite3_bind_text(_upsert, 1, it->first.data(), static_cast<int>(it->first.size()), SQLITE_STATIC);
        sqlite3_bind_int(_upsert, 2, it->second.Value);
        ok = step(_upsert);
    }
    sqlite3_clear_bindings(_upsert);
    if (ok) ok = step(_commit);

    if (!ok) {
        if (!sqlite3_get_autocommit(_db)) {
            sqlite3_step(_rollback);
            sqlite3_reset(_rollback);
        }
        // The writes stay queued for the next frame. Say so once per distinct problem, not 60 times a second.
        ++_failedCommits;
        if (_failedCommits == 1 || error != _lastCommitError)
            Log().error("Could not save settings to {}: {} (will keep retrying)", _path.string(), error);
        _lastCommitError = std::move(error);
        return;
    }

    for (auto it : _pending) it->second.Pending = false;
    _pending.clear();
    _clearPending = false;
    _unreadableKeys.clear();
    if (_failedCommits > 0) {
        Log().info("Saved settings to {} after {} failed attempts", _path.string(), _failedCommits);
        _failedCommits = 0;
        _lastCommitError.clear();
    }
}

bool Prefs::HasPendingWrites() const { return !_pending.empty() || _clearPending; }

const fs::path& Prefs::Path() const { return _path; }

fs::path Prefs::DefaultPath() {
    fs::path base;
    // The XDG rules say a relative value is invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        base = xdg;
    else
        base = HomeFolder() / ".local" / "share";
    return base / "mowfield" / "progress.db";
}

}  // namespace mf
