#!/usr/bin/python3
"""A stand-in for the game program in the server's tests. It is started as
the server starts the real one,

  fakegame.py --remote FD [--replay OLD --replay-speed SPEED] [--record JOURNAL]

and speaks the frames of docs/PROTOCOL.md on the stream socket FD: a u32
byte count, then the frame. It plays a tiny game of its own, driven by the
keys it is sent (their character codes):

  S   the setup is over: the humans are Ann (1), Bob (2) and Cat (4); the
      keyboard goes to Ann, on the public screen
  G   the holder goes ahead: his private screen, "ORDERS OF <NAME>"
  N   the turn passes to the next human, on the public screen
  H   as N, but the keyboard frame goes out only once the next key has come
      in (that key, stamped with the old holder, is then dropped)
  T   a tone: 440 Hz on the public screen, 1000 + slot Hz on a private one
  F   a flood of 3000 whole pages, then "FLOOD DONE"
  B   a broken frame (a kind the game never sends)
  C   a crash: the process ends at once, saying nothing
  P   taken as a key, but a replay of it crashes
  Q   the game ends: an `end` frame, status 0
  any other key is written on the screen at the cursor.

Every cell it draws on slot N's private screen has the attribute 0x40 + N,
every public cell 0x07: a test can tell from any frame whose screen it came
from. A key whose stamp is not the holder's is dropped and said so on
standard error ("dropped key K from slot S").

Its journal is the keys it took, one "SLOT KEY" line each (never C nor B), flushed
as they come; --replay takes the keys of such a journal again first, as
fast as it can, then goes on with the socket. Without --record (a replay
to watch) it keeps no journal.
"""
import os
import select
import socket
import struct
import sys

NAMES = {1: b"Ann", 2: b"Bob", 4: b"Cat"}
CELLS = 2000


def frame(kind, payload=b""):
    data = bytes([kind]) + payload
    return struct.pack("<I", len(data)) + data


class Game:
    def __init__(self, sock, journal):
        self.sock = sock
        self.journal = journal
        self.keyboard = 0          # the slot that holds the keyboard
        self.private = False
        self.turn = 0
        self.humans = []
        self.pages = {}            # audience -> bytearray of cells
        self.cursor = {}           # audience -> cell
        self.pending = False       # a hand-over whose frame waits for a key
        self.replaying = False

    # ------------------------------------------------------------ output

    def send(self, data):
        self.sock.sendall(data)

    def audience(self):
        return self.keyboard if self.private else 0

    def attribute(self):
        return 0x40 + self.keyboard if self.private else 0x07

    def page(self):
        audience = self.audience()
        if audience not in self.pages:
            self.pages[audience] = bytearray(b" \x07" * CELLS)
            self.cursor[audience] = 160
            attribute = self.attribute()
            for i in range(CELLS):
                self.pages[audience][2 * i + 1] = attribute
        return self.pages[audience]

    def write(self, row, text):
        page = self.page()
        attribute = self.attribute()
        for i in range(80):
            page[2 * (row * 80 + i)] = text[i] if i < len(text) else 0x20
            page[2 * (row * 80 + i) + 1] = attribute

    def whole(self):
        page = self.page()
        cell = self.cursor[self.audience()]
        self.send(frame(3, bytes([3])) + frame(1, struct.pack("<HH", 0, CELLS) + bytes(page))
                  + frame(2, struct.pack("<hhBB", cell // 80, cell % 80, 6, 7)))

    def hand_over(self, slot, private):
        self.keyboard, self.private = slot, private
        self.send(frame(5, struct.pack("<BBh", slot, 1 if private else 0, self.turn)))
        if private:
            self.write(0, b"ORDERS OF " + NAMES[slot].upper())
        else:
            self.write(0, b"WAITING FOR " + NAMES[slot].upper())
        self.whole()

    def next_human(self):
        at = self.humans.index(self.keyboard)
        if at + 1 == len(self.humans):
            self.turn += 1
        return self.humans[(at + 1) % len(self.humans)]

    # ------------------------------------------------------------ input

    def start(self):
        self.send(frame(5, struct.pack("<BBh", 0, 0, 0)))
        self.write(0, b"FAKE GAME")
        self.whole()

    def take(self, slot, key):
        """A seat key from the server (or the journal)."""
        if self.pending:
            # The key that tells the server of the hand-over.
            self.pending = False
            stale = slot != self.keyboard
            if stale:
                print("dropped key %d from slot %d" % (key, slot), file=sys.stderr, flush=True)
            self.hand_over(self.keyboard, False)
            if stale:
                return
        if slot != self.keyboard:
            print("dropped key %d from slot %d" % (key, slot), file=sys.stderr, flush=True)
            return
        char = key & 0xFF
        if char == ord("C"):
            os._exit(70)
        if char == ord("B"):
            self.send(frame(17, struct.pack("<H", 0)))
            return
        if char == ord("P") and self.replaying:
            os._exit(71)
        self.journal.write("%d %d\n" % (slot, key))
        self.journal.flush()
        if char == ord("S") and not self.humans:
            self.humans = sorted(NAMES)
            payload = bytes([len(self.humans)])
            for s in self.humans:
                payload += bytes([s, len(NAMES[s])]) + NAMES[s]
            self.send(frame(6, payload))
            self.turn = 1
            self.hand_over(self.humans[0], False)
        elif char == ord("G") and self.humans and not self.private:
            self.hand_over(self.keyboard, True)
        elif char == ord("N") and self.humans:
            self.hand_over(self.next_human(), False)
        elif char == ord("H") and self.humans:
            # The game has handed over; the server learns it a key later.
            self.keyboard, self.private = self.next_human(), False
            self.pending = True
        elif char == ord("T"):
            hz = 1000 + self.keyboard if self.private else 440
            self.send(frame(4, struct.pack("<HH", hz, 100)))
        elif char == ord("F"):
            self.flood()
        elif char == ord("Q"):
            message = b"the game ended"
            self.send(frame(8, struct.pack("<iH", 0, len(message)) + message))
            sys.exit(0)
        else:
            self.echo(char)

    def echo(self, char):
        page = self.page()
        audience = self.audience()
        cell = self.cursor[audience]
        page[2 * cell] = char
        page[2 * cell + 1] = self.attribute()
        self.cursor[audience] = cell = (cell + 1) % CELLS
        self.send(frame(1, struct.pack("<HHBB", cell - 1, 1, char, self.attribute()))
                  + frame(2, struct.pack("<hhBB", cell // 80, cell % 80, 6, 7)))

    def flood(self):
        attribute = self.attribute()
        for n in range(3000):
            cells = bytes([0x30 + n % 10, attribute]) * CELLS
            self.send(frame(1, struct.pack("<HH", 0, CELLS) + cells))
        self.write(0, b"FLOOD DONE")
        page = self.page()
        for i in range(1, 25):
            page[160 * i:160 * (i + 1)] = bytes([0x20, attribute]) * 80
        self.whole()


def main(args):
    fd = int(args[args.index("--remote") + 1])
    record = args[args.index("--record") + 1] if "--record" in args else os.devnull
    replay = args[args.index("--replay") + 1] if "--replay" in args else None
    print("fake game %d started: %s" % (os.getpid(), " ".join(args)), file=sys.stderr, flush=True)

    sock = socket.socket(fileno=fd)
    old = []
    if replay:
        with open(replay) as f:
            old = [tuple(int(v) for v in line.split()) for line in f if line.strip()]
    journal = open(record, "w")
    game = Game(sock, journal)
    game.start()
    game.replaying = True
    for slot, key in old:
        game.take(slot, key)
    game.replaying = False

    buffer = b""
    while True:
        # Waiting: nothing more to read for now.
        if not select.select([sock], [], [], 0)[0]:
            sock.sendall(frame(7))
        data = sock.recv(65536)
        if not data:
            return 0  # the server is gone: end at once, saying nothing
        buffer += data
        while len(buffer) >= 4:
            (size,) = struct.unpack("<I", buffer[:4])
            if len(buffer) < 4 + size:
                break
            kind, body = buffer[4], buffer[5:4 + size]
            buffer = buffer[4 + size:]
            if kind == 34:
                slot, key = struct.unpack("<BH", body)
                game.take(slot, key)
            elif kind == 35:
                print("break %d from slot %d" % (body[1], body[0]), file=sys.stderr, flush=True)
            elif kind == 36:
                return 0
            else:
                print("a frame of kind %d?" % kind, file=sys.stderr, flush=True)
                return 1


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except (BrokenPipeError, ConnectionResetError):
        sys.exit(0)  # the server is gone
