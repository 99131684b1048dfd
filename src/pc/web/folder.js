// The game's folder, /game, in the browser's storage (IndexedDB). Each file
// is a record of its own, read before the program starts; afterwards a tab
// writes only the files it changed, each as it changes, and a file that
// grows (a journal) only by what it gained. A tab never deletes nor
// overwrites a file that another tab wrote since this one read it: every
// record carries the version its tab gave it.
//
// One tab plays in the folder at a time (a lock of the browser's): a second
// tab waits until the first is closed or has ended, or takes the folder over,
// and the first then stops. A browser without such locks (a page served by
// plain http from another machine) lets every tab play, each writing only
// its own changes.
var QmxFolder = (function () {
  'use strict';

  var FOLDER = '/game';
  // Pages before this one kept the folder's paths in one store of this
  // database, version 21; version 22 keeps a record a file in `files`, its
  // bytes in `parts`, and takes the earlier records over.
  var DATABASE = '/game';
  var VERSION = 22;
  var EARLIER_STORE = 'FILE_DATA';
  var FILES = 'files';
  var PARTS = 'parts';
  var LOCK = 'quelmordanix-folder';
  // A file that grows is stored as the parts it gained; with more, whole again.
  var MOST_PARTS = 64;
  // The program's open flags.
  var O_CREAT = 64;
  var O_TRUNC = 512;

  var database = null;
  // The records as this tab last wrote or read them, by name.
  var stored = {};
  // The files changed since they were stored, by name: the first byte that
  // changed (0 for the whole file, or for one that is gone).
  var changed = {};
  var storing = Promise.resolve();
  // Another tab took the folder over: nothing more is stored.
  var lost = false;
  var releaseFolder = null;
  var tab = Math.random().toString(36).slice(2) + Date.now().toString(36);
  var writes = 0;
  // The file the page keeps from being overwritten, and what it does then;
  // quiet while the page itself reads.
  var guarded = null;
  var quiet = false;
  // The page's: busy, lost, stored, message.
  var hooks = null;

  // The name of a file of the folder at this path (or node), else null.
  function nameOf(path) {
    if (typeof path !== 'string') path = FS.getPath(path);
    if (path.charAt(0) !== '/') path = PATH.join2(FS.cwd(), path);
    path = PATH.normalize(path);
    if (path.indexOf(FOLDER + '/') !== 0) return null;
    var name = path.slice(FOLDER.length + 1);
    return name && name.indexOf('/') < 0 ? name : null;
  }

  function exists(name) {
    try {
      return FS.isFile(FS.stat(FOLDER + '/' + name).mode);
    } catch (e) {
      return false;
    }
  }

  function mark(name, from) {
    changed[name] = name in changed ? Math.min(changed[name], from) : from;
  }

  // ------------------------------------------------------------ one tab
  // Resolves once this tab holds the folder: at once, or when the tab that
  // holds it ends, or when the player takes it over (hooks.busy gives the
  // page the means). hooks.lost: another tab took it over from this one.
  function hold() {
    if (!navigator.locks) return Promise.resolve();
    return new Promise(function (resolve) {
      var waiting = new AbortController();
      function request(options) {
        var mine = false;
        navigator.locks.request(LOCK, options, function (lock) {
          if (!lock) {
            hooks.busy(function () {
              waiting.abort();
              request({steal: true});
            });
            request({signal: waiting.signal});
            return null;
          }
          mine = true;
          resolve();
          return new Promise(function (release) { releaseFolder = release; });
        }).catch(function (error) {
          if (mine && !lost) {
            lost = true;
            hooks.lost(error);
          } else if (!mine && error.name !== 'AbortError') {
            // Never held, and not the wait that a take-over ended: the
            // browser lends no lock here (an opaque origin), and the tab plays.
            resolve();
          }
        });
      }
      request({ifAvailable: true});
    });
  }

  // The folder is no more this tab's: the next tab may have it.
  function release() {
    return storing.then(function () {
      if (releaseFolder) releaseFolder();
      releaseFolder = null;
    });
  }

  // ------------------------------------------------------------ reading
  function openDatabase() {
    return new Promise(function (resolve, reject) {
      var request = indexedDB.open(DATABASE, VERSION);
      request.onupgradeneeded = function () {
        var db = request.result;
        var transaction = request.transaction;
        db.createObjectStore(FILES);
        db.createObjectStore(PARTS);
        if (!db.objectStoreNames.contains(EARLIER_STORE)) return;
        transaction.objectStore(EARLIER_STORE).openCursor().onsuccess = function (event) {
          var cursor = event.target.result;
          if (!cursor) {
            db.deleteObjectStore(EARLIER_STORE);
            return;
          }
          var name = nameOf(String(cursor.key));
          var value = cursor.value;
          if (name && value && value.contents) {
            var bytes = new Uint8Array(value.contents);
            var mtime = value.timestamp ? new Date(value.timestamp).getTime() : Date.now();
            transaction.objectStore(FILES).put({size: bytes.length, mtime: mtime, version: 'earlier', parts: 1}, name);
            transaction.objectStore(PARTS).put(bytes, [name, 0]);
          }
          cursor.continue();
        };
      };
      request.onblocked = function () {
        hooks.message('An earlier page of Quelmordanix is open in another tab: close it, and this one goes on.');
      };
      request.onsuccess = function () {
        var db = request.result;
        // A later page asks for the database: this one lets it go.
        db.onversionchange = function () { db.close(); };
        resolve(db);
      };
      request.onerror = function () { reject(request.error); };
    });
  }

  function readAll(db) {
    return new Promise(function (resolve, reject) {
      var transaction = db.transaction([FILES, PARTS], 'readonly');
      var records = {};
      var parts = {};
      transaction.objectStore(FILES).openCursor().onsuccess = function (event) {
        var cursor = event.target.result;
        if (!cursor) return;
        records[cursor.key] = cursor.value;
        cursor.continue();
      };
      // In the order of their keys: by name, then by number.
      transaction.objectStore(PARTS).openCursor().onsuccess = function (event) {
        var cursor = event.target.result;
        if (!cursor) return;
        (parts[cursor.key[0]] = parts[cursor.key[0]] || []).push(cursor.value);
        cursor.continue();
      };
      transaction.oncomplete = function () { resolve({records: records, parts: parts}); };
      transaction.onabort = function () { reject(transaction.error); };
    });
  }

  function readFolder() {
    if (!window.indexedDB) {
      hooks.message('This browser keeps no saved games between visits.');
      return Promise.resolve();
    }
    return openDatabase().then(function (db) {
      database = db;
      return readAll(db);
    }).then(function (found) {
      Object.keys(found.records).forEach(function (name) {
        var record = found.records[name];
        var bytes = new Uint8Array(record.size);
        var at = 0;
        (found.parts[name] || []).slice(0, record.parts).forEach(function (part) {
          bytes.set(part.subarray(0, record.size - at), at);
          at += part.length;
        });
        var path = FOLDER + '/' + name;
        FS.writeFile(path, bytes);
        FS.utime(path, record.mtime, record.mtime);
        stored[name] = record;
      });
    }).catch(function (error) {
      database = null;
      hooks.message('This browser keeps no saved games between visits: ' + error);
    });
  }

  // ------------------------------------------------------------ writing
  // What to store of a changed file, taken now: the program goes on meanwhile.
  function take(name) {
    var from = changed[name];
    if (!exists(name)) return {name: name, from: from, bytes: null};
    var path = FOLDER + '/' + name;
    var bytes = read(name);
    var known = stored[name];
    var grew = known && from >= known.size && bytes.length >= known.size;
    return {name: name, from: from, bytes: bytes, gained: grew ? bytes.slice(known.size) : null,
            mtime: FS.stat(path).mtime.getTime()};
  }

  // Writes the changed files, each only if its record is still the one this
  // tab knows; resolves when they are written.
  function storeChanges() {
    var names = Object.keys(changed);
    if (!names.length || lost || !database) {
      if (!database) changed = {};
      return null;
    }
    var files = names.map(take);
    changed = {};
    return new Promise(function (resolve) {
      var transaction = database.transaction([FILES, PARTS], 'readwrite');
      var records = transaction.objectStore(FILES);
      var parts = transaction.objectStore(PARTS);
      var written = {};
      var refused = [];
      files.forEach(function (file) {
        records.get(file.name).onsuccess = function (event) {
          var there = event.target.result;
          var known = stored[file.name];
          if ((there && there.version) !== (known && known.version)) {
            refused.push(file.name);
            return;
          }
          var allParts = IDBKeyRange.bound([file.name, 0], [file.name, Infinity]);
          if (!file.bytes) {
            if (there) {
              records.delete(file.name);
              parts.delete(allParts);
            }
            written[file.name] = null;
            return;
          }
          var record = {size: file.bytes.length, mtime: file.mtime, version: tab + ':' + ++writes, parts: 1};
          if (file.gained && there.parts < MOST_PARTS) {
            parts.put(file.gained, [file.name, there.parts]);
            record.parts = there.parts + 1;
          } else {
            parts.delete(allParts);
            parts.put(file.bytes, [file.name, 0]);
          }
          records.put(record, file.name);
          written[file.name] = record;
        };
      });
      transaction.oncomplete = function () {
        Object.keys(written).forEach(function (name) {
          if (written[name]) stored[name] = written[name]; else delete stored[name];
        });
        hooks.stored();
        if (refused.length) {
          hooks.message(refused.join(', ') + ' changed in another tab since this one read the folder: ' +
               'the other tab\'s ' + (refused.length > 1 ? 'files are' : 'file is') + ' kept.');
        }
        resolve();
      };
      transaction.onabort = function () {
        // Tried again with the next change.
        files.forEach(function (file) { mark(file.name, file.from); });
        hooks.message('The saved games could not be stored in the browser: ' + transaction.error);
        resolve();
      };
    });
  }

  // Stores the files changed since they were stored, after the stores
  // already under way; resolves when they are stored.
  function store() {
    storing = storing.then(storeChanges);
    return storing;
  }

  // ------------------------------------------------------------ watching
  // Every change the program makes to the folder goes through these.
  function watch() {
    var open = FS.open;
    var write = FS.write;
    var truncate = FS.truncate;
    var rename = FS.rename;
    var unlink = FS.unlink;
    FS.open = function (path, flags) {
      var name = nameOf(path);
      var bits = typeof flags === 'string' ? FS.modeStringToFlags(flags) : flags;
      if (name && exists(name)) guard(name, bits & O_TRUNC ? 'overwritten' : bits & O_CREAT ? null : 'read');
      var stream = open.apply(FS, arguments);
      if (name && bits & (O_CREAT | O_TRUNC)) mark(name, 0);
      return stream;
    };
    FS.write = function (stream, buffer, offset, length, position) {
      var node = stream.node;
      var name = node && FS.isFile(node.mode) ? nameOf(node) : null;
      if (name) mark(name, Math.min(typeof position === 'number' ? position : stream.position, node.usedBytes));
      return write.apply(FS, arguments);
    };
    FS.truncate = function (path) {
      var name = nameOf(path);
      if (name) mark(name, 0);
      return truncate.apply(FS, arguments);
    };
    FS.rename = function (from, to) {
      var fromName = nameOf(from);
      var toName = nameOf(to);
      if (toName && exists(toName)) guard(toName, 'overwritten');
      if (fromName) guard(fromName, 'renamed');
      rename.apply(FS, arguments);
      if (fromName) mark(fromName, 0);
      if (toName) mark(toName, 0);
    };
    FS.unlink = function (path) {
      var name = nameOf(path);
      if (name) guard(name, 'deleted');
      unlink.apply(FS, arguments);
      if (name) mark(name, 0);
    };
  }

  function guard(name, what) {
    if (what && guarded && guarded.name === name && !quiet) guarded.then(what);
  }

  // What the page itself does to the folder: nothing the program did.
  function quietly(action) {
    quiet = true;
    try {
      return action();
    } finally {
      quiet = false;
    }
  }

  function read(name) {
    return quietly(function () { return FS.readFile(FOLDER + '/' + name); });
  }

  // ------------------------------------------------------------ the page's
  return {
    folder: FOLDER,
    // Reads the folder into the program's files once this tab holds it;
    // resolves when they are there. The page's hooks: busy(takeOver) when
    // another tab holds the folder, lost() when another tab took it over,
    // stored() after files were stored, message(text).
    open: function (pageHooks) {
      hooks = pageHooks;
      FS.mkdir(FOLDER);
      return hold().then(readFolder).then(watch);
    },
    store: store,
    // Resolves when the stores under way are done, asking none.
    settled: function () { return storing; },
    release: release,
    exists: exists,
    // The bytes of the file `name`.
    read: read,
    // Before the program overwrites, reads, renames or deletes the file
    // `name`, `then` is told which ('overwritten', 'read', 'renamed',
    // 'deleted'); null keeps no file.
    keep: function (name, then) { guarded = name ? {name: name, then: then} : null; },
    // Renames a file of the folder, as the page's own change.
    move: function (from, to) {
      quietly(function () { FS.rename(FOLDER + '/' + from, FOLDER + '/' + to); });
    }
  };
})();
