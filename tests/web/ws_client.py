"""A WebSocket client of the standard library alone, for callers that no
browser would make: one message of any size, a reader that stops reading,
an upgrade from any origin, on any path, a connection dropped at any point.

It speaks just enough of the protocol for that: the opening handshake, the
client's masked frames, the server's frames (a message in one frame or in
several) and the closing frame.
"""

import base64
import os
import select
import socket
import struct
import time

TEXT, BINARY, CLOSE, PING, PONG = 0x1, 0x2, 0x8, 0x9, 0xA


class Refused(Exception):
    """The server answered the upgrade with something other than 101."""

    def __init__(self, status, headers):
        super().__init__("upgrade refused: %s" % status)
        self.status = status
        self.headers = headers


class Closed(Exception):
    """The connection ended."""


def http_request(port, path, headers=None, method="GET"):
    """A plain HTTP request on the loopback; returns (status code, headers
    with lower-case names, body)."""
    lines = ["%s %s HTTP/1.1" % (method, path), "Host: 127.0.0.1:%d" % port,
             "Connection: close"]
    lines += ["%s: %s" % item for item in (headers or {}).items()]
    with socket.create_connection(("127.0.0.1", port), timeout=10) as connection:
        connection.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
        data = b""
        while True:
            chunk = connection.recv(65536)
            if not chunk:
                break
            data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    status, headers = parse_head(head)
    return status, headers, body


def parse_head(head):
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1])
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers.setdefault(name.strip().lower(), []).append(value.strip())
    return status, {name: ", ".join(values) for name, values in headers.items()}


class Client:
    """One connection. `origin` None sends no Origin header; `host` is the
    Host header (the address connected to unless given)."""

    def __init__(self, port, path="/door", origin="same", host=None, receive_buffer=None):
        self.socket = socket.socket()
        if receive_buffer:
            # Before the connection, so that the window it offers is small.
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.socket.settimeout(10)
        self.socket.connect(("127.0.0.1", port))
        host = host or "127.0.0.1:%d" % port
        if origin == "same":
            origin = "http://" + host
        key = base64.b64encode(os.urandom(16)).decode()
        lines = ["GET %s HTTP/1.1" % path, "Host: " + host, "Upgrade: websocket",
                 "Connection: Upgrade", "Sec-WebSocket-Key: " + key,
                 "Sec-WebSocket-Version: 13"]
        if origin is not None:
            lines.append("Origin: " + origin)
        self.socket.sendall(("\r\n".join(lines) + "\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.socket.recv(1)
            if not chunk:
                self.socket.close()
                raise Closed("closed during the handshake")
            head += chunk
        self.status, self.headers = parse_head(head[:-4])
        self.pending = b""
        self.socket.setblocking(False)
        if self.status != 101:
            self.socket.close()
            raise Refused(self.status, self.headers)
        self.received = bytearray()
        self.closed = False

    # ---- sending --------------------------------------------------------

    def frame(self, opcode, payload):
        """A masked client frame, whole."""
        length = len(payload)
        if length < 126:
            head = struct.pack(">BB", 0x80 | opcode, 0x80 | length)
        elif length < 1 << 16:
            head = struct.pack(">BBH", 0x80 | opcode, 0x80 | 126, length)
        else:
            head = struct.pack(">BBQ", 0x80 | opcode, 0x80 | 127, length)
        mask = os.urandom(4)
        count = len(payload)
        repeated = (mask * (count // 4 + 1))[:count]
        masked = (int.from_bytes(payload, "big") ^ int.from_bytes(repeated, "big")).to_bytes(
            count, "big") if count else b""
        return head + mask + masked

    def send(self, payload, deadline, opcode=BINARY, read=True):
        """Sends one message, reading what comes meanwhile unless `read`
        is False (a caller who does not read). Returns False where the
        server did not take it all by the deadline."""
        data = memoryview(self.frame(opcode, payload))
        while data:
            readable = [self.socket] if read else []
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return False
            ready, writable, _ = select.select(readable, [self.socket], [], remaining)
            if ready:
                self.pump(0)
            if writable:
                try:
                    data = data[self.socket.send(data):]
                except BlockingIOError:
                    continue
                except OSError as error:
                    raise Closed(str(error))
        return True

    def close(self):
        """The closing frame, then the connection shut at once."""
        try:
            self.socket.send(self.frame(CLOSE, struct.pack(">H", 1000)))
        except OSError:
            pass
        self.drop()

    def drop(self):
        """The connection closed without a closing frame."""
        self.socket.close()
        self.closed = True

    # ---- receiving ------------------------------------------------------

    def pump(self, timeout):
        """Reads what has come within `timeout` seconds; False once the
        server has closed the connection."""
        ready, _, _ = select.select([self.socket], [], [], timeout)
        if not ready:
            return True
        try:
            chunk = self.socket.recv(1 << 20)
        except BlockingIOError:
            return True
        except OSError:
            chunk = b""
        if not chunk:
            self.closed = True
            return False
        self.pending += chunk
        self._take_frames()
        return True

    def _take_frames(self):
        while len(self.pending) >= 2:
            first, second = self.pending[0], self.pending[1]
            length, at = second & 0x7F, 2
            if length == 126:
                if len(self.pending) < 4:
                    return
                length, at = struct.unpack(">H", self.pending[2:4])[0], 4
            elif length == 127:
                if len(self.pending) < 10:
                    return
                length, at = struct.unpack(">Q", self.pending[2:10])[0], 10
            if len(self.pending) < at + length:
                return
            payload = self.pending[at:at + length]
            self.pending = self.pending[at + length:]
            opcode = first & 0x0F
            if opcode in (BINARY, TEXT, 0x0):
                self.received += payload
            elif opcode == CLOSE:
                self.closed = True

    def wait_for(self, predicate, deadline):
        """Reads until predicate(received bytes) holds (True) or the
        deadline passes or the connection ends (False)."""
        while not predicate(bytes(self.received)):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or self.closed or not self.pump(min(remaining, 0.05)):
                return predicate(bytes(self.received))
        return True

    def wait_closed(self, deadline):
        while not self.closed and time.monotonic() < deadline:
            self.pump(min(0.05, max(0.0, deadline - time.monotonic())))
        return self.closed
