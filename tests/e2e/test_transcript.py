"""The redirected transcript of the typical run, byte for byte.

A terminal gets cheaper bytes for the same screens (blank runs as cursor
moves, for one); output that is not a terminal must not change with them:
scripts and logs read the transcript as plain text.
"""

import os
import unittest

from mvgen_run import interview, run

EXPECTED = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        "typical_run.transcript")


class TranscriptTest(unittest.TestCase):
    def test_typical_run_transcript_is_unchanged(self):
        with open(EXPECTED, "rb") as expected_file:
            expected = expected_file.read()
        result = run(interview())
        self.assertEqual(result.status, 0)
        if result.output != expected:
            at = next((i for i, (a, b) in enumerate(zip(result.output, expected)) if a != b),
                      min(len(result.output), len(expected)))
            self.fail("transcript differs at byte %d of %d (expected %d):\n got %r\nwant %r"
                      % (at, len(result.output), len(expected),
                         result.output[max(0, at - 60):at + 60],
                         expected[max(0, at - 60):at + 60]))


if __name__ == "__main__":
    unittest.main()
