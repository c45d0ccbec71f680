"""Runs one test file as `python3 -m unittest -v FILE` does, and tells ctest
how it went by the exit status: 0 when every test passed, 77 (the tests'
SKIP_RETURN_CODE) when none failed but one or more skipped, so that ctest
reports the file as skipped rather than passed, and 1 on any failure or
error, or when the file holds no test at all. A failure always wins over a
skip, so that a skipped test never hides a failing one beside it."""

import os
import sys
import unittest

SKIPPED = 77


def main(argv):
    if len(argv) < 2:
        print("usage: run_unittest.py TEST_FILE [unittest's options, -k PATTERN...]", file=sys.stderr)
        return 2
    # Loading the file as unittest's own command line does: a path becomes
    # a module of the current directory, which comes first on the path in
    # place of this file's own.
    sys.path[0] = os.getcwd()
    program = unittest.main(module=None, argv=["python3 -m unittest", "-v", *argv[1:]], exit=False)
    result = program.result
    if not result.wasSuccessful():
        return 1
    # A class skipped in its set-up counts as a skip but runs no test.
    if result.skipped:
        print("skipped: %d" % len(result.skipped), file=sys.stderr)
        return SKIPPED
    if result.testsRun == 0:
        print("no test ran", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
