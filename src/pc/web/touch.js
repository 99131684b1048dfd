// The page's own keys, for a phone or a tablet, or for a player who asks
// for them: buttons below the picture (beside it in landscape), each with
// the name of its key in the headless machine's key scripts (data-key),
// which the program takes as the same key of a PC keyboard. Which of them
// show follows what the screen waits for, as the program reads it from
// the screen (ScreenWait): a yes/no question shows Y and N large, the star
// map's picker the cursor keys, a number field the digits; "More keys"
// shows them all. A cursor key or Backspace held down repeats, but only
// when the program waits for a key and has none. The keyboard key opens
// the device's own keyboard, whose characters go to the program one by one.
var QmxTouch = (function () {
  'use strict';

  var HOLD_MS = 500;    // a key held this long starts to repeat,
  var REPEAT_MS = 100;  // at most this often
  var REPEATING = ['Up', 'Down', 'Left', 'Right', 'PgUp', 'PgDn', 'Home', 'End', 'Backspace'];
  var STORED = 'qmx-touch-keys';  // 'on' or 'off', once the player chose

  // The keys, in clusters: [data-key, label, what a screen reader says];
  // the two buttons that are no key have a data-action instead.
  var ACTIONS = ['keyboard', 'more'];
  var LETTERS = 'yntirdabspgfcloq'.split('').map(function (c) { return [c, c.toUpperCase()]; });
  var PAD = [['Home', 'Home'], ['Up', '\u2191', 'Up'], ['PgUp', 'PgUp', 'Page up'],
             ['Left', '\u2190', 'Left'], null, ['Right', '\u2192', 'Right'],
             ['End', 'End'], ['Down', '\u2193', 'Down'], ['PgDn', 'PgDn', 'Page down']];
  var DIGITS = '123456789'.split('').map(function (c) { return [c, c]; })
      .concat([['Backspace', '\u232b', 'Backspace'], ['0', '0'], null]);
  var MAIN = [['Esc', 'Esc', 'Escape'], ['Alt-X', 'Alt-X', 'Alt X: quit'],
              ['keyboard', '\u2328', 'Type with the keyboard'], ['Enter', 'Enter'],
              ['more', 'More', 'More keys']];

  var DIGIT_KEYS = '0123456789'.split('');
  var CURSOR_KEYS = ['Up', 'Down', 'Left', 'Right', 'PgUp', 'PgDn', 'Home', 'End'];
  // What each kind of wait takes besides its letters (the program names
  // those), and which of it is shown large. Alt-X, which asks to quit, and
  // "More keys" are always there.
  var SCREENS = {
    any: {keys: ['Enter', 'Esc'], large: ['Enter']},
    question: {keys: ['Enter'], large: ['y', 'n']},
    number: {keys: DIGIT_KEYS.concat(['Backspace', 'Enter', 'Esc']), large: DIGIT_KEYS},
    text: {keys: ['keyboard'].concat(DIGIT_KEYS, ['Backspace', 'Enter', 'Esc']), large: ['keyboard']},
    picker: {keys: CURSOR_KEYS.concat(['Enter', 'Esc']), large: ['Up', 'Down', 'Left', 'Right', 'Enter']},
    menu: {keys: CURSOR_KEYS.concat(['Enter']), large: []},
    popup: {keys: ['Up', 'Down', 'Enter', 'Esc'], large: []}
  };
  var ALWAYS = ['Alt-X', 'more'];

  var panel = null;
  var toggle = null;
  var typing = null;
  var press = null;
  var buttons = {};
  var screen = {kind: 'any', letters: ''};
  var more = false;
  var held = null;

  function button(key) {
    var element = document.createElement('button');
    element.type = 'button';
    element.dataset[ACTIONS.indexOf(key[0]) >= 0 ? 'action' : 'key'] = key[0];
    element.textContent = key[1];
    element.classList.toggle('word', key[1].length > 1);
    if (key[2]) element.setAttribute('aria-label', key[2]);
    buttons[key[0]] = element;
    return element;
  }

  function nameOf(element) {
    return element.dataset.key || element.dataset.action;
  }

  function cluster(name, keys) {
    var group = document.createElement('div');
    group.className = 'cluster ' + name;
    keys.forEach(function (key) {
      group.appendChild(key ? button(key) : document.createElement('span'));
    });
    panel.appendChild(group);
  }

  // ------------------------------------------------------------ pressing
  function pressed(name) {
    if (name === 'more') {
      more = !more;
      show(screen.kind, screen.letters);
    } else {
      press(name);
    }
  }

  // A phone opens its keyboard for a field focused by a click, not sooner.
  function openKeyboard() {
    if (document.activeElement === typing) typing.blur(); else typing.focus();
  }

  function release() {
    if (!held) return;
    clearTimeout(held.timer);
    held.element.classList.remove('down');
    held = null;
  }

  function hold(element) {
    release();
    var name = nameOf(element);
    held = {element: element, timer: null};
    element.classList.add('down');
    pressed(name);
    if (REPEATING.indexOf(name) < 0) return;
    // A repeat waits until the program has taken the last key.
    function repeat() {
      if (Module.qmxWaiting) press(name);
      held.timer = setTimeout(repeat, REPEAT_MS);
    }
    held.timer = setTimeout(repeat, HOLD_MS);
  }

  // ------------------------------------------------------------ the device's keyboard
  // What changes in the field goes to the program as Backspaces and
  // characters, as the keyboard types them: so a word the keyboard
  // completes or corrects comes out right too. The field keeps a mark
  // before what is typed, so that Backspace has something to take when
  // nothing was typed; a character the program did not take (an accent
  // still being composed) is taken back without a Backspace.
  var MARK = ['_'];
  var typed = [];  // the field's characters ...
  var taken = [];  // ... and whether each went to the program
  var composing = false;

  function clearTyping() {
    typing.value = MARK.join('');
    typed = MARK.slice();
    taken = MARK.map(function () { return true; });
  }

  function typingChanged() {
    var now = Array.from(typing.value);
    var same = 0;
    while (same < typed.length && same < now.length && typed[same] === now[same]) ++same;
    for (var i = typed.length - 1; i >= same; --i) {
      if (taken[i]) press('Backspace');
    }
    taken.length = same;
    now.slice(same).forEach(function (c) { taken.push(press(c)); });
    typed = now;
    if (!composing) clearTyping();
  }

  // ------------------------------------------------------------ showing
  function showPanel(on) {
    document.body.classList.toggle('touch', on);
    toggle.textContent = 'Touch keys: ' + (on ? 'on' : 'off');
    toggle.setAttribute('aria-pressed', String(on));
    if (!on) typing.blur();
  }

  // What the screen waits for: the name of a kind of SCREENS, and the
  // letters that choose something there.
  function show(kind, letters) {
    screen = {kind: SCREENS[kind] ? kind : 'any', letters: letters || ''};
    var wanted = SCREENS[screen.kind];
    panel.dataset.screen = screen.kind;
    Object.keys(buttons).forEach(function (key) {
      var letter = key.length === 1 && key >= 'a' && key <= 'z';
      var shown = more || ALWAYS.indexOf(key) >= 0 ||
          (letter ? screen.letters.indexOf(key) >= 0 : wanted.keys.indexOf(key) >= 0);
      buttons[key].hidden = !shown;
      buttons[key].classList.toggle('large', !more && wanted.large.indexOf(key) >= 0);
    });
    buttons.more.textContent = more ? 'Fewer' : 'More';
    buttons.more.setAttribute('aria-pressed', String(more));
    Array.from(panel.querySelectorAll('.cluster')).forEach(function (group) {
      group.hidden = !group.querySelector('button:not([hidden])');
    });
    // The device's keyboard closes when nothing is to be typed.
    if (buttons.keyboard.hidden && document.activeElement === typing) typing.blur();
  }

  // The panel, its toggle on the page's bar, and what gives a key to the
  // program: press(name), with the name of a key script, answers whether
  // the program took it.
  function attach(keysPanel, toggleButton, pressKey) {
    panel = keysPanel;
    toggle = toggleButton;
    press = pressKey;
    cluster('letters', LETTERS);
    cluster('pad', PAD);
    cluster('digits', DIGITS);
    cluster('main', MAIN);
    typing = document.createElement('input');
    typing.id = 'typing';
    typing.setAttribute('aria-label', 'Typing for the game');
    ['autocomplete', 'autocorrect', 'autocapitalize'].forEach(function (name) { typing.setAttribute(name, 'off'); });
    typing.spellcheck = false;
    panel.appendChild(typing);
    clearTyping();
    typing.addEventListener('compositionstart', function () { composing = true; });
    typing.addEventListener('compositionend', function () { composing = false; typingChanged(); });
    typing.addEventListener('input', typingChanged);

    // The key a finger (or the mouse) went down on last: the click that
    // follows lands on whatever is there once the screen has answered.
    var touched = null;
    panel.addEventListener('pointerdown', function (event) {
      var element = event.target.closest('button');
      touched = element;
      if (!element || event.button > 0) return;
      // The button takes no focus: a keyboard's keys stay the game's.
      event.preventDefault();
      if (element === buttons.keyboard) return;
      element.setPointerCapture(event.pointerId);
      hold(element);
    });
    ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function (name) {
      panel.addEventListener(name, release);
    });
    panel.addEventListener('click', function (event) {
      var element = event.target.closest('button');
      // A click that no pointer made: a keyboard's or a screen reader's.
      var unpointed = event.detail === 0;
      if (element === buttons.keyboard && (unpointed || touched === element)) {
        openKeyboard();
      } else if (element && unpointed) {
        pressed(nameOf(element));
      }
      touched = null;
    });
    panel.addEventListener('contextmenu', function (event) { event.preventDefault(); });

    var chosen = null;
    try { chosen = localStorage.getItem(STORED); } catch (e) {}
    var touchScreen = navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;
    showPanel(chosen ? chosen === 'on' : touchScreen);
    toggle.addEventListener('click', function () {
      var on = !document.body.classList.contains('touch');
      showPanel(on);
      try { localStorage.setItem(STORED, on ? 'on' : 'off'); } catch (e) {}
    });
    show('any', '');
  }

  // The device's keyboard's field, whose keys are the game's.
  function isTyping(element) {
    return element === typing;
  }

  return {attach: attach, show: show, isTyping: isTyping};
})();
