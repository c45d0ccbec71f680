"""Signals and hang-ups on a terminal, at each kind of moment: while an
answer is typed, at a key wait, and at the exit acknowledgement."""

import os
import signal
import termios
import time
import unittest

import tty_harness as h
from tty_harness import KEY

NAME = "Primary Sysop Name: "
ACKNOWLEDGEMENT = "Hit any key to return to system"
# mvgen must be gone this long after a SIGTERM, a SIGHUP or a hang-up.
PROMPTLY = 1.0


def type_sam(session):
    session.send("Sam")
    session.settle()


def break_into_acknowledgement(session):
    type_sam(session)
    session.send(KEY["ctrl_c"])
    session.wait_text(ACKNOWLEDGEMENT)
    session.settle()


def at_prompt(**options):
    return h.session_at(h.GATE + h.personal_steps()[:1], NAME, type_sam, **options)


def at_key_wait(**options):
    return h.session_at([], **options)


def at_acknowledgement(**options):
    return h.session_at(h.GATE + h.personal_steps()[:1], NAME, break_into_acknowledgement,
                        **options)


MOMENTS = {"prompt": at_prompt, "key wait": at_key_wait, "acknowledgement": at_acknowledgement}


class Signals(unittest.TestCase):
    def test_sigterm_and_sighup_end_at_once(self):
        for number in (signal.SIGTERM, signal.SIGHUP):
            for moment, reach in MOMENTS.items():
                with self.subTest(signal=number.name, moment=moment), reach() as session:
                    acknowledgements = session.find_row(ACKNOWLEDGEMENT)
                    os.kill(session.pid, number)
                    self.assertEqual(session.wait_end(PROMPTLY), {"signal": number},
                                     session.dump())
                    session.check_modes_restored()
                    # No acknowledgement of its own, and no key wait.
                    self.assertEqual(session.find_row(ACKNOWLEDGEMENT), acknowledgements,
                                     session.dump())

    def test_sigint_and_sigquit_break(self):
        for number in (signal.SIGINT, signal.SIGQUIT):
            for moment in ("prompt", "key wait"):
                with self.subTest(signal=number.name, moment=moment), MOMENTS[moment]() as session:
                    row, column = session.cursor()
                    os.kill(session.pid, number)
                    session.wait_text(ACKNOWLEDGEMENT)
                    self.assertEqual(session.row(row)[column - 1:].rstrip(), "*Break*",
                                     session.dump())
                    self.assertEqual(session.text(row + 1), ACKNOWLEDGEMENT, session.dump())
                    session.forget_unread()
                    session.settle()
                    self.assertIsNone(session.status(), session.dump())
                    session.send(" ")
                    self.assertEqual(session.wait_end(), {"exit": 0}, session.dump())
                    session.check_modes_restored()

    def test_signals_ignored_at_start_stay_ignored(self):
        # A shell's background job starts with SIGINT ignored, nohup with
        # SIGHUP: neither breaks nor ends the run, which goes on as typed.
        for name in ("INT", "HUP"):
            with self.subTest(name), at_prompt(ignored_signals=(name,)) as session:
                os.kill(session.pid, getattr(signal, "SIG" + name))
                session.send(" Sample")
                session.settle()
                session.check_line(NAME, "Sam Sample", 10)

    def test_a_further_break_ends_the_acknowledgement(self):
        for how in ("SIGINT", "Ctrl+\\"):
            with self.subTest(how), at_acknowledgement() as session:
                if how == "SIGINT":
                    os.kill(session.pid, signal.SIGINT)
                else:
                    session.send(KEY["ctrl_backslash"])
                self.assertEqual(session.wait_end(PROMPTLY), {"exit": 0}, session.dump())
                session.check_modes_restored()

    def test_stop_and_continue(self):
        for moment in MOMENTS:
            with self.subTest(moment=moment), MOMENTS[moment]() as session:
                raw = session.live_modes()
                os.kill(session.pid, signal.SIGTSTP)
                session.wait_for(lambda: session.state() == "T", "mvgen to stop")
                # While it is stopped the terminal is the shell's again.
                self.assertEqual(self.comparable(session.live_modes()),
                                 self.comparable(session.modes_before()), session.dump())
                os.kill(session.pid, signal.SIGCONT)
                session.wait_for(lambda: session.live_modes() == raw,
                                 "the raw modes to come back")
                session.settle(consumed=False)
                if moment == "acknowledgement":
                    session.send(" ")
                    self.assertEqual(session.wait_end(), {"exit": 0}, session.dump())
                    session.check_modes_restored()
                    continue
                # The run goes on where it was, to its normal end.
                if moment == "prompt":
                    session.send(" Sample")
                    session.settle()
                    session.check_line(NAME, "Sam Sample", 10)
                    session.send("\r")
                    steps = list(zip(h.PERSONAL_PROMPTS[1:], h.PERSONAL_VALUES[1:]))
                else:
                    steps = h.GATE[1:] + h.personal_steps()[:1] + [(NAME, "Sam Sample")]
                    steps += list(zip(h.PERSONAL_PROMPTS[1:], h.PERSONAL_VALUES[1:]))
                    session.send(" ")
                h.drive(session, steps)
                session.wait_prompt(h.REVIEW_QUESTION)
                self.assertEqual(session.text(1), "     Sysop Name: Sam Sample", session.dump())
                h.drive(session, [(h.REVIEW_QUESTION, "Y")] + h.board_steps() + h.modem_steps() +
                        h.closing_steps())
                h.wait_signature(session)
                self.assertEqual(session.wait_end(), {"exit": 0}, session.dump())
                session.check_modes_restored()
                self.assertTrue(os.path.isfile(os.path.join(session.workdir, "APPLY.FRM")))

    def test_continue_draws_the_line_again_with_the_cursor_in_its_place(self):
        # While mvgen is stopped the shell writes on the screen; after the
        # SIGCONT the prompt, the answer and the cursor come back, and
        # editing goes on from there.
        cases = [
            # (name, typed, keys, cursor's row before it, typed after, answer, position)
            ("cursor at the end", "Sam", b"", NAME + "Sam", " Sample", "Sam Sample", 10),
            ("cursor inside, insert mode", "Sam Smple", KEY["insert"] + KEY["left"] * 4,
             NAME + "Sam S", "a", "Sam Sample", 6),
            ("answer past column 80", "x" * 70, b"", "x" * 10, "y", "x" * 70 + "y", 71),
        ]
        for name, typed, keys, before, more, answer, position in cases:
            with self.subTest(name), h.session_at(h.GATE + h.personal_steps()[:1],
                                                  NAME) as session:
                session.send(typed.encode() + keys)
                session.settle()
                raw = session.live_modes()
                os.kill(session.pid, signal.SIGTSTP)
                session.wait_for(lambda: session.state() == "T", "mvgen to stop")
                line = os.open("/proc/%d/fd/1" % session.pid, os.O_WRONLY | os.O_NOCTTY)
                try:
                    os.write(line, b"^Z\r\n[1]+  Stopped  mvgen\r\nshell> fg\r\nmvgen\r\n")
                finally:
                    os.close(line)
                session.wait_for(lambda: session.before_cursor() == "", "the shell's lines")
                os.kill(session.pid, signal.SIGCONT)
                session.wait_for(lambda: session.live_modes() == raw,
                                 "the raw modes to come back")
                session.wait_for(lambda: session.before_cursor() == before,
                                 "the line drawn again")
                session.settle(consumed=False)
                session.send(more)
                session.settle()
                session.check_line(NAME, answer, position)
                self.assertIsNotNone(session.find_row("shell> fg"), session.dump())

    @staticmethod
    def comparable(modes):
        modes = list(modes)
        modes[6] = [c if isinstance(c, int) else c[0] for c in modes[6]]
        return modes


class HangUp(unittest.TestCase):
    # How mvgen ends when it finds its terminal gone. At a prompt the input
    # ran out: the failure report. The SIGHUP that a shell passes on may
    # come first and end it instead.
    DEAD_TERMINAL = {"prompt": {"exit": 1}, "key wait": {"exit": 0},
                     "acknowledgement": {"exit": 0}}

    def test_hang_up_ends_promptly_without_spinning(self):
        for hangup_signal in (True, False):
            for moment, ending in self.DEAD_TERMINAL.items():
                with self.subTest(moment=moment, sighup=hangup_signal):
                    endings = [ending] + ([{"signal": signal.SIGHUP}] if hangup_signal else [])
                    self.hang_up(MOMENTS[moment](hangup_signal=hangup_signal), endings)

    def hang_up(self, session, endings):
        with session:
            self.assertTrue(session.idle(consumed=False), session.dump())
            ticks = session.cpu_ticks_over(0.3)
            self.assertLessEqual(ticks, 2, "%d ticks of CPU while waiting" % ticks)
            session.hang_up()
            deadline = time.monotonic() + h.deadlines.seconds(PROMPTLY)
            while session.status() is None and time.monotonic() < deadline:
                session.pump(0.01)
            if session.status() is None:
                self.fail("mvgen still runs %.1f s after the hang-up, in state %s, "
                          "using %d ticks of CPU in 0.3 s" %
                          (PROMPTLY, session.state(), session.cpu_ticks_over(0.3)))
            self.assertIn(session.status(), endings)


if __name__ == "__main__":
    unittest.main()
