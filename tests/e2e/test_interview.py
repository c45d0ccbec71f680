"""The personal, board and modem sections with their reviews and restarts."""

import unittest

from mvgen_run import MEMBER_GATE, MODEMS, PERSONAL, interview, run, screen

PERSONAL_HEADING = "The following section asks for some personal data..."
BOARD_HEADING = "The following section asks for some information about your BBS... "
MENU_HEADING = "Enter the number corresponding to your BBS Software: "
LISTING_HEADING = "You can enter an optional string (up to 55 characters) to describe your"
REVIEW_QUESTION = "Is the above information correct (Y/N)? "
MISSING = screen(" ", "All questions must be answered for the application to be generated;",
                 "please try again.", " ", "Press any key to continue...")
PHONE_HINT = screen("Please input your phone numbers using the following format:",
                    "                         (xxx) xxx-xxxx")
BOARD_PHONE_HINT = screen("Please input your phone number using the following format:",
                          "               (xxx) xxx-xxxx")
THE_QUESTION = "Does your BBS name begin with the prefix 'The' (Y/N)? "
V32_QUESTION = "Does your modem support V.32 connects (Y/N)? "


def personal_screen(location, sysop, cosysop, street, city, state, postal, home, work):
    hint = PHONE_HINT if location.upper() == "Y" else ""
    return (screen(PERSONAL_HEADING, " ",
                   "Is your system located in the USA or Canada (Y/N)? " + location, " ",
                   "Enter the name of the person to whom the BBS software is licensed.",
                   "Primary Sysop Name: " + sysop, " ",
                   "Does your system have a second sysop (co-sysop) who could be contacted",
                   "in the event your were unavailable?  If so, please enter that person's",
                   "name, or <ENTER> if none, on the following line.",
                   "Co-Sysop: " + cosysop, " ",
                   "For the primary sysop, please enter the following information.", " ",
                   "Street Address: " + street, "City: " + city, "State/Province: " + state,
                   "Zip/Postal Code: " + postal)
            + hint + screen("HOME Voice Phone Number: " + home,
                            "WORK Voice Phone Number: " + work))


def personal_review(sysop, cosysop, street, city, state, postal, home, work, answer):
    return screen("     Sysop Name: " + sysop, "  Co-Sysop Name: " + cosysop,
                  " Street Address: " + street, "           City: " + city,
                  " State/Province: " + state, "Zip/Postal Code: " + postal,
                  "     Home Phone: " + home, "     Work Phone: " + work, " ",
                  REVIEW_QUESTION + answer)


TYPICAL_BOARD = screen(
    BOARD_HEADING, " ",
    "Is there a trademark associated with your BBS name (Y/N)? N",
    THE_QUESTION + "Y", " ",
    "Enter your BBS name.  Unless the name is trademarked, please exclude",
    "the prefix 'The' as it will be added automatically depending on your",
    "answer to the above question.  For example, 'The Shanty' would be",
    "entered as 'Shanty', while 'The Shanty (tm)' would be entered as 'The",
    "Shanty (tm)'.", " ",
    "BBS Name: Lighthouse", "BBS City: Lakeview", "BBS State: ON") + BOARD_PHONE_HINT + screen(
    "BBS Phone No.: (555) 555-0142", "No. of Nodes: 2")

SOFTWARE_MENU = screen(
    MENU_HEADING,
    "                       (1)  PCBoard",
    "                       (2)  Wildcat!",
    "                       (3)  RemoteAccess",
    "                       (4)  All others")


def length_menu(software_name):
    return screen(
        " ", "Enter the number corresponding to the length of operation of your system",
        "at its current location and using " + software_name + ":",
        "                              (1) Less than 6 months",
        "                              (2) 6 months to 1 year",
        "                              (3) 1 to 2 years",
        "                              (4) 2 to 3 years",
        "                              (5) 3 to 4 years",
        "                              (6) 4 to 5 years",
        "                              (7) More than 5 years")


TYPICAL_MENU_AND_MODEMS = (SOFTWARE_MENU + screen("BBS software (1 - 4)? 2")
                           + length_menu("Wildcat!") + screen(
    "Length of Operation (1 - 7)? 3", " ",
    "Does your system support US Robotics HST or HST Dual Standard modems (Y/N)? N",
    "Does your system support Hayes Ultra modems (Y/N)? N",
    "Does your system support Hayes V-series modems (Y/N)? Y",
    "Does your system support another type of 9600 baud modem (Y/N)? N", " ",
    "Does your system support operation at 300 baud (Y/N)? N",
    "Does your system support operation at 1200 baud (Y/N)? Y",
    "Does your system support operation at 2400 baud (Y/N)? Y",
    V32_QUESTION + "Y",
    "Does your modem support V.32bis connects (Y/N)? Y",
    "Does your modem support V.42/MNP error correction (Y/N)? Y",
    "Does your modem support V.42bis/MNP-5 data compression (Y/N)? Y", " ",
    "Press any key to continue..."))

TYPICAL_BOARD_REVIEW = screen(
    "           BBS Name: The Lighthouse",
    "           BBS City: Lakeview",
    "          BBS State: ON",
    "      BBS Phone No.: (555) 555-0142",
    "         # of Nodes: 2",
    "       BBS Software: Wildcat!",
    "Length of Operation: 1 to 2 years", " ",
    "Supports HST/HST Dual Standard Modems: N",
    "          Supports Hayes Ultra Modems: N",
    "       Supports Hayes V-series Modems: Y",
    "      Supports Other 9600 baud Modems: N", " ",
    "              Supports 300 baud callers: N",
    "             Supports 1200 baud callers: Y",
    "             Supports 2400 baud callers: Y",
    "             Supports 9600 baud callers: Y",
    "               Supports V.32 modulation: Y",
    "            Supports V.32bis modulation: Y",
    "     Supports V.42/MNP error correction: Y",
    "Supports V.42bis/MNP-5 data compression: Y", " ",
    REVIEW_QUESTION + "Y", " ",
    "Press any key to continue...")

TYPICAL_LISTING = screen(
    LISTING_HEADING,
    "system.  This description will appear in the Morva membership listing.",
    "             <----------------------------------------------------->",
    "Description: Lakeside chat, amateur radio files and local news echoes daily", " ",
    "APPLY.FRM will now be created in the current directory.")


def screens_from(result, first_line):
    return [s for s in result.screens if s.startswith(first_line)]


def board_pass(trademark=("N", "Y"), name="Lighthouse", menus=("2", "3"), modems=MODEMS,
               review=("Y", "")):
    """Answers of one board pass: the trademark (and 'The') answers, the
    identity, the menu answers as asked, the modems and the review."""
    return (list(trademark) + [name, "Lakeview", "ON", "(555) 555-0142", "2"] + list(menus)
            + list(modems) + list(review))


# Modem answers: HST, Ultra, V-series, other, 300, 1200, 2400, [V.32, V.32bis,] V.42, V.42bis.
NO_9600_MODEMS = ["N", "N", "N", "N", "Y", "Y", "Y", "Y", "Y", ""]


class TypicalRun(unittest.TestCase):
    def test_screens_of_the_sections(self):
        result = run(interview())
        self.assertEqual(result.status, 0)
        self.assertEqual(screens_from(result, PERSONAL_HEADING), [personal_screen(*PERSONAL[:9])])
        self.assertEqual(screens_from(result, "     Sysop Name: "),
                         [personal_review(*PERSONAL[1:9], "Y")])
        self.assertEqual(screens_from(result, BOARD_HEADING), [TYPICAL_BOARD])
        self.assertEqual(screens_from(result, MENU_HEADING), [TYPICAL_MENU_AND_MODEMS])
        self.assertEqual(screens_from(result, "           BBS Name: "), [TYPICAL_BOARD_REVIEW])
        self.assertEqual(screens_from(result, LISTING_HEADING), [TYPICAL_LISTING])


class PersonalSection(unittest.TestCase):
    def test_missing_answer_repeats_the_section_until_all_are_given(self):
        incomplete = ["Y", "Sam Sample", "", "12 Harbour Road", "", "ON", "X0X 0X0", "1", "2"]
        # Blanks are an answer; only the co-sysop may be left empty.
        complete = ["n", "Sam Sample", "", "12 Harbour Road", "Lakeview", "   ", "X0X 0X0",
                    "1", "2"]
        result = run(interview(personal=incomplete + [""] + complete + ["Y"]))
        self.assertEqual(result.status, 0)
        self.assertEqual(screens_from(result, PERSONAL_HEADING),
                         [personal_screen(*incomplete) + MISSING, personal_screen(*complete)])
        self.assertEqual(screens_from(result, "     Sysop Name: "),
                         [personal_review(*complete[1:], "Y")])
        self.assertEqual(result.form_lines()[7:15],
                         ["Sam Sample", "", "12 Harbour Road", "Lakeview", "   ", "X0X 0X0",
                          "1", "2"])

    def test_every_empty_required_answer_is_caught(self):
        for index in [1, 3, 4, 5, 6, 7, 8]:
            with self.subTest(field=index):
                first = list(PERSONAL[:9])
                first[index] = ""
                result = run(interview(personal=first + [""] + PERSONAL))
                self.assertEqual(result.status, 0)
                self.assertEqual(len(screens_from(result, PERSONAL_HEADING)), 2)
                self.assertTrue(result.screens[5].endswith(MISSING))

    def test_unusable_location_answer_asks_again(self):
        result = run(interview(personal=["yes"] + ["", "x"] + PERSONAL))
        starts = screens_from(result, PERSONAL_HEADING)
        self.assertEqual(starts[:3], [
            screen(PERSONAL_HEADING, " ",
                   "Is your system located in the USA or Canada (Y/N)? " + answer)
            for answer in ["yes", "", "x"]])
        self.assertEqual(len(starts), 4)

    def test_review_redraws_on_unusable_answer_and_n_asks_everything_again(self):
        first = PERSONAL[:9]
        second = ["N", "Pat Person", "", "3 Quay", "Port", "NS", "B0B 0B0", "7", "8"]
        result = run(interview(personal=first + ["", "maybe", "n"] + second + ["y"]))
        self.assertEqual(result.status, 0)
        self.assertEqual(screens_from(result, PERSONAL_HEADING),
                         [personal_screen(*first), personal_screen(*second)])
        self.assertEqual(screens_from(result, "     Sysop Name: "), [
            personal_review(*first[1:], ""), personal_review(*first[1:], "maybe"),
            personal_review(*first[1:], "n"), personal_review(*second[1:], "y")])
        # Outside the USA and Canada the board phone has no hint either.
        self.assertIn("BBS State: ON\nBBS Phone No.: ", result.text)
        self.assertEqual(result.form_lines()[7:15], second[1:])

    def test_long_value_starts_on_the_next_line_behind_its_label(self):
        fits, moves = "a" * 63, "b" * 64
        personal = ["N", fits, moves] + PERSONAL[3:]
        review = screens_from(run(interview(personal=personal)), "     Sysop Name: ")[0]
        self.assertTrue(review.startswith(
            screen("     Sysop Name: " + fits, "  Co-Sysop Name: ", moves)), review)


class BoardSection(unittest.TestCase):
    def test_trademark_skips_the_prefix_question_and_the_instructions(self):
        result = run(interview(board_passes=[board_pass(trademark=["Y"],
                                                        name="The Lighthouse (tm)")]))
        self.assertEqual(result.status, 0)
        board = screens_from(result, BOARD_HEADING)[0]
        self.assertTrue(board.startswith(screen(
            BOARD_HEADING, " ", "Is there a trademark associated with your BBS name (Y/N)? Y",
            " ", "BBS Name: The Lighthouse (tm)")), board)
        self.assertNotIn(THE_QUESTION, result.text)
        review = screens_from(result, "           BBS Name: ")
        self.assertTrue(review[0].startswith("           BBS Name: The Lighthouse (tm)\n"))
        self.assertEqual(result.form_lines()[15:17], ["tm", "The Lighthouse (tm)"])

    def test_unusable_trademark_or_prefix_answer_restarts_the_board_section(self):
        trademark = ["x", "", "N", "yes", "n", "n"]
        result = run(interview(board_passes=[board_pass(trademark=trademark)]))
        starts = screens_from(result, BOARD_HEADING)
        self.assertEqual(len(starts), 4)
        self.assertEqual(starts[2], screen(
            BOARD_HEADING, " ", "Is there a trademark associated with your BBS name (Y/N)? N",
            THE_QUESTION + "yes"))
        self.assertEqual(result.form_lines()[15:17], [" ", "Lighthouse"])

    def test_out_of_range_menu_answers_show_the_menu_screen_again(self):
        # 0, 5 and -1 for the software; 8 and 0 for the length, each of which
        # asks for the software again.
        menus = ["0", "5", "-1", "1", "8", "3", "0", "2", "6"]
        result = run(interview(board_passes=[board_pass(menus=menus)]))
        self.assertEqual(result.status, 0)
        menus = screens_from(result, MENU_HEADING)
        self.assertEqual(menus[:3], [SOFTWARE_MENU + screen(f"BBS software (1 - 4)? {answer}")
                                     for answer in ["0", "5", "-1"]])
        self.assertEqual(menus[3], SOFTWARE_MENU + screen("BBS software (1 - 4)? 1")
                         + length_menu("PCBoard") + screen("Length of Operation (1 - 7)? 8"))
        self.assertEqual(len(menus), 6)
        self.assertEqual(result.form_lines()[21:23], ["Wildcat!", "4 to 5 years"])

    def test_every_whole_menu_choice_sets_its_text(self):
        cases = [("1", "2", "PCBoard", "6 months to 1 year"),
                 ("3", "4", "RemoteAccess", "2 to 3 years"),
                 ("2", "5", "Wildcat!", "3 to 4 years"),
                 ("3.0", "+7", "RemoteAccess", "More than 5 years")]
        for software, length, name, operation in cases:
            with self.subTest(software=software, length=length):
                answers = board_pass(menus=[software, length])
                lines = run(interview(board_passes=[answers])).form_lines()
                self.assertEqual(lines[21:23], [name, operation])

    def test_refusing_menu_answers_end_the_run_without_a_form(self):
        cases = [(["4"], "Morva currently supports only PCBoard"),
                 (["1", "1"], "We regret that at the present time"),
                 (["2.5", "1"], "We regret that at the present time")]
        for menus, refusal in cases:
            with self.subTest(menus=menus):
                answers = (["Y", "Y", "Y", ""] + PERSONAL + ["Y", "Name", "City", "ST", "1", "1"]
                           + menus)
                result = run([""] + answers)
                self.assertEqual(result.status, 0)
                self.assertTrue(result.screens[-1].startswith(refusal), result.screens[-1])
                self.assertEqual(result.forms, {})

    def test_in_range_answer_that_is_no_whole_number_matches_no_choice(self):
        first = board_pass(menus=["2.5", "1.5"])
        result = run(interview(board_passes=[first]))
        self.assertEqual(result.status, 0)
        menu = screens_from(result, MENU_HEADING)[0]
        self.assertIn("at its current location and using :\n", menu)
        self.assertIn("Length of Operation (1 - 7)? 1.5\n \nDoes your system support", menu)
        self.assertEqual(result.form_lines()[21:23], ["", ""])

        # A later pass keeps what an earlier pass chose.
        second = board_pass(menus=["3.5", "6.25"])
        result = run(interview(board_passes=[board_pass(review=["N"]), second]))
        self.assertEqual(result.form_lines()[21:23], ["Wildcat!", "1 to 2 years"])


class ModemsAndBoardReview(unittest.TestCase):
    def test_rejected_review_asks_the_board_questions_again_and_keeps_skipped_answers(self):
        first = board_pass(trademark=["N", "Y"],
                           modems=["N", "N", "Y", "N", "Y", "Y", "Y", "y", "n", "Y", "Y", ""],
                           review=["", "n"])
        second = board_pass(trademark=["Y"], name="Beacon", modems=NO_9600_MODEMS)
        result = run(interview(board_passes=[first, second]))
        self.assertEqual(result.status, 0)
        self.assertEqual(len(screens_from(result, BOARD_HEADING)), 2)
        self.assertEqual(result.text.count(V32_QUESTION), 1)
        reviews = screens_from(result, "           BBS Name: ")
        self.assertEqual(len(reviews), 3)
        # An empty answer redraws the review at once, with no key wait.
        self.assertEqual(reviews[0].split(REVIEW_QUESTION)[0],
                         reviews[1].split(REVIEW_QUESTION)[0])
        self.assertTrue(reviews[0].endswith(REVIEW_QUESTION + "\n"))
        self.assertTrue(reviews[1].endswith(REVIEW_QUESTION + "n\n"))
        # The personal data are not asked again.
        self.assertEqual(len(screens_from(result, PERSONAL_HEADING)), 1)
        last = reviews[2]
        self.assertIn("           BBS Name: The Beacon\n", last)
        self.assertIn("             Supports 9600 baud callers: N\n", last)
        self.assertIn("               Supports V.32 modulation: Y\n", last)
        self.assertIn("            Supports V.32bis modulation: N\n", last)
        lines = result.form_lines()
        self.assertEqual(lines[15:17], ["The", "Beacon"])
        self.assertEqual(lines[30:33], ["9600: N", "V.32: Y", "V.32B: N"])

    def test_modem_answers_are_kept_folded_and_only_y_counts(self):
        modems = ["yes", "", "no", "n", "y", "YES", "x", "y", "n", ""]
        result = run(interview(board_passes=[board_pass(modems=modems)]))
        self.assertEqual(result.status, 0)
        self.assertNotIn(V32_QUESTION, result.text)
        review = screens_from(result, "           BBS Name: ")[0]
        marks = [line.rsplit(": ", 1)[1] for line in review.split("\n")[8:21]
                 if line.strip()]
        self.assertEqual(marks, ["N", "N", "N", "N", "Y", "N", "N", "N", "N", "N", "Y", "N"])
        self.assertEqual(result.form_lines()[23:35], [
            "HST: YES", "HU: ", "HV: NO", "OT: N", "300: Y", "1200: YES", "2400: X",
            "9600: N", "V.32: ", "V.32B: ", "ER: Y", "DC: N"])

    def test_member_is_asked_for_the_hub_after_the_description(self):
        result = run(interview(gate=MEMBER_GATE, listing=["", "Harbour Hub"]))
        self.assertEqual(screens_from(result, LISTING_HEADING)[0].split("\n")[3:], [
            "Description: ", " ",
            "Enter the name of the Morva hub you currently connect to: Harbour Hub",
            "UPDATE.FRM will now be created in the current directory.", ""])
        self.assertEqual(result.form_lines()[35:], ["", "Harbour Hub"])


if __name__ == "__main__":
    unittest.main()
