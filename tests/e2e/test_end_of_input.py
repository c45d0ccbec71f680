"""Redirected input that runs out: at a prompt the failure report, on one row
of its own right under the prompt, and status 1; at a key wait a silent end
with status 0."""

import re
import unittest

from mvgen_run import MEMBER_GATE, TITLE_KEY, VENDOR_GATE, fixture, interview, run

KEY_WAIT = "Press any key to continue...\n"
# The prompt ("? " or ": " behind it), the report's own line break, then the
# report as the transcript's last row.
REPORT = re.compile(r"(\? |: )\n(Input past end of file in module MVGEN    at address [^\n]+)\n\Z")
WIDTH = 80

INTERVIEWS = {
    "applicant": interview(),
    "vendor": interview(gate=VENDOR_GATE),
    "member": interview(gate=MEMBER_GATE, listing=["Chat", "Harbour Hub"]),
}



def typical_up_to(part, prompt=None):
    """The typical run's answers before its first step of `part` (at `prompt`)."""
    index = next(index for index, step in enumerate(fixture.STEPS)
                 if step.part == part and prompt in (None, step.prompt))
    return interview()[:index]


# Where the input runs out, and the location that the report gives: the
# operation that reads the answer, then the step of the interview.
LOCATIONS = [
    (typical_up_to("gate"), "promptAnswer, introduction"),
    (typical_up_to("gate", "Are you a sysop applying for membership in Morva (Y/N)? "),
     "promptAnswer, applicant"),
    (typical_up_to("gate", "Are you applying for Vendor Membership in Morva (Y/N)? "),
     "promptAnswer, vendor screen"),
    (TITLE_KEY + VENDOR_GATE[:5], "promptLine, vendor screen"),
    (typical_up_to("personal", "Primary Sysop Name: "), "promptLine, personal data"),
    (typical_up_to("personal-review"), "promptAnswer, personal data"),
    (typical_up_to("board", "BBS software (1 - 4)? "), "promptNumber, board data"),
    (typical_up_to("modems"), "promptAnswer, modems"),
    (typical_up_to("board-review"), "promptAnswer, board review"),
    (typical_up_to("description"), "promptLine, listing"),
]


class EndOfInput(unittest.TestCase):
    def test_input_cut_before_every_answer(self):
        for name, answers in INTERVIEWS.items():
            for cut in range(len(answers)):
                with self.subTest(name, answers_given=cut):
                    result = run(answers[:cut])
                    if result.text.endswith(KEY_WAIT):
                        self.assertEqual(result.status, 0, result.text[-300:])
                        continue
                    report = REPORT.search(result.text)
                    self.assertIsNotNone(report, result.text[-300:])
                    self.assertLessEqual(len(report.group(2)), WIDTH)
                    self.assertEqual(result.status, 1)
                    self.assertEqual(result.forms, {})

    def test_report_names_the_operation_and_the_step(self):
        for answers, location in LOCATIONS:
            with self.subTest(location, answers_given=len(answers)):
                result = run(answers)
                report = REPORT.search(result.text)
                self.assertIsNotNone(report, result.text[-300:])
                self.assertEqual(report.group(2),
                                 "Input past end of file in module MVGEN    at address " + location)

    def test_first_key_wait_and_first_prompt(self):
        title = run([])
        self.assertEqual((title.status, title.text.endswith(KEY_WAIT)), (0, True))
        question = run([""])
        self.assertEqual(question.status, 1)
        self.assertIsNotNone(REPORT.search(question.text), question.text)


if __name__ == "__main__":
    unittest.main()
