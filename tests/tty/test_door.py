"""The doors as the package ships them. Over telnet: the service unit's own
command line (telnetd running door/mvgen-door) under systemd-socket-activate
on a free loopback port, reached with the telnet client. A finished call
leaves its form in the spool and nothing else; a refused one leaves
nothing; a call beyond the door's nodes is told the board is busy. Over
SSH: a loopback sshd with the shipped drop-in, for an account made as it
says, reached with the ssh client: no password asked, the form in the
spool, and no forwarding."""

import os
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import time
import types
import unittest

import tty_harness as h
from test_callers import CLIENT_OPTIONS, SSH, SSH_KEYGEN, SSHD, Unavailable, free_port, start_sshd
from test_telnet import TELNET, redirected_form

SOURCE = os.path.dirname(os.path.dirname(h.HERE))
DOOR = os.path.join(SOURCE, "door", "mvgen-door")
SERVICE = os.path.join(SOURCE, "door", "mvgen-telnet@.service")
SSHD_DROP_IN = os.path.join(SOURCE, "door", "mvgen-door-sshd.conf")
ACTIVATE = shutil.which("systemd-socket-activate")
CLOSED = "Connection closed by foreign host."
HANG_UP = "Press any key to hang up."
NAME = "Primary Sysop Name: "
SPOOLED = re.compile(r"\d{8}-\d{6}-node1-[A-Za-z0-9]{6}-APPLY\.FRM")


def unit_command_line(state, nodes):
    """ExecStart of the service unit, its door run from the source tree with
    the built mvgen and the test's state directory and nodes."""
    with open(SERVICE) as stream:
        line = next(line for line in stream if line.startswith("ExecStart="))
    telnetd, *options, door_line = shlex.split(line[len("ExecStart="):])
    door = door_line.split()
    # The door's own options in pairs, then mvgen's after "--".
    end = door.index("--") if "--" in door else len(door)
    settings = dict(zip(door[1:end:2], door[2:end:2]))
    settings.update({"--state": state, "--nodes": str(nodes), "--mvgen": h.BINARY})
    door = [DOOR] + [word for pair in settings.items() for word in pair] + door[end:]
    return [telnetd, *options, " ".join(door)]


class Door:
    """systemd-socket-activate running the unit's command line for each
    connection to a free loopback port."""

    def __init__(self, directory, nodes=1):
        self.state = os.path.join(directory, "state")
        self.calls = os.path.join(self.state, "calls")
        self.spool = os.path.join(self.state, "spool")
        self.binary = h.BINARY
        self.command = unit_command_line(self.state, nodes)
        if not os.access(self.command[0], os.X_OK):
            raise unittest.SkipTest("no %s (inetutils-telnetd)" % self.command[0])
        self.port = free_port()
        self.log_path = os.path.join(directory, "activate.log")
        with open(self.log_path, "wb") as log:
            self.server = subprocess.Popen(
                [ACTIVATE, "--accept", "--inetd", "--listen", "127.0.0.1:%d" % self.port,
                 *self.command],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
        deadline = time.monotonic() + h.deadlines.seconds(h.DEFAULT_TIMEOUT)
        while "Listening on" not in self.log():
            if self.server.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise unittest.SkipTest("no socket on the loopback: " + self.log()[-500:])
            time.sleep(0.01)

    def log(self):
        with open(self.log_path, errors="replace") as stream:
            return stream.read()

    def stop(self):
        try:
            os.killpg(self.server.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self.server.wait(timeout=h.deadlines.seconds(5))

    def call(self):
        """A session whose client calls the door."""
        session = h.Session(via=lambda _session, _command: [TELNET, "127.0.0.1", str(self.port)])
        session.door = self
        return session

    def leftovers(self):
        return os.listdir(self.calls) if os.path.isdir(self.calls) else []

    def spooled(self):
        return os.listdir(self.spool) if os.path.isdir(self.spool) else []


def answered(session):
    """Finds the call's mvgen (the built binary, in a directory of the
    door's) and waits at its title screen."""
    binary = os.path.realpath(session.door.binary)
    known = getattr(session.door, "known", set())
    session.door.known = known

    def found():
        for entry in os.listdir("/proc"):
            try:
                if (entry.isdigit() and entry not in known and
                        os.readlink("/proc/%s/exe" % entry) == binary and
                        os.readlink("/proc/%s/cwd" % entry).startswith(session.door.calls)):
                    return entry
            except OSError:
                continue
        return None
    session.wait_for(found, "mvgen started by the door")
    pid = found()
    known.add(pid)
    with open(os.path.join(session.records, "pid"), "w") as stream:
        stream.write(pid)
    session.start()


def hang_up_after_the_last_key(test, session, closed=CLOSED):
    """At the end of the interview mvgen says that it waits for a key and
    holds the connection until one comes; then the door ends the screen
    with a line end and the client reports the end on a row of its own."""
    row = session.wait_text(HANG_UP)
    session.settle()
    test.assertEqual(session.text(row), HANG_UP, session.dump())
    test.assertIsNone(session.find_row(closed), session.dump())
    session.send(" ")
    row = session.wait_text(closed)
    test.assertTrue(session.text(row).startswith(closed), session.dump())
    test.assertEqual(session.find_row(HANG_UP, session.find_row(HANG_UP) + 1), None,
                     session.dump())


def check_an_accent_takes_one_character(test, session):
    """At the name prompt, "Zoé" typed and then Home: the cursor stands at
    the answer's start only where mvgen runs in a UTF-8 locale (in the C
    locale it counts the two bytes of "é" as two characters, and moves one
    column too far, into the prompt)."""
    h.drive(session, h.GATE + h.personal_steps()[:1])
    session.wait_prompt(NAME)
    session.send("Zoé".encode() + h.KEY["home"])
    session.settle()
    test.assertEqual(session.cursor()[1], len(NAME) + 1, session.dump())


@unittest.skipUnless(ACTIVATE and TELNET, "needs systemd-socket-activate and telnet (inetutils)")
class TelnetDoor(unittest.TestCase):
    def setUp(self):
        self.directory = os.path.join(os.environ.get("TMPDIR", "/tmp"),
                                      "mvgen-door-%d" % os.getpid())
        os.makedirs(self.directory)
        self.addCleanup(shutil.rmtree, self.directory, True)
        self.door = Door(self.directory, nodes=1)
        self.addCleanup(self.door.stop)

    def test_a_whole_call_puts_one_form_into_the_spool_and_leaves_nothing_else(self):
        steps = h.typical_run()
        with self.door.call() as session:
            answered(session)
            h.drive(session, steps)
            hang_up_after_the_last_key(self, session)
        spooled = self.door.spooled()
        self.assertEqual(len(spooled), 1, spooled)
        self.assertRegex(spooled[0], SPOOLED)
        with open(os.path.join(self.door.spool, spooled[0]), "rb") as stream:
            self.assertEqual(stream.read(), redirected_form(steps))
        self.assertEqual(self.door.leftovers(), [])

    def test_a_refused_call_leaves_no_directory(self):
        with self.door.call() as session:
            answered(session)
            self.assertEqual(len(self.door.leftovers()), 1)
            session.send(" ")
            session.answer(h.GATE[1][0], "N")
            hang_up_after_the_last_key(self, session)
        self.assertEqual(self.door.leftovers(), [])
        self.assertEqual(self.door.spooled(), [])

    def test_a_caller_who_hangs_up_mid_call_leaves_nothing(self):
        # The caller's terminal goes away halfway through an answer: the
        # client ends, telnetd hangs up the door's line, and the door
        # still removes the call's directory after mvgen.
        with self.door.call() as session:
            answered(session)
            h.drive(session, h.GATE + h.personal_steps()[:1])
            session.wait_prompt(NAME)
            session.send("Sam Samp")
            session.settle()
            self.assertEqual(len(self.door.leftovers()), 1, session.dump())
            session.hang_up()
            session.wait_for(lambda: self.door.leftovers() == [],
                             "the call's directory to go after the hang-up")
        self.assertEqual(self.door.spooled(), [])

    def test_a_caller_without_a_locale_gets_a_utf8_one(self):
        # telnetd passes no locale.
        with self.door.call() as session:
            answered(session)
            check_an_accent_takes_one_character(self, session)

    def test_a_break_asks_for_one_key(self):
        with self.door.call() as session:
            answered(session)
            session.send(h.KEY["ctrl_backslash"])
            session.wait_text("Hit any key to return to system")
            session.settle()
            session.send(" ")
            session.wait_text(CLOSED)
            self.assertIsNone(session.find_row(HANG_UP), session.dump())
        self.assertEqual(self.door.leftovers(), [])

    def test_a_call_beyond_the_nodes_is_told_the_board_is_busy_and_ends(self):
        with self.door.call() as first:
            answered(first)
            with self.door.call() as second:
                # No key: the unit's idle limit (600 seconds) is far beyond
                # the deadline.
                second.wait_text("All nodes are busy. Please call again later.")
                self.assertEqual(len(self.door.leftovers()), 1, second.dump())
                second.wait_text(CLOSED)
                self.assertIsNone(second.find_row(HANG_UP), second.dump())
            # The first call goes on undisturbed; after its last key its
            # node is free.
            first.send(" ")
            first.answer(h.GATE[1][0], "N")
            hang_up_after_the_last_key(self, first)
            with self.door.call() as third:
                answered(third)
        self.assertEqual(self.door.leftovers(), [])


class SshDoorAccount:
    """The drop-in's account (made with useradd in place of adduser, and
    removed again), the door and mvgen copied where that account may run
    them, and a loopback sshd whose config includes the drop-in, its account
    and paths replaced by these."""

    def __init__(self, test):
        if os.geteuid() != 0:
            raise unittest.SkipTest("sshd needs root to log a user in")
        self.account = "mvgen-door-%d" % os.getpid()
        subprocess.run(["useradd", "--no-create-home", "--home-dir", "/nonexistent",
                        "--shell", "/bin/sh", "--user-group", self.account], check=True)
        test.addCleanup(subprocess.run, ["userdel", self.account], check=False)
        subprocess.run(["passwd", "-q", "-d", self.account], check=True)
        self.directory = tempfile.mkdtemp(prefix="mvgen-ssh-door-")
        test.addCleanup(shutil.rmtree, self.directory, True)
        os.chmod(self.directory, 0o755)
        door = shutil.copy(DOOR, self.directory)
        self.binary = shutil.copy(h.BINARY, self.directory)
        self.state = os.path.join(self.directory, "state")
        os.mkdir(self.state, 0o700)
        shutil.chown(self.state, self.account, self.account)
        self.calls = os.path.join(self.state, "calls")
        self.spool = os.path.join(self.state, "spool")
        keys = os.path.join(self.directory, "ssh")
        os.mkdir(keys, 0o700)
        with open(SSHD_DROP_IN) as stream:
            drop_in = stream.read()
        drop_in = (drop_in.replace("Match User apply", "Match User " + self.account)
                   .replace("@PKGLIBEXECDIR@/mvgen-door", door)
                   .replace("--state /var/lib/mvgen-ssh",
                            "--state %s --mvgen %s" % (self.state, self.binary)))
        included = os.path.join(keys, "mvgen-door.conf")
        with open(included, "w") as stream:
            stream.write(drop_in)
        try:
            self.port = start_sshd(types.SimpleNamespace(on_close=test.addCleanup), keys,
                                   ["UsePAM no", "AcceptEnv LANG LC_*", "Include " + included])
        except Unavailable as reason:
            raise unittest.SkipTest(str(reason))

    def client(self, *options):
        return [SSH, "-p", str(self.port), *CLIENT_OPTIONS, *options,
                "%s@127.0.0.1" % self.account]

    def call(self, *options):
        session = h.Session(via=lambda _session, _command: self.client("-tt", *options))
        session.door = self
        return session

    def leftovers(self):
        return os.listdir(self.calls) if os.path.isdir(self.calls) else []


@unittest.skipUnless(SSHD and SSH and SSH_KEYGEN, "openssh-server or its client is missing")
class SshDoor(unittest.TestCase):
    def setUp(self):
        self.door = SshDoorAccount(self)

    def test_a_caller_gets_in_without_a_password_and_the_form_goes_to_the_spool(self):
        steps = h.typical_run()
        with self.door.call() as session:
            answered(session)
            h.drive(session, steps)
            hang_up_after_the_last_key(self, session, closed="Connection to 127.0.0.1 closed.")
        spooled = os.listdir(self.door.spool)
        self.assertEqual(len(spooled), 1, spooled)
        with open(os.path.join(self.door.spool, spooled[0]), "rb") as stream:
            self.assertEqual(stream.read(), redirected_form(steps))
        self.assertEqual(self.door.leftovers(), [])

    def test_a_locale_the_door_cannot_use_gives_way_to_the_doors_own(self):
        # A locale named by a path would load locale files of the caller's
        # choosing; one this machine lacks (a client sends its own) leaves
        # mvgen in the C locale. The door's own (C.UTF-8) stands in for both.
        for sent in ["LC_ALL=/tmp/../tmp/C.UTF-8 LANG=C", "LC_ALL=xx_QQ.UTF-8"]:
            with self.subTest(sent=sent), self.door.call("-o", "SetEnv=" + sent) as session:
                answered(session)
                check_an_accent_takes_one_character(self, session)

    def test_a_caller_without_a_terminal_is_not_held(self):
        # ssh -T: the title's key and a refusal, then nothing, the pipe left
        # open: a wait for a key would last for ever.
        status, output = h.run_on_an_open_pipe(self.door.client("-T"), b"\nN\n",
                                               stderr=subprocess.STDOUT)
        self.assertEqual(status, 0, output[-300:])
        self.assertIn(b"Morva Application Generator", output)
        self.assertNotIn(b"any key to hang up", output)

    def test_the_account_forwards_nothing(self):
        # A forwarding needs no command, so the forced one would not stop it.
        forward = subprocess.run(self.door.client("-N", "-W", "127.0.0.1:%d" % self.door.port),
                                 stdin=subprocess.DEVNULL, capture_output=True,
                                 timeout=h.deadlines.seconds(10))
        self.assertEqual(forward.returncode, 255, forward)
        self.assertIn(b"administratively prohibited", forward.stderr)


if __name__ == "__main__":
    unittest.main()
