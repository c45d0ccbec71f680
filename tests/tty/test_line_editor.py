"""The line editor on a terminal: what each editing key shows, lines that
wrap past column 80, the refusal of a line and of the 256th character, and
key sequences that arrive slowly."""

import unittest

import tty_harness as h
from tty_harness import KEY

NAME = "Primary Sysop Name: "
FIRST_QUESTION = "Let's begin: Have you read MVGEN26.DOC (Y/N)? "


def keys(*parts):
    """Key names of KEY, or literal text; "settle" waits until mvgen is idle."""
    return [part if part == "settle" else KEY.get(part, part) for part in parts]


def at_sysop_name(columns=h.COLUMNS):
    return h.session_at(h.GATE + h.personal_steps()[:1], NAME, columns=columns)


def type_keys(session, sequence):
    for key in sequence:
        if key == "settle":
            session.settle()
        else:
            session.send(key)
    session.settle()


class EditingKeys(unittest.TestCase):
    # (what, keys, line shown, edit position)
    CASES = [
        ("typing", keys("hello"), "hello", 5),
        ("Home, then overtype", keys("hello", "home", "J"), "Jello", 1),
        ("Ins switches to insert", keys("hello", "home", "insert", "J", "insert"), "Jhello", 1),
        ("Ins switches back", keys("abc", "home", "insert", "X", "insert", "Y"), "XYbc", 2),
        ("End after Home", keys("hello", "home", "end", "!"), "hello!", 6),
        ("Left, Left, Backspace", keys("hello", "left", "left", "backspace"), "helo", 2),
        ("Backspace at the start", keys("ab", "home", "backspace"), "ab", 0),
        ("Ctrl+H is Backspace", keys("ab", "\x08"), "a", 1),
        ("Del under the cursor", keys("hello", "home", "delete"), "ello", 0),
        ("Del at the end", keys("hello", "delete"), "hello", 5),
        ("Right moves", keys("hello", "home", "right", "right", "X"), "heXlo", 3),
        ("Right at the end types a blank", keys("ab", "right", "c"), "ab c", 4),
        ("Left at the start", keys("ab", "home", "left", "X"), "Xb", 1),
        ("Tab to the next multiple of 8", keys("ab", "tab", "c"), "ab      c", 9),
        ("Tab at a multiple of 8", keys("12345678", "tab"), "12345678" + " " * 8, 16),
        ("Tab in overtype", keys("abcdefghij", "home", "tab"), "        ij", 8),
        ("a lone Esc erases", keys("hello", "home", "right", "esc", "settle"), "", 0),
        ("typing goes on after Esc", keys("hello", "esc", "settle", "x"), "x", 1),
        ("Esc and a letter at once: erase, then type", keys("ab", "\x1ba"), "a", 1),
        ("control bytes change nothing", keys("a", "\x00\x02\x0a\x1a", "b"), "ab", 2),
        ("an unknown sequence is consumed whole", keys("a", "\x1b[15~", "\x1b[1;5A", "b"), "ab", 2),
        ("a character of two bytes", keys("caf\u00e9", "left", "backspace"), "ca\u00e9", 2),
    ]

    def test_keys_show_on_the_screen(self):
        with at_sysop_name() as session:
            row = session.cursor()[0]
            for what, sequence, shown, position in self.CASES:
                with self.subTest(what):
                    type_keys(session, sequence)
                    session.check_line(NAME, shown, position, row)
                # Esc leaves an empty line for the next case.
                session.send(KEY["esc"])
                session.settle()
                session.check_line(NAME, "", 0, row)

    def test_what_the_screen_shows_is_the_answer(self):
        with at_sysop_name() as session:
            type_keys(session, keys("Sam Smaple", "left", "left", "left", "left", "backspace",
                                    "right", "insert", "m", "home", "Dr ", "end", "!"))
            session.check_line(NAME, "Dr Sam Sample!", 14)
            session.send("\r")
            h.drive(session, list(zip(h.PERSONAL_PROMPTS[1:], h.PERSONAL_VALUES[1:])))
            session.wait_prompt(h.REVIEW_QUESTION)
            self.assertEqual(session.text(1), "     Sysop Name: Dr Sam Sample!", session.dump())

    # Each key as other terminals send it; a probe before and after the key
    # shows which key it was.
    ENCODINGS = [
        ("Home", ["\x1b[H", "\x1b[1~", "\x1bOH", "\x1b[7~", "\x1b[1;2H"], "abc", "X", "Xbc", 1),
        ("End", ["\x1b[F", "\x1b[4~", "\x1bOF", "\x1b[8~"], "abc\x1b[H", "X", "abcX", 4),
        ("Left", ["\x1b[D", "\x1bOD", "\x1b[1;5D"], "abc", "X", "abX", 3),
        ("Right", ["\x1b[C", "\x1bOC"], "abc\x1b[H", "X", "aXc", 2),
        ("Del", ["\x1b[3~", "\x1b[3;5~"], "abc\x1b[H", "", "bc", 0),
        ("Backspace", ["\x7f", "\x08"], "abc", "", "ab", 2),
        ("Up and Down do nothing", ["\x1b[A", "\x1bOB"], "abc", "X", "abcX", 4),
        # The second Ins switches back to overtype for the next case.
        ("Ins", ["\x1b[2~"], "abc\x1b[H", "X\x1b[2~", "Xabc", 1),
    ]

    def test_key_sequences_of_common_terminals(self):
        with at_sysop_name() as session:
            row = session.cursor()[0]
            for name, encodings, before, after, shown, position in self.ENCODINGS:
                for encoding in encodings:
                    with self.subTest(key=name, sequence=encoding):
                        type_keys(session, [before.encode(), encoding.encode(), after.encode()])
                        session.check_line(NAME, shown, position, row)
                    session.send(KEY["esc"])
                    session.settle()

    def test_sequences_sent_slowly_still_decode(self):
        # About 8 ms a byte, as over a line of 1200 baud.
        with at_sysop_name() as session:
            session.send("abcd")
            for sequence in (KEY["left"], KEY["delete"], KEY["home"], "\u00e9".encode(),
                             KEY["insert"], b"\xe2\x82\xac"):
                session.send_spaced(sequence, 0.008)
            session.settle()
            session.check_line(NAME, "\u00e9\u20acbc", 2)


class LongLines(unittest.TestCase):
    def test_a_line_that_wraps_past_column_80(self):
        # mvgen breaks its lines at column 80 itself: a wider terminal shows
        # the same.
        for columns in (80, 100):
            with self.subTest(columns=columns), at_sysop_name(columns) as session:
                self.edit_a_wrapped_line(session)

    def edit_a_wrapped_line(self, session):
        digits = "0123456789" * 6
        row = session.cursor()[0]
        # 60 characters fill the row up to column 80.
        type_keys(session, [digits])
        session.check_line(NAME, digits, 60, row)
        type_keys(session, ["ABCDEFGHIJ"])
        session.check_line(NAME, digits + "ABCDEFGHIJ", 70, row)
        self.assertEqual(session.cursor(), (row + 1, 11))
        # Inserting at the start moves the text over the row boundary.
        type_keys(session, keys("home", "insert", "xy"))
        session.check_line(NAME, "xy" + digits + "ABCDEFGHIJ", 2, row)
        # Moving left from column 1 goes to column 80 of the row above.
        type_keys(session, keys("end") + [KEY["left"] * 13])
        self.assertEqual(session.cursor(), (row, 80), session.dump())
        type_keys(session, keys("delete", "delete"))
        session.check_line(NAME, "xy" + digits[:57] + digits[59:] + "ABCDEFGHIJ", 59, row)
        # Shortened back onto one row, the second row is blank again.
        type_keys(session, keys("end") + [KEY["backspace"] * 11])
        session.check_line(NAME, "xy" + digits[:57], 59, row)
        # Ctrl+C: "*Break*" right behind the text, wrapping at column 80.
        type_keys(session, keys("home", "ctrl_c"))
        session.wait_text("Hit any key to return to system")
        self.assertEqual([session.text(row + n) for n in range(3)],
                         [NAME + "xy" + digits[:57] + "*", "Break*",
                          "Hit any key to return to system"], session.dump())

    def test_the_256th_character_is_refused_with_a_beep(self):
        with at_sysop_name() as session:
            row = session.cursor()[0]
            # A character of two bytes does not fit whole behind 254 bytes.
            type_keys(session, ["a" * 254 + "\u00e9"])
            self.assertEqual(session.screen.bells, 1, session.dump())
            type_keys(session, ["b", "c"])
            self.assertEqual(session.screen.bells, 2, session.dump())
            session.check_line(NAME, "a" * 254 + "b", 255, row)
            # Overtyping within the full line is allowed, inserting is not.
            type_keys(session, keys("home", "Z", "insert", "q", "end", "x"))
            self.assertEqual(session.screen.bells, 4, session.dump())
            full = "Z" + "a" * 253 + "b"
            session.check_line(NAME, full, 255, row)
            session.send("\r")
            h.drive(session, list(zip(h.PERSONAL_PROMPTS[1:], h.PERSONAL_VALUES[1:])))
            session.wait_prompt(h.REVIEW_QUESTION)
            # Too long for the rest of the label's row, the name starts below it.
            self.assertEqual(session.text(1), "     Sysop Name:", session.dump())
            self.assertEqual("".join(session.row(n) for n in range(2, 6)).rstrip(), full,
                             session.dump())
            self.assertTrue(session.row(6).startswith("  Co-Sysop Name: "), session.dump())

    def test_a_wrapped_line_on_the_bottom_row_scrolls_and_still_edits(self):
        bottom_question = h.MODEM_PROMPTS[4]
        steps = (h.GATE + h.personal_steps() + [(h.REVIEW_QUESTION, "Y")] + h.board_steps() +
                 h.modem_steps()[:4])
        with h.Session().start() as session:
            h.drive(session, steps)
            session.wait_prompt(bottom_question)
            self.assertEqual(session.cursor()[0], h.ROWS, session.dump())
            words = "the quick brown fox jumps over the lazy dog "
            type_keys(session, [words])
            session.check_line(bottom_question, words, len(words), h.ROWS - 1)
            type_keys(session, keys("home", "insert", ">> ", "end", "backspace"))
            session.check_line(bottom_question, ">> " + words[:-1], len(words) + 2, h.ROWS - 1)
            session.send("\r")
            session.wait_prompt(h.MODEM_PROMPTS[5])
            self.assertEqual(session.cursor()[0], h.ROWS, session.dump())


class RefusedLines(unittest.TestCase):
    def test_redo_from_start(self):
        with h.Session().start() as session:
            session.send(" ")
            session.wait_prompt(FIRST_QUESTION)
            row = session.cursor()[0]
            session.send("y,n\r")
            session.wait_for(lambda: session.text(row + 3) == FIRST_QUESTION.rstrip(),
                             "the question asked again")
            session.settle()
            self.assertEqual(session.text(row), FIRST_QUESTION + "y,n")
            self.assertEqual(session.text(row + 1), "")
            self.assertEqual(session.text(row + 2), "Redo from start")
            self.assertEqual(session.cursor(), (row + 3, len(FIRST_QUESTION) + 1))
            # The refused line is gone: the new line starts empty.
            session.send("Y\r")
            session.wait_prompt("MVGEN.DOC (Y/N)? ")

    def test_overflow_at_a_number_prompt(self):
        question = "BBS software (1 - 4)? "
        steps = (h.GATE + h.personal_steps() + [(h.REVIEW_QUESTION, "Y")] + h.board_steps()[:7])
        with h.Session().start() as session:
            h.drive(session, steps)
            session.wait_prompt(question)
            row = session.cursor()[0]
            session.send("1E400\r")
            session.wait_for(lambda: session.text(row + 4) == question.rstrip(),
                             "the question asked again")
            self.assertEqual([session.text(row + n) for n in range(1, 4)],
                             ["", "Overflow", "Redo from start"], session.dump())


if __name__ == "__main__":
    unittest.main()
