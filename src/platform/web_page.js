// web_page.js: the JavaScript side of the web platform (web.cpp), linked in
// with --js-library: the page's messages, the data and save folders, and
// the window library's touch listeners.
mergeInto(LibraryManager.library, {
  // ---- the page (web/index.html defines the torvane_page_* functions) ----

  page_show_problem: function(text) {
    var message = UTF8ToString(text);
    if (typeof torvane_page_problem === "function") torvane_page_problem(message);
    else console.error(message);
  },

  page_game_ready: function() {
    if (typeof torvane_page_ready === "function") torvane_page_ready();
  },

  page_game_closed: function() {
    if (typeof torvane_page_closed === "function") torvane_page_closed();
  },

  page_toggle_fullscreen: function() {
    if (typeof torvane_page_toggle_fullscreen === "function") torvane_page_toggle_fullscreen();
  },

  // A configuration given by the page (Module.configText, as tests give a
  // short one) replaces the data package's config.txt before it is read.
  page_apply_config__deps: ["$FS"],
  page_apply_config: function(path) {
    if (typeof Module.configText === "string") FS.writeFile(UTF8ToString(path), Module.configText);
  },

  // A seed given by the page (Module.seed, as tests give one to draw the
  // same ground as the desktop's reference pictures); 0 seeds from the clock.
  page_seed: function() {
    return typeof Module.seed === "number" ? Module.seed >>> 0 : 0;
  },

  // Whether the page is on a touch screen (its main pointer is a finger),
  // as the browser knows before the first touch.
  page_touch_screen: function() {
    var media = function(query) { return !!(window.matchMedia && window.matchMedia(query).matches); };
    return media("(pointer: coarse)") || (navigator.maxTouchPoints > 0 && !media("(pointer: fine)")) ? 1 : 0;
  },

  // A wall clock given by the page (Module.wallClock, seconds since 1970
  // UTC, as tests give one so a daily run's day is known and fixed); 0 reads
  // the real clock.
  page_wall_clock: function() {
    return typeof Module.wallClock === "number" ? Math.floor(Module.wallClock) : 0;
  },

  // The window library turns a touch into a left-button press at the last
  // mouse position; touches are read by web.cpp instead.
  page_drop_window_touch__deps: ["$GLFW"],
  page_drop_window_touch: function() {
    var canvas = Module.canvas;
    canvas.removeEventListener("touchmove", GLFW.onMousemove, true);
    canvas.removeEventListener("touchstart", GLFW.onMouseButtonDown, true);
    canvas.removeEventListener("touchcancel", GLFW.onMouseButtonUp, true);
    canvas.removeEventListener("touchend", GLFW.onMouseButtonUp, true);
  },

  // ---- saves in IndexedDB ----

  // Mounts the save folder over IndexedDB and loads what earlier visits
  // saved, then calls web_start. A browser without IndexedDB (some private
  // windows) still plays; its saves last until the page is closed.
  saves_mount_then_start__deps: ["$FS", "$IDBFS"],
  saves_mount_then_start: function(dir) {
    var path = UTF8ToString(dir);
    FS.mkdir(path);
    FS.mount(IDBFS, {}, path);
    FS.chmod(path, 448);  // 0700: the game refuses a save folder others may write in
    FS.syncfs(true, function(err) {
      if (err) console.warn("saves: cannot read the browser's storage (" + err + "); nothing will be kept");
      _web_start();
    });
  },

  // Keeps the files an import just wrote (their names, one a line, in the
  // save folder) in IndexedDB, with the folders they are in, in one
  // transaction; then tells the page (torvane_page_saves_imported), which
  // starts the game again on them.
  saves_keep_imported__deps: ["$FS", "$IDBFS"],
  saves_keep_imported: function(names) {
    var done = function(error) {
      if (error) console.warn("saves: cannot keep the imported saves in the browser's storage (" + error + ")");
      if (typeof torvane_page_saves_imported === "function") torvane_page_saves_imported(!error);
    };
    var root = "/saves";
    var paths = [];
    UTF8ToString(names).split("\n").forEach(function(name) {
      if (!name) return;
      var slash = name.indexOf("/");
      if (slash > 0 && paths.indexOf(root + "/" + name.slice(0, slash)) < 0)
        paths.push(root + "/" + name.slice(0, slash));
      paths.push(root + "/" + name);
    });
    var mount;
    try {
      mount = FS.lookupPath(root).node.mount;
    } catch (e) {
      return done(e);
    }
    IDBFS.getDB(mount.mountpoint, function(err, db) {
      if (err) return done(err);
      var transaction;
      try {
        transaction = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
      } catch (e) {
        return done(e);
      }
      var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
      transaction.oncomplete = function() { done(null); };
      transaction.onabort = function(e) { done((e.target && e.target.error) || "aborted"); };
      paths.sort().forEach(function(path) {
        IDBFS.loadLocalEntry(path, function(err, entry) {
          if (err) {
            transaction.abort();
            return;
          }
          IDBFS.storeRemoteEntry(store, path, entry, function() {});
        });
      });
    });
  },

  // Copies to IndexedDB each saved file that is newer than the stored one.
  // Nothing stored is ever removed and an older file never replaces a newer
  // one, so of two tabs of the game the later save is kept, whole.
  saves_store__deps: ["$FS", "$IDBFS"],
  saves_store: function(dir) {
    var mount;
    try {
      mount = FS.lookupPath(UTF8ToString(dir)).node.mount;
    } catch (e) {
      return;
    }
    var fail = function(err) {
      console.warn("saves: cannot keep the save in the browser's storage (" + err + ")");
    };
    IDBFS.getLocalSet(mount, function(err, local) {
      if (err) return fail(err);
      IDBFS.getRemoteSet(mount, function(err, remote) {
        if (err) return fail(err);
        var newer = Object.keys(local.entries).filter(function(path) {
          var stored = remote.entries[path];
          return !stored || local.entries[path].timestamp.getTime() > stored.timestamp.getTime();
        });
        if (!newer.length) return;
        var transaction = remote.db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
        var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
        transaction.onerror = function(e) {
          fail(e.target.error);
          e.preventDefault();
        };
        newer.sort().forEach(function(path) {
          IDBFS.loadLocalEntry(path, function(err, entry) {
            if (err) return fail(err);
            IDBFS.storeRemoteEntry(store, path, entry, function() {});
          });
        });
      });
    });
  },
});
