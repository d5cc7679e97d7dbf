// The player's stored settings and progress: integers by name, kept in one SQLite file.
// Reads are served from memory so gameplay code can query freely every frame; writes are batched
// and reach the disk together when the frame loop calls Commit().
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace mf {

struct StoreOutcome;

// Raised only when there is no way to keep settings at all (the folder cannot be written, the file is
// locked or unreadable for reasons other than damage). A damaged file never raises; it is moved aside.
class PrefsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Prefs {
public:
    // Opens or creates the store at `path` (parent folders are created). A file that is not a readable
    // store of ours (not a database, tables but none of ours, a write-ahead log of another database
    // beside it) is moved aside with its log to "<name>.corrupt-<UTC timestamp>" (never deleted; e.g.
    // progress.db.corrupt-20261223T031500Z), a warning naming both paths goes to the log, and a fresh
    // store is used. A readable file with some unusable values (text, real numbers, numbers beyond an
    // int) keeps its good keys; each bad one reads as absent, with a warning naming it, and before the
    // first save replaces anything the file is copied aside once to "<name>.damaged-<UTC timestamp>".
    // Throws PrefsError, naming the path and the cause, only when even a fresh store cannot be created
    // (e.g. the path is a folder, or the folder cannot be written).
    explicit Prefs(const std::filesystem::path& path);
    ~Prefs();  // commits pending writes

    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetInt(std::string_view key, int value);
    bool HasKey(std::string_view key) const;
    void DeleteAll();

    using Clock = std::chrono::steady_clock;

    // Writes made since the last commit land together in one transaction, or not at all. Does nothing
    // (no SQL at all) when nothing was written. When it fails the writes stay pending and the next call
    // tries again. True when nothing is left pending.
    bool Commit();
    // Commit() at the end of a frame: after a failure the next attempts wait 1 s, then 2 s, 4 s ... up
    // to 5 min, so a full disk is not hammered every frame.
    void CommitWhenDue(Clock::time_point now);
    // The last try at quit: waits a moment for a lock.
    bool CommitAtQuit();
    bool HasPendingWrites() const;
    bool IsPending(std::string_view key) const;
    // Commits that failed in a row, and why the last one did.
    int FailedCommits() const { return _failedCommits; }
    const std::string& LastCommitError() const { return _lastCommitError; }

    const std::filesystem::path& Path() const;

    // Copies the store as it is on disk to "<name>.<label>-<UTC timestamp>" (a number is added when that
    // name is taken) and returns the copy's path. Pending writes are not in the copy. Throws PrefsError.
    std::filesystem::path CopyAside(std::string_view label);
    // Like CopyAside, unless a copy under `label` that holds exactly what the store holds on disk is
    // already there: then that copy's path, with `made` false. Throws PrefsError.
    std::filesystem::path KeepCopy(std::string_view label, bool& made);
    // Keys whose stored values could not be read (they read as absent until written again).
    const std::vector<std::string>& UnreadableKeys() const { return _unreadableKeys; }

    // Where a program keeps its user's data: $XDG_DATA_HOME, falling back to $HOME/.local/share
    // (each program in a folder of its own there). Throws PrefsError without a home folder.
    static std::filesystem::path UserDataFolder();

private:
    struct Entry {
        int Value;
        bool Pending;  // written since the last successful commit
    };
    using Values = std::map<std::string, Entry, std::less<>>;

    // The parts of opening that are this store's own (the rest is OpenStore's).
    StoreOutcome ReadValues(sqlite3* db, bool tablesExist);
    StoreOutcome PrepareStatements(sqlite3* db);
    void FinalizeStatements();
    void Close();

    std::filesystem::path _path;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _begin = nullptr;
    sqlite3_stmt* _commit = nullptr;
    sqlite3_stmt* _rollback = nullptr;
    sqlite3_stmt* _clear = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    sqlite3_stmt* _dropUnreadable = nullptr;

    Values _values;
    // Map nodes never move, so the keys to write are kept as iterators; the vector's capacity is reused
    // frame after frame, and the flag in Entry stops a key written twice from being queued twice.
    std::vector<Values::iterator> _pending;
    bool _clearPending = false;  // DeleteAll() since the last successful commit
    int _failedCommits = 0;      // in a row, so a stuck disk does not flood the log every frame
    std::string _lastCommitError;
    Clock::time_point _retryAt{};
    std::vector<std::string> _unreadableKeys;
    bool _copyBeforeWrite = false;  // the file holds unreadable values: keep a copy before the first save
};

}  // namespace mf
