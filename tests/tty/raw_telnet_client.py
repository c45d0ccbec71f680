"""A minimal telnet client, run by the terminal tests in a pseudo-terminal.

Usage: raw_telnet_client.py PORT

Connects to PORT on the loopback address, asks for binary mode in both
directions, tells the server the terminal type (TERM) and the window size, and
refuses every other option. It then copies the keys typed on its terminal to
the connection, sending each CR as CR LF, the way many clients send Enter,
and writes what the connection brings to its terminal. It ends when either
side closes.
"""

import fcntl
import os
import select
import socket
import struct
import sys
import termios
import tty

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY, ECHO, SGA, TTYPE, NAWS = 0, 1, 3, 24, 31
TTYPE_IS, TTYPE_SEND = 0, 1

# The options this client takes on itself, and those it lets the server take.
OURS = {BINARY, SGA, TTYPE, NAWS}
THEIRS = {BINARY, SGA, ECHO}


def window_size():
    rows, columns, _, _ = struct.unpack("HHHH", fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8))
    return rows, columns


class Negotiation:
    def __init__(self, connection):
        self.connection = connection
        # Options agreed on, or asked for: an answer to a request is not
        # answered again.
        self.ours = {BINARY}
        self.theirs = {BINARY}
        self.pending = b""
        connection.sendall(bytes([IAC, WILL, BINARY, IAC, DO, BINARY]))

    def reply(self, command, option):
        self.connection.sendall(bytes([IAC, command, option]))

    def on_option(self, command, option):
        if command == DO:
            if option not in OURS:
                self.reply(WONT, option)
                return
            if option not in self.ours:
                self.ours.add(option)
                self.reply(WILL, option)
            if option == NAWS:
                rows, columns = window_size()
                size = struct.pack(">HH", columns, rows).replace(b"\xff", b"\xff\xff")
                self.connection.sendall(bytes([IAC, SB, NAWS]) + size + bytes([IAC, SE]))
        elif command == WILL:
            if option not in THEIRS:
                self.reply(DONT, option)
            elif option not in self.theirs:
                self.theirs.add(option)
                self.reply(DO, option)

    def on_subnegotiation(self, body):
        if body[:2] == bytes([TTYPE, TTYPE_SEND]):
            name = os.environ.get("TERM", "unknown").encode()
            self.connection.sendall(bytes([IAC, SB, TTYPE, TTYPE_IS]) + name + bytes([IAC, SE]))

    def data(self, chunk):
        """The data bytes of what arrived; commands are answered on the way."""
        buffer = self.pending + chunk
        out = bytearray()
        index = 0
        while index < len(buffer):
            byte = buffer[index]
            if byte != IAC:
                out.append(byte)
                index += 1
                continue
            if index + 1 >= len(buffer):
                break
            command = buffer[index + 1]
            if command == IAC:
                out.append(IAC)
                index += 2
            elif command in (DO, DONT, WILL, WONT):
                if index + 2 >= len(buffer):
                    break
                self.on_option(command, buffer[index + 2])
                index += 3
            elif command == SB:
                end = buffer.find(bytes([IAC, SE]), index)
                if end < 0:
                    break
                self.on_subnegotiation(buffer[index + 2:end])
                index = end + 2
            else:
                index += 2
        self.pending = buffer[index:]
        return bytes(out)


def main():
    connection = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
    # Each key goes out at once, as an interactive client sends it.
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    tty.setraw(0)
    negotiation = Negotiation(connection)
    while True:
        ready, _, _ = select.select([0, connection], [], [])
        if 0 in ready:
            keys = os.read(0, 4096)
            if not keys:
                return
            connection.sendall(keys.replace(b"\xff", b"\xff\xff").replace(b"\r", b"\r\n"))
        if connection in ready:
            chunk = connection.recv(65536)
            if not chunk:
                return
            data = negotiation.data(chunk)
            while data:
                data = data[os.write(1, data):]


if __name__ == "__main__":
    main()
