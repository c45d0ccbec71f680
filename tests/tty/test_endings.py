"""The ways a run on a terminal ends: normally, on a refusal, by the break
keys and by a failure report; each gives the terminal back as it was."""

import os
import termios
import unittest

import tty_harness as h
from tty_harness import KEY

NAME = "Primary Sysop Name: "
ACKNOWLEDGEMENT = "Hit any key to return to system"


def at_sysop_name():
    return h.session_at(h.GATE + h.personal_steps()[:1], NAME)


class Endings(unittest.TestCase):
    def finish(self, session, status):
        self.assertEqual(session.wait_end(), status, session.dump())
        session.check_modes_restored()

    def acknowledge(self, session, status):
        """The exit acknowledgement waits for exactly one key, whatever was
        typed before it appeared."""
        session.wait_text(ACKNOWLEDGEMENT)
        session.forget_unread()
        session.settle()
        self.assertIsNone(session.status(), session.dump())
        session.send("k")
        self.finish(session, status)

    def test_normal_end(self):
        with h.Session().start() as session:
            h.drive(session, h.typical_run())
            h.wait_signature(session)
            self.finish(session, {"exit": 0})
            # Nothing follows the signature, not even a line break.
            self.assertEqual(session.cursor()[0], 17, session.dump())
            self.assertEqual(session.text(17), session.before_cursor(), session.dump())
            self.assertTrue(os.path.isfile(os.path.join(session.workdir, "APPLY.FRM")))

    def test_refusal(self):
        with h.Session().start() as session:
            h.drive(session, h.GATE[:1] + [(h.GATE[1][0], "n")])
            self.finish(session, {"exit": 0})
            self.assertEqual(session.text(1), "MVGEN26.DOC contains important information about "
                             "Morva, including the", session.dump())
            self.assertEqual(os.listdir(session.workdir), [])

    def test_ctrl_c_while_typing(self):
        with at_sysop_name() as session:
            row = session.cursor()[0]
            # The edit position is at the start; keys typed with the break
            # are dropped.
            session.send("Sam Sample" + "\x1b[H")
            session.settle()
            session.send(KEY["ctrl_c"] + b"more keys\r")
            session.wait_text(ACKNOWLEDGEMENT)
            self.assertEqual(session.text(row), NAME + "Sam Sample*Break*", session.dump())
            self.assertEqual(session.text(row + 1), ACKNOWLEDGEMENT, session.dump())
            self.acknowledge(session, {"exit": 0})
            self.assertEqual(os.listdir(session.workdir), [])

    def test_ctrl_backslash_while_typing(self):
        with at_sysop_name() as session:
            row = session.cursor()[0]
            session.send("Sam" + "\x1b[D\x1b[D")
            session.settle()
            session.send(KEY["ctrl_backslash"])
            session.wait_text(ACKNOWLEDGEMENT)
            self.assertEqual(session.text(row), NAME + "Sam*Break*", session.dump())
            self.acknowledge(session, {"exit": 0})

    def test_ctrl_c_at_a_key_wait_is_a_key(self):
        with h.Session().start() as session:
            session.send(KEY["ctrl_c"])
            session.wait_prompt(h.GATE[1][0])
            self.assertIsNone(session.find_row("*Break*"), session.dump())

    def test_ctrl_backslash_at_a_key_wait_breaks(self):
        with h.Session().start() as session:
            row = session.cursor()[0]
            session.send(KEY["ctrl_backslash"])
            session.wait_text(ACKNOWLEDGEMENT)
            self.assertEqual(session.text(row), "*Break*", session.dump())
            self.assertEqual(session.text(row + 1), ACKNOWLEDGEMENT, session.dump())
            self.acknowledge(session, {"exit": 0})

    def test_failure_report(self):
        # A directory in the way of the form file.
        def prepare(workdir):
            os.mkdir(os.path.join(workdir, "APPLY.FRM"))
        with h.Session(prepare=prepare).start() as session:
            h.drive(session, h.typical_run()[:-1])
            session.wait_text(ACKNOWLEDGEMENT)
            row = session.find_row("APPLY.FRM will now be created in the current directory.")
            self.assertIsNotNone(row, session.dump())
            # The report and the acknowledgement each start with a line break
            # of their own, so an empty row stands above each.
            self.assertEqual([session.text(row + 1), session.text(row + 3)], ["", ""],
                             session.dump())
            self.assertTrue(session.text(row + 2).startswith(
                "Path/File access error in module MVGEN    at address "), session.dump())
            self.assertEqual(session.text(row + 4), ACKNOWLEDGEMENT, session.dump())
            self.acknowledge(session, {"exit": 1})
            self.assertTrue(os.path.isdir(os.path.join(session.workdir, "APPLY.FRM")))

    def test_the_terminal_is_raw_while_mvgen_runs(self):
        # Shows that the restored modes above are a restoration at all.
        with at_sysop_name() as session:
            before = session.modes_before()
            iflag, oflag, _, lflag, _, _, _ = session.live_modes()
            # No key raises a signal: the break key and a BREAK on the line
            # arrive as input, marked.
            self.assertEqual(lflag & (termios.ICANON | termios.ECHO | termios.ISIG), 0)
            self.assertEqual(iflag & (termios.ICRNL | termios.IXON | termios.BRKINT), 0)
            self.assertNotEqual(iflag & termios.PARMRK, 0)
            self.assertEqual(oflag & termios.OPOST, 0)
            self.assertNotEqual(before[3] & termios.ICANON, 0, before)


if __name__ == "__main__":
    unittest.main()
