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

  // The name of the renderer behind the browser's WebGL 2 (a GPU's driver,
  // or SwiftShader) into out (size bytes), "" when the browser tells none:
  // read from a context of a canvas of its own, since the game's canvas
  // takes its anti-aliasing when its context is made. WEBGL_debug_renderer_info
  // names it where the browser offers that (renderer_gl_name asks the same
  // of the game's context); GL_RENDERER otherwise.
  page_webgl_renderer: function(out, size) {
    var name = "";
    try {
      var gl = document.createElement("canvas").getContext("webgl2");
      if (gl) {
        var info = gl.getExtension("WEBGL_debug_renderer_info");
        name = (info && gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) || gl.getParameter(gl.RENDERER) || "";
        var lose = gl.getExtension("WEBGL_lose_context");
        if (lose) lose.loseContext();  // one context fewer for the browser to keep
      }
    } catch (e) {
      name = "";
    }
    stringToUTF8(String(name), out, size);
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
  //
  // The save folder is a folder in memory, loaded from the browser's
  // IndexedDB at start and stored back after each save. Every tab of the
  // game works on a copy of its own, so a store merges the tab's files with
  // the stored ones by what they hold (web_saves_merge: the higher best
  // score, the runs of both score tables, the newer settings and skin), in
  // one transaction, and takes the merged files into the tab's copy too.
  // Each save also goes at once, before the store, into a journal in
  // localStorage, which the next start replays: a reload or a closed tab
  // right after a save loses nothing.

  $SAVES__deps: ["$FS", "$IDBFS"],
  $SAVES: {
    JOURNAL: "torvane-journal:",  // then the tab's id, ":" and the file's path
    FILE_MODE: 33152,             // 0100600, a journaled file's
    FOLDER_MODE: 16832,           // 040700
    root: "",         // the folder's path
    mount: null,      // its IDBFS mount; null until loaded
    tab: "",          // this tab's id in the journal
    seen: {},         // path -> time (ms) of each file as last journaled, loaded or merged
    storing: false,   // a store is under way
    again: false,     // and another is wanted after it
    replayed: {},     // journal entries replayed at start: key -> value

    // Calls fn(path, stat) for each file and folder under the save folder.
    walk: function(fn) {
      var visit = function(dir) {
        FS.readdir(dir).forEach(function(name) {
          if (name === "." || name === "..") return;
          var path = dir + "/" + name;
          var stat = FS.stat(path);
          fn(path, stat);
          if (FS.isDir(stat.mode)) visit(path);
        });
      };
      try {
        visit(SAVES.root);
      } catch (e) {
        // A folder changed under the walk: what was seen is used.
      }
    },

    // The folder in memory as entries IDBFS stores: path -> {timestamp,
    // mode, contents} (no contents for a folder).
    localSet: function() {
      var out = {};
      SAVES.walk(function(path, stat) {
        var entry = {timestamp: stat.mtime, mode: stat.mode};
        if (FS.isFile(stat.mode)) entry.contents = FS.readFile(path);
        out[path] = entry;
      });
      return out;
    },

    same: function(a, b) {
      if (!a || !b) return !a && !b;
      if (!a.contents || !b.contents) return !a.contents && !b.contents;
      if (a.contents.length !== b.contents.length) return false;
      for (var i = 0; i < a.contents.length; i++) {
        if (a.contents[i] !== b.contents[i]) return false;
      }
      return true;
    },

    // Which of two versions of the file `name` (in the folder) to keep: 0
    // theirs, 1 mine, 2 merged (the game's rules, presentation/save.h).
    keeps: function(name, mine, theirs) {
      var copies = [];
      var copy = function(entry) {
        if (!entry || !entry.contents) return 0;
        var at = _malloc(Math.max(1, entry.contents.length));
        HEAPU8.set(entry.contents, at);
        copies.push(at);
        return at;
      };
      var size = lengthBytesUTF8(name) + 1;
      var text = _malloc(size);
      stringToUTF8(name, text, size);
      copies.push(text);
      var keeps = _web_saves_merge(
          text, copy(mine), mine && mine.contents ? mine.contents.length : 0,
          mine ? mine.timestamp.getTime() : 0,
          copy(theirs), theirs && theirs.contents ? theirs.contents.length : 0,
          theirs ? theirs.timestamp.getTime() : 0);
      copies.forEach(function(at) { _free(at); });
      return keeps;
    },

    // The folder `mine` merged over `theirs` (both path -> entry): path ->
    // the entry to keep there, or null for a file to take away. It covers
    // the files and folders mine holds, "scores" when either holds one, and
    // the replays of the score table's runs (each under its row's id; the
    // other run files are taken away).
    merge: function(mine, theirs) {
      var root = SAVES.root + "/";
      var RUN = /^replays\/run_\d+\.tvr$/;
      var out = {};
      Object.keys(mine).forEach(function(path) {
        var name = path.slice(root.length);
        var m = mine[path], t = theirs[path];
        if (name === "scores" || RUN.test(name)) return;
        if (!m.contents || (t && !t.contents)) {
          if (!t) out[path] = m;  // a folder, or a file where theirs has a folder
          return;
        }
        out[path] = !t || SAVES.keeps(name, m, t) === 1 ? m : t;
      });

      var scores = root + "scores";
      var m = mine[scores], t = theirs[scores];
      if (!(m && m.contents) && !(t && t.contents)) return out;
      SAVES.keeps("scores", m && m.contents ? m : null, t && t.contents ? t : null);
      var bytes = HEAPU8.slice(_web_saves_merged(), _web_saves_merged() + _web_saves_merged_size());
      var newer = !t || (m && m.timestamp.getTime() > t.timestamp.getTime()) ? m : t;
      out[scores] = {timestamp: newer.timestamp, mode: newer.mode, contents: bytes};
      var run = function(id) { return root + "replays/run_" + id + ".tvr"; };
      var rows = _web_saves_merged_replays() >> 2;
      var count = _web_saves_merged_replay_count();
      var kept = {};
      for (var i = 0; i < count; i++) {
        var id = HEAPU32[rows + 2 * i], mineId = HEAPU32[rows + 2 * i + 1];
        var from = mineId ? mine[run(mineId)] : theirs[run(id)] || mine[run(id)];
        if (from && from.contents) kept[run(id)] = from;
      }
      [mine, theirs].forEach(function(folder) {
        Object.keys(folder).forEach(function(path) {
          if (RUN.test(path.slice(root.length))) out[path] = null;
        });
      });
      Object.keys(kept).forEach(function(path) { out[path] = kept[path]; });
      return out;
    },

    // Puts `entry` at `path` in the folder in memory, with its time.
    writeLocal: function(path, entry) {
      var folder = path.slice(0, path.lastIndexOf("/"));
      if (folder !== SAVES.root && !FS.analyzePath(folder).exists) {
        FS.mkdirTree(folder, SAVES.FOLDER_MODE);
      }
      if (!entry.contents) {
        if (!FS.analyzePath(path).exists) FS.mkdirTree(path, entry.mode);
        return;
      }
      FS.writeFile(path, entry.contents);
      var time = entry.timestamp.getTime();
      FS.utime(path, time, time);
      SAVES.seen[path] = time;
    },

    // Applies a merge to the folder in memory (`local`, its entries) and,
    // given a store, to IndexedDB (`stored`); tells the game when its
    // table of scores changed.
    apply: function(merged, local, store, stored) {
      var scoresChanged = false;
      Object.keys(merged).sort().forEach(function(path) {
        var entry = merged[path];
        if (entry === null) {
          if (store && stored[path]) store.delete(path);
          if (local[path]) FS.unlink(path);
          return;
        }
        if (store && !SAVES.same(entry, stored[path])) {
          // IDBFS makes a file's folder from the folder's own entry.
          var folder = path.slice(0, path.lastIndexOf("/"));
          if (folder !== SAVES.root && !stored[folder] && !merged[folder]) {
            store.put({timestamp: entry.timestamp, mode: SAVES.FOLDER_MODE}, folder);
            stored[folder] = true;
          }
          store.put(entry, path);
        }
        if (!SAVES.same(entry, local[path])) {
          SAVES.writeLocal(path, entry);
          if (path === SAVES.root + "/scores") scoresChanged = true;
        }
      });
      if (scoresChanged) _web_saves_scores_changed();
    },

    // Latin-1 text of bytes and back: the journal's values.
    toText: function(bytes) {
      var text = "";
      for (var i = 0; i < bytes.length; i += 8192) {
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      }
      return text;
    },
    fromText: function(text) {
      var bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
      return bytes;
    },

    storage: function() {
      try {
        return window.localStorage || null;
      } catch (e) {
        return null;  // storage turned off for the page
      }
    },

    // Writes each file saved since the last call into the journal, at once.
    journal: function() {
      var storage = SAVES.storage();
      if (!storage) return;
      SAVES.walk(function(path, stat) {
        if (!FS.isFile(stat.mode)) return;
        var time = stat.mtime.getTime();
        if (SAVES.seen[path] === time) return;
        SAVES.seen[path] = time;
        try {
          storage.setItem(SAVES.JOURNAL + SAVES.tab + ":" + path,
                          time + ":" + SAVES.toText(FS.readFile(path)));
        } catch (e) {
          // Full: this file waits for the store alone.
        }
      });
    },

    // This tab's journal entries, and those replayed at start: key -> value.
    journalNow: function() {
      var storage = SAVES.storage();
      var out = {};
      if (!storage) return out;
      var mine = SAVES.JOURNAL + SAVES.tab + ":";
      for (var i = 0; i < storage.length; i++) {
        var key = storage.key(i);
        if (key && key.indexOf(mine) === 0) out[key] = storage.getItem(key);
      }
      Object.keys(SAVES.replayed).forEach(function(key) { out[key] = SAVES.replayed[key]; });
      return out;
    },

    // Takes out of the journal the entries a store has kept (those not
    // written again meanwhile).
    journalForget: function(entries) {
      var storage = SAVES.storage();
      if (!storage) return;
      Object.keys(entries).forEach(function(key) {
        if (storage.getItem(key) === entries[key]) storage.removeItem(key);
        delete SAVES.replayed[key];
      });
    },

    // Merges every tab's journal into the folder in memory (at start, once
    // IndexedDB's files are loaded).
    journalReplay: function() {
      var storage = SAVES.storage();
      if (!storage) return;
      var tabs = {};
      for (var i = 0; i < storage.length; i++) {
        var key = storage.key(i);
        if (!key || key.indexOf(SAVES.JOURNAL) !== 0) continue;
        var rest = key.slice(SAVES.JOURNAL.length);
        var cut = rest.indexOf(":");
        var value = storage.getItem(key);
        var colon = value ? value.indexOf(":") : -1;
        if (cut < 0 || colon < 0) continue;
        var path = rest.slice(cut + 1);
        if (path.indexOf(SAVES.root + "/") !== 0 || path.indexOf("/..") >= 0) continue;
        var folder = tabs[rest.slice(0, cut)] = tabs[rest.slice(0, cut)] || {};
        folder[path] = {timestamp: new Date(Number(value.slice(0, colon))), mode: SAVES.FILE_MODE,
                        contents: SAVES.fromText(value.slice(colon + 1))};
        SAVES.replayed[key] = value;
      }
      Object.keys(tabs).sort().forEach(function(tab) {
        var local = SAVES.localSet();
        SAVES.apply(SAVES.merge(tabs[tab], local), local, null, null);
      });
    },

    // Merges the folder in memory with IndexedDB's, both ways, in one
    // transaction; one store at a time.
    store: function() {
      if (!SAVES.mount) return;
      if (SAVES.storing) {
        SAVES.again = true;
        return;
      }
      SAVES.storing = true;
      var done = function(err) {
        if (err) console.warn("saves: cannot keep the save in the browser's storage (" + err + ")");
        SAVES.storing = false;
        if (SAVES.again) {
          SAVES.again = false;
          SAVES.store();
        }
      };
      IDBFS.getDB(SAVES.mount.mountpoint, function(err, db) {
        if (err) return done(err);
        var transaction;
        try {
          transaction = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
        } catch (e) {
          return done(e);
        }
        var journaled = SAVES.journalNow();
        var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
        var stored = {};
        store.openCursor().onsuccess = function(e) {
          var cursor = e.target.result;
          if (cursor) {
            stored[cursor.key] = cursor.value;
            cursor.continue();
            return;
          }
          var local = SAVES.localSet();
          SAVES.apply(SAVES.merge(local, stored), local, store, stored);
        };
        transaction.oncomplete = function() {
          SAVES.journalForget(journaled);
          done(null);
        };
        transaction.onabort = function() { done(transaction.error || "the store was abandoned"); };
      });
    },
  },

  // Mounts the save folder over IndexedDB, loads what earlier visits saved
  // and replays the journal, then calls web_start. A browser without
  // IndexedDB (some private windows) still plays; its saves last until the
  // page is closed.
  saves_mount_then_start__deps: ["$SAVES"],
  saves_mount_then_start: function(dir) {
    var path = UTF8ToString(dir);
    FS.mkdir(path);
    FS.mount(IDBFS, {}, path);
    FS.chmod(path, 448);  // 0700: the game refuses a save folder others may write in
    SAVES.root = path;
    SAVES.tab = Date.now().toString(36) + Math.random().toString(36).slice(2, 10);
    FS.syncfs(true, function(err) {
      if (err) console.warn("saves: cannot read the browser's storage (" + err + "); nothing will be kept");
      else SAVES.mount = FS.lookupPath(path).node.mount;
      SAVES.journalReplay();
      if (SAVES.mount) {
        SAVES.walk(function(file, stat) { SAVES.seen[file] = stat.mtime.getTime(); });
      } else {
        // No IndexedDB: the journal is all there is. It is written again as
        // this tab's, once, instead of growing by a copy a visit.
        var replayed = SAVES.replayed;
        SAVES.journal();
        SAVES.journalForget(replayed);
      }
      // A page going away (closed, reloaded, hidden on a phone) stores first.
      window.addEventListener("pagehide", function() { SAVES.store(); });
      document.addEventListener("visibilitychange", function() {
        if (document.visibilityState === "hidden") SAVES.store();
      });
      SAVES.store();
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

  // After each saved file: the journal at once, IndexedDB as soon as it can.
  saves_store__deps: ["$SAVES"],
  saves_store: function(dir) {
    SAVES.journal();
    SAVES.store();
  },
});
