"""Key waits on a terminal: any one key press ends the wait, an extended
key counts as one, and keys typed ahead reach the waits and prompts after."""

import unittest

import tty_harness as h

FIRST_QUESTION = "Let's begin: Have you read MVGEN26.DOC (Y/N)? "


class KeyWaits(unittest.TestCase):
    # A key press of several bytes is consumed whole: none of its bytes
    # reaches the question that follows the title screen.
    KEYS = [
        ("a letter", b"x"),
        ("Enter", b"\r"),
        ("Ctrl+C", b"\x03"),
        ("a character of two bytes", "\u00e9".encode()),
        ("an arrow", b"\x1b[D"),
        ("Del", b"\x1b[3~"),
        ("a function key", b"\x1b[15~"),
        ("the Linux console's F1", b"\x1b[[A"),
        ("a lone Esc", b"\x1b"),
        ("a sequence cut short", b"\x1b[1;"),
    ]

    def test_one_key_press_ends_the_wait(self):
        for what, key in self.KEYS:
            with self.subTest(what), h.Session().start() as session:
                session.send(key)
                session.wait_prompt(FIRST_QUESTION)
                session.settle()
                session.check_line(FIRST_QUESTION, "", 0)

    def test_keys_typed_ahead_wait_for_the_next_prompt(self):
        with h.Session().start() as session:
            # The title's key, then the answer and its Enter, all at once.
            session.send(" Y\r")
            session.wait_prompt("MVGEN.DOC (Y/N)? ")
            self.assertEqual(session.text(session.find_row(FIRST_QUESTION)), FIRST_QUESTION + "Y")

    # The vendor question's answer and its Enter, which some terminals and
    # telnet clients send as CR LF or CR NUL; then the welcome screen's wait.
    ENTERS = [
        ("CR LF", [b"N\r\n"], True),
        ("CR NUL", [b"N\r\x00"], True),
        ("CR, then a line feed after the key timeout", [b"N\r", b"\n"], False),
    ]

    def test_the_end_of_an_enter_is_no_key(self):
        steps, (vendor_question, _), _ = h.GATE[:-2], h.GATE[-2], h.GATE[-1]
        for what, pieces, waits in self.ENTERS:
            with self.subTest(what), h.session_at(steps, vendor_question) as session:
                for piece in pieces:
                    session.send(piece)
                    session.settle()
                row, column = session.cursor()
                at_wait = column == 1 and row > 1 and session.text(row - 1) == h.KEY_WAIT
                session.check(at_wait == waits, "the welcome screen's wait %s" %
                              ("was passed by" if waits else "goes on"))

    def test_keys_typed_before_mvgen_starts(self):
        with h.Session(hold=True) as session:
            session.wait_for(lambda: session.modes_before() is not None, "the wrapper")
            # Typed while the terminal is still in the shell's modes, which
            # turn Enter into a line feed and echo the keys.
            session.send(" Y\r")
            session.wait_for(lambda: session.find_row(" Y") is not None, "the echo")
            session.release()
            session.wait_prompt("MVGEN.DOC (Y/N)? ")
            self.assertEqual(session.text(session.find_row(FIRST_QUESTION)), FIRST_QUESTION + "Y")


if __name__ == "__main__":
    unittest.main()
