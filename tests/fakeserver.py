"""A small game server of our own for the clients' tests: the HTTP API and
the WebSocket of docs/PROTOCOL.md, with no game behind them. The test says
what a game's seat sees (its status and screen, sent whole on every join),
pushes frames to the seat's connection, drops it, closes it with a code,
and reads back the frames the client sent. It also serves the page's files
at /game/, as the real server does.

Runs on an asyncio loop of its own in a thread; every method is called from
the test's thread. Standard library only, TLS from the ssl module.
"""
import asyncio
import base64
import hashlib
import json
import os
import secrets
import ssl
import struct
import threading
import time

GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"
# The PC's graphic forms of codes 1 to 31, which Python's cp437 takes for controls.
LOW_GLYPHS = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
CP437 = {}
for _code in range(255, -1, -1):
    _glyph = LOW_GLYPHS[_code - 1] if 1 <= _code < 32 else "⌂" if _code == 127 else bytes([_code]).decode("cp437")
    CP437[_glyph] = _code


# ------------------------------------------------------------------ frames

def video(first, cells):
    return bytes([1]) + struct.pack("<HH", first, len(cells) // 2) + bytes(cells)


def cursor(row, column, start, end):
    return bytes([2]) + struct.pack("<hhBB", row, column, start, end)


def mode(number):
    return bytes([3, number])


def tone(hz, ms):
    return bytes([4]) + struct.pack("<HH", hz, ms)


def end(status, message):
    text = message.encode()
    return bytes([8]) + struct.pack("<iH", status, len(text)) + text


def status(fields):
    text = json.dumps(fields).encode()
    return bytes([16]) + struct.pack("<H", len(text)) + text


def decode_client(frame):
    """A frame of the client's: ("join", token), ("key", code), ("break", which), or ("?", bytes)."""
    kind = frame[0] if frame else None
    if kind == 17 and len(frame) >= 3:
        return ("join", frame[3:3 + struct.unpack("<H", frame[1:3])[0]].decode())
    if kind == 32 and len(frame) == 3:
        return ("key", struct.unpack("<H", frame[1:3])[0])
    if kind == 33 and len(frame) == 2:
        return ("break", frame[1])
    return ("?", bytes(frame))


def screen_frames(screen, mono=False):
    """The frames of a whole screen in the headless golden form (tmux_e2e.Screen): mode, cells, cursor."""
    cells = bytearray()
    for row in range(25):
        for column in range(80):
            cells.append(CP437[screen.text[row][column]])
            cells.append(screen.attributes[row][column])
    shown, row, column = screen.cursor
    shape = (11, 12) if mono else (6, 7)
    return [mode(7 if mono else 3), video(0, cells), cursor(row, column, *(shape if shown else (32, 0)))]


# ------------------------------------------------------------------ the server

class Game:
    def __init__(self, game_id, token):
        self.id = game_id
        self.token = token
        self.status = {"protocol": 1, "game": game_id, "state": "setup", "you": 0, "keyboard": 0,
                       "private": False, "gameTurn": 0, "seats": [], "text": "the setup"}
        self.screen = []      # the frames of the whole screen, sent on every join
        self.seats = []       # for GET /api/games/ID: dicts of slot, name, invitation, connected
        self.spectate = None  # for GET /api/games/ID: the spectators' link
        self.joins = 0
        self.accepting = True  # False: a connection is dropped at once, as by a server that is down
        self.received = []    # what the clients sent after their join, decoded
        self.connections = []


class Connection:
    """One WebSocket of a client, the server's side."""

    def __init__(self, reader, writer):
        self.reader = reader
        self.writer = writer
        self.closing = False  # the server's close is sent

    async def receive(self):
        """The next message's bytes, or None once the connection is closed or gone."""
        message = b""
        try:
            while True:
                head = await self.reader.readexactly(2)
                fin, opcode, length = head[0] & 0x80, head[0] & 0x0F, head[1] & 0x7F
                if length == 126:
                    length = struct.unpack(">H", await self.reader.readexactly(2))[0]
                elif length == 127:
                    length = struct.unpack(">Q", await self.reader.readexactly(8))[0]
                mask = await self.reader.readexactly(4) if head[1] & 0x80 else b"\0\0\0\0"
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(await self.reader.readexactly(length)))
                if opcode == 8:
                    # The close handshake: the client's answer, or its own close answered.
                    if not self.closing:
                        self.closing = True
                        self.send_raw(0x88, payload[:2])
                    self.writer.close()
                    return None
                if opcode == 9:
                    self.send_raw(0x8A, payload)
                    continue
                if opcode == 10:
                    continue
                message += payload
                if fin:
                    return message
        except (asyncio.IncompleteReadError, ConnectionError):
            return None

    def send_raw(self, first, payload):
        if len(payload) < 126:
            head = struct.pack(">BB", first, len(payload))
        elif len(payload) < 65536:
            head = struct.pack(">BBH", first, 126, len(payload))
        else:
            head = struct.pack(">BBQ", first, 127, len(payload))
        self.writer.write(head + payload)

    def send(self, frame):
        self.send_raw(0x82, frame)

    def close(self, code, reason):
        """Sends the server's close; the reader ends the connection with the client's answer, or a
        little later without one."""
        if self.closing or self.writer.is_closing():
            return
        self.closing = True
        self.send_raw(0x88, struct.pack(">H", code) + reason.encode())
        asyncio.get_running_loop().call_later(2, self.writer.close)

    def drop(self):
        """The connection gone without a word, as when a network fails."""
        self.writer.transport.abort()


class FakeServer:
    def __init__(self, files=None, certificate=None):
        """files: the page's folder served at /game/; certificate: (certificate file, key file) for TLS."""
        self.files = files
        self.games = {}
        self.lock = threading.Lock()
        self.loop = asyncio.new_event_loop()
        self.thread = threading.Thread(target=self.loop.run_forever, daemon=True)
        self.thread.start()
        context = None
        if certificate:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*certificate)
        self.server = self.call(asyncio.start_server(self.handle, "127.0.0.1", 0, ssl=context))
        self.port = self.server.sockets[0].getsockname()[1]
        self.origin = "%s://127.0.0.1:%d" % ("https" if certificate else "http", self.port)

    def call(self, coroutine):
        return asyncio.run_coroutine_threadsafe(coroutine, self.loop).result(10)

    def stop(self):
        async def shut():
            self.server.close()
            for game in self.games.values():
                for connection in game.connections:
                    connection.drop()
        self.call(shut())
        self.loop.call_soon_threadsafe(self.loop.stop)
        self.thread.join(5)

    # -------------------------------------------------------------- the test's side

    def new_game(self):
        game = Game(secrets.token_hex(8), secrets.token_hex(16))
        with self.lock:
            self.games[game.id] = game
        return game

    def link(self, game):
        return "%s/game/%s#%s" % (self.origin, game.id, game.token)

    def push(self, game, frames):
        """Sends frames to every connection of the game."""
        async def send():
            for connection in game.connections:
                for frame in frames:
                    connection.send(frame)
        self.call(send())

    def drop(self, game):
        async def drop():
            for connection in game.connections:
                connection.drop()
        self.call(drop())

    def close(self, game, code, reason):
        async def close():
            for connection in game.connections:
                connection.close(code, reason)
        self.call(close())

    def wait(self, condition, what, timeout=20.0):
        """Waits until condition() holds; False when it never did."""
        end_at = time.monotonic() + timeout
        while time.monotonic() < end_at:
            with self.lock:
                if condition():
                    return True
            time.sleep(0.02)
        return False


    # -------------------------------------------------------------- HTTP

    async def handle(self, reader, writer):
        try:
            request = (await reader.readline()).decode("latin-1").split()
            headers = {}
            while True:
                line = (await reader.readline()).decode("latin-1")
                if line in ("\r\n", "\n", ""):
                    break
                name, _, value = line.partition(":")
                headers[name.strip().lower()] = value.strip()
            if len(request) != 3:
                writer.close()
                return
            method, target = request[0], request[1]
            await reader.readexactly(int(headers.get("content-length", "0")))
            if headers.get("upgrade", "").lower() == "websocket":
                await self.websocket(reader, writer, target, headers)
                return
            code, kind, body = self.answer(method, target, headers)
            writer.write(("HTTP/1.1 %d %s\r\nContent-Type: %s\r\nContent-Length: %d\r\nConnection: close\r\n\r\n"
                          % (code, "OK" if code < 300 else "Error", kind, len(body))).encode() + body)
            await writer.drain()
            writer.close()
        except (asyncio.IncompleteReadError, ConnectionError, ssl.SSLError):
            writer.close()

    def answer(self, method, target, headers):
        as_json = lambda code, value: (code, "application/json", json.dumps(value).encode())  # noqa: E731
        nothing = as_json(404, {"error": "no such game"})
        target = target.split("?")[0]
        parts = target.split("/")
        if method == "POST" and target == "/api/games":
            game = self.new_game()
            return as_json(201, {"game": game.id, "creator": self.link(game), "token": game.token})
        if method == "GET" and len(parts) == 4 and parts[:3] == ["", "api", "games"]:
            game = self.games.get(parts[3])
            if not game or headers.get("authorization") != "Bearer " + game.token:
                return nothing
            return as_json(200, {"game": game.id, "state": game.status["state"], "gameTurn": 0, "keyboard": 0,
                                 "private": False, "seats": game.seats, "spectate": game.spectate, "end": None})
        if method == "GET" and len(parts) == 3 and parts[1] == "game" and self.files:
            name = "index.html" if parts[2] in self.games else parts[2]
            path = os.path.join(self.files, name)
            if "/" not in name and os.path.isfile(path):
                kind = {".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm"}
                with open(path, "rb") as f:
                    return 200, kind.get(os.path.splitext(name)[1], "application/octet-stream"), f.read()
        return nothing

    # -------------------------------------------------------------- the WebSocket

    async def websocket(self, reader, writer, target, headers):
        parts = target.split("/")
        with self.lock:
            down = len(parts) > 3 and parts[3] in self.games and not self.games[parts[3]].accepting
        if down:
            writer.transport.abort()
            return
        accept = base64.b64encode(hashlib.sha1((headers["sec-websocket-key"] + GUID).encode()).digest()).decode()
        writer.write(("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Accept: %s\r\n\r\n" % accept).encode())
        connection = Connection(reader, writer)
        game = self.games.get(parts[3]) if len(parts) == 5 and parts[4] == "play" else None
        join = decode_client(await connection.receive() or b"")
        if not game or join != ("join", game.token):
            connection.close(4004, "no such game")
            await connection.receive()
            return
        with self.lock:
            game.joins += 1
            game.connections.append(connection)
        connection.send(status(game.status))
        for frame in game.screen:
            connection.send(frame)
        while True:
            message = await connection.receive()
            if message is None:
                break
            with self.lock:
                game.received.append(decode_client(message))
        with self.lock:
            game.connections.remove(connection)
