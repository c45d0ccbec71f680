"""Callers over telnet: mvgen as the program that a telnet server runs for
each connection (telnetd -h -E under socat, on a free loopback port), reached
by a minimal client in binary mode that sends CR LF for Enter, and by the
telnet client with its own commands for interrupt and break."""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest

import tty_harness as h

SOCAT = shutil.which("socat")
TELNETD = shutil.which("telnetd", path="/usr/sbin:/usr/local/sbin:/sbin")
TELNET = shutil.which("inetutils-telnet") or shutil.which("telnet")
RAW_CLIENT = os.path.join(h.HERE, "raw_telnet_client.py")


class Unavailable(Exception):
    pass


def door(client):
    """A `via` for a Session: starts a telnet server whose program is the
    command that runs mvgen, and returns `client` pointed at its port."""
    def start(session, command):
        launcher = os.path.join(session.directory, "door")
        with open(launcher, "w") as stream:
            stream.write("#!/bin/sh\nexec %s\n" % " ".join(shlex.quote(part) for part in command))
        os.chmod(launcher, 0o755)
        log_path = os.path.join(session.directory, "socat.log")
        with open(log_path, "wb") as log:
            server = subprocess.Popen(
                [SOCAT, "-d", "-d", "TCP-LISTEN:0,bind=127.0.0.1,reuseaddr,fork",
                 "EXEC:%s -h -E %s,nofork" % (TELNETD, launcher)],
                cwd=session.workdir, stdin=subprocess.DEVNULL, stdout=log, stderr=log)

        def stop():
            server.terminate()
            try:
                server.wait(timeout=5)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()

        session.on_close(stop)
        deadline = time.monotonic() + h.DEFAULT_TIMEOUT
        while True:
            with open(log_path, errors="replace") as stream:
                found = re.search(r"listening on \S+ 127\.0\.0\.1:(\d+)", stream.read())
            if found:
                return client + [found.group(1)]
            if server.poll() is not None or time.monotonic() > deadline:
                with open(log_path, errors="replace") as stream:
                    raise Unavailable("no telnet server on the loopback: " + stream.read()[-500:])
            time.sleep(0.01)
    return start


def telnet_session(client):
    try:
        return h.Session(via=door(client)).start()
    except Unavailable as reason:
        raise unittest.SkipTest(str(reason))


def redirected_form(steps):
    """The form that the same answers give through redirected input."""
    directory = tempfile.mkdtemp(prefix="mvgen-tty-")
    try:
        keys = b"".join(b"\r\n" if prompt is None else reply.encode() + b"\r\n"
                        for prompt, reply in steps)
        subprocess.run([h.BINARY], input=keys, cwd=directory, stdout=subprocess.DEVNULL,
                       check=True, timeout=30)
        with open(os.path.join(directory, "APPLY.FRM"), "rb") as stream:
            return stream.read()
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def escape_to_client(session, command):
    """Gives the telnet client one command through its escape character."""
    session.send(b"\x1d")
    session.wait_prompt("telnet> ")
    session.send(command + "\r")


def still_at_key_wait(session):
    row, column = session.cursor()
    return column == 1 and row > 1 and session.text(row - 1) == h.KEY_WAIT


@unittest.skipUnless(SOCAT and TELNETD, "needs socat and telnetd (inetutils)")
class RawClientSendingCrLf(unittest.TestCase):
    def test_typical_run_stops_at_every_key_wait_and_writes_the_redirected_form(self):
        steps = h.typical_run()
        with telnet_session([h.PYTHON, RAW_CLIENT]) as session:
            for prompt, reply in steps:
                if prompt is None:
                    # The line feed of the Enter before must not have ended it.
                    session.wait_key_wait()
                    session.settle(consumed=False)
                    session.check(still_at_key_wait(session), "a key wait was passed by")
                    session.send("\r")
                else:
                    session.answer(prompt, reply)
            h.wait_signature(session)
            self.assertEqual(session.wait_end(), {"exit": 0})
            with open(os.path.join(session.workdir, "APPLY.FRM"), "rb") as stream:
                self.assertEqual(stream.read(), redirected_form(steps))


@unittest.skipUnless(SOCAT and TELNETD and TELNET, "needs socat, telnetd and telnet (inetutils)")
class TelnetClientCommands(unittest.TestCase):
    def check_break(self, session):
        session.wait_text("*Break*")
        session.wait_text("Hit any key to return to system")
        # Keys typed during the acknowledgement's pause are discarded.
        session.settle(consumed=False)
        session.send(" ")
        self.assertEqual(session.wait_end(), {"exit": 0})

    def test_break_at_a_key_wait_breaks(self):
        with telnet_session([TELNET, "127.0.0.1"]) as session:
            escape_to_client(session, "send brk")
            self.check_break(session)


if __name__ == "__main__":
    unittest.main()
