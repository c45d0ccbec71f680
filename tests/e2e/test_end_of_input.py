"""Redirected input that runs out: at a prompt the failure report, on one row
of its own right under the prompt, and status 1; at a key wait a silent end
with status 0."""

import re
import unittest

from mvgen_run import MEMBER_GATE, VENDOR_GATE, interview, run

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

    def test_first_key_wait_and_first_prompt(self):
        title = run([])
        self.assertEqual((title.status, title.text.endswith(KEY_WAIT)), (0, True))
        question = run([""])
        self.assertEqual(question.status, 1)
        self.assertIsNotNone(REPORT.search(question.text), question.text)


if __name__ == "__main__":
    unittest.main()
