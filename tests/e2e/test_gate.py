"""The title screen, the eligibility gate, its restarts and the refusals."""

import unittest

from mvgen_run import (APPLICANT_GATE, MEMBER_GATE, TITLE_KEY, VENDOR_GATE, interview, run,
                       screen)

TITLE = screen(
    "Morva Application Generator v.2.6",
    "Written for the Morva network by its admissions team",
    "The Brackwater: 555-555-0147",
    " ",
    "You may hit the BREAK key at any time to exit from this program.",
    " ",
    "Press any key to continue...")

INTRODUCTION = screen(
    "Since you're running this package, we'll assume that you're either a",
    "current Morva sysop who wants to file an update of board information,",
    "or a sysop who wishes to apply for new membership in Morva.",
    " ",
    "Please be sure to read the accompanying documentation file, MVGEN26.DOC,",
    "which contains important information about Morva, and can answer most",
    "of the frequently asked questions about the network.",
    " ",
    "This program will ask you a number of questions, compile your answers,",
    "and create an application form that can either be electronically uploaded",
    "to the appropriate dropoff point, or printed out and mailed in to Morva",
    "Admissions at the appropriate mailing sites.",
    " ")

QUESTION_1 = "Let's begin: Have you read MVGEN26.DOC (Y/N)? "
QUESTION_2 = "MVGEN.DOC (Y/N)? "
QUESTION_3 = "Is your BBS currently a member of Morva (Y/N)? "
APPLYING = "Are you a sysop applying for membership in Morva (Y/N)? "


def gate_answers(q1, q2="Y", q3="N"):
    return screen(QUESTION_1 + q1, " ",
                  "Does your system meet the minimum admission requirements stated in",
                  QUESTION_2 + q2, " ", QUESTION_3 + q3)


VENDOR = screen(
    "Vendors of software and/or hardware can apply for a special Vendor",
    "Membership in Morva.  Vendor Members have the opportunity to establish",
    "a technical support conference for their wares; this conference is made",
    "available to every Morva network system, providing the possibility of",
    "worldwide coverage.  Vendor Membership is a special category, and many",
    "of our normal admissions criteria are waived.  As a result of this,",
    "however, Vendor Members are permitted to carry only a very few of the",
    "hundreds of Morva conferences that are available to regular members.",
    " ")

VENDOR_QUESTION = "Are you applying for Vendor Membership in Morva (Y/N)? "

WELCOME = screen(
    "Thank you for your interest in Morva, the oldest echomail network of",
    "PCBoard bulletin board systems (and now incorporating both Wildcat!",
    "and RemoteAccess systems as well).  We take pride in the quality of our",
    "member boards and in the professionalism of their sysops.",
    " ",
    "Please note that by submitting your application for membership in Morva,",
    "you agree that acceptance or rejection of your application will be at ",
    "the sole discretion of Morva admissions.",
    " ",
    "Press any key to continue...")

THANKS = screen(
    "Thanks for taking the time to keep our records up to date.  Once you've",
    "answered the questions, UPDATE.FRM will be generated for you.  All you have",
    "to do is call the Brackwater and upload it as a comment to the",
    "sysop, and our records will be updated.  Thanks again.",
    " ",
    "Press any key to continue...")

REGRET = ("We regret that at the present time, due to the limited manpower we have",
          "available to carry out reviews of applicant systems, we cannot accept",
          "applications from systems that do not meet the minimum admissions")

REFUSALS = {
    "docsNotRead": screen(
        "MVGEN26.DOC contains important information about Morva, including the",
        "minimum application requirements.  Please read the file (it's not very",
        "long) before filling out this application.  Thanks.",
        " "),
    "belowMinimum": screen(
        *REGRET,
        "requirements.  As a result, the application form will not be generated.",
        " "),
    "notApplicant": screen(
        "Since you're neither a current sysop updating board information or a",
        "prospective new member of Morva, there isn't much point in running the",
        "program, is there?",
        " "),
    "unsupportedSoftware": screen(
        "Morva currently supports only PCBoard, Wildcat! and RemoteAccess.  Since",
        "you have indicated that you run some other bulletin board software, the",
        "application form will not be generated.",
        " "),
    "tooYoung": screen(
        *REGRET,
        "requirements.  One of those requirements is that a system have been",
        "in operation at least six months in its current location and running its",
        "current software.  Since your system does not meet that requirement, the",
        "application form will not be generated.  Please consider applying for",
        "membership in Morva once your system reaches the six month mark."),
}

PERSONAL_START = ["Y", "Sam Sample", "", "1 Road", "Town", "ON", "X0X", "1", "2", "Y"]


class Refusals(unittest.TestCase):
    def test_each_refusal_screen_ends_the_run_without_a_form(self):
        # The answers stop at the refusal: anything asked after it would
        # find the end of the input and fail the run.
        board = ["Y", "Lighthouse", "Lakeview", "ON", "1", "1"]
        cases = [
            ("docsNotRead", TITLE_KEY + ["n"]),
            ("belowMinimum", TITLE_KEY + ["Y", "N"]),
            ("notApplicant", TITLE_KEY + ["Y", "Y", "N", "n"]),
            ("unsupportedSoftware", TITLE_KEY + MEMBER_GATE + PERSONAL_START + board + ["4"]),
            ("tooYoung", TITLE_KEY + MEMBER_GATE + PERSONAL_START + board + ["2", "1"]),
        ]
        for kind, answers in cases:
            with self.subTest(kind):
                result = run(answers)
                self.assertEqual(result.status, 0, result.text)
                self.assertEqual(result.screens[-1], REFUSALS[kind])
                self.assertEqual(result.forms, {})

    def test_refusal_leaves_an_existing_form_untouched(self):
        def old_form(directory):
            with open(f"{directory}/APPLY.FRM", "wb") as form_file:
                form_file.write(b"old\r\n")

        result = run(TITLE_KEY + ["Y", "Y", "N", "N"], setup=old_form)
        self.assertEqual(result.status, 0)
        self.assertEqual(result.forms, {"APPLY.FRM": b"old\r\n"})


class Introduction(unittest.TestCase):
    def test_title_then_introduction(self):
        result = run(interview())
        self.assertEqual(result.screens[0], "")
        self.assertEqual(result.screens[1], TITLE)
        self.assertEqual(result.screens[2], INTRODUCTION + gate_answers("Y") + APPLYING + "Y\n")

    def test_unusable_gate_answer_restarts_the_introduction_from_question_1(self):
        gate = ["yes",            # question 1
                "Y", "",          # question 2
                "y", "y", "x",    # question 3
                "Y", "Y", "no",   # question 3 again
                "Y", "Y", "N"] + APPLICANT_GATE[3:]
        result = run(interview(gate=gate))
        self.assertEqual(result.status, 0)
        intros = result.screens[2:6]
        self.assertEqual(intros, [
            INTRODUCTION + screen(QUESTION_1 + "yes"),
            INTRODUCTION + screen(QUESTION_1 + "Y", " ",
                                  "Does your system meet the minimum admission requirements "
                                  "stated in", QUESTION_2),
            INTRODUCTION + gate_answers("y", "y", "x"),
            INTRODUCTION + gate_answers("Y", "Y", "no"),
        ])
        self.assertTrue(result.screens[6].startswith(INTRODUCTION + gate_answers("Y")))
        # The title screen is shown once only.
        self.assertEqual(result.text.count("Morva Application Generator"), 1)


class ApplicantsAndMembers(unittest.TestCase):
    def test_any_applying_answer_but_n_goes_on_to_the_vendor_screen(self):
        for answer in ["Y", "", "yes", "no", "x"]:
            with self.subTest(answer=answer):
                gate = ["Y", "Y", "N", answer, "N", ""]
                result = run(interview(gate=gate))
                self.assertEqual(result.status, 0)
                self.assertEqual(result.screens[2],
                                 INTRODUCTION + gate_answers("Y") + APPLYING + answer + "\n")
                self.assertEqual(result.screens[3], VENDOR + VENDOR_QUESTION + "N\n")
                self.assertEqual(result.screens[4], WELCOME)

    def test_unusable_vendor_answer_shows_only_the_vendor_screen_again(self):
        gate = ["Y", "Y", "N", "Y", "vendor", "", "y", "chart plotter, v2", ""]
        result = run(interview(gate=gate))
        self.assertEqual(result.status, 0)
        self.assertEqual(result.screens[3:7], [
            VENDOR + VENDOR_QUESTION + "vendor\n",
            VENDOR + VENDOR_QUESTION + "\n",
            VENDOR + VENDOR_QUESTION + "y\n"
            "What software and/or hardware product do you market: chart plotter, v2\n",
            WELCOME])
        self.assertEqual(result.text.count(APPLYING), 1)
        lines = result.form_lines()
        self.assertEqual((lines[6], lines[-1]), ("Vendor Application", "chart plotter, v2"))

    def test_vendor_may_leave_the_product_empty(self):
        gate = VENDOR_GATE[:5] + ["", ""]
        result = run(interview(gate=gate))
        lines = result.form_lines()
        self.assertEqual((len(lines), lines[6], lines[36]), (37, "Vendor Application", ""))

    def test_member_skips_the_applicant_questions(self):
        result = run(interview(gate=MEMBER_GATE, listing=["Chat", "Harbour Hub"]))
        self.assertEqual(result.status, 0)
        self.assertEqual(result.screens[2], INTRODUCTION + gate_answers("Y", "Y", "Y"))
        self.assertEqual(result.screens[3], THANKS)
        self.assertNotIn(APPLYING, result.text)
        self.assertNotIn(VENDOR_QUESTION, result.text)
        self.assertEqual(list(result.forms), ["UPDATE.FRM"])
        self.assertEqual(result.form_lines()[6], "Member Update Application")


if __name__ == "__main__":
    unittest.main()
