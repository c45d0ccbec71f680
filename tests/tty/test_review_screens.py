"""The two review screens as a terminal shows them: the labels' colons in
one column, the values behind them, Y/N marks, and values too long for the
rest of their label's row starting on the next row."""

import unittest

import tty_harness as h

# 63 characters fit behind a 17-character label, 64 do not; behind a
# 21-character label the limits are 59 and 60.
FITS_17 = "Samuel Quentin Sample of the Lakeview Amateur Radio Society Ltd"
MOVES_17 = "Alexandra Philippa Sample-Smythe, Co-Sysop on Weekends & Holiday"
FITS_21 = "Lakeview Township, Northern Lakes District, Province Centre"
MOVES_21 = "Ontario, Canada (Great Lakes region, near the Georgian Bay)!"


class ReviewScreens(unittest.TestCase):
    def screen_rows(self, session, count):
        return [session.text(n) for n in range(1, count + 1)]

    def test_personal_review(self):
        self.assertEqual((len(FITS_17), len(MOVES_17)), (63, 64))
        values = [FITS_17, MOVES_17, "12 Harbour Road", "Lakeview", "ON", "X0X 0X0",
                  "(555) 555-0100", "(555) 555-0101"]
        # The layout is mvgen's own: a wider terminal shows the same rows.
        for columns in (80, 100):
            with self.subTest(columns=columns), h.Session(columns=columns).start() as session:
                h.drive(session, h.GATE + h.personal_steps(values))
                session.wait_prompt(h.REVIEW_QUESTION)
                self.assertEqual(self.screen_rows(session, 11), [
                    "     Sysop Name: " + FITS_17,
                    "  Co-Sysop Name:",
                    MOVES_17,
                    " Street Address: 12 Harbour Road",
                    "           City: Lakeview",
                    " State/Province: ON",
                    "Zip/Postal Code: X0X 0X0",
                    "     Home Phone: (555) 555-0100",
                    "     Work Phone: (555) 555-0101",
                    "",
                    h.REVIEW_QUESTION.rstrip(),
                ], session.dump())
                self.assertEqual(session.cursor(), (11, len(h.REVIEW_QUESTION) + 1))

    def test_board_review(self):
        self.assertEqual((len(FITS_21), len(MOVES_21)), (59, 60))
        board = ["Lighthouse", FITS_21, MOVES_21, "(555) 555-0142", "2"]
        # HST "yes" is no yes; Hayes Ultra "y" is, so 9600 baud callers are
        # taken and the V.32 questions are asked.
        modems = ["yes", "y", "N", "", "N", "Y", "Y", "Y", "n", "Y", "x"]
        steps = (h.GATE + h.personal_steps() + [(h.REVIEW_QUESTION, "Y")] +
                 h.board_steps(board, software="2", length="3") + h.modem_steps(modems) +
                 [(None, " ")])
        with h.Session().start() as session:
            h.drive(session, steps)
            session.wait_prompt(h.REVIEW_QUESTION)
            self.assertEqual(self.screen_rows(session, 24), [
                "           BBS Name: The Lighthouse",
                "           BBS City: " + FITS_21,
                "          BBS State:",
                MOVES_21,
                "      BBS Phone No.: (555) 555-0142",
                "         # of Nodes: 2",
                "       BBS Software: Wildcat!",
                "Length of Operation: 1 to 2 years",
                "",
                "Supports HST/HST Dual Standard Modems: N",
                "          Supports Hayes Ultra Modems: Y",
                "       Supports Hayes V-series Modems: N",
                "      Supports Other 9600 baud Modems: N",
                "",
                "              Supports 300 baud callers: N",
                "             Supports 1200 baud callers: Y",
                "             Supports 2400 baud callers: Y",
                "             Supports 9600 baud callers: Y",
                "               Supports V.32 modulation: Y",
                "            Supports V.32bis modulation: N",
                "     Supports V.42/MNP error correction: Y",
                "Supports V.42bis/MNP-5 data compression: N",
                "",
                h.REVIEW_QUESTION.rstrip(),
            ], session.dump())


if __name__ == "__main__":
    unittest.main()
