// Making a store's commits last. On the desktop the file system does that by itself; in the browser
// the files live in memory over IndexedDB, and every commit is followed by writing them out there
// (web/mowfield-pre.js), so a reload, a closed tab or a browser restart keeps what was committed.
#pragma once

struct sqlite3;

namespace mf {

// Call once on each connection a store opens. Null is fine.
void SaveAfterEachCommit(sqlite3* db);

}  // namespace mf
