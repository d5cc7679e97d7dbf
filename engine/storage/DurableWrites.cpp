#include "engine/storage/DurableWrites.h"

#include <sqlite3.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace mf {

#ifdef __EMSCRIPTEN__

namespace {

// Runs inside the commit: the page starts the write once the game's call has returned.
int OnCommit(void*) {
    EM_ASM(Module.mowfieldSaveStores(););
    return 0;  // let the commit go ahead
}

}  // namespace

void SaveAfterEachCommit(sqlite3* db) {
    if (db) sqlite3_commit_hook(db, OnCommit, nullptr);
}

#else

void SaveAfterEachCommit(sqlite3*) {}

#endif

}  // namespace mf
