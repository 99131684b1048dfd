// The picture on the page. The program sends its 720 x 400 picture twice
// where it changes: as it is, to a hidden canvas (the tests read it back),
// and scaled to the pixels the visible canvas takes on the display, which
// the browser then shows as it is: a browser redraws the whole of a scaled
// canvas for its least change, which a blinking cursor would pay several
// times a second. The cursor blinks by the page's timer, which asks the
// program to show the next phase without waking it from its wait.
var QmxScreen = (function () {
  'use strict';

  var screen = null;
  var screenContext = null;
  var pictureContext = null;
  var stage = null;
  var blinkTimer = null;

  function attach(visible, hidden, around) {
    screen = visible;
    // Shown without waiting for the page's next frame: a blink of the cursor
    // costs the browser half as much (a text screen has nothing to tear).
    screenContext = screen.getContext('2d', {desynchronized: true});
    pictureContext = hidden.getContext('2d');
    stage = around;
  }

  // Copies the rectangle (x, y, w, h) of an RGBA image in the program's
  // memory at `rgba`, `width` pixels a row, onto a canvas.
  function copy(context, rgba, width, x, y, w, h) {
    var image = context.createImageData(w, h);
    for (var row = 0; row < h; ++row) {
      var from = rgba + ((y + row) * width + x) * 4;
      image.data.set(HEAPU8.subarray(from, from + w * 4), row * w * 4);
    }
    context.putImageData(image, x, y);
  }

  // The screen as large as the stage allows in the 4:3 shape of a CRT, in
  // the display's own pixels; the program draws it again at that size.
  function fit(program) {
    var width = stage.clientWidth;
    var height = stage.clientHeight;
    if (width * 3 > height * 4) width = height * 4 / 3; else height = width * 3 / 4;
    var ratio = window.devicePixelRatio || 1;
    var pixelsWide = Math.max(1, Math.floor(width * ratio));
    var pixelsHigh = Math.max(1, Math.floor(height * ratio));
    screen.style.width = pixelsWide / ratio + 'px';
    screen.style.height = pixelsHigh / ratio + 'px';
    if (screen.width !== pixelsWide || screen.height !== pixelsHigh) {
      screen.width = pixelsWide;
      screen.height = pixelsHigh;
    }
    program('screen_size', false, [pixelsWide, pixelsHigh]);
  }

  // The program's picture changed: (x, y, w, h) of the whole 720 x 400 one.
  function putPicture(rgba, x, y, w, h) {
    copy(pictureContext, rgba, 720, x, y, w, h);
  }

  // The screen changed: (x, y, w, h) of the whole screen, `width` pixels a row.
  function putScreen(rgba, width, x, y, w, h) {
    copy(screenContext, rgba, width, x, y, w, h);
  }

  // The cursor's next phase in ms milliseconds (never when ms < 0), shown
  // by `blink` while the program still waits for a key; `blink` answers
  // when the next one is due.
  function blinkCursorIn(ms, blink) {
    clearTimeout(blinkTimer);
    blinkTimer = ms < 0 ? null : setTimeout(function () {
      blinkTimer = null;
      var next = blink();
      if (next !== undefined) blinkCursorIn(next, blink);
    }, Math.ceil(ms));
  }

  return {attach: attach, fit: fit, putPicture: putPicture, putScreen: putScreen, blinkCursorIn: blinkCursorIn};
})();
