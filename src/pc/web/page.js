// The page's side of the browser edition: the keyboard, Web Audio, the
// messages and notices beside the picture, the buttons, the game kept from
// an earlier visit, and the end of the program (the picture is screen.js's,
// the folder in the browser's storage folder.js's). The program calls the
// Module.qmx... functions below; the page calls the program's exported
// qmx_... functions.
//
// The page's address stands for the command line:
//   ?load=NAME        loads the saved game NAME, as "quelmordanix NAME" does
//   ?mono             the monochrome adapter
//   ?mute             starts with the sound off
//   ?record=NAME      writes a journal of the session into the game's folder
//   ?replay=NAME      replays a journal from the game's folder (?speed=X)
// and, for tests only:
//   ?clock=SECONDS    the clock the program reads, fixed, so that the game
//                     is the one the headless machine plays with that clock
//   ?capture          keeps every block of samples given to Web Audio
//                     (Module.qmxPlayed); the tones are always logged
//                     (Module.qmxTones)
// The tests also wait for Module.qmxWaiting (the program waits for a key)
// and Module.qmxStored() (the folder's changes are in the browser's storage).
(function () {
  'use strict';

  var SAMPLE_RATE = 48000;
  var FOLDER = QmxFolder.folder;
  var MOST_TONES_LOGGED = 100000;
  // Lines of messages kept under the picture until the player's next key.
  var MOST_MESSAGE_LINES = 6;

  var params = new URLSearchParams(location.search);
  var byId = function (id) { return document.getElementById(id); };
  var screen = byId('screen');
  var ended = false;
  var runtimeReady = false;

  // ------------------------------------------------------------ arguments
  var args = [];
  if (params.has('mono')) args.push('--mono');
  if (params.has('record')) args.push('--record', params.get('record'));
  if (params.has('replay')) args.push('--replay', params.get('replay'));
  if (params.has('speed')) args.push('--replay-speed', params.get('speed'));
  if (params.has('load')) args.push('--', params.get('load'));
  Module.arguments = args;
  if (params.has('clock')) Module.qmxTestClock = Number(params.get('clock'));

  // Calls the program's exported function qmx_<name> with these arguments
  // (strings are passed as C strings) and answers what it returns (a C
  // string as a string when `answersText`). Not ccall: while the program
  // waits, ccall takes any call for one that waits too.
  function callProgram(name, answersText, args) {
    var stack = stackSave();
    try {
      var cArgs = args.map(function (arg) {
        if (typeof arg !== 'string') return arg;
        var size = arg.length * 4 + 1;
        var pointer = stackAlloc(size);
        stringToUTF8(arg, pointer, size);
        return pointer;
      });
      var result = Module['_qmx_' + name].apply(null, cArgs);
      return answersText ? UTF8ToString(result) : result;
    } finally {
      stackRestore(stack);
    }
  }

  // ------------------------------------------------------------ messages
  // What the program and the page say shows under the picture until the
  // player's next key to the game: he has read it by then.
  var messageLines = [];

  Module.qmxMessage = function (text) {
    text = String(text).replace(/\s+$/, '');
    if (!text) return;
    console.log(text);
    messageLines = messageLines.concat(text.split('\n')).slice(-MOST_MESSAGE_LINES);
    byId('message').textContent = messageLines.join('\n');
  };
  Module.print = Module.qmxMessage;
  Module.printErr = function (text) { console.warn(text); };

  function clearMessages() {
    messageLines = [];
    byId('message').textContent = '';
  }

  // A notice beside the picture, with buttons: [label, what it does] each.
  function notice(text, buttons) {
    var box = byId('notice');
    box.textContent = '';
    var words = document.createElement('span');
    words.textContent = text;
    box.appendChild(words);
    buttons.forEach(function (button) {
      var element = document.createElement('button');
      element.textContent = button[0];
      element.addEventListener('click', function () {
        button[1]();
        screen.focus();
      });
      box.appendChild(element);
    });
    box.hidden = false;
  }

  function hideNotice() {
    byId('notice').hidden = true;
  }

  // ------------------------------------------------------------ the picture
  QmxScreen.attach(screen, byId('picture'), byId('stage'));
  Module.qmxFitScreen = function () {
    if (runtimeReady) QmxScreen.fit(callProgram);
  };
  // The window's size, the full screen, a notice or a message under the picture.
  new ResizeObserver(Module.qmxFitScreen).observe(byId('stage'));
  Module.qmxPutPicture = QmxScreen.putPicture;
  Module.qmxPutScreen = QmxScreen.putScreen;
  Module.qmxBlinkCursorIn = function (ms) {
    QmxScreen.blinkCursorIn(ms, function () {
      return Module.qmxWaiting && !ended ? callProgram('blink', false, []) : undefined;
    });
  };

  // ------------------------------------------------------------ waiting
  var waiting = null;  // {timer, done} while the program waits
  // True while the program waits for a key and has none: the tests type
  // their next keys then.
  Module.qmxWaiting = false;

  // Resolves when a key comes, or after ms milliseconds (never when ms < 0),
  // unless the program has been stopped meanwhile.
  Module.qmxWaitForKey = function (ms) {
    Module.qmxWaiting = true;
    // When the first screen was whole, for the budget of the page's start.
    if (Module.qmxFirstWait === undefined) Module.qmxFirstWait = performance.now();
    return new Promise(function (resolve) {
      if (ended) return;
      waiting = {timer: ms >= 0 ? setTimeout(done, Math.ceil(ms)) : null, done: done};
      function done() {
        clearTimeout(waiting.timer);
        waiting = null;
        Module.qmxWaiting = false;
        resolve();
      }
    });
  };
  Module.qmxKeyArrived = function () {
    if (waiting) waiting.done();
  };

  // The program waits for ever from its next wait on: nothing of it runs
  // again.
  function stopProgram() {
    ended = true;
    if (waiting) clearTimeout(waiting.timer);
    waiting = null;
    if (audio) audio.suspend();
  }

  // ------------------------------------------------------------ sound
  // Browsers allow sound only after the player's first key or click: the
  // context is made then. Until then, and while the sound is off, the
  // program's samples are dropped. A running context costs the browser a
  // few per cent of a core even when silent, so it sleeps a second after
  // the last sound has played and wakes with the next.
  var AUDIO_REST_MS = 1000;
  var audio = null;
  var audioAllowed = false;
  var audioEnd = 0;
  var audioRest = null;
  var soundOn = !params.has('mute');
  var toneLog = [];
  Module.qmxTones = toneLog;
  // With ?capture (for tests), every block of samples given to Web Audio,
  // with the time it was scheduled for.
  var played = params.has('capture') ? [] : null;
  Module.qmxPlayed = played;

  function startAudio() {
    if (!soundOn) return;
    if (!audio) {
      var AudioContext = window.AudioContext || window.webkitAudioContext;
      if (!AudioContext) return;
      audio = new AudioContext();
    }
    audio.resume().then(function () {
      audioAllowed = true;
      restAudioLater();
    });
  }

  function restAudioLater() {
    clearTimeout(audioRest);
    var left = Math.max(0, audioEnd - audio.currentTime) * 1000;
    audioRest = setTimeout(function () {
      if (audio.currentTime >= audioEnd) audio.suspend(); else restAudioLater();
    }, left + AUDIO_REST_MS);
  }

  function hearing() {
    return soundOn && audioAllowed;
  }

  Module.qmxAudioQueued = function () {
    if (!hearing()) return 0;
    return Math.max(0, audioEnd - audio.currentTime) * SAMPLE_RATE;
  };

  Module.qmxAudioPlay = function (samples, count) {
    if (!hearing() || count <= 0) return;
    if (audio.state === 'suspended') audio.resume();
    var buffer = audio.createBuffer(1, count, SAMPLE_RATE);
    var data = buffer.getChannelData(0);
    var first = samples >> 1;
    for (var i = 0; i < count; ++i) data[i] = HEAP16[first + i] / 32768;
    var source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    var start = Math.max(audioEnd, audio.currentTime);
    source.start(start);
    audioEnd = start + count / SAMPLE_RATE;
    if (played) played.push([start, Array.from(HEAP16.subarray(first, first + count))]);
    restAudioLater();
  };

  // Every tone the program sounds, in order, for the tests.
  Module.qmxLogTone = function (hz, ms) {
    if (toneLog.length < MOST_TONES_LOGGED) toneLog.push([hz, ms]);
  };

  function showSound() {
    byId('sound').textContent = 'Sound: ' + (soundOn ? 'on' : 'off');
  }
  byId('sound').addEventListener('click', function () {
    soundOn = !soundOn;
    if (soundOn) startAudio(); else if (audio) audio.suspend();
    showSound();
    screen.focus();
  });
  showSound();

  // ------------------------------------------------------------ keys
  var MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 4, MOD_ALTGR = 8, MOD_CAPS = 16;
  var KEY_NONE = 0, KEY_FULLSCREEN = 4;

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(function () {});
    }
  }

  window.addEventListener('keydown', function (event) {
    startAudio();
    if (ended || !runtimeReady) return;
    var tag = event.target && event.target.tagName;
    // The field that opens the device's own keyboard types for the game.
    if ((tag === 'INPUT' || tag === 'TEXTAREA') && !QmxTouch.isTyping(event.target)) return;
    // The list of saved games keeps no key once it is closed (an open list
    // takes its keys before the page sees them): they are the game's.
    if (tag === 'SELECT') screen.focus();
    var modifiers = (event.shiftKey ? MOD_SHIFT : 0) | (event.ctrlKey ? MOD_CTRL : 0) |
        (event.altKey ? MOD_ALT : 0) |
        (event.getModifierState && event.getModifierState('AltGraph') ? MOD_ALTGR : 0) |
        (event.getModifierState && event.getModifierState('CapsLock') ? MOD_CAPS : 0);
    var action = callProgram('key', false, [event.code || '', event.key || '', modifiers]);
    if (action === KEY_NONE) return;
    clearMessages();
    event.preventDefault();
    if (action === KEY_FULLSCREEN) toggleFullscreen();
  }, true);
  // A touch lets the page sound only once the finger is lifted.
  ['pointerdown', 'pointerup', 'touchend'].forEach(function (name) {
    window.addEventListener(name, startAudio, true);
  });
  byId('full').addEventListener('click', function () { toggleFullscreen(); screen.focus(); });

  // The page's touch keys (touch.js), by the names of the key scripts, and
  // what the screen waits for, which they follow.
  QmxTouch.attach(byId('keys'), byId('touchKeys'), function (name) {
    if (ended || !runtimeReady) return false;
    var taken = callProgram('touch_key', false, [name]) !== KEY_NONE;
    if (taken) clearMessages();
    return taken;
  });
  Module.qmxScreenWaits = QmxTouch.show;

  // ------------------------------------------------------------ the folder
  // Read before the program starts, once this tab holds it; afterwards the
  // files the program changes are stored as it changes them (folder.js).
  Module.qmxStoreFolder = QmxFolder.store;
  Module.qmxStored = QmxFolder.settled;
  // A tab may be closed between two waits of the program.
  window.addEventListener('pagehide', function () { QmxFolder.store(); });

  Module.preRun = [function () {
    // A game of a game server keeps nothing in this browser (online.js).
    if (Module.qmxOnline) return;
    addRunDependency('qmx-folder');
    QmxFolder.open({
      busy: function (takeOver) {
        notice('Quelmordanix is open in another tab of this browser, on the same saved games: two tabs at ' +
               'once would overwrite each other\'s games. Play on in the other tab, or here (the other ' +
               'tab then stops).', [['Play here', takeOver]]);
      },
      lost: function () {
        stopProgram();
        showEnd('Quelmordanix goes on in another tab.',
                'It was opened in another tab of this browser, which plays with the same saved games now. ' +
                'A game in progress here is kept in HANGUP.QMX as it stood at the start of its ' +
                'player\'s turn.', false);
      },
      stored: listSaves,
      message: Module.qmxMessage
    }).then(function () {
      hideNotice();
      listSaves();
      offerKeptGame();
      removeRunDependency('qmx-folder');
    });
  }];

  // The files of the game's folder: the saved games, and the journals of
  // sessions recorded with ?record=.
  function saveNames() {
    var names = [];
    try {
      FS.readdir(FOLDER).forEach(function (name) {
        if (QmxFolder.exists(name)) names.push(name);
      });
    } catch (e) {
      return [];
    }
    return names.sort();
  }

  var listed = null;

  function listSaves() {
    var names = saveNames();
    // A journal being recorded is stored at every key: the list stays as it is.
    if (listed === names.join('/')) return;
    listed = names.join('/');
    var select = byId('saves');
    var chosen = select.value;
    select.textContent = '';
    names.forEach(function (name) {
      var option = document.createElement('option');
      option.textContent = option.value = name;
      select.appendChild(option);
    });
    if (names.indexOf(chosen) >= 0) select.value = chosen;
    byId('download').disabled = names.length === 0;
    if (names.length === 0) {
      var none = document.createElement('option');
      none.textContent = 'no saved games yet';
      select.appendChild(none);
    }
  }
  byId('saves').addEventListener('change', function () { screen.focus(); });

  // ------------------------------------------------------------ the kept game
  // The game in progress when the page was last closed is in HANGUP.QMX. The
  // page offers to resume it; until the player does, or dismisses the
  // offer, a new game's hang-up save does not overwrite it: the kept game
  // moves to a name of its own first, and the offer says which.
  var HANGUP = 'HANGUP.QMX';

  // The address that loads the saved game `name`, and nothing else asked
  // for at the start.
  function addressLoading(name) {
    var query = new URLSearchParams(params);
    ['load', 'record', 'replay', 'speed'].forEach(function (key) { query.delete(key); });
    if (name) query.set('load', name.replace(/\.QMX$/, ''));
    var text = query.toString();
    return location.pathname + (text ? '?' + text : '');
  }

  // The first of HANGUP1.QMX, HANGUP2.QMX... that the folder has not.
  function freeHangupName() {
    var names = saveNames();
    for (var n = 1; n < 100; ++n) {
      if (names.indexOf('HANGUP' + n + '.QMX') < 0) return 'HANGUP' + n + '.QMX';
    }
    return null;
  }

  function keepGame(name, text) {
    notice(text, [['Resume it', function () { location.href = addressLoading(name); }],
                  ['Dismiss', function () { hideNotice(); QmxFolder.keep(null); }]]);
    QmxFolder.keep(name, function (what) {
      var aside = what === 'overwritten' ? freeHangupName() : null;
      if (!aside) {
        // Resumed, renamed or deleted in the game: the player has seen to it.
        hideNotice();
        QmxFolder.keep(null);
        return;
      }
      QmxFolder.move(name, aside);
      keepGame(aside, 'The game kept when this page was last closed is now ' + aside + ' (the game being ' +
                      'played is kept in ' + HANGUP + ').');
    });
  }

  function offerKeptGame() {
    var load = (params.get('load') || '').toUpperCase();
    if (!QmxFolder.exists(HANGUP) || load === 'HANGUP' || load === HANGUP) return;
    keepGame(HANGUP, 'A game in progress was kept when this page was last closed, in ' + HANGUP + '.');
  }

  // ------------------------------------------------------------ the buttons
  byId('download').addEventListener('click', function () {
    var name = byId('saves').value;
    screen.focus();
    if (saveNames().indexOf(name) < 0) return;
    var bytes = QmxFolder.read(name);
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  });

  // Letters with accents as their plain letters, so that a DOS name keeps
  // them (ü is u, ß is ss).
  var PLAIN_LETTERS = {'ß': 'ss', 'æ': 'ae', 'Æ': 'AE', 'œ': 'oe', 'Œ': 'OE', 'ø': 'o', 'Ø': 'O', 'ł': 'l',
                       'Ł': 'L', 'đ': 'd', 'Đ': 'D', 'ð': 'd', 'Ð': 'D', 'þ': 'th', 'Þ': 'TH', 'ı': 'i'};
  function plainLetters(text) {
    return text.normalize('NFKD').replace(/[\u0300-\u036f]/g, '').replace(/[^\u0000-\u007f]/g, function (c) {
      return PLAIN_LETTERS[c] || c;
    });
  }

  // Puts a file from the player's disk into the folder, if the program
  // takes it; what the page says of it.
  function importFile(file, bytes) {
    var copy = Module._malloc(Math.max(1, bytes.length));
    HEAPU8.set(bytes, copy);
    var name, problem;
    try {
      name = callProgram('import_name', true, [plainLetters(file.name), copy, bytes.length]);
      if (!name) return Promise.resolve('The name ' + file.name + ' has nothing a DOS file name can hold.');
      if (saveNames().indexOf(name) >= 0 && !confirm('Replace the file ' + name + '?')) return Promise.resolve('');
      problem = callProgram('import', true, [name, copy, bytes.length]);
    } finally {
      Module._free(copy);
    }
    if (problem) return Promise.resolve(file.name + ': ' + problem);
    return QmxFolder.store().then(function () {
      byId('saves').value = name;
      // The program named a recording .QMJ.
      var use = /\.QMJ$/.test(name) ? 'replay it with ?replay=' + name + ' in the address.'
                : ended ? 'start again and load it with the System menu, or with ?load=' + name + ' in the address.'
                : 'load it with the System menu.';
      return file.name + ' is now ' + name + ' in the game\'s folder: ' + use;
    });
  }

  byId('upload').addEventListener('click', function () { byId('file').click(); });
  byId('file').addEventListener('change', function () {
    var file = this.files[0];
    this.value = '';
    screen.focus();
    if (!file) return;
    // Refused by its size alone, before a byte of it is read.
    var tooLarge = callProgram('import_refusal', true, [file.size]);
    var told = tooLarge ? Promise.resolve(file.name + ': ' + tooLarge)
        : file.arrayBuffer().then(function (buffer) {
          return importFile(file, new Uint8Array(buffer));
        }, function (error) {
          return file.name + ' could not be read: ' + error.message;
        });
    told.then(Module.qmxMessage);
  });

  // ------------------------------------------------------------ the end
  // The program has ended (Quit, Alt-X, a computer's victory, a fatal
  // error) or stopped (another tab took the folder over): the page says so,
  // with what the program wrote last, and offers to start again. Never a
  // frozen picture.
  function showEnd(title, text, failed) {
    byId('endedText').textContent = title;
    byId('endedError').textContent = text || '';
    byId('endedError').classList.toggle('error', failed);
    clearMessages();
    hideNotice();
    document.body.classList.add('ended');
    byId('again').focus();
  }

  function end(title, text, failed) {
    if (ended) return;
    stopProgram();
    showEnd(title, text, failed);
    QmxFolder.store();
    QmxFolder.release();
  }
  Module.qmxEnded = function (status, text) {
    end(status === 0 ? 'Quelmordanix has ended.' : 'Quelmordanix has ended with an error (status ' + status + ').',
        text, status !== 0);
  };
  Module.onAbort = function (what) {
    end('Quelmordanix has stopped because of an internal error.', String(what || ''), true);
  };
  byId('again').addEventListener('click', function () {
    // A fresh game: the saved game, journal and replay asked for at the start are not asked again.
    location.href = addressLoading(null);
  });

  Module.onRuntimeInitialized = function () {
    runtimeReady = true;
    screen.focus();
  };
})();
