// Opening one of the game's SQLite files (the settings store, the analytics queue): the checks that
// tell a file of ours from a damaged or foreign one, moving a damaged file aside, and the journal
// settings every store uses. Each store says which tables it keeps and what it reads at open; the
// rest is the same for all of them.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace mf {

// How opening a store went.
struct StoreOutcome {
    enum class Result {
        Ok,
        Damaged,  // the file is not a store of ours (unreadable, another layout, a log of another file)
        Failed,   // the environment is in the way: the folder, permissions, a lock
    };
    Result State = Result::Ok;
    std::string Error;  // Damaged or Failed: why
    // Ok after a damaged file was found: where it went and what was wrong with it.
    std::filesystem::path MovedTo;
    std::string Damage;

    bool Ok() const { return State == Result::Ok; }
    static StoreOutcome Damaged(std::string why) { return {Result::Damaged, std::move(why), {}, {}}; }
    static StoreOutcome Failed(std::string why) { return {Result::Failed, std::move(why), {}, {}}; }
};

struct StoreColumn {
    const char* Name;
    const char* Type;
    int Pk;
};

struct StoreTable {
    const char* Name;
    std::vector<StoreColumn> Columns;  // exactly these, in this order
    const char* Create;                // the CREATE TABLE statement
};

struct StoreSpec {
    std::string What;  // how messages name the store: "settings store", "analytics queue"
    std::vector<StoreTable> Tables;
    int BusyWaitMs = 2000;  // opening may meet another copy of the game in the middle of a write
    // Reads what the store keeps in memory while the file is still as found (nothing written yet).
    // `tablesExist` is false for a fresh file. May say the contents are damaged.
    std::function<StoreOutcome(sqlite3* db, bool tablesExist)> Read;
    // Prepares the store's statements once its tables exist.
    std::function<StoreOutcome(sqlite3* db)> Prepare;
    // Finalises what Read and Prepare made and closes `db`; called before a damaged file is moved.
    std::function<void()> Close;
};

// Opens or creates the store at `path` (its folder is created) into `db`. A damaged file is moved
// aside to "<name>.corrupt-<UTC stamp>" with its log, a warning naming both goes to the log, and a
// fresh store is made; the outcome then says where it went. A file is damaged when SQLite cannot
// read it, when it holds tables but none of ours or ours in another layout, when its write-ahead log
// belongs to another database, or when Read says so. On Failed, `db` is closed (through Close).
StoreOutcome OpenStore(const std::filesystem::path& path, const StoreSpec& spec, sqlite3*& db);

// Why SQLite could not open or write `path`, in the words a player can act on.
std::string DescribeStoreFailure(const std::filesystem::path& path, const std::string& sqliteMessage);

// Runs one statement to completion; `onRow` sees each row and returns what is wrong with it, or an
// empty string. The outcome is Damaged for a rejected row or a damage code, Failed otherwise.
StoreOutcome RunStatement(sqlite3* db, const char* sql, const std::function<std::string(sqlite3_stmt*)>& onRow = {});

// Column `column` of the current row as text (empty for NULL).
std::string_view ColumnText(sqlite3_stmt* stmt, int column);

}  // namespace mf
