// The page as the client of a game server (docs/PROTOCOL.md): served by the
// server at /game/ID with the seat's token after '#', the program runs the
// client loop (--join) instead of the game. This part opens the page's
// WebSocket when the program asks for it, hands the program what arrives
// (its exported qmx_net_... functions) and sends what the program says,
// connects again by itself when the connection drops or the server
// restarts, waiting longer each time, and shows beside the picture the
// program's status line (whose turn, who is there, how many watch) and,
// for the game's creator, the players' links and the spectators' link. A
// spectator's link, or a finished game's #replay, opens the game to watch:
// the program sends no key. Served as a file of its own (not at /game/ID),
// the page is the game alone and none of this runs.
(function () {
  'use strict';

  var place = /^\/game\/([0-9a-f]{16})$/.exec(location.pathname);
  if (!place) return;
  var game = place[1];
  // The game is at the server: this tab plays none in the browser's folder,
  // which it neither reads nor holds, so that it plays beside any other tab.
  Module.qmxOnline = true;
  var token = location.hash.slice(1);
  var FIRST_RETRY_MS = 250;
  var LONGEST_RETRY_MS = 8000;
  var byId = function (id) { return document.getElementById(id); };

  document.body.classList.add('online');
  if (!/^([0-9a-f]{32}|replay)$/.test(token)) {
    Module.noInitialRun = true;
    byId('status').textContent = 'This link has no seat: the part after # is missing. ' +
        'Ask the game\'s creator for your link.';
    return;
  }
  // The seat's link, without what the address may add after the page's
  // name (?mute is the page's own).
  Module.arguments = ['--join', location.origin + location.pathname + '#' + token];

  // ------------------------------------------------------------ the socket
  var socket = null;
  var retrying = null;   // the timer of the next attempt
  var retry = FIRST_RETRY_MS;
  var down = false;      // the program was told the connection is lost
  var left = false;      // the page was left for another
  var finished = false;  // the program has ended

  function connect() {
    retrying = null;
    if (socket) socket.close();
    var scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
    var opened = new WebSocket(scheme + '//' + location.host + '/api/games/' + game + '/play');
    socket = opened;
    socket.binaryType = 'arraybuffer';
    socket.onopen = function () {
      if (socket !== opened) return;
      retry = FIRST_RETRY_MS;
      down = false;
      Module._qmx_net_open();
    };
    socket.onmessage = function (event) {
      if (socket !== opened || finished || !(event.data instanceof ArrayBuffer)) return;
      var bytes = new Uint8Array(event.data);
      var copy = Module._malloc(Math.max(1, bytes.length));
      HEAPU8.set(bytes, copy);
      try {
        Module._qmx_net_message(copy, bytes.length);
      } finally {
        Module._free(copy);
      }
    };
    socket.onclose = function (event) {
      // A socket the page let go says nothing more.
      if (socket !== opened) return;
      socket = null;
      if (finished) return;
      // A drop (no close from the server) or a server restarting: again.
      if (event.code === 1006 || event.code === 1012) {
        if (!down) Module._qmx_net_lost();
        down = true;
        retrying = setTimeout(connect, retry);
        retry = Math.min(retry * 2, LONGEST_RETRY_MS);
        return;
      }
      var size = event.reason.length * 4 + 1;
      var reason = Module._malloc(size);
      stringToUTF8(event.reason, reason, size);
      try {
        Module._qmx_net_closed(event.code, reason);
      } finally {
        Module._free(reason);
      }
    };
  }

  // A page left for another may be kept by the browser, asleep, to come
  // back to: it leaves its seat meanwhile, so that the others see it away,
  // and joins again when it is shown again.
  window.addEventListener('pagehide', function () {
    if (finished) return;
    clearTimeout(retrying);
    retrying = null;
    if (socket) socket.close();
    socket = null;
    left = true;
  });
  window.addEventListener('pageshow', function () {
    if (!left || finished) return;
    left = false;
    connect();
  });

  Module.qmxConnect = connect;
  Module.qmxSend = function (bytes, size) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(HEAPU8.slice(bytes, bytes + size));
  };

  var ended = Module.qmxEnded;
  Module.qmxEnded = function (status, text) {
    finished = true;
    if (socket) socket.close();
    ended(status, text);
  };

  // ------------------------------------------------------------ beside the picture
  // The program's status line: whose turn it is, who is there, the
  // connection. When it changes, the players may have changed too.
  var shown = null;
  Module.qmxStatus = function (text) {
    byId('status').textContent = text;
    if (text !== shown) showLinks();
    shown = text;
  };

  // The players' links, which only the creator's token gets for every
  // seat (another seat gets its own alone, which it has), and the
  // spectators' link, which only the creator gives.
  function showLinks() {
    if (token === 'replay') return;
    fetch('/api/games/' + game, {headers: {Authorization: 'Bearer ' + token}}).then(function (answer) {
      return answer.ok ? answer.json() : null;
    }).then(function (answer) {
      var prefix = location.origin + '/game/' + game + '#';
      var seats = answer && Array.isArray(answer.seats) ? answer.seats.filter(function (seat) {
        return typeof seat.invitation === 'string' && seat.invitation.indexOf(prefix) === 0;
      }) : [];
      var links = seats.map(function (seat) { return [String(seat.name), seat.invitation]; });
      if (links.length < 2) links = [];
      if (answer && typeof answer.spectate === 'string' && answer.spectate.indexOf(prefix) === 0 &&
          answer.spectate !== prefix + token) {
        links.push(['Spectators', answer.spectate]);
      }
      var list = byId('links');
      list.textContent = '';
      links.forEach(function (pair) {
        var item = document.createElement('li');
        var link = document.createElement('code');
        item.textContent = pair[0] + ': ';
        link.textContent = pair[1];
        item.appendChild(link);
        list.appendChild(item);
      });
      byId('invitations').hidden = links.length === 0;
    }).catch(function () {});
  }
})();
