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
import termios
import time
import unittest

import tty_harness as h

SOCAT = shutil.which("socat")
TELNETD = shutil.which("telnetd", path="/usr/sbin:/usr/local/sbin:/sbin")
TELNET = shutil.which("inetutils-telnet") or shutil.which("telnet")
RAW_CLIENT = os.path.join(h.HERE, "raw_telnet_client.py")
FIRST_QUESTION = "Let's begin: Have you read MVGEN26.DOC (Y/N)? "


class Unavailable(Exception):
    pass


def door(client, prelude=""):
    """A `via` for a Session: starts a telnet server whose program is a door
    script that runs mvgen, after the shell commands of `prelude`, and
    returns `client` pointed at its port."""
    def start(session, command):
        launcher = os.path.join(session.directory, "door")
        with open(launcher, "w") as stream:
            # telnetd hangs up as soon as its program ends, dropping output
            # it has not sent yet: the door, as the README's does, gives the
            # last screen a moment to go out.
            stream.write("#!/bin/sh\n%s%s\nsleep 1\n" %
                         (prelude, " ".join(shlex.quote(part) for part in command)))
        os.chmod(launcher, 0o755)
        log_path = os.path.join(session.directory, "socat.log")
        with open(log_path, "wb") as log:
            server = subprocess.Popen(
                [SOCAT, "-d", "-d", "TCP-LISTEN:0,bind=127.0.0.1,reuseaddr,fork,nodelay",
                 "EXEC:%s -h -E %s,nofork" % (TELNETD, launcher)],
                cwd=session.workdir, stdin=subprocess.DEVNULL, stdout=log, stderr=log)

        session.on_close(lambda: h.stop_process(server))
        deadline = time.monotonic() + h.deadlines.seconds(h.DEFAULT_TIMEOUT)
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


def telnet_session(client, prelude=""):
    try:
        return h.Session(via=door(client, prelude)).start()
    except Unavailable as reason:
        raise unittest.SkipTest(str(reason))


def redirected_form(steps):
    """The form that the same answers give through redirected input."""
    directory = tempfile.mkdtemp(prefix="mvgen-tty-")
    try:
        keys = b"".join(b"\r\n" if prompt is None else reply.encode() + b"\r\n"
                        for prompt, reply in steps)
        subprocess.run([h.BINARY], input=keys, cwd=directory, stdout=subprocess.DEVNULL,
                       check=True, timeout=h.deadlines.seconds(30))
        with open(os.path.join(directory, "APPLY.FRM"), "rb") as stream:
            return stream.read()
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def escape_to_client(session, command):
    """Gives the telnet client one command through its escape character, and
    waits until the client is back at the connection: keys typed while it
    still reads its command line would be lost."""
    session.send(b"\x1d")
    session.wait_prompt("telnet> ")
    session.send(command + "\r")
    session.wait_for(lambda: not session.live_modes()[3] & termios.ICANON,
                     "the telnet client back at the connection")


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
    # telnetd carries out these commands by writing the character that the
    # terminal's modes name for them; the door first leaves those characters
    # undefined, so mvgen has to name them itself. Each row: what is typed at
    # the first question (None: the command comes at the title's key wait),
    # the command, and then either a break (None) or the keys to send next
    # and the prompt they must lead to.
    COMMANDS = [
        ("Interrupt Process while an answer is typed", "Y", "send ip", None),
        ("Interrupt Process at a key wait", None, "send ip", ("", FIRST_QUESTION)),
        ("Break at a key wait", None, "send brk", None),
        ("Abort at a key wait", None, "send abort", None),
        ("Erase Character while an answer is typed", "YN", "send ec", ("\r", "MVGEN.DOC (Y/N)? ")),
    ]
    UNDEFINED = "/bin/stty intr undef quit undef erase undef\n"

    def test_commands(self):
        for what, typed, command, then in self.COMMANDS:
            with self.subTest(what), telnet_session([TELNET, "127.0.0.1"],
                                                    self.UNDEFINED) as session:
                if typed is not None:
                    session.send(" ")
                    session.wait_prompt(FIRST_QUESTION)
                    session.send(typed)
                    session.wait_prompt(FIRST_QUESTION + typed)
                escape_to_client(session, command)
                if then is None:
                    self.check_break(session)
                else:
                    keys, prompt = then
                    session.settle(consumed=False)
                    session.send(keys)
                    session.wait_prompt(prompt)

    def check_break(self, session):
        session.wait_text("*Break*")
        session.wait_text("Hit any key to return to system")
        # Keys typed during the acknowledgement's pause are discarded.
        session.settle(consumed=False)
        session.send(" ")
        self.assertEqual(session.wait_end(), {"exit": 0})


if __name__ == "__main__":
    unittest.main()
