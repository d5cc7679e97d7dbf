// The page side of Mowfield's browser build, run before the game starts (emcc --pre-js).
//
// Saves: the SQLite stores live under /persist, an IndexedDB mount. Its contents are read back
// before main runs, and written out after each commit the stores make (Module.mowfieldSaveStores,
// called from engine/storage during the commit, so the write starts once the game's call is over) -
// one write at a time, a commit during a write asking for one more.
// window.mowfieldStoresSaved counts the finished writes; Module.mowfieldStoresIdle() says whether one
// is asked for or under way (the tests wait on them).
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir("/persist");
  FS.mount(IDBFS, {}, "/persist");
  // Prefs and the analytics queue keep their files under $XDG_DATA_HOME/mowfield.
  ENV.XDG_DATA_HOME = "/persist";
  addRunDependency("mowfield-stores");
  FS.syncfs(true, function (error) {
    if (error) console.error("Mowfield: cannot read the saved game from IndexedDB: " + error);
    removeRunDependency("mowfield-stores");
  });
});

window.mowfieldStoresSaved = 0;
(function () {
  let writing = false;
  let again = false;
  let asked = false;
  function write() {
    writing = true;
    again = false;
    FS.syncfs(false, function (error) {
      writing = false;
      if (error) console.error("Mowfield: cannot save the game to IndexedDB: " + error);
      else window.mowfieldStoresSaved++;
      if (again) write();
    });
  }
  Module.mowfieldStoresIdle = function () {
    return !asked && !writing;
  };
  Module.mowfieldSaveStores = function () {
    if (asked) return;
    asked = true;
    setTimeout(function () {
      asked = false;
      if (writing) again = true;
      else write();
    }, 0);
  };
})();
