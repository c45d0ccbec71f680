"""Callers that run mvgen and go on after it: a #!/bin/sh door script (dash),
a bash one, the door under `script -qec`, mvgen under `setsid -w`, and the
door as the forced command of a loopback SSH server. From every way out the
caller gets control back with mvgen's status and the terminal's modes of
before (`stty -g` equal), and the script's next line runs. Then the keys of
the clients callers use, each with the TERM it announces."""

import os
import shlex
import shutil
import signal
import socket
import subprocess
import time
import unittest

import pexpect

import tty_harness as h
from tty_harness import KEY

NAME = "Primary Sysop Name: "
ACKNOWLEDGEMENT = "Hit any key to return to system"
MARKER = "door goes on, status "

# The door: records the modes, runs mvgen as a door program does (in the
# script's own process group, the terminal's foreground group), and goes on.
DOOR = """#!{shell}
records={records}
stty -g > "$records/stty-before"
{run} {redirect}
status=$?
stty -g > "$records/stty-after"
printf '{{"exit": %d}}' "$status" > "$records/status.json"
echo "{marker}$status."
"""


def write_door(session, shell, run, redirect=""):
    path = os.path.join(session.directory, "door")
    with open(path, "w") as stream:
        stream.write(DOOR.format(shell=shell, records=shlex.quote(session.records), run=run,
                                 redirect=redirect, marker=MARKER))
    os.chmod(path, 0o755)
    return path


def mvgen_run_line(session, wrapper=()):
    return " ".join(shlex.quote(part) for part in [*wrapper, h.BINARY])


CALLERS = {
    "dash": lambda s, redirect: ["/bin/dash", write_door(s, "/bin/sh", mvgen_run_line(s),
                                                         redirect)],
    "bash": lambda s, redirect: ["/bin/bash", write_door(s, "/bin/bash", mvgen_run_line(s),
                                                         redirect)],
    "script -qec": lambda s, redirect: [
        "script", "-qec", "/bin/dash " + write_door(s, "/bin/sh", mvgen_run_line(s), redirect),
        "/dev/null"],
    "setsid -w": lambda s, redirect: [
        "/bin/dash", write_door(s, "/bin/sh", mvgen_run_line(s, ["setsid", "-w"]), redirect)],
}


def door_session(caller, redirect="", prepare=None):
    def via(session, _command):
        return CALLERS[caller](session, redirect)
    return h.Session(via=via, prepare=prepare)


# ---- the ways out: each drives mvgen from its title screen to its end and
# returns the status the door must see.

def at_name(session):
    h.drive(session, h.GATE + h.personal_steps()[:1])
    session.wait_prompt(NAME)
    session.send("Sam")
    session.settle()


def acknowledge(session):
    session.wait_text(ACKNOWLEDGEMENT)
    session.settle()
    session.send(" ")


def normal_end(session):
    h.drive(session, h.GATE + h.personal_steps() + [(h.REVIEW_QUESTION, "Y")] +
            h.board_steps() + h.modem_steps() + h.closing_steps())
    return 0


def refusal(session):
    session.send(" ")
    session.answer(h.GATE[1][0], "N")
    return 0


def break_key_at_key_wait(session):
    session.send(KEY["ctrl_backslash"])
    acknowledge(session)
    return 0


def break_key_at_prompt(session):
    at_name(session)
    session.send(KEY["ctrl_backslash"])
    acknowledge(session)
    return 0


def break_key_at_acknowledgement(session):
    at_name(session)
    session.send(KEY["ctrl_c"])
    session.wait_text(ACKNOWLEDGEMENT)
    session.settle()
    session.send(KEY["ctrl_backslash"])
    return 0


def ctrl_c_in_the_editor(session):
    at_name(session)
    session.send(KEY["ctrl_c"])
    acknowledge(session)
    return 0


def failure_report(session):
    normal_end_steps = (h.GATE + h.personal_steps() + [(h.REVIEW_QUESTION, "Y")] +
                        h.board_steps() + h.modem_steps() + h.closing_steps())
    # The form's name is a directory: the report comes after the description.
    description = next(i for i, (prompt, _) in enumerate(normal_end_steps)
                       if prompt and prompt.startswith("Description"))
    h.drive(session, normal_end_steps[:description + 1])
    acknowledge(session)
    return 1


def sigterm(session):
    at_name(session)
    os.kill(session.pid, signal.SIGTERM)
    return 128 + signal.SIGTERM


WAYS_OUT = {
    "normal end": normal_end,
    "refusal": refusal,
    "break key at a key wait": break_key_at_key_wait,
    "break key at a prompt": break_key_at_prompt,
    "break key at the acknowledgement": break_key_at_acknowledgement,
    "Ctrl+C in the editor": ctrl_c_in_the_editor,
    "failure report": failure_report,
    "SIGTERM": sigterm,
}


def make_form_directory(workdir):
    os.mkdir(os.path.join(workdir, "APPLY.FRM"))


class DoorCallers(unittest.TestCase):
    def check_door_went_on(self, session, status):
        session.wait_text(MARKER)
        self.assertTrue(session.text(session.find_row(MARKER)).endswith(MARKER + "%d." % status),
                        session.dump())
        with open(os.path.join(session.records, "stty-before")) as before, \
                open(os.path.join(session.records, "stty-after")) as after:
            self.assertEqual(after.read(), before.read(), session.dump())

    def test_every_way_out_gives_the_caller_its_status_and_its_modes(self):
        for caller in CALLERS:
            for way, drive in WAYS_OUT.items():
                prepare = make_form_directory if drive is failure_report else None
                with self.subTest(caller=caller, way=way), \
                        door_session(caller, prepare=prepare) as session:
                    h.find_mvgen(session)
                    session.start()
                    status = drive(session)
                    self.check_door_went_on(session, status)

    def test_end_of_input_at_the_first_key_wait(self):
        for caller in CALLERS:
            with self.subTest(caller=caller), \
                    door_session(caller, redirect="< /dev/null") as session:
                self.check_door_went_on(session, 0)

    def test_the_lf_of_an_enter_at_the_last_key_is_not_left_for_the_door(self):
        """A slow line gives the LF of a CR LF Enter a read of its own; at the
        last key (the exit acknowledgement, the closing screen's key) it is
        still part of that Enter, not an empty line for the door's next read."""
        door = ("#!/bin/bash\n%s\nif read -r -t 1 line; then echo 'door read a line'; "
                "else echo 'door read nothing'; fi\n" % shlex.quote(h.BINARY))

        def via(session, _command):
            path = os.path.join(session.directory, "door")
            with open(path, "w") as stream:
                stream.write(door)
            return ["/bin/bash", path]

        def wait_for_the_lf(session):
            # The CR is read: mvgen waits a moment for the rest of the Enter,
            # or it has ended already.
            session.wait_for(lambda: session.state() in ("", "Z") or session.rest_of_enter_wait(),
                             "mvgen to read the CR")

        last_keys = {
            "the acknowledgement": lambda s: (s.send(KEY["ctrl_backslash"]),
                                              s.wait_text(ACKNOWLEDGEMENT), s.settle()),
            "the closing screen's key": lambda s: (h.drive(s, h.typical_run()[:-1]),
                                                   s.wait_key_wait(), s.settle()),
        }
        for way, reach in last_keys.items():
            with self.subTest(way=way), h.Session(via=via) as session:
                h.find_mvgen(session)
                session.start()
                reach(session)
                session.send(b"\r")
                wait_for_the_lf(session)
                session.send(b"\n")
                session.wait_text("door read")
                self.assertIsNotNone(session.find_row("door read nothing"), session.dump())


# ---- the keys of the callers' terminals, each with the TERM it announces --

XTERM_KEYS = {"home": b"\x1b[H", "end": b"\x1b[F", "insert": b"\x1b[2~", "delete": b"\x1b[3~",
              "backspace": b"\x7f", "left": b"\x1b[D", "right": b"\x1b[C"}
VT220_STYLE = dict(XTERM_KEYS, home=b"\x1b[1~", end=b"\x1b[4~")
# The usual ANSI-BBS client: End is ESC [ K, Delete the DEL byte, Backspace BS.
SYNCTERM_KEYS = {"home": b"\x1b[H", "end": b"\x1b[K", "insert": b"\x1b[@", "delete": b"\x7f",
                 "backspace": b"\x08", "left": b"\x1b[D", "right": b"\x1b[C"}

# At three prompts in turn: End, Delete and Backspace, each with what the
# editor makes of it.
EDITS = [
    ("end", lambda k: [b"abcdef", k["home"], k["insert"], b"X", k["end"], b"!"], "Xabcdef!"),
    ("delete", lambda k: [b"abcdef", k["home"], k["right"], k["delete"]], "acdef"),
    ("backspace", lambda k: [b"abcdef", k["left"], k["backspace"]], "abcdf"),
]
# Without TERM nothing tells DEL for Backspace from DEL for Delete: it
# erases to the left, as Backspace.
DEL_AS_BACKSPACE = {"delete": "bcdef"}

KEY_MAPS = [
    # (client, TERM, its keys, whether it wraps at once, stored otherwise)
    ("xterm", "xterm", XTERM_KEYS, False, {}),
    ("PuTTY", "xterm", VT220_STYLE, False, {}),
    ("rxvt", "rxvt", dict(XTERM_KEYS, home=b"\x1b[7~", end=b"\x1b[8~"), False, {}),
    ("Linux console", "linux", VT220_STYLE, False, {}),
    ("SyncTERM", "syncterm", SYNCTERM_KEYS, True, {}),
    ("SyncTERM", "ansi", SYNCTERM_KEYS, True, {}),
    ("SyncTERM", None, SYNCTERM_KEYS, True, DEL_AS_BACKSPACE),
]
REVIEW_LABELS = ["     Sysop Name: ", "  Co-Sysop Name: ", " Street Address: "]


class CallersKeys(unittest.TestCase):
    def test_each_clients_keys_store_what_the_editor_makes(self):
        for client, term, keys, wraps, otherwise in KEY_MAPS:
            terminal = h.Terminal(client, term, last_column="wraps" if wraps else "waits", keys=keys)
            with self.subTest(client=client, term=term), \
                    h.session_at(h.GATE + h.personal_steps()[:1], terminal=terminal) as session:
                expected = []
                for prompt, (edit, typed, stored) in zip(h.PERSONAL_PROMPTS, EDITS):
                    session.wait_prompt(prompt)
                    for key in typed(session.key):
                        session.send(key)
                    session.send(b"\r")
                    expected.append(otherwise.get(edit, stored))
                h.drive(session, list(zip(h.PERSONAL_PROMPTS[len(EDITS):],
                                          h.PERSONAL_VALUES[len(EDITS):])))
                session.wait_prompt(h.REVIEW_QUESTION)
                self.assertEqual([session.text(n) for n in range(1, len(EDITS) + 1)],
                                 [label + value for label, value in zip(REVIEW_LABELS, expected)],
                                 session.dump())


# ---- a loopback SSH server whose forced command is the door ----------------

SSHD = shutil.which("sshd", path="/usr/sbin:/usr/local/sbin:/sbin")
SSH = shutil.which("ssh")
SSH_KEYGEN = shutil.which("ssh-keygen")


class Unavailable(Exception):
    pass


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start_sshd(session, keys, lines):
    """Starts sshd on a free loopback port with a host key of its own in
    `keys`, its config the given lines; returns the port."""
    subprocess.run([SSH_KEYGEN, "-q", "-t", "ed25519", "-N", "", "-f",
                    os.path.join(keys, "host")], check=True)
    port = free_port()
    config = os.path.join(keys, "sshd_config")
    with open(config, "w") as stream:
        stream.write("\n".join([
            "ListenAddress 127.0.0.1", "Port %d" % port,
            "HostKey %s" % os.path.join(keys, "host"),
            "PidFile %s" % os.path.join(keys, "sshd.pid"), *lines, ""]))
    os.makedirs("/run/sshd", exist_ok=True)
    log_path = os.path.join(keys, "sshd.log")
    log = open(log_path, "wb")
    server = subprocess.Popen([SSHD, "-D", "-e", "-f", config], stdin=subprocess.DEVNULL,
                              stdout=log, stderr=log)
    log.close()

    session.on_close(lambda: h.stop_process(server, grace=10))
    deadline = time.monotonic() + h.deadlines.seconds(10)
    while True:
        if server.poll() is not None:
            with open(log_path, "rb") as failed:
                raise Unavailable("sshd did not start: %r" % failed.read()[-300:])
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return port
        except OSError:
            if time.monotonic() > deadline:
                raise Unavailable("sshd does not listen")
            time.sleep(0.02)


CLIENT_OPTIONS = ["-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
                  "-o", "BatchMode=yes"]


def ssh_door(session, command):
    """A `via`: starts sshd on a free loopback port with its own keys and
    config, the door as its forced command, and returns the client."""
    if os.geteuid() != 0:
        raise Unavailable("sshd needs root to log a user in")
    keys = os.path.join(session.directory, "ssh")
    os.mkdir(keys, 0o700)
    subprocess.run([SSH_KEYGEN, "-q", "-t", "ed25519", "-N", "", "-f",
                    os.path.join(keys, "client")], check=True)
    shutil.copy(os.path.join(keys, "client.pub"), os.path.join(keys, "authorized"))
    door = write_door(session, "/bin/sh", mvgen_run_line(session))
    # The forced command runs in the user's home: it goes to the session's
    # working directory first.
    forced = os.path.join(session.directory, "forced")
    with open(forced, "w") as stream:
        stream.write("#!/bin/sh\ncd %s && exec /bin/sh %s\n" % (
            shlex.quote(session.workdir), shlex.quote(door)))
    os.chmod(forced, 0o755)
    port = start_sshd(session, keys, [
        "AuthorizedKeysFile %s" % os.path.join(keys, "authorized"),
        "PermitRootLogin prohibit-password", "PasswordAuthentication no",
        "KbdInteractiveAuthentication no", "UsePAM no", "StrictModes no",
        "ForceCommand %s" % forced])
    return [SSH, "-tt", "-q", "-i", os.path.join(keys, "client"), "-p", str(port),
            *CLIENT_OPTIONS, "root@127.0.0.1"]


@unittest.skipUnless(SSHD and SSH and SSH_KEYGEN, "openssh-server or its client is missing")
class OverSsh(unittest.TestCase):
    def logged_in(self, session):
        """Finds mvgen behind the client; a server that refuses the login
        (an account it takes for locked, say) leaves nothing to test."""
        deadline = time.monotonic() + 20
        while session.child.isalive() and time.monotonic() < deadline:
            try:
                h.find_mvgen(session, timeout=0.5)
                return
            except AssertionError:
                pass
        if session.child.isalive():
            session.fail("mvgen was not started behind the SSH client")
        with open(os.path.join(session.directory, "ssh", "sshd.log"), "rb") as log:
            self.skipTest("the SSH server refused the login: %r" % log.read()[-300:])

    def test_the_door_goes_on_after_the_break_key_and_the_client_gets_its_status(self):
        for way in ("break key at a key wait", "break key at a prompt", "normal end"):
            with self.subTest(way=way):
                try:
                    session = h.Session(via=ssh_door)
                except Unavailable as reason:
                    self.skipTest(str(reason))
                with session:
                    self.logged_in(session)
                    session.start()
                    status = WAYS_OUT[way](session)
                    session.wait_text(MARKER)
                    self.assertTrue(session.text(session.find_row(MARKER)).endswith(
                        MARKER + "%d." % status), session.dump())
                    # The client ends with the door's status, not 255.
                    session.child.expect(pexpect.EOF, timeout=h.deadlines.seconds(10))
                    session.child.close()
                    self.assertEqual(session.child.exitstatus, status, session.dump())
                    with open(os.path.join(session.records, "stty-before")) as before, \
                            open(os.path.join(session.records, "stty-after")) as after:
                        self.assertEqual(after.read(), before.read())


if __name__ == "__main__":
    unittest.main()
