"""The line editor on the terminals callers use. The emulator is told what
each terminal lacks (insert and delete character, the absolute column, the
pending wrap, or every cursor move); mvgen must draw with what is there,
never send what is not, and store what was typed. Then the text of the
locale (wide and combining characters, Latin-1 bytes) and a window that
changes size under a long answer."""

import os
import unicodedata
import unittest

import tty_harness as h

LABELS = ["     Sysop Name: ", "  Co-Sysop Name: ", " Street Address: ", "           City: ",
          " State/Province: ", "Zip/Postal Code: ", "     Home Phone: ", "     Work Phone: "]
LONG = "0123456789" * 10
STREET = ("12 Harbour Road " * 4)[:64]


def editing_steps(key):
    """(keys, answer, edit position) for each personal prompt in turn:
    insert in the middle, Home and overtype, a line that ends in column 80,
    a line across the 80th column, Esc, Backspace, Del."""
    return [
        (["Samuel Sample"] + [key["left"]] * 6 + [key["insert"], "J. "], "Samuel J. Sample", 10),
        (["Samuel Sample of the Lighthouse board", key["home"], "X"],
         "Xamuel Sample of the Lighthouse board", 1),
        # Behind the 16 characters of its prompt, the street ends in column 80.
        ([STREET, key["home"], "X", key["end"], "!"], "X" + STREET[1:] + "!", 65),
        ([LONG, key["home"], "X", key["insert"], "Y", key["end"], "!"] + [key["left"]] * 30 +
         [key["delete"]], "XY" + LONG[1:71] + LONG[72:] + "!", 72),
        (["ON", "settle", key["esc"], "settle", "QC"], "QC", 2),
        (["X0X 0X0"] + [key["backspace"]] * 3 + ["Y1Y"], "X0X Y1Y", 7),
        (["(555) 555-0100", key["home"]] + [key["delete"]] * 6, "555-0100", 0),
        (["(555) 555-0101"], "(555) 555-0101", 14),
    ]


def type_keys(session, keys):
    for key in keys:
        if key == "settle":
            session.settle()
        else:
            session.send(key)
    session.settle()


def by_writing_rule(label, value, width=h.COLUMNS):
    """The rows that a label and its value take on a review screen."""
    if len(value) > width - len(label):
        return [label.rstrip()] + [value[i:i + width] for i in range(0, len(value), width)]
    return [label + value]


def shown_up_to_cursor(session):
    """Everything the screen shows up to the cursor, row after row."""
    row, column = session.cursor()
    return "".join(session.row(n) for n in range(1, row)) + session.row(row)[:column - 1]


class Terminals(unittest.TestCase):
    def test_editing_on_each_terminal(self):
        for terminal in h.TERMINALS:
            with self.subTest(terminal=terminal.name):
                self.edit_the_personal_data(terminal)

    def edit_the_personal_data(self, terminal):
        # Without TERM the line reports no window size either.
        window = (0, 0) if terminal.term is None else None
        session = h.session_at(h.GATE + h.personal_steps()[:1], h.PERSONAL_PROMPTS[0],
                               terminal=terminal, window=window)
        with session:
            answers = []
            steps = editing_steps(session.key)
            for prompt, (keys, answer, position) in zip(h.PERSONAL_PROMPTS, steps):
                session.wait_prompt(prompt)
                type_keys(session, keys)
                if terminal.term == "dumb":
                    # No cursor moves: the answer as it stands is the last
                    # thing shown, and the cursor stays behind it.
                    session.check(shown_up_to_cursor(session).endswith(answer),
                                  "the answer %r is not shown last" % answer)
                else:
                    session.check_line(prompt, answer, position)
                answers.append(answer)
                session.send("\r")
            session.wait_prompt(h.REVIEW_QUESTION)
            expected = [row for label, value in zip(LABELS, answers)
                        for row in by_writing_rule(label, value, session.line_width())]
            first = max(n for n in range(1, h.ROWS + 1) if session.row(n).startswith(LABELS[0]))
            self.assertEqual([session.text(first + n) for n in range(len(expected))], expected,
                             session.dump())
            session.check_nothing_lacked()


NAME = h.PERSONAL_PROMPTS[0]


def at_sysop_name(**options):
    return h.session_at(h.GATE + h.personal_steps()[:1], NAME, **options)


def finish_personal_data(session):
    session.send("\r")
    h.drive(session, list(zip(h.PERSONAL_PROMPTS[1:], h.PERSONAL_VALUES[1:])))
    session.wait_prompt(h.REVIEW_QUESTION)


class LocaleText(unittest.TestCase):
    def test_wide_characters_take_two_cells(self):
        with at_sysop_name() as session:
            row = session.cursor()[0]
            type_keys(session, ["\u5c71\u7530\u592a\u90ce", h.KEY["home"], "X"])
            self.assertEqual(session.text(row), NAME + "X\u7530\u592a\u90ce", session.dump())
            self.assertEqual(session.cursor(), (row, len(NAME) + 2), session.dump())
            type_keys(session, [h.KEY["end"], h.KEY["backspace"], "!"])
            self.assertEqual(session.text(row), NAME + "X\u7530\u592a!", session.dump())
            self.assertEqual(session.cursor(), (row, len(NAME) + 7), session.dump())
            finish_personal_data(session)
            self.assertEqual(session.text(1), LABELS[0] + "X\u7530\u592a!", session.dump())

    def test_the_review_counts_cells(self):
        # Behind the 17-character label 63 cells fit: 31 wide characters do,
        # 32 do not and start on the next row.
        for count, rows in ((31, [LABELS[0] + "\u5c71" * 31]),
                            (32, [LABELS[0].rstrip(), "\u5c71" * 32])):
            with self.subTest(count=count), at_sysop_name() as session:
                type_keys(session, ["\u5c71" * count])
                finish_personal_data(session)
                self.assertEqual([session.text(1 + n) for n in range(len(rows))], rows,
                                 session.dump())
                self.assertTrue(session.text(1 + len(rows)).startswith(LABELS[1].rstrip()),
                                session.dump())

    def test_a_wide_character_never_starts_in_column_80(self):
        with at_sysop_name() as session:
            row = session.cursor()[0]
            # 59 characters leave column 80 alone; the wide one goes below.
            type_keys(session, ["a" * 59, "\u5c71", "b"])
            self.assertEqual(session.text(row), NAME + "a" * 59, session.dump())
            self.assertEqual(session.text(row + 1), "\u5c71b", session.dump())
            type_keys(session, [h.KEY["home"], h.KEY["delete"]])
            self.assertEqual(session.text(row), NAME + "a" * 58 + "\u5c71", session.dump())
            self.assertEqual(session.text(row + 1), "b", session.dump())
            self.assertEqual(session.cursor(), (row, len(NAME) + 1), session.dump())

    def test_combining_characters_travel_with_their_base(self):
        typed = "Jose\u0301 Garci\u0301a"
        with at_sysop_name() as session:
            row = session.cursor()[0]
            type_keys(session, [typed, h.KEY["end"], "!"])
            shown = unicodedata.normalize("NFC", typed + "!")
            self.assertEqual(session.text(row), NAME + shown, session.dump())
            self.assertEqual(session.cursor(), (row, len(NAME) + len(shown) + 1), session.dump())
            # Backspace takes the accent with its letter; Left steps over both.
            type_keys(session, [h.KEY["backspace"], h.KEY["backspace"], h.KEY["backspace"],
                                h.KEY["left"], h.KEY["left"], "X"])
            self.assertEqual(session.text(row), NAME + "Jos\u00e9 GaXc", session.dump())
            self.assertEqual(session.cursor(), (row, len(NAME) + 9), session.dump())
            # The review shows the accent on its letter, as the editor did.
            finish_personal_data(session)
            self.assertEqual(session.text(1), LABELS[0] + "Jos\u00e9 GaXc", session.dump())

    def test_latin1_bytes_in_the_c_locale(self):
        with at_sysop_name(locale="C") as session:
            row = session.cursor()[0]
            type_keys(session, [b"Jos\xe9 Garc\xeda", h.KEY["home"], h.KEY["right"], b"\xf6"])
            # Every byte is one character, echoed as it came.
            self.assertNotIn(b"\xef\xbf\xbd", bytes(session.received), session.dump())
            self.assertEqual(session.cursor(), (row, len(NAME) + 3), session.dump())
            type_keys(session, [h.KEY["end"], h.KEY["backspace"], b"a"])
            self.assertEqual(session.cursor(), (row, len(NAME) + 12), session.dump())
            finish_personal_data(session)
            self.assertIn(b"Sysop Name: J\xf6s\xe9 Garc\xeda", bytes(session.received),
                          session.dump())


class FormText(unittest.TestCase):
    def test_the_description_cut_keeps_a_combining_character(self):
        # The 55th character is an e with a combining acute: the form keeps both.
        description = "x" * 54 + "e\u0301" + "tail"
        steps = (h.GATE + h.personal_steps() + [(h.REVIEW_QUESTION, "Y")] + h.board_steps() +
                 h.modem_steps() + h.closing_steps(description))
        with h.Session().start() as session:
            h.drive(session, steps)
            h.wait_signature(session)
            with open(os.path.join(session.workdir, "APPLY.FRM"), "rb") as form:
                lines = form.read().split(b"\r\n")
            self.assertIn(("x" * 54 + "e\u0301").encode(), lines, session.dump())


class WindowSize(unittest.TestCase):
    def test_a_narrower_window_during_an_answer(self):
        """The screen is drawn again for the new width: the one that a
        window of that width shows from the start, with no copy of the
        prompt's old rows above, whether the terminal cut its rows (xterm)
        or wrapped them anew (xterm.js, VTE, kitty); then editing goes on."""
        for answer in (LONG, "Sam"):
            with at_sysop_name(columns=64) as fresh:
                type_keys(fresh, [answer])
                expected = (fresh.display(), fresh.cursor())
            for terminal in (h.XTERM, h.REWRAPPING_XTERM):
                with self.subTest(answer=answer, terminal=terminal.name), \
                        at_sysop_name(terminal=terminal) as session:
                    type_keys(session, [answer])
                    session.check_line(NAME, answer, len(answer))
                    session.resize(64)
                    session.wait_for(
                        lambda: (session.display(), session.cursor()) == expected and
                        session.idle(), "the screen of a 64-column window:\n%s\ncursor at %r" % (
                            "\n".join("  |%s|" % row for row in expected[0]), expected[1]))
                    type_keys(session, [h.KEY["home"], "X", h.KEY["insert"], "YZ"])
                    edited = "XYZ" + answer[1:]
                    session.check_line(NAME, edited, 3)
                    finish_personal_data(session)
                    rows = by_writing_rule(LABELS[0], edited, 64)
                    self.assertEqual([session.text(n) for n in range(1, len(rows) + 1)], rows,
                                     session.dump())

    def test_a_line_that_reports_no_size_takes_the_entrys_width(self):
        # A teletype's entry gives it 72 columns; at 0 x 0 the review is laid
        # out for them: a 60-character name goes below its label.
        teletype = h.Terminal("tty33", "tty33", h.NO_MOVES, last_column="stays")
        name = "Samuel Sample " * 4 + "Jr"
        with at_sysop_name(terminal=teletype, window=(0, 0), columns=72) as session:
            type_keys(session, [name])
            finish_personal_data(session)
            first = max(n for n in range(1, h.ROWS + 1) if session.row(n).startswith(LABELS[0]))
            self.assertEqual([session.text(first), session.text(first + 1)],
                             [LABELS[0].rstrip(), name], session.dump())
            session.check_nothing_lacked()


if __name__ == "__main__":
    unittest.main()
