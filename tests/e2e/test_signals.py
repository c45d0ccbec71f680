"""Signals and a lost reader with redirected input and output."""

import os
import signal
import subprocess
import unittest

from mvgen_run import PERSONAL, TITLE_KEY, APPLICANT_GATE, interview, run, run_signalled

NAME = "Primary Sysop Name: "
UP_TO_NAME = TITLE_KEY + APPLICANT_GATE + PERSONAL[:1]
REST = PERSONAL[1:]


def ignoring(number):
    return lambda: signal.signal(number, signal.SIG_IGN)


class RedirectedSignals(unittest.TestCase):
    def test_sigint_at_a_prompt_breaks(self):
        result = run_signalled(UP_TO_NAME, NAME, signal.SIGINT, rest=REST)
        # No acknowledgement without a terminal: "*Break*" behind the prompt ends it.
        self.assertTrue(result.text.endswith(NAME + "*Break*"), result.text[-200:])
        self.assertEqual(result.status, 0)
        self.assertEqual((result.forms, result.others), ({}, []))

    def test_signals_ignored_at_start_stay_ignored(self):
        # nohup starts mvgen with SIGHUP ignored, a shell's background job
        # with SIGINT ignored: the run goes on to its form.
        answers = interview()
        for number in (signal.SIGINT, signal.SIGHUP):
            with self.subTest(number.name):
                result = run_signalled(UP_TO_NAME, NAME, number, rest=answers[len(UP_TO_NAME):],
                                       preexec_fn=ignoring(number))
                self.assertEqual(result.status, 0, result.text[-300:])
                self.assertNotIn("*Break*", result.text)
                self.assertEqual(list(result.forms), ["APPLY.FRM"])

    def test_output_that_nobody_reads_is_reported_and_the_form_still_written(self):
        # `mvgen <answers | head -1`: once the reader is gone, writes fail
        # with EPIPE instead of killing mvgen by SIGPIPE; it says so on
        # standard error, still writes the form, and ends with status 1.
        reader, writer = os.pipe()
        os.close(reader)
        try:
            result = run(interview(), stdout=writer, stderr=subprocess.PIPE)
        finally:
            os.close(writer)
        self.assertEqual(result.status, 1)
        self.assertEqual(result.errors, b"mvgen: cannot write standard output: Broken pipe\n")
        self.assertEqual(list(result.forms), ["APPLY.FRM"])
        self.assertEqual(len(result.form_lines()), 36)

if __name__ == "__main__":
    unittest.main()
