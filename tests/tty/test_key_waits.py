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
