// A write-ahead log that belongs to another database, put beside a store's file: what a backup tool,
// a copy of the save folder or a second install leaves behind. SQLite would replay it into the file.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace mf::test {

// Makes another database (one table of its own, pages of `pageSize` bytes) whose last write is still
// only in its log, and copies that log to "<file>-wal". Returns the log's bytes.
inline std::string PutForeignLogBeside(const std::filesystem::path& file, int pageSize = 4096) {
    namespace fs = std::filesystem;
    const fs::path other = fs::path(file) += ".other-db";
    sqlite3* db = nullptr;
    sqlite3_open(other.c_str(), &db);
    const std::string sql = "PRAGMA page_size=" + std::to_string(pageSize) +
                            "; PRAGMA journal_mode=WAL; CREATE TABLE recipes(name TEXT); "
                            "INSERT INTO recipes VALUES('nettle soup');";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const fs::path log = fs::path(other) += "-wal";
    fs::copy_file(log, fs::path(file) += "-wal", fs::copy_options::overwrite_existing);
    sqlite3_close(db);
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(fs::path(other) += suffix);
    std::ifstream in(fs::path(file) += "-wal", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace mf::test
