"""The game server under test and its clients: a server started on a free
port of 127.0.0.1 with a data folder of its own, the HTTP API, and
WebSocket clients that speak the frames of docs/PROTOCOL.md, keep the
screen they are shown, and check every frame they receive against what
their seat may see.
"""
import http.client
import json
import os
import re
import signal
import ssl
import struct
import subprocess

import websocket
import websocket._abnf

# Debian's websocket client refuses the close codes 1012 ("service
# restart", which the server sends when it restarts) and 1013 ("try again
# later": too many watch), which browsers take: they are added to the codes
# the client accepts.
for code in (1012, 1013):
    if code not in websocket._abnf.VALID_CLOSE_STATUS:
        websocket._abnf.VALID_CLOSE_STATUS += (code,)

# How long a client waits for a frame before the test fails (a hang guard,
# not a measure).
TIMEOUT = 20

PUBLIC = 0x07
CELLS = 2000


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


class Server:
    """tls: (certificate file, key file), served with --tls-cert and
    --tls-key and trusted by the clients; args: more of the command line;
    files: (soft, hard), the limit of open files it starts with."""

    def __init__(self, binary, program, data, web=None, tls=None, args=(), listen="127.0.0.1:0", files=None):
        self.data = data
        self.log_path = os.path.join(os.path.dirname(data), "server-%s.log" % os.path.basename(data))
        command = [binary, "--listen", listen, "--data", data, "--game-program", program] + list(args)
        if web:
            command += ["--web", web]
        self.context = None
        if tls:
            command += ["--tls-cert", tls[0], "--tls-key", tls[1]]
            self.context = ssl.create_default_context(cafile=tls[0])
        if files:
            command = ["prlimit", "--nofile=%d:%d" % files] + command
        if "--log" not in args:
            with open(self.log_path, "ab") as log:
                self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=log)
        else:
            self.log_path = args[list(args).index("--log") + 1]
            self.process = subprocess.Popen(command, stdout=subprocess.PIPE)
        line = self.process.stdout.readline().decode()
        found = re.fullmatch(r"quelmordanix-server: listening on (https?)://(127\.0\.0\.1:(\d+))/\n", line)
        if not found:
            self.process.kill()
            raise Failure("the server did not start: %r\n%s" % (line, self.log()))
        self.scheme = found.group(1)
        check((self.scheme == "https") == bool(tls), "the server listens for %s" % self.scheme)
        self.address = found.group(2)
        self.port = int(found.group(3))
        self.clients = []

    def log(self, limit=-1):
        """The server's log; its first `limit` characters (a log that a
        faulty server floods is read to no end)."""
        if not os.path.exists(self.log_path):  # a log being rotated
            return ""
        with open(self.log_path, errors="replace") as f:
            return f.read(limit)

    def connection(self):
        if self.context:
            return http.client.HTTPSConnection("127.0.0.1", self.port, timeout=TIMEOUT, context=self.context)
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=TIMEOUT)

    def request(self, method, path, token=None, body=None, headers=None):
        """(status, headers, body bytes) of one HTTP request."""
        connection = self.connection()
        all_headers = dict(headers or {})
        if token is not None:
            all_headers["Authorization"] = "Bearer " + token
        connection.request(method, path, body=body, headers=all_headers)
        answer = connection.getresponse()
        result = (answer.status, dict(answer.getheaders()), answer.read())
        connection.close()
        return result

    def create(self, body=None):
        status, headers, body = self.request("POST", "/api/games", body=body)
        check(status == 201, "POST /api/games: %d %r" % (status, body))
        check(headers.get("Content-Type") == "application/json", "POST /api/games: %r" % headers)
        game = json.loads(body)
        return game["game"], game["token"], game

    def describe(self, game, token):
        status, _, body = self.request("GET", "/api/games/" + game, token)
        return status, json.loads(body) if body else None

    def client(self, game, token=None, sockopt=(), sees_all=False):
        client = Client(self, game, token, sockopt, sees_all)
        self.clients.append(client)
        return client

    def signal(self, number):
        self.process.send_signal(number)

    def wait(self):
        return self.process.wait(timeout=TIMEOUT)

    def stop(self):
        """Stops the server as an administrator would, its players gone
        first (a server waits a little for their close handshakes): its exit
        status, or None if it had ended already."""
        for client in self.clients:
            client.close()
        if self.process.poll() is not None:
            return None
        self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return "no end"


def seat_key(text):
    return [ord(c) for c in text]


class Client:
    """One WebSocket connection: the screen it is shown, its status, the
    tones it heard, every byte it received; and, on every frame, the check
    that it belongs to the seat: a cell's attribute is the public one or
    this seat's own private one (0x40 + slot), a tone is the public one
    (440 Hz) or this seat's (1000 + slot Hz). A spectator (its status's
    "you" is null) has no private screen. `sees_all`: no check (the
    replay of a game that is over shows every screen)."""

    def __init__(self, server, game, token=None, sockopt=(), sees_all=False):
        self.sees_all = sees_all
        scheme = "wss" if server.context else "ws"
        self.ws = websocket.create_connection("%s://%s/api/games/%s/play" % (scheme, server.address, game),
                                              timeout=TIMEOUT, sslopt={"context": server.context}, sockopt=sockopt)
        self.page = bytearray(b" \x07" * CELLS)
        self.cursor = None
        self.mode = None
        self.status = None
        self.tones = []
        self.received = []
        self.end = None
        self.closed = None
        self.slots_seen = set()
        if token is not None:
            self.join(token)

    # ------------------------------------------------------------ sending

    def send(self, data):
        self.ws.send_binary(bytes(data))

    def join(self, token):
        raw = token.encode()
        self.send(bytes([17]) + struct.pack("<H", len(raw)) + raw)

    def key(self, code):
        self.send(bytes([32]) + struct.pack("<H", code))

    def type(self, text):
        for c in text:
            self.key(ord(c))

    def close(self):
        self.ws.close()
        self.ws.shutdown()

    # ------------------------------------------------------------ receiving

    def you(self):
        return self.status["you"] if self.status else None

    def allowed_attributes(self):
        if self.sees_all:
            return set(range(256))
        return {PUBLIC} | {0x40 + slot for slot in self.slots_seen if slot}

    def receive(self):
        """One frame (its kind), or "closed" when the server has closed."""
        while True:
            opcode, data = self.ws.recv_data(control_frame=True)
            if opcode == websocket.ABNF.OPCODE_CLOSE:
                code = struct.unpack(">H", data[:2])[0] if len(data) >= 2 else None
                self.closed = (code, data[2:].decode())
                self.ws.shutdown()  # as a browser does once the close is answered
                return "closed"
            if opcode == websocket.ABNF.OPCODE_BINARY:
                break
            check(opcode in (websocket.ABNF.OPCODE_PING, websocket.ABNF.OPCODE_PONG), "a text message")
        self.received.append(bytes(data))
        kind = data[0]
        if kind == 1:
            first, count = struct.unpack("<HH", data[1:5])
            cells = data[5:]
            check(len(cells) == 2 * count and first + count <= CELLS, "a bad video frame")
            for i in range(count):
                check(cells[2 * i + 1] in self.allowed_attributes(),
                      "seat %s was sent a cell of attribute %#x" % (self.you(), cells[2 * i + 1]))
            self.page[2 * first:2 * (first + count)] = cells
        elif kind == 2:
            self.cursor = struct.unpack("<hhBB", data[1:])
        elif kind == 3:
            self.mode = data[1]
            self.page[:] = b" \x07" * CELLS
        elif kind == 4:
            hz, ms = struct.unpack("<HH", data[1:])
            check(hz == 440 or self.sees_all or hz - 1000 in self.slots_seen - {0, None},
                  "seat %s was sent a tone of %d Hz" % (self.you(), hz))
            self.tones.append(hz)
        elif kind == 8:
            status, size = struct.unpack("<iH", data[1:7])
            self.end = (status, data[7:7 + size].decode())
        elif kind == 16:
            (size,) = struct.unpack("<H", data[1:3])
            self.status = json.loads(data[3:3 + size])
            # The seat this connection is: its own private screen only.
            self.slots_seen = {self.status["you"]}
        else:
            raise Failure("a frame of kind %d to a client" % kind)
        return kind

    def until(self, condition, what):
        while not condition(self):
            if self.receive() == "closed":
                raise Failure("closed with %r while waiting for %s" % (self.closed, what))

    def until_closed(self):
        while self.receive() != "closed":
            pass
        return self.closed

    def row(self, row):
        return bytes(self.page[2 * 80 * row:2 * 80 * (row + 1):2]).decode("cp437").rstrip()

    def shows(self, row, text):
        return lambda c: c.row(row).startswith(text)

    def text(self):
        return self.status["text"] if self.status else None
