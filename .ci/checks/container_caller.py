#!/usr/bin/python3
"""A caller of the doors, run inside the container by container.sh with
nothing but Python's standard library.

    container_caller.py DOOR HOW [PROMPT] < STEPS

DOOR is telnet (the telnet client to 127.0.0.1:2323), ssh (the SSH client
to apply@127.0.0.1) or web (a WebSocket to 127.0.0.1:8023/door, as the
page opens it). STEPS are the typical run's lines (part, prompt, answer,
apart by tabs). HOW:

    whole    answers every step, then the door's last key wait
    hang-up  answers up to PROMPT, then drops the connection
    silent   types nothing and waits for the door to end the call
    until    waits for the text PROMPT, then drops the connection

Prints what the caller saw, escape sequences taken out. Exits 1 when a
prompt or the end does not come in time.
"""

import base64
import os
import pty
import re
import select
import signal
import socket
import struct
import sys
import time

WAIT = float(os.environ.get("CALLER_WAIT", "60"))
KEY_WAIT = "Press any key to continue..."
LAST_KEY_WAIT = "Press any key to hang up."
ESCAPES = re.compile(rb"\x1b\[[0-9;?]*[ -/]*[@-~]|\x1b[()][0-9A-Za-z]|\x1b[=>78DEHMc]|\xff[\xfb-\xfe].|\xff[^\xfb-\xfe]")


class Pty:
    """A client program under a pseudo-terminal of its own."""

    def __init__(self, command):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execvp(command[0], command)

    def read(self, timeout):
        if not select.select([self.fd], [], [], timeout)[0]:
            return b""
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        return data if data else None

    def send(self, data):
        os.write(self.fd, data)

    def drop(self):
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)


class WebSocket:
    """The page's side of the web door: keys and the window's size in
    frames; the terminal's output comes back in frames too (0x00, length,
    bytes), beside the board's word that it has the form (0x02)."""

    def __init__(self, port):
        self.socket = socket.create_connection(("127.0.0.1", port))
        key = base64.b64encode(os.urandom(16)).decode()
        self.socket.sendall(("GET /door HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n"
                             "Origin: http://127.0.0.1:%d\r\nUpgrade: websocket\r\n"
                             "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                             "Sec-WebSocket-Version: 13\r\n\r\n" % (port, port, key)).encode())
        self.pending = b""
        self.output = b""
        self.received = False
        self.closed = False
        while b"\r\n\r\n" not in self.pending:
            data = self.socket.recv(4096)
            if not data:
                raise SystemExit("web: the upgrade was refused")
            self.pending += data
        head, self.pending = self.pending.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise SystemExit("web: %r" % head.split(b"\r\n")[0])
        self.message(b"\x01" + struct.pack(">HH", 80, 24))

    def message(self, payload):
        mask = os.urandom(4)
        length = len(payload)
        header = bytes([0x82]) + (bytes([0x80 | length]) if length < 126 else
                                  bytes([0xfe]) + struct.pack(">H", length))
        self.socket.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def send(self, data):
        self.message(b"\x00" + struct.pack(">H", len(data)) + data)

    def read(self, timeout):
        while True:
            if self.closed:
                return None
            message = self.frame()
            if message is not None:
                self.output += message
                return self.unframe()
            if not select.select([self.socket], [], [], timeout)[0]:
                return b""
            data = self.socket.recv(65536)
            if not data:
                return None
            self.pending += data

    def unframe(self):
        shown = b""
        while self.output:
            if self.output[0] == 0x02:
                self.received, self.output = True, self.output[1:]
                continue
            if self.output[0] != 0x00:
                raise SystemExit("web: no frame of the door's: %r" % self.output[:20])
            if len(self.output) < 3:
                break
            length = struct.unpack(">H", self.output[1:3])[0]
            if len(self.output) < 3 + length:
                break
            shown += self.output[3:3 + length]
            self.output = self.output[3 + length:]
        return shown

    def frame(self):
        if len(self.pending) < 2:
            return None
        opcode, length = self.pending[0] & 0x0f, self.pending[1] & 0x7f
        start = 2
        if length == 126:
            length, start = struct.unpack(">H", self.pending[2:4])[0], 4
        elif length == 127:
            length, start = struct.unpack(">Q", self.pending[2:10])[0], 10
        if len(self.pending) < start + length:
            return None
        payload, self.pending = self.pending[start:start + length], self.pending[start + length:]
        if opcode == 0x8:
            self.closed = True
            return b""
        return payload if opcode in (0x0, 0x1, 0x2) else b""

    def drop(self):
        self.socket.close()


class Caller:
    def __init__(self, line):
        self.line = line
        self.seen = b""
        self.since = 0  # where the output after the last key begins
        self.ended = False

    def text(self, start=0):
        return ESCAPES.sub(b"", self.seen[start:]).replace(b"\x00", b"").decode("utf-8", "replace")

    def wait(self, done, what):
        deadline = time.monotonic() + WAIT
        while not done():
            if self.ended or time.monotonic() > deadline:
                sys.stdout.write(self.text())
                raise SystemExit("caller: %s for %s" % ("the call ended" if self.ended else "no", what))
            data = self.line.read(0.2)
            if data is None:
                self.ended = True
            else:
                self.seen += data

    def answer(self, prompt, answer):
        if prompt:
            self.wait(lambda: self.text(self.since).rstrip(" ").endswith(prompt.rstrip(" ")), repr(prompt))
        else:
            self.wait(lambda: KEY_WAIT in self.text(self.since), "a key wait")
        self.since = len(self.seen)
        self.line.send(answer.encode() + b"\r")

    def until_end(self):
        self.wait(lambda: False if not self.ended else True, "the end")


def main():
    door, how = sys.argv[1], sys.argv[2]
    if door == "telnet":
        line = Pty(["telnet", "127.0.0.1", "2323"])
    elif door == "ssh":
        line = Pty(["ssh", "-tt", "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
                    "-o", "LogLevel=ERROR", "apply@127.0.0.1"])
    else:
        line = WebSocket(8023)
    caller = Caller(line)
    steps = [row.rstrip("\n").split("\t") + ["", ""] for row in sys.stdin
             if row.strip() and not row.startswith("#")]
    if how == "whole":
        for _, prompt, answer, *_ in steps:
            caller.answer(prompt, answer)
        caller.wait(lambda: LAST_KEY_WAIT in caller.text(caller.since), "the last key wait")
        line.send(b"\r")
        caller.wait(lambda: caller.ended, "the end")
    elif how == "hang-up":
        for _, prompt, answer, *_ in steps:
            if prompt == sys.argv[3]:
                caller.wait(lambda: caller.text(caller.since).rstrip(" ").endswith(prompt.rstrip(" ")),
                            repr(prompt))
                break
            caller.answer(prompt, answer)
        line.drop()
    elif how == "silent":
        caller.wait(lambda: caller.ended, "the end")
    else:
        caller.wait(lambda: sys.argv[3] in caller.text(), repr(sys.argv[3]))
        line.drop()
    sys.stdout.write(caller.text())
    if door == "web" and how == "whole" and not line.received:
        raise SystemExit("web: the page was not told that the board has the form")


main()
