"""run_unittest.py's verdict on a test file, as ctest reads it: a skip
anywhere makes the file skipped, a failure beside a skip still fails it,
and a file without tests fails."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "run_unittest.py")
PASSED, FAILED, SKIPPED = 0, 1, 77

RUNS = "    def test_runs(self): pass\n"
SKIPS = "    def test_skips(self): self.skipTest('no server')\n"
FAILS = "    def test_fails(self): self.fail('wrong')\n"

CASES = [
    ("all run", RUNS, PASSED),
    ("one skips beside one that runs", RUNS + SKIPS, SKIPPED),
    ("one fails beside one that skips", SKIPS + FAILS, FAILED),
    ("the class skips in its set-up",
     "    @classmethod\n    def setUpClass(cls): raise unittest.SkipTest('no root')\n" + RUNS,
     SKIPPED),
    ("no test at all", None, FAILED),
]


class Verdict(unittest.TestCase):
    def test_each_file_gets_the_status_ctest_reports_it_by(self):
        for name, body, status in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as directory:
                source = "import unittest\n"
                if body is not None:
                    source += "\n\nclass Case(unittest.TestCase):\n" + body
                with open(os.path.join(directory, "test_case.py"), "w") as stream:
                    stream.write(textwrap.dedent(source))
                run = subprocess.run([sys.executable, RUNNER, "test_case.py"], cwd=directory,
                                     capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, status, run.stderr)


if __name__ == "__main__":
    unittest.main()
