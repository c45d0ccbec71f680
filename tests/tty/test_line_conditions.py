"""The line as it really behaves: output held back by flow control, a break
typed while output waits, keys whose bytes come far apart, output piped to
tee on the terminal, and a shell's job control (`mvgen &`, then `fg`)."""

import fcntl
import os
import signal
import sys
import termios
import time
import unittest

import pexpect

import tty_harness as h
from tty_harness import KEY

NAME = "Primary Sysop Name: "
ACKNOWLEDGEMENT = "Hit any key to return to system"
INTRODUCTION_FIRST_ROW = "Since you're running this package, we'll assume that you're either a"
FIRST_QUESTION = h.GATE[1][0]
HOLD_SECONDS = 2.0


def nonblocking(session, command):
    """A `via` that starts mvgen with its terminal in O_NONBLOCK mode, as
    some door drivers leave it."""
    return [h.PYTHON, "-c",
            "import fcntl, os, sys\n"
            "fcntl.fcntl(1, fcntl.F_SETFL, fcntl.fcntl(1, fcntl.F_GETFL) | os.O_NONBLOCK)\n"
            "os.execv(sys.argv[1], sys.argv[1:])\n", *command]


def open_terminal_of(session):
    """mvgen's own side of the pseudo-terminal, for holding its output."""
    return os.open("/proc/%d/fd/1" % session.pid, os.O_RDWR | os.O_NOCTTY)


class HeldOutput(unittest.TestCase):
    def test_output_held_for_two_seconds_arrives_whole(self):
        for mode, via in (("blocking", None), ("O_NONBLOCK", nonblocking)):
            with self.subTest(mode), h.Session(via=via).start() as session:
                line = open_terminal_of(session)
                try:
                    termios.tcflow(line, termios.TCOOFF)
                    session.send(" ")
                    deadline = time.monotonic() + HOLD_SECONDS
                    while time.monotonic() < deadline:
                        session.pump(0.05)
                    self.assertIsNone(session.find_row(INTRODUCTION_FIRST_ROW), session.dump())
                    termios.tcflow(line, termios.TCOON)
                finally:
                    os.close(line)
                session.wait_prompt(FIRST_QUESTION)
                self.assertEqual(session.text(1), INTRODUCTION_FIRST_ROW, session.dump())
                # Nothing later is dropped either.
                h.drive(session, h.GATE[1:])
                session.wait_prompt(h.personal_steps()[0][0])

    def test_break_key_while_output_is_held_drops_it_and_breaks(self):
        for mode, via in (("blocking", None), ("O_NONBLOCK", nonblocking)):
            with self.subTest(mode), h.Session(via=via).start() as session:
                line = open_terminal_of(session)
                try:
                    termios.tcflow(line, termios.TCOOFF)
                    session.send(" ")
                    session.wait_for(lambda: session.idle(consumed=True), "the held output")
                    sent = time.monotonic()
                    session.send(KEY["ctrl_backslash"])
                    session.wait_text("*Break*")
                    elapsed = time.monotonic() - sent
                finally:
                    os.close(line)
                session.wait_text(ACKNOWLEDGEMENT)
                # The held screen was dropped, not shown after the break.
                self.assertIsNone(session.find_row(INTRODUCTION_FIRST_ROW), session.dump())
                print("\n%s: break key to *Break* with the output held: %.1f ms" %
                      (mode, elapsed * 1000), file=sys.stderr)
                session.settle()
                session.send(" ")
                self.assertEqual(session.wait_end(), {"exit": 0}, session.dump())
                session.check_modes_restored()


class SlowLine(unittest.TestCase):
    def test_break_on_a_slow_line_drops_the_rest_of_the_screen(self):
        # At 1200 bits/s the introduction takes five seconds to go out.
        with h.Session(line_bits_per_second=1200).start() as session:
            session.send(" ")
            session.wait_text(INTRODUCTION_FIRST_ROW[:20])
            sent = time.monotonic()
            session.send(KEY["ctrl_backslash"])
            session.wait_text("*Break*")
            elapsed = time.monotonic() - sent
            # The rest of the screen, its question included, never came.
            self.assertIsNone(session.find_row(FIRST_QUESTION), session.dump())
            session.wait_text(ACKNOWLEDGEMENT)
            print("\nbreak key to *Break* at 1200 bits/s: %.0f ms" % (elapsed * 1000),
                  file=sys.stderr)
            session.settle()
            session.send(" ")
            self.assertEqual(session.wait_end(), {"exit": 0}, session.dump())
            session.check_modes_restored()


    def test_break_at_a_prompt_drops_what_the_line_still_holds(self):
        # Nobody reads the line while the answers are typed, so the screens
        # pile up in it, more than the 4 KB that the other side of a
        # pseudo-terminal takes at once and the flush cannot reach.
        with h.Session().start() as session:
            unread = len(session.received)
            steps = h.GATE + h.personal_steps() + [(h.REVIEW_QUESTION, "Y")] + h.board_steps()
            for prompt, reply in steps + h.modem_steps():
                session.send(reply if prompt is None else reply + "\r")
                wait_unread(session, session.idle, "mvgen to take %r" % reply)
            # Read only once the break is carried out: what is read meanwhile
            # makes room for the rest, which the flush then cannot reach.
            session.send(KEY["ctrl_backslash"])
            wait_unread(session, session.idle, "the acknowledgement's key wait")
            session.wait_text(ACKNOWLEDGEMENT)
            shown = bytes(session.received[unread:])
            self.assertIn(b"*Break*", shown, session.dump())
            # The screens still held were dropped: the last question never came.
            last_question = h.modem_steps()[-1][0]
            self.assertNotIn(last_question.encode(), shown, session.dump())


class KeyFlood(unittest.TestCase):
    """A caller who sends without end and never reads: the keys typed ahead
    are held only up to a bound, whatever they are, and the break key that
    follows 16 MiB of them still ends the call."""

    BOUND_KIB = 4096
    # The sanitizers' shadow memory alone is more than the bound: under them
    # the peak may grow by no more than this over the prompt's.
    SANITIZED_GROWTH_KIB = 2048

    def peak_kib(self, session):
        for line in session._proc("status").splitlines():
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
        session.fail("no VmHWM for mvgen")

    def sanitized(self, session):
        return "libasan" in session._proc("maps")

    def test_a_flood_of_keys_never_read_keeps_memory_bounded_and_a_break_ends_it(self):
        floods = {"plain keys": (b"", b"a"),
                  # Each an insert at the start of a long answer and a Del,
                  # which both draw the rest of the line again.
                  "edits": (b"a" * 200 + KEY["home"], b"x" + KEY["delete"])}
        for kind, (before, unit) in floods.items():
            with self.subTest(kind), h.session_at(h.GATE + h.personal_steps()[:1],
                                                  NAME) as session:
                session.send(before)
                session.settle()
                bound = self.BOUND_KIB
                if self.sanitized(session):
                    bound = self.peak_kib(session) + self.SANITIZED_GROWTH_KIB
                chunk = unit * (65536 // len(unit))
                for _ in range((16 << 20) // len(chunk)):
                    session.send(chunk)
                session.send(KEY["ctrl_backslash"])
                wait_unread(session, session.idle, "mvgen to take the flood and the break")
                peak = self.peak_kib(session)
                session.wait_text(ACKNOWLEDGEMENT)
                self.assertIsNotNone(session.find_row("*Break*"), session.dump())
                print("\n%s: peak memory after 16 MiB of keys: %d KiB" % (kind, peak),
                      file=sys.stderr)
                self.assertLessEqual(peak, bound, session.dump())
                session.settle()
                session.send(" ")
                self.assertEqual(session.wait_end(), {"exit": 0}, session.dump())


def wait_unread(session, condition, what):
    """Waits for `condition` with a deadline, leaving mvgen's output unread."""
    deadline = time.monotonic() + h.deadlines.seconds(h.DEFAULT_TIMEOUT)
    while not condition():
        if time.monotonic() > deadline:
            session.fail("timed out waiting for %s" % what)
        time.sleep(0.002)


class PacedKeys(unittest.TestCase):
    def test_keys_sent_100_ms_a_byte_still_decode(self):
        with h.session_at(h.GATE + h.personal_steps()[:1], NAME) as session:
            session.send("Sam")
            session.settle()
            for key in ("left", "home", "delete"):
                session.send_spaced(KEY[key], 0.1)
            session.send("P")
            session.settle()
            # Left, Home, Del and an overtyped P: never Esc and "[D".
            session.check_line(NAME, "Pm", 1)

    def test_lone_esc_erases_the_answer_promptly(self):
        with h.session_at(h.GATE + h.personal_steps()[:1], NAME) as session:
            session.send("Sam")
            session.settle()
            sent = time.monotonic()
            session.send(KEY["esc"])
            session.wait_for(lambda: session.text(session.find_row(NAME)) == NAME.rstrip(),
                             "the answer erased")
            print("\nlone Esc to the erased answer: %.1f ms" %
                  ((time.monotonic() - sent) * 1000), file=sys.stderr)
            session.check_line(NAME, "", 0)


def piped_to_tee(session, command):
    """A `via`: mvgen's output goes through a pipe to tee, which writes it on
    the terminal and into a log."""
    log = os.path.join(session.directory, "log")
    return ["/bin/sh", "-c", '"$@" | tee %s' % log, "sh", *command]


class PipedOutput(unittest.TestCase):
    def test_output_through_tee_keeps_the_terminal_line_ends(self):
        with h.Session(via=piped_to_tee) as session:
            # Keys come from the terminal, output goes to the pipe as plain
            # lines; tee's copy on the terminal needs its usual line ends.
            session.wait_text("Press any key to continue...")
            session.settle(consumed=False)
            # A staircase would start every row where the one above ended.
            # (The plain output clears the screen with a form feed, which
            # the terminal takes as a line feed.)
            title = session.find_row("Morva Application Generator v.2.6")
            self.assertEqual([session.text(number) for number in range(title, title + 7)],
                             ["Morva Application Generator v.2.6",
                              "Written for the Morva network by its admissions team",
                              "The Brackwater: 555-555-0147", "",
                              "You may hit the BREAK key at any time to exit from this program.",
                              "", "Press any key to continue..."], session.dump())
            session.send(" ")
            session.wait_text(FIRST_QUESTION)
            session.send("y\r")
            session.wait_text(FIRST_QUESTION + "y")
            session.send(KEY["ctrl_backslash"])
            self.assertEqual(session.wait_end(), {"exit": 0}, session.dump())
            session.check_modes_restored()


class JobControl(unittest.TestCase):
    """An interactive bash starts mvgen in the background and brings it to
    the foreground; later mvgen is stopped and continued at a prompt."""

    def shell(self, session, command):
        return ["/bin/bash", "--norc", "--noprofile", "-i"]

    def command(self, session, text):
        session.send(text + "\r")

    def test_background_start_then_fg_and_a_stop_at_a_prompt(self):
        with h.Session(via=self.shell) as session:
            session.wait_for(lambda: "$" in session.before_cursor() or
                             "#" in session.before_cursor(), "the shell's prompt")
            self.command(session, "PS1='shell> '; stty -g > %s/stty-before" % session.records)
            session.wait_prompt("shell> ")
            self.command(session, "%s &" % h.BINARY)
            h.find_mvgen(session)
            # In the background it leaves the terminal to the shell, which
            # reads its next command line in its own modes.
            session.wait_text(h.KEY_WAIT)
            session.wait_for(lambda: session.state() == "S", "mvgen to wait")
            # (The shell's line editor has its own modes, signals on.)
            self.assertNotEqual(session.live_modes()[3] & termios.ISIG, 0, session.dump())
            self.command(session, "fg")
            session.wait_for(lambda: session.live_modes()[3] & termios.ISIG == 0,
                             "the raw modes in the foreground")
            session.wait_for(lambda: session.idle(consumed=False), "mvgen in the foreground")
            session.forget_unread()
            # The title's key wait goes on; keys are keys now.
            session.send(" ")
            h.drive(session, h.GATE[1:] + h.personal_steps()[:1])
            session.wait_prompt(NAME)
            session.send("Sam")
            session.settle()
            os.kill(session.pid, signal.SIGTSTP)
            session.wait_for(lambda: session.state() == "T", "mvgen to stop")
            session.wait_prompt("shell> ")
            self.command(session, "fg")
            # The line is drawn again where the shell left the cursor, and
            # editing goes on.
            session.wait_for(lambda: session.before_cursor() == NAME + "Sam",
                             "the line drawn again")
            session.forget_unread()
            session.send(" Sample\r")
            session.wait_prompt(h.PERSONAL_PROMPTS[1])
            self.assertIsNotNone(session.find_row(NAME + "Sam Sample"), session.dump())
            session.send(KEY["ctrl_backslash"])
            session.wait_text(ACKNOWLEDGEMENT)
            session.settle()
            session.send(" ")
            session.wait_prompt("shell> ")
            self.command(session, "stty -g > %s/stty-after; echo modes; echo saved" %
                         session.records)
            session.wait_text("saved")
            with open(os.path.join(session.records, "stty-before")) as before, \
                    open(os.path.join(session.records, "stty-after")) as after:
                self.assertEqual(after.read(), before.read(), session.dump())
            self.command(session, "exit")
            session.child.expect(pexpect.EOF, timeout=h.deadlines.seconds(10))


if __name__ == "__main__":
    unittest.main()
