// The page's side of the browser edition: the canvas, the keyboard, Web
// Audio, the game's folder in the browser's storage, the buttons, and the
// end of the program. The program calls the Module.qmx... functions below;
// the page calls the program's exported qmx_... functions.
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
(function () {
  'use strict';

  var PICTURE_WIDTH = 720;
  var PICTURE_HEIGHT = 400;
  var SAMPLE_RATE = 48000;
  var FOLDER = '/game';
  var MOST_TONES_LOGGED = 100000;

  var params = new URLSearchParams(location.search);
  var byId = function (id) { return document.getElementById(id); };
  var screen = byId('screen');
  var picture = byId('picture');
  var pictureContext = picture.getContext('2d');
  var screenContext = screen.getContext('2d');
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
  Module.qmxMessage = function (text) {
    text = String(text).replace(/\s+$/, '');
    if (!text) return;
    console.log(text);
    byId('message').textContent = text;
  };
  Module.print = Module.qmxMessage;
  Module.printErr = function (text) { console.warn(text); };

  // ------------------------------------------------------------ the picture
  // The picture is kept at its own size on a hidden canvas, and shown on the
  // visible one enlarged by whole numbers of pixels with no smoothing, at
  // least to the size it takes on the screen; the browser then scales that
  // smoothly down to the 4:3 shape of a CRT. Neither blurred nor uneven.
  var scaleX = 1;
  var scaleY = 1;

  function redrawAll() {
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(picture, 0, 0, screen.width, screen.height);
  }

  function fitScreen() {
    var stage = byId('stage');
    var width = stage.clientWidth;
    var height = stage.clientHeight;
    if (width * 3 > height * 4) width = height * 4 / 3; else height = width * 3 / 4;
    width = Math.max(1, Math.floor(width));
    height = Math.max(1, Math.floor(height));
    var ratio = window.devicePixelRatio || 1;
    scaleX = Math.max(1, Math.ceil(width * ratio / PICTURE_WIDTH));
    scaleY = Math.max(1, Math.ceil(height * ratio / PICTURE_HEIGHT));
    screen.style.width = width + 'px';
    screen.style.height = height + 'px';
    if (screen.width !== PICTURE_WIDTH * scaleX || screen.height !== PICTURE_HEIGHT * scaleY) {
      screen.width = PICTURE_WIDTH * scaleX;
      screen.height = PICTURE_HEIGHT * scaleY;
    }
    redrawAll();
  }
  window.addEventListener('resize', fitScreen);

  // The program's picture changed inside (x, y, w, h): rgba points to the
  // whole 720 x 400 picture, four bytes a pixel.
  Module.qmxPutPicture = function (rgba, x, y, w, h) {
    var image = pictureContext.createImageData(w, h);
    var rowBytes = PICTURE_WIDTH * 4;
    for (var row = 0; row < h; ++row) {
      var from = rgba + (y + row) * rowBytes + x * 4;
      image.data.set(HEAPU8.subarray(from, from + w * 4), row * w * 4);
    }
    pictureContext.putImageData(image, x, y);
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(picture, x, y, w, h, x * scaleX, y * scaleY, w * scaleX, h * scaleY);
  };

  // ------------------------------------------------------------ waiting
  var wake = null;
  // True while the program waits for a key and has none: the tests type
  // their next keys then.
  Module.qmxWaiting = false;

  // Resolves when a key comes, or after ms milliseconds (never when ms < 0).
  Module.qmxWaitForKey = function (ms) {
    Module.qmxWaiting = true;
    // When the first screen was whole, for the budget of the page's start.
    if (Module.qmxFirstWait === undefined) Module.qmxFirstWait = performance.now();
    return new Promise(function (resolve) {
      var timer = ms >= 0 ? setTimeout(done, Math.ceil(ms)) : null;
      function done() {
        if (timer !== null) clearTimeout(timer);
        wake = null;
        Module.qmxWaiting = false;
        resolve();
      }
      wake = done;
    });
  };
  Module.qmxKeyArrived = function () {
    if (wake) wake();
  };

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
    if (tag === 'INPUT' || tag === 'SELECT' || tag === 'TEXTAREA') return;
    var modifiers = (event.shiftKey ? MOD_SHIFT : 0) | (event.ctrlKey ? MOD_CTRL : 0) |
        (event.altKey ? MOD_ALT : 0) |
        (event.getModifierState && event.getModifierState('AltGraph') ? MOD_ALTGR : 0) |
        (event.getModifierState && event.getModifierState('CapsLock') ? MOD_CAPS : 0);
    var action = callProgram('key', false, [event.code || '', event.key || '', modifiers]);
    if (action === KEY_NONE) return;
    event.preventDefault();
    if (action === KEY_FULLSCREEN) toggleFullscreen();
  }, true);
  window.addEventListener('pointerdown', startAudio, true);
  byId('full').addEventListener('click', function () { toggleFullscreen(); screen.focus(); });

  // ------------------------------------------------------------ the folder
  // The game's folder lives in the browser's storage (IndexedDB): read
  // before the program starts, stored again after every change the program
  // makes to it, one store after the other.
  var storing = Promise.resolve();

  function store() {
    storing = storing.then(function () {
      return new Promise(function (resolve) {
        FS.syncfs(false, function (error) {
          if (error) Module.qmxMessage('The saved games could not be stored in the browser: ' + error);
          resolve();
        });
      });
    });
    storing.then(listSaves);
    return storing;
  }
  Module.qmxStoreFolder = store;

  Module.preRun = [function () {
    FS.mkdir(FOLDER);
    FS.mount(IDBFS, {}, FOLDER);
    addRunDependency('qmx-folder');
    FS.syncfs(true, function (error) {
      if (error) Module.qmxMessage('This browser keeps no saved games between visits: ' + error);
      listSaves();
      removeRunDependency('qmx-folder');
    });
  }];

  // The files of the game's folder: the saved games, and the journals of
  // sessions recorded with ?record=.
  function saveNames() {
    var names = [];
    try {
      FS.readdir(FOLDER).forEach(function (name) {
        if (FS.isFile(FS.stat(FOLDER + '/' + name).mode)) names.push(name);
      });
    } catch (e) {
      return [];
    }
    return names.sort();
  }

  function listSaves() {
    var select = byId('saves');
    var chosen = select.value;
    select.textContent = '';
    var names = saveNames();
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

  byId('download').addEventListener('click', function () {
    var name = byId('saves').value;
    screen.focus();
    if (saveNames().indexOf(name) < 0) return;
    var bytes = FS.readFile(FOLDER + '/' + name);
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  });

  byId('upload').addEventListener('click', function () { byId('file').click(); });
  byId('file').addEventListener('change', function () {
    var file = this.files[0];
    this.value = '';
    screen.focus();
    if (!file) return;
    file.arrayBuffer().then(function (buffer) {
      var bytes = new Uint8Array(buffer);
      var copy = Module._malloc(Math.max(1, bytes.length));
      HEAPU8.set(bytes, copy);
      var name, problem;
      try {
        name = callProgram('import_name', true, [file.name, copy, bytes.length]);
        if (!name) {
          Module.qmxMessage('The name ' + file.name + ' has nothing a DOS file name can hold.');
          return;
        }
        if (saveNames().indexOf(name) >= 0 && !confirm('Replace the file ' + name + '?')) return;
        problem = callProgram('import', true, [name, copy, bytes.length]);
      } finally {
        Module._free(copy);
      }
      if (problem) {
        Module.qmxMessage(file.name + ': ' + problem);
        return;
      }
      // The program named a recording .QMJ.
      var recording = /\.QMJ$/.test(name);
      store().then(function () {
        Module.qmxMessage(file.name + ' is now ' + name + ' in the game\'s folder: ' +
                          (recording ? 'replay it with ?replay=' + name + ' in the address.'
                                     : 'load it with the System menu.'));
        byId('saves').value = name;
      });
    });
  });

  // ------------------------------------------------------------ the end
  // The program has ended (Quit, Alt-X, a computer's victory, a fatal
  // error): the page says so, with what the program wrote last, and offers
  // to start again. Never a frozen picture.
  function end(title, text) {
    if (ended) return;
    ended = true;
    byId('endedText').textContent = title;
    byId('endedError').textContent = text || '';
    document.body.classList.add('ended');
    byId('again').focus();
    store();
  }
  Module.qmxEnded = function (status, text) {
    end(status === 0 ? 'Quelmordanix has ended.' : 'Quelmordanix has ended with an error (status ' + status + ').',
        text);
  };
  Module.onAbort = function (what) {
    end('Quelmordanix has stopped because of an internal error.', String(what || ''));
  };
  byId('again').addEventListener('click', function () {
    // A fresh game: the saved game, journal and replay asked for at the start are not asked again.
    ['load', 'record', 'replay', 'speed'].forEach(function (name) { params.delete(name); });
    var query = params.toString();
    location.href = location.pathname + (query ? '?' + query : '');
  });

  Module.onRuntimeInitialized = function () {
    runtimeReady = true;
    fitScreen();
    screen.focus();
  };
})();
