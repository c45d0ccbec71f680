"""The command line: --help, --version, --check, the refusals of --from,
and what a wrong command line gets."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from mvgen_run import BINARY, MEMBER_GATE, VENDOR_GATE, interview, run, seconds

USAGE_START = b"Usage: mvgen [--from=FORM] [--idle-limit=SECONDS] [--call-limit=SECONDS]\n"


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

    def run(self, *arguments, stdin=subprocess.DEVNULL, locale="C.UTF-8", input=None):
        if input is not None:
            stdin = None
        return subprocess.run([BINARY, *arguments], cwd=self.path, stdin=stdin, input=input,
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
                self.assertIn(b"\nExit status:\n", done.stdout)
                self.assertIn(b"mvgen(1)", done.stdout)
                # One notation in the list: a value joined by "=", the
                # FILE... of --check being operands.
                spaced = re.findall(rb"^ +(?:-\w, )?(--[a-z0-9-]+ [A-Z]+)", done.stdout, re.M)
                self.assertEqual(spaced, [b"--check FILE"], done.stdout)
        for arguments in (["--version"], ["-V"]):
            done = self.directory.run(*arguments)
            self.assertEqual((done.returncode, done.stderr), (0, b""))
            lines = done.stdout.decode().splitlines()
            self.assertEqual(lines[0], "mvgen 2.6.0")
            self.assertTrue(lines[1].startswith("Copyright (C) "), lines)
            self.assertIn("License MIT", lines[2])
            self.assertIn("NO WARRANTY", done.stdout.decode())

    def test_a_wrong_command_line_gets_one_line_and_the_pointer_to_help(self):
        cases = [
            (["foo"], "extra operand 'foo'"),
            (["--from", "A.FRM", "B.FRM"], "extra operand 'B.FRM'"),
            (["--help", "A.FRM"], "extra operand 'A.FRM'"),
            (["-V", "A.FRM"], "extra operand 'A.FRM'"),
            (["--foo"], "unknown option '--foo'"),
            (["-x"], "unknown option '-x'"),
            (["--version=2"], "option '--version' takes no argument"),
            (["--from"], "option '--from' needs a FORM"),
            (["--check"], "--check needs at least one FILE"),
            (["-q", "A.FRM"], "--quiet goes with --check only"),
            (["--check", "--from", "A.FRM", "B.FRM"], "--check and --from cannot be combined"),
            (["--check=A.FRM", "--from=B.FRM"], "--check and --from cannot be combined"),
            (["--idle-limit"], "option '--idle-limit' needs SECONDS"),
            (["--door32"], "option '--door32' needs a FILE"),
            (["--door32="], "option '--door32' needs a FILE"),
            (["--drop-file="], "option '--drop-file' needs a FILE"),
            (["--drop-file", ""], "option '--drop-file' needs a FILE"),
            (["--check", "--door32=door32.sys", "A.FRM"],
             "--check and --drop-file cannot be combined"),
            (["--check", "--drop-file=DOOR.SYS", "A.FRM"],
             "--check and --drop-file cannot be combined"),
            (["--check", "--hold-at-end", "A.FRM"], "--check and --hold-at-end cannot be combined"),
            (["--hold-at-end=yes"], "option '--hold-at-end' takes no argument"),
            (["--show-drop-file="], "option '--show-drop-file' needs a FILE"),
            (["--show-drop-file"], "option '--show-drop-file' needs a FILE"),
            (["--show-drop-file=DOOR.SYS", "--drop-file=DOOR.SYS"],
             "--show-drop-file goes with no other option"),
            (["--show-drop-file=DOOR.SYS", "A.FRM"], "extra operand 'A.FRM'"),
            (["--idle-limit=600", "--check=A.FRM"], "--check and --idle-limit cannot be combined"),
            (["--call-limit"], "option '--call-limit' needs SECONDS"),
            (["--check=A.FRM", "--call-limit=60"], "--check and --call-limit cannot be combined"),
        ] + [([option + "=" + limit], "invalid %s limit '%s': SECONDS from 1 to 86400, or "
              "minutes as in 10m" % (name, limit))
             for option, name in (("--idle-limit", "idle"), ("--call-limit", "call"))
             for limit in ("0", "10x", "m", "-5", "1441m", "86401")]
        for arguments, message in cases:
            with self.subTest(arguments=arguments):
                done = self.directory.run(*arguments)
                self.assertEqual((done.returncode, done.stdout), (2, b""), done)
                self.assertEqual(done.stderr.decode(), "mvgen: " + message +
                                 "\nTry 'mvgen --help' for more information.\n")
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

    def test_check_reads_standard_input_takes_its_file_after_equals_and_can_be_quiet(self):
        good = self.forms["APPLY.FRM"]
        bad = good.replace(b"\r\nThe\r\n", b"\r\nthe\r\n", 1)
        ok = "APPLY.FRM: ok (New Member Application, 36 lines)\n"
        cases = [
            (["--check=APPLY.FRM"], None, 0, ok),
            (["--check", "-"], good, 0, "-: ok (New Member Application, 36 lines)\n"),
            (["--check", "-"], bad, 1, "-:16: the prefix marker is \"The\", \"tm\" or one blank, "
                                       "not \"the\"\n"),
            (["--check", "-q", "APPLY.FRM"], None, 0, ""),
            (["--quiet", "--check", "-"], bad, 1, ""),
        ]
        for arguments, given, status, output in cases:
            with self.subTest(arguments=arguments, form="bad" if given is bad else "good"):
                done = self.directory.run(*arguments, input=given)
                self.assertEqual((done.returncode, done.stdout.decode(), done.stderr),
                                 (status, output, b""))

    def test_a_form_that_is_no_utf8_is_read_as_single_byte_text(self):
        latin = self.forms["APPLY.FRM"].replace(b"Lakeview", b"Lakevi\xe9w", 1)
        with open(os.path.join(self.directory.path, "LATIN.FRM"), "wb") as stream:
            stream.write(latin)
        ok = "LATIN.FRM: ok (New Member Application, 36 lines)\n"
        done = self.directory.run("--check", "LATIN.FRM", locale="C.UTF-8")
        self.assertEqual((done.returncode, done.stdout.decode()), (0, (
            "LATIN.FRM:11: note: byte 0xE9 at byte 7 is not UTF-8: the form is read as "
            "single-byte text\n" + ok)))
        done = self.directory.run("--check", "LATIN.FRM", locale="C")
        self.assertEqual((done.returncode, done.stdout.decode()), (0, ok))


FILE, FORM = "the file", "the form"


def bad_inputs(directory, good_form):
    """Files no form can be read from: (name, message, whether the message is
    about the file itself or about the form it holds)."""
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
        ("MISSING.FRM", "MISSING.FRM: cannot open: No such file or directory", FILE),
        ("DIR.FRM", "DIR.FRM: a directory, not a form", FILE),
        ("FIFO.FRM", "FIFO.FRM: not a regular file, not a form", FILE),
        # Regular, yet every read fails, even for root.
        ("/proc/self/mem", "/proc/self/mem: cannot read: Input/output error", FILE),
        ("RANDOM.FRM", "RANDOM.FRM: not a form: larger than any form (more than 16384 bytes)",
         FILE),
        ("SHORT.FRM", "SHORT.FRM:1: not a form: the first line is not the header's line of 52 "
                      "asterisks", FORM),
        ("CUT.FRM", "CUT.FRM:20: the form ends in the middle of this line; a New Member "
                    "Application has 36 lines", FORM),
    ]
    if os.geteuid() != 0:
        with open(os.path.join(path, "LOCKED.FRM"), "wb") as stream:
            stream.write(good_form)
        os.chmod(os.path.join(path, "LOCKED.FRM"), 0)
        cases.append(("LOCKED.FRM", "LOCKED.FRM: cannot open: Permission denied", FILE))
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
        # What keeps the file from being read goes to standard error, the
        # way tools report a file; the form's problems to standard output.
        for name, message, about in self.cases:
            with self.subTest(file=name):
                done = self.directory.run("--check", name)
                expected = (b"", b"mvgen: " + message.encode() + b"\n")
                if about == FORM:
                    expected = (message.encode() + b"\n", b"")
                self.assertEqual((done.returncode, done.stdout, done.stderr), (1, *expected))
                quiet = self.directory.run("--check", "-q", name)
                self.assertEqual((quiet.returncode, quiet.stdout, quiet.stderr), (1, b"", b""))
        self.assertEqual(self.directory.snapshot(), self.before)

    def test_from_gives_one_line_on_standard_error_and_status_2(self):
        for name, message, _ in self.cases:
            # --from=FORM is --from FORM.
            for arguments in (["--from", name], ["--from=" + name]):
                with self.subTest(arguments=arguments):
                    done = self.directory.run(*arguments)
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
