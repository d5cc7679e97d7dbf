// The analytics events that wait to be sent, kept in an SQLite file of their own (WAL), oldest first.
//
// Append() commits before it returns, so an event survives the game being killed right after it was
// reported. Rows leave only through Remove() (after the collector has accepted them), Clear() (statistics
// consent withdrawn) or the size cap, which drops the oldest rows and counts them. The file also keeps the
// install id: a random UUID made for the first event queued, deleted with the events by Clear().
//
// A file that is not a queue this code made (damaged, truncated, another layout, a log of another file) is
// moved aside to
// "<name>.corrupt-<UTC time>" with its -wal and -shm companions, never deleted, and a fresh queue is used.
// When not even a fresh file can be made (unwritable folder), the queue is unavailable: Append() fails and
// the game plays on.
//
// Thread-safe: the game thread appends while the sending thread reads and removes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace mf {

struct StoreOutcome;

struct QueuedEvent {
    int64_t Seq = 0;      // increasing in the order of Append()
    std::string Payload;  // the event as the collector will see it (JSON text)
};

class AnalyticsQueue {
public:
    // Opens or creates the queue at `path` (its folder is created). Never throws.
    AnalyticsQueue(const std::filesystem::path& path, size_t maxEvents);
    ~AnalyticsQueue();
    AnalyticsQueue(const AnalyticsQueue&) = delete;
    AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

    bool Available() const { return _db != nullptr; }
    // Why the queue is unavailable, or where a damaged file was moved; empty otherwise.
    const std::string& OpenNote() const { return _openNote; }
    const std::filesystem::path& Path() const { return _path; }
    // The install id, made (and stored) by the first call after the queue was opened fresh or cleared.
    // Main thread.
    const std::string& InstallId();

    // Adds one event in a committed transaction; past the cap the oldest rows go in the same transaction.
    // Returns false (with the reason in `error`) when nothing was stored.
    bool Append(std::string_view payload, std::string& error);
    // Up to `maxCount` oldest events whose payloads add up to at most `maxBytes` (always at least one
    // event when any wait, whatever its size).
    std::vector<QueuedEvent> Oldest(size_t maxCount, size_t maxBytes);
    // Removes the events with seq from `first` to `Last`; returns how many rows went.
    size_t Remove(int64_t first, int64_t last);
    // Deletes every event and the install id.
    void Clear();

    size_t Count() const;
    // Rows dropped by the cap since this queue was opened.
    uint64_t DroppedByCap() const;

private:
    // The parts of opening that are the queue's own (the rest is OpenStore's).
    StoreOutcome ReadState(sqlite3* db, bool tablesExist);
    StoreOutcome PrepareStatements(sqlite3* db);
    void FinalizeStatements();
    void Close();
    bool Exec(const char* sql, std::string& error);

    std::filesystem::path _path;
    size_t _maxEvents;
    mutable std::mutex _mutex;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _insert = nullptr;
    sqlite3_stmt* _trim = nullptr;
    sqlite3_stmt* _oldest = nullptr;
    sqlite3_stmt* _remove = nullptr;
    sqlite3_stmt* _storeId = nullptr;
    size_t _count = 0;
    uint64_t _droppedByCap = 0;
    std::string _installId;
    std::string _openNote;
};

// A random (version 4) UUID in its usual text form, e.g. "3f2b8c1e-9a4d-4e7b-8c21-5d6e7f809a1b".
std::string NewUuid();
bool IsUuid(std::string_view text);

}  // namespace mf
