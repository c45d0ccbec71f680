"""A door's call: the idle limit, the call's time limit, and the drop files
that BBS software hands a door, DOOR32.SYS, DOOR.SYS and DORINFO1.DEF (the
caller's terminal, the time left, errors; the caller's password that
DOOR.SYS holds never shown)."""

import math
import os
import shutil
import subprocess
import tempfile
import unittest

import tty_harness as h
from tty_harness import deadlines

NAME = h.PERSONAL_PROMPTS[0]
IDLE_NOTICE = "No key has come for too long: this call ends now."
TIME_UP_NOTICE = "Your time online is nearly up: this call ends now."
DROP_FILE = "door32.sys"
DOOR = os.path.join(os.path.dirname(os.path.dirname(h.HERE)), "door", "mvgen-door")


def limit_seconds(value):
    """A limit for mvgen that the time scale stretches as it does deadlines,
    so that a slow build is not cut off before the test has begun."""
    return math.ceil(deadlines.seconds(value))


def drop_file(minutes_left="60", emulation="1", node="3", lines=11):
    values = ["2", "0", "38400", "Lighthouse BBS 1.0", "17", "Ann Example", "annex", "30",
              minutes_left, emulation, node]
    return "".join(line + "\r\n" for line in values[:lines]).encode()


# DOOR.SYS holds the caller's password, which nothing may ever show.
PASSWORD = "Tr0ub4dor&3"


def door_sys(node="3", minutes_left="60", graphics="GR", lines=31):
    """DOOR.SYS as its line layout gives it: 31 lines, or the 52 of the
    newer kind."""
    values = ["COM1:", "38400", "8", node, "38400", "Y", "N", "Y", "Y", "Ann Example",
              "Harbour Town, ST", "555-0100", "555-0101", PASSWORD, "30", "12", "01/04/27",
              "3600", minutes_left, graphics, "24", "N", "1,2,3", "1", "12/31/99", "17", "Z",
              "0", "0", "0", "9999",
              "03/15/70", "C:\\BBS", "C:\\BBS\\GEN", "Pat Keeper", "annex", "00:00", "Y", "Y",
              "Y", "7", "0", "01/03/27", "21:50", "21:10", "9999", "0", "0", "0", "", "1", "0"]
    return "".join(line + "\r\n" for line in values[:lines]).encode()


def dorinfo(graphics="1", minutes_left="60", lines=13):
    values = ["Lighthouse BBS", "Pat", "Keeper", "COM1", "38400 BAUD,N,8,1", "0", "ANN",
              "EXAMPLE", "HARBOUR TOWN, ST", graphics, "30", minutes_left, "-1"]
    return "".join(line + "\r\n" for line in values[:lines]).encode()


def with_drop_file(content, name=DROP_FILE):
    def prepare(directory):
        if content is not None:
            with open(os.path.join(directory, name), "wb") as stream:
                stream.write(content)
    return prepare


def run_on_an_open_pipe(test, arguments, written):
    """Runs mvgen in a directory of its own on a pipe that stays open after
    `written`; (its status, or None where it had to be killed, its output,
    the directory)."""
    directory = tempfile.mkdtemp(prefix="mvgen-pipe-")
    test.addCleanup(shutil.rmtree, directory, True)
    status, output = h.run_on_an_open_pipe([h.BINARY] + arguments, written, cwd=directory)
    return status, output, directory


class IdleLimit(unittest.TestCase):
    def check_ended_idle(self, session):
        self.assertEqual(session.wait_end(timeout=30), {"exit": 3}, session.dump())
        session.check_modes_restored()
        row = session.find_row(IDLE_NOTICE)
        session.check(row is not None and session.row(row) == IDLE_NOTICE.ljust(h.COLUMNS),
                      "the notice is not on a row of its own")
        self.assertEqual(os.listdir(session.workdir), [])

    def test_a_wait_without_a_key_ends_the_call(self):
        limit = "--idle-limit=%d" % limit_seconds(2)
        with self.subTest(wait="the title's key"):
            with h.Session(arguments=[limit]).start() as session:
                self.check_ended_idle(session)
        with self.subTest(wait="an answer half typed"):
            with h.session_at(h.GATE + h.personal_steps()[:1], NAME, arguments=[limit]) as session:
                session.send("Sam")
                self.check_ended_idle(session)
                self.assertIsNotNone(session.find_row(NAME + "Sam"), session.dump())
        with self.subTest(wait="the break's acknowledgement"):
            with h.Session(arguments=[limit]).start() as session:
                session.send(h.KEY["ctrl_backslash"])
                session.wait_text("Hit any key to return to system")
                self.check_ended_idle(session)

    def test_each_key_gives_the_caller_the_limit_again(self):
        seconds = limit_seconds(2)
        with h.session_at(h.GATE + h.personal_steps()[:1], NAME,
                          arguments=["--idle-limit=%ds" % seconds]) as session:
            # Eight keys, a quarter of the limit apart: the last comes well
            # after the limit has passed since the first.
            session.send_spaced(b"Sam Samp", seconds / 4)
            self.assertIsNone(session.status(), session.dump())
            self.check_ended_idle(session)
            self.assertEqual(session.text(session.find_row(NAME)), NAME + "Sam Samp",
                             session.dump())

    def test_redirected_input_that_stops_coming_ends_the_call_too(self):
        # The title's key and one answer, then nothing, the pipe left open.
        status, output, directory = run_on_an_open_pipe(
            self, ["--idle-limit=%d" % limit_seconds(1)], b"\ny\n")
        self.assertEqual(status, 3, output[-300:])
        self.assertTrue(output.endswith(b"\n" + IDLE_NOTICE.encode() + b"\n"), output[-200:])
        self.assertEqual(os.listdir(directory), [])


class CallLimit(unittest.TestCase):
    def check_ended_for_time(self, session):
        self.assertEqual(session.wait_end(timeout=30), {"exit": 4}, session.dump())
        session.check_modes_restored()
        row = session.find_row(TIME_UP_NOTICE)
        session.check(row is not None and session.row(row) == TIME_UP_NOTICE.ljust(h.COLUMNS),
                      "the notice is not on a row of its own")
        # The unfinished form is gone; a drop file is the board's.
        self.assertEqual([name for name in os.listdir(session.workdir) if name != DROP_FILE], [])

    def test_a_caller_who_keeps_typing_is_told_and_cut_off(self):
        seconds = limit_seconds(2)
        with h.session_at(h.GATE + h.personal_steps()[:1], NAME,
                          arguments=["--call-limit=%ds" % seconds,
                                     "--idle-limit=%d" % (seconds * 10)]) as session:
            # Keys all along: it is the call's length that ends it, not a wait.
            session.send_spaced(b"Sam", seconds / 4)
            self.check_ended_for_time(session)
            self.assertIsNotNone(session.find_row(NAME + "Sam"), session.dump())

    def test_the_earlier_of_the_call_limit_and_the_callers_time_ends_the_call(self):
        # Each case would run far past the test's wait if the later one won.
        cases = [
            ("call limit first", "60", "--call-limit=%d" % limit_seconds(2)),
            ("caller's time first", "1", "--call-limit=1440m"),
        ]
        for name, minutes_left, limit in cases:
            with self.subTest(name):
                with h.Session(prepare=with_drop_file(drop_file(minutes_left=minutes_left)),
                               arguments=["--drop-file=" + DROP_FILE, limit]) as session:
                    self.check_ended_for_time(session)


# No TERM reaches the door; the drop file's emulation tells mvgen how the
# caller's terminal wraps.
ASCII_CALLER = h.Terminal("ASCII caller", None, h.NO_MOVES, last_column="wraps", wrap_known=True,
                          keys={"home": b"\x01", "end": b"\x05", "backspace": b"\x08"})
ANSI_CALLER = h.Terminal("ANSI caller", None, last_column="wraps", wrap_known=True,
                         keys={"insert": b"\x1b[@", "delete": b"\x1b\x7f", "backspace": b"\x08"})
XTERM = h.XTERM
VT100 = h.TERMINALS[1]


def edit_the_name(session):
    """Types a name, then a letter inserted before it: the bytes that the
    insert cost, and the screen after it."""
    session.wait_prompt(NAME)
    session.send("Sam Sample")
    session.settle()
    before = len(session.received)
    session.send(session.key["home"] + session.key["insert"] + b"X")
    session.settle()
    return bytes(session.received[before:])


def text_only(test, session):
    edit_the_name(session)
    # The answer again, on a row of its own, the cursor behind it.
    test.assertEqual(session.before_cursor(), "XSam Sample", session.dump())
    test.assertNotIn(b"\x1b", bytes(session.received), session.dump())
    session.check_nothing_lacked()


def inserts_a_character(test, session):
    sent = edit_the_name(session)
    test.assertIn(b"\x1b[@", sent, session.dump())
    session.check_line(NAME, "XSam Sample", 1)
    session.check_nothing_lacked()


def writes_the_rest_again(test, session):
    sent = edit_the_name(session)
    test.assertNotIn(b"\x1b[@", sent, session.dump())
    session.check_line(NAME, "XSam Sample", 1)
    session.check_nothing_lacked()


class DropFiles(unittest.TestCase):
    def test_the_emulation_picks_the_terminal_where_term_names_none(self):
        cases = [
            ("ASCII", "0", ASCII_CALLER, text_only),
            ("ANSI", "1", ANSI_CALLER, inserts_a_character),
            ("Avatar", "2", ANSI_CALLER, inserts_a_character),
            ("RIP", "3", ANSI_CALLER, inserts_a_character),
            ("MaxGraphics", "4", ANSI_CALLER, inserts_a_character),
            ("ASCII, TERM=xterm", "0", XTERM, inserts_a_character),
            ("ANSI, TERM=vt100", "1", VT100, writes_the_rest_again),
        ]
        cases = [(name, drop_file(emulation=emulation), terminal, check)
                 for name, emulation, terminal, check in cases] + [
            ("DOOR.SYS, no graphics", door_sys(graphics="NG"), ASCII_CALLER, text_only),
            ("DOOR.SYS, seven-bit", door_sys(graphics="7E"), ASCII_CALLER, text_only),
            ("DOOR.SYS of 52 lines, graphics", door_sys(lines=52), ANSI_CALLER,
             inserts_a_character),
            ("DORINFO1.DEF, ASCII", dorinfo(graphics="0"), ASCII_CALLER, text_only),
            ("DORINFO1.DEF, ANSI", dorinfo(graphics="1"), ANSI_CALLER, inserts_a_character),
            ("DORINFO1.DEF, ANSI as 2", dorinfo(graphics="2"), ANSI_CALLER, inserts_a_character),
        ]
        for name, content, terminal, check in cases:
            with self.subTest(name):
                with h.session_at(h.GATE + h.personal_steps()[:1], NAME, terminal=terminal,
                                  prepare=with_drop_file(content),
                                  arguments=["--drop-file=" + DROP_FILE]) as session:
                    check(self, session)
                    self.assertNotIn(PASSWORD.encode(), bytes(session.received))

    def test_the_call_ends_with_a_notice_before_the_time_runs_out(self):
        # The notice comes a minute ahead: with a minute or less left, at
        # the first wait.
        for minutes in ("1", "0"):
            with self.subTest(minutes_left=minutes):
                session = h.Session(prepare=with_drop_file(drop_file(minutes_left=minutes)),
                                    arguments=["--door32=" + DROP_FILE])
                with session:
                    self.assertEqual(session.wait_end(), {"exit": 4}, session.dump())
                    session.check_modes_restored()
                    self.assertEqual(session.text(1), "Morva Application Generator v.2.6",
                                     session.dump())
                    row = session.find_row(TIME_UP_NOTICE)
                    session.check(row is not None and session.cursor() == (row + 1, 1),
                                  "the notice is not the last row")

    def test_a_drop_file_that_cannot_be_used_is_refused_before_anything_is_shown(self):
        cases = [
            ("missing", None, DROP_FILE + ": cannot open: No such file or directory"),
            ("ten lines", drop_file(lines=10),
             DROP_FILE + ": not a DOOR32.SYS drop file: fewer than 11 lines"),
            ("time left not a number", drop_file(minutes_left="lots"),
             DROP_FILE + ":9: the caller's time left is not a whole number of minutes"),
            ("node not a number", drop_file(node="node1"),
             DROP_FILE + ":11: the node is not a whole number"),
            ("no format's mark", PASSWORD.encode() + b"\r\n" * 40,
             DROP_FILE + ": not a drop file: neither DOOR.SYS (a COM port on line 1), "
             "DORINFO1.DEF (a COM port on line 4) nor DOOR32.SYS (a number on line 1)"),
            ("DOOR.SYS of 30 lines", door_sys(lines=30),
             DROP_FILE + ": not a DOOR.SYS drop file: fewer than 31 lines"),
            ("DOOR.SYS node not a number", door_sys(node="A"),
             DROP_FILE + ":4: the node is not a whole number"),
            ("DOOR.SYS time left not a number", door_sys(minutes_left="1h"),
             DROP_FILE + ":19: the caller's time left is not a whole number of minutes"),
            ("DOOR.SYS graphics unknown", door_sys(graphics="ANSI"),
             DROP_FILE + ":20: the graphics mode is none of GR, NG, 7E and RIP"),
            ("DOOR.SYS password too long",
             door_sys().replace(PASSWORD.encode(), PASSWORD.encode() * 30),
             DROP_FILE + ":14: a line of more than 255 bytes; a DOOR.SYS drop file has short "
             "lines"),
            ("DORINFO1.DEF of 12 lines", dorinfo(lines=12),
             DROP_FILE + ": not a DORINFO1.DEF drop file: fewer than 13 lines"),
            ("DORINFO1.DEF graphics a word", dorinfo(graphics="ANSI"),
             DROP_FILE + ":10: the graphics are not a number (0 ASCII, 1 or 2 ANSI)"),
            ("DORINFO1.DEF time left not a number", dorinfo(minutes_left=""),
             DROP_FILE + ":12: the caller's time left is not a whole number of minutes"),
        ]
        for name, content, message in cases:
            with self.subTest(name):
                with h.Session(prepare=with_drop_file(content),
                               arguments=["--drop-file=" + DROP_FILE]) as session:
                    self.assertEqual(session.wait_end(), {"exit": 2}, session.dump())
                    # Standard error shares the terminal here: its one line
                    # is all there is, on as many rows as it takes.
                    shown = "mvgen: " + message
                    rows = -(-len(shown) // h.COLUMNS)
                    self.assertEqual("".join(session.row(n) for n in range(1, rows + 1)).rstrip(),
                                     shown, session.dump())
                    session.check_modes_restored()
                    self.assertEqual(session.cursor(), (rows + 1, 1), session.dump())
                    self.assertNotIn(PASSWORD.encode(), bytes(session.received))


HANG_UP = "Press any key to hang up."
ACKNOWLEDGEMENT = "Hit any key to return to system"


def refused(session):
    """Through the title and a refusal at the first question of the gate."""
    session.send(" ")
    session.answer(h.GATE[1][0], "N")


class HoldAtEnd(unittest.TestCase):
    """--hold-at-end: one key after the interview's last screen, and no more
    than one key on any way out."""

    def test_the_last_screen_waits_for_one_key(self):
        for key in (b" ", h.KEY["ctrl_backslash"]):
            with self.subTest(key=key), h.Session(arguments=["--hold-at-end"]).start() as session:
                refused(session)
                row = session.wait_text(HANG_UP)
                session.settle()
                self.assertEqual(session.text(row), HANG_UP, session.dump())
                self.assertEqual(session.cursor(), (row, len(HANG_UP) + 1), session.dump())
                session.send(key)
                self.assertEqual(session.wait_end(), {"exit": 0}, session.dump())
                session.check_modes_restored()
                self.assertIsNone(session.find_row("*Break*"), session.dump())
                self.assertEqual(session.cursor(), (row + 1, 1), session.dump())

    def test_after_a_break_the_acknowledgement_is_the_only_wait(self):
        with h.Session(arguments=["--hold-at-end"]).start() as session:
            session.send(h.KEY["ctrl_backslash"])
            session.wait_text(ACKNOWLEDGEMENT)
            session.settle()
            session.send(" ")
            self.assertEqual(session.wait_end(), {"exit": 0}, session.dump())
            self.assertIsNone(session.find_row(HANG_UP), session.dump())

    def test_the_idle_limit_ends_the_wait(self):
        with h.Session(arguments=["--hold-at-end",
                                  "--idle-limit=%d" % limit_seconds(2)]).start() as session:
            refused(session)
            session.wait_text(HANG_UP)
            self.assertEqual(session.wait_end(timeout=30), {"exit": 3}, session.dump())
            self.assertIsNotNone(session.find_row(IDLE_NOTICE), session.dump())

    def test_redirected_input_does_not_wait_or_say_so(self):
        # The title's key and a refusal, then nothing, the pipe left open:
        # a wait would last for ever.
        status, output, _ = run_on_an_open_pipe(self, ["--hold-at-end"], b"\nN\n")
        self.assertEqual(status, 0, output[-300:])
        self.assertNotIn(HANG_UP.encode(), output)


class DoorScript(unittest.TestCase):
    def setUp(self):
        self.state = tempfile.mkdtemp(prefix="mvgen-bbs-")
        self.addCleanup(shutil.rmtree, self.state, True)
        self.calls = os.path.join(self.state, "calls")

    def door(self, name, option="--drop-file"):
        # The drop file as BBS software names it: in the directory the door
        # is started in.
        return ["/bin/sh", DOOR, "--state", self.state, "--mvgen", h.BINARY, option, name]

    def test_under_bbs_software_the_call_takes_the_drop_files_node(self):
        cases = [
            ("DOOR32.SYS", "door32.sys", drop_file(emulation="0", node="7"), "--door32", 7),
            ("DOOR.SYS", "DOOR.SYS", door_sys(node="7", graphics="NG"), "--drop-file", 7),
            ("DORINFO of node 5", "DORINFO5.DEF", dorinfo(graphics="0"), "--drop-file", 5),
            ("DORINFO1.DEF", "DORINFO1.DEF", dorinfo(graphics="0"), "--drop-file", 1),
        ]
        for what, name, content, option, node in cases:
            with self.subTest(what), h.Session(
                    terminal=ASCII_CALLER, via=lambda _session, _command: self.door(name, option),
                    prepare=with_drop_file(content, name)) as session:
                session.wait_key_wait()
                self.assertRegex(" ".join(os.listdir(self.calls)), r"^node%d\.\w{6}$" % node)
                session.send(" ")
                session.answer(h.GATE[1][0], "N")
                # After the refusal the board's own screen follows at once:
                # no key is awaited.
                session.wait_for(lambda: not session.child.isalive(), "the door to end")
                self.assertEqual(os.listdir(self.calls), [])
                self.assertNotIn(b"\x1b", bytes(session.received), session.dump())
                self.assertNotIn(PASSWORD.encode(), bytes(session.received))

    def test_a_drop_file_mvgen_cannot_use_ends_the_call_before_it_begins(self):
        content = door_sys(node="7").replace(b"\r\n7\r\n", b"\r\n../7\r\n", 1)
        with h.Session(via=lambda _session, _command: self.door("DOOR.SYS"),
                       prepare=with_drop_file(content, "DOOR.SYS")) as session:
            session.wait_for(lambda: not session.child.isalive(), "the door to end")
            session.pump()
            # Once, and nothing else: no call has begun.
            shown = "".join(session.row(n) for n in range(1, h.ROWS + 1)).rstrip()
            self.assertEqual(shown, "mvgen: %s/DOOR.SYS:4: the node is not a whole number"
                             % session.workdir, session.dump())
            self.assertEqual(os.listdir(self.calls), [])
            self.assertNotIn(PASSWORD.encode(), bytes(session.received))


class ShowDropFile(unittest.TestCase):
    """What a door script learns of a drop file from mvgen, and nothing of
    the caller's password."""

    def show(self, name, content):
        directory = tempfile.mkdtemp(prefix="mvgen-show-")
        self.addCleanup(shutil.rmtree, directory, True)
        with open(os.path.join(directory, name), "wb") as stream:
            stream.write(content)
        return subprocess.run([h.BINARY, "--show-drop-file=" + name], cwd=directory,
                              stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=deadlines.seconds(30), check=False)

    def test_the_values_a_line_each(self):
        cases = [
            ("door32.sys", drop_file(minutes_left="45", emulation="0", node="3"),
             "DOOR32.SYS", 3, 45, "ascii"),
            ("DOOR.SYS", door_sys(node="12", minutes_left="30", graphics="GR", lines=52),
             "DOOR.SYS", 12, 30, "ansi"),
            ("dorinfo4.def", dorinfo(graphics="2", minutes_left="9"), "DORINFO1.DEF", 4, 9, "ansi"),
        ]
        for name, content, format_name, node, minutes, emulation in cases:
            with self.subTest(name):
                done = self.show(name, content)
                self.assertEqual((done.returncode, done.stderr), (0, b""), done)
                self.assertEqual(done.stdout.decode(),
                                 "format=%s\nnode=%d\nminutes-left=%d\nemulation=%s\n"
                                 % (format_name, node, minutes, emulation))

    def test_a_drop_file_that_cannot_be_used_gives_one_line_and_status_2(self):
        done = self.show("DOOR.SYS", door_sys(graphics="ANSI"))
        self.assertEqual((done.returncode, done.stdout), (2, b""), done)
        self.assertEqual(done.stderr, b"mvgen: DOOR.SYS:20: the graphics mode is none of GR, NG, "
                         b"7E and RIP\n")
        self.assertNotIn(PASSWORD.encode(), done.stderr)


if __name__ == "__main__":
    unittest.main()
