"""Standard descriptors as callers leave them: closed at the start, or an
output that cannot be written."""

import os
import subprocess
import tempfile
import unittest

from mvgen_run import BINARY, answer_bytes, interview, read_forms, seconds


def run_shell(redirections, answers=None, timeout=10):
    """Runs mvgen through sh with the redirections; returns the status, what
    standard error got, and the forms written."""
    with tempfile.TemporaryDirectory() as directory:
        done = subprocess.run(["sh", "-c", 'exec "$0" ' + redirections, BINARY],
                              input=None if answers is None else answer_bytes(answers),
                              stdin=subprocess.DEVNULL if answers is None else None,
                              stderr=subprocess.PIPE, cwd=directory, timeout=timeout,
                              check=False)
        return done.returncode, done.stderr.decode(), read_forms(directory)


class ClosedDescriptors(unittest.TestCase):
    def test_closed_standard_input_is_the_end_of_input(self):
        # The title's key wait ends silently, as at the end of a file;
        # without a descriptor of its own mvgen used to wait on itself.
        for redirections in ("<&-", "<&- >&-", "<&- 2>&-", "<&- >&- 2>&-"):
            with self.subTest(redirections):
                status, errors, forms = run_shell(redirections + " >/dev/null"
                                                  if ">&-" not in redirections
                                                  else redirections)
                self.assertEqual((status, errors, forms), (0, "", {}))

    def test_closed_standard_output_still_writes_the_form(self):
        status, errors, forms = run_shell(">&-", answers=interview())
        self.assertEqual((status, errors), (0, ""))
        self.assertEqual(list(forms), ["APPLY.FRM"])


class OutputThatCannotBeWritten(unittest.TestCase):
    def test_run_goes_on_writes_the_form_and_ends_with_status_1(self):
        # One line on standard error names the error, as command-line
        # tools do; the answers still come from the input.
        cases = {"a full device": (">/dev/full", "No space left on device"),
                 "a closed pipe": ("| true", "Broken pipe")}
        for name, (redirection, error) in cases.items():
            with self.subTest(name):
                if redirection.startswith("|"):
                    status, errors, forms = run_closed_pipe(interview())
                else:
                    status, errors, forms = run_shell(redirection, answers=interview())
                self.assertEqual(status, 1, errors)
                self.assertEqual(errors, "mvgen: cannot write standard output: %s\n" % error)
                self.assertEqual(list(forms), ["APPLY.FRM"])


def run_closed_pipe(answers):
    """mvgen writing into a pipe whose reader is gone before it starts."""
    with tempfile.TemporaryDirectory() as directory:
        reader, writer = os.pipe()
        os.close(reader)
        try:
            done = subprocess.run([BINARY], input=answer_bytes(answers), stdout=writer,
                                  stderr=subprocess.PIPE, cwd=directory, timeout=seconds(10), check=False)
        finally:
            os.close(writer)
        return done.returncode, done.stderr.decode(), read_forms(directory)


if __name__ == "__main__":
    unittest.main()
