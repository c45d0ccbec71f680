"""The command line: --help, --version, --check, the refusals of --from,
and what a wrong command line gets."""

import os
import shutil
import subprocess
import tempfile
import unittest

from mvgen_run import BINARY, MEMBER_GATE, VENDOR_GATE, interview, run, seconds

USAGE_START = b"Usage: mvgen [--from FORM]\n"


def forms_of_a_run(gate):
    result = run(interview(gate=gate))
    assert result.status == 0 and len(result.forms) == 1, result.text
    return result.forms


class Directory:
    """A fresh directory with the given files; tells afterwards whether
    anything in it changed."""

    def __init__(self, files=None):
        self.path = tempfile.mkdtemp(prefix="mvgen-options-")
        for name, content in (files or {}).items():
            with open(os.path.join(self.path, name), "wb") as stream:
                stream.write(content)

    def snapshot(self):
        entries = {}
        for name in sorted(os.listdir(self.path)):
            path = os.path.join(self.path, name)
            if os.path.isfile(path):
                with open(path, "rb") as stream:
                    entries[name] = stream.read()
            else:
                entries[name] = os.stat(path).st_mode
        return entries

    def run(self, *arguments, stdin=subprocess.DEVNULL, locale="C.UTF-8"):
        return subprocess.run([BINARY, *arguments], cwd=self.path, stdin=stdin,
                              capture_output=True, timeout=seconds(30), check=False,
                              env=dict(os.environ, LC_ALL=locale))

    def close(self):
        for root, directories, _ in os.walk(self.path):
            for name in directories:
                os.chmod(os.path.join(root, name), 0o755)
        shutil.rmtree(self.path, ignore_errors=True)


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.directory = Directory()
        self.addCleanup(self.directory.close)

    def test_help_and_version_print_to_standard_output(self):
        for arguments in (["--help"], ["-h"], ["--check", "--help"]):
            with self.subTest(arguments=arguments):
                done = self.directory.run(*arguments)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertTrue(done.stdout.startswith(USAGE_START), done.stdout)
        for arguments in (["--version"], ["-V"]):
            done = self.directory.run(*arguments)
            self.assertEqual((done.returncode, done.stdout, done.stderr), (0, b"mvgen 2.6.0\n", b""))

    def test_a_wrong_command_line_gets_the_usage_on_standard_error_and_status_2(self):
        cases = [
            (["foo"], "mvgen: extra operand 'foo'"),
            (["--from", "A.FRM", "B.FRM"], "mvgen: extra operand 'B.FRM'"),
            (["--foo"], "mvgen: unknown option '--foo'"),
            (["-x"], "mvgen: unknown option '-x'"),
            (["--version=2"], "mvgen: unknown option '--version=2'"),
            (["--from"], "mvgen: option '--from' needs a FORM"),
            (["--check"], "mvgen: --check needs at least one FILE"),
            (["--check", "--from", "A.FRM", "B.FRM"], "mvgen: --check and --from cannot be combined"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                done = self.directory.run(*arguments)
                self.assertEqual(done.returncode, 2, done)
                self.assertEqual(done.stdout, b"")
                first, rest = done.stderr.split(b"\n", 1)
                self.assertEqual(first.decode(), message)
                self.assertTrue(rest.startswith(USAGE_START), rest)
                self.assertEqual(self.directory.snapshot(), {})


class Check(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.forms = {}
        for gate in (None, MEMBER_GATE, VENDOR_GATE):
            forms = forms_of_a_run(gate)
            name, content = next(iter(forms.items()))
            cls.forms["VENDOR.FRM" if gate is VENDOR_GATE else name] = content

    def setUp(self):
        self.directory = Directory(self.forms)
        self.addCleanup(self.directory.close)

    def test_forms_written_by_mvgen_are_ok(self):
        done = self.directory.run("--check", "APPLY.FRM", "UPDATE.FRM", "VENDOR.FRM")
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(done.stdout.decode().splitlines(), [
            "APPLY.FRM: ok (New Member Application, 36 lines)",
            "UPDATE.FRM: ok (Member Update Application, 37 lines)",
            "VENDOR.FRM: ok (Vendor Application, 37 lines)",
        ])

    def test_every_problem_is_reported_in_the_compiler_format(self):
        lines = self.forms["APPLY.FRM"].split(b"\r\n")
        lines[15] = b"the"
        lines[23] = b"HST:N"
        damaged = b"\r\n".join(lines)
        with open(os.path.join(self.directory.path, "BAD.FRM"), "wb") as stream:
            stream.write(damaged)
        done = self.directory.run("--check", "BAD.FRM", "APPLY.FRM")
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout.decode().splitlines(), [
            "BAD.FRM:16: the prefix marker is \"The\", \"tm\" or one blank, not \"the\"",
            "BAD.FRM:24: the line starts with the key \"HST: \", not \"HST:N\"",
            "APPLY.FRM: ok (New Member Application, 36 lines)",
        ])

    def test_the_locales_encoding_decides_what_is_text(self):
        latin = self.forms["APPLY.FRM"].replace(b"Lakeview", b"Lakevi\xe9w", 1)
        with open(os.path.join(self.directory.path, "LATIN.FRM"), "wb") as stream:
            stream.write(latin)
        done = self.directory.run("--check", "LATIN.FRM", locale="C.UTF-8")
        self.assertEqual(done.stdout.decode(), "LATIN.FRM:11: byte 0xE9 at byte 7 is not text in "
                         "the locale's encoding (UTF-8)\n")
        done = self.directory.run("--check", "LATIN.FRM", locale="C")
        self.assertEqual(done.returncode, 0, done)


def bad_inputs(directory, good_form):
    """Files no form can be read from: (name, --check message, --from message)."""
    path = directory.path
    os.mkdir(os.path.join(path, "DIR.FRM"))
    with open(os.path.join(path, "RANDOM.FRM"), "wb") as stream:
        stream.write(os.urandom(10 * 1024 * 1024))
    with open(os.path.join(path, "SHORT.FRM"), "wb") as stream:
        stream.write(os.urandom(4000).replace(b"*", b"."))
    with open(os.path.join(path, "CUT.FRM"), "wb") as stream:
        stream.write(good_form[:good_form.index(b"(555) 555-0142") + 5])
    os.mkfifo(os.path.join(path, "FIFO.FRM"))
    cases = [
        ("MISSING.FRM", "MISSING.FRM: cannot open: No such file or directory"),
        ("DIR.FRM", "DIR.FRM: a directory, not a form"),
        ("FIFO.FRM", "FIFO.FRM: not a regular file, not a form"),
        # Regular, yet every read fails, even for root.
        ("/proc/self/mem", "/proc/self/mem: cannot read: Input/output error"),
        ("RANDOM.FRM", "RANDOM.FRM: not a form: larger than any form (more than 16384 bytes)"),
        ("SHORT.FRM", "SHORT.FRM:1: not a form: the first line is not the header's line of 52 "
                      "asterisks"),
        ("CUT.FRM", "CUT.FRM:20: the form ends in the middle of this line; a New Member "
                    "Application has 36 lines"),
    ]
    if os.geteuid() != 0:
        with open(os.path.join(path, "LOCKED.FRM"), "wb") as stream:
            stream.write(good_form)
        os.chmod(os.path.join(path, "LOCKED.FRM"), 0)
        cases.append(("LOCKED.FRM", "LOCKED.FRM: cannot open: Permission denied"))
    return cases


class BadInput(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.form = forms_of_a_run(None)["APPLY.FRM"]

    def setUp(self):
        self.directory = Directory({"APPLY.FRM": self.form})
        self.addCleanup(self.directory.close)
        self.cases = bad_inputs(self.directory, self.form)
        self.before = self.directory.snapshot()

    def test_check_gives_one_line_and_status_1(self):
        for name, message in self.cases:
            with self.subTest(file=name):
                done = self.directory.run("--check", name)
                self.assertEqual((done.returncode, done.stderr), (1, b""))
                self.assertEqual(done.stdout.decode(), message + "\n")
        self.assertEqual(self.directory.snapshot(), self.before)

    def test_from_gives_one_line_on_standard_error_and_status_2(self):
        for name, message in self.cases:
            with self.subTest(file=name):
                done = self.directory.run("--from", name)
                self.assertEqual((done.returncode, done.stdout), (2, b""))
                self.assertEqual(done.stderr.decode(), "mvgen: " + message + "\n")
        self.assertEqual(self.directory.snapshot(), self.before)

    def test_from_with_redirected_input_is_refused(self):
        done = self.directory.run("--from", "APPLY.FRM", stdin=subprocess.PIPE)
        self.assertEqual((done.returncode, done.stdout), (2, b""))
        self.assertEqual(done.stderr.decode(), "mvgen: --from needs a terminal: with redirected "
                         "input each line is the whole answer\n")
        self.assertEqual(self.directory.snapshot(), self.before)


if __name__ == "__main__":
    unittest.main()
