"""The form file, the closing screens, and the file failures made for real."""

import os
import re
import resource
import shutil
import stat
import subprocess
import tempfile
import unittest

from mvgen_run import (BINARY, MEMBER_GATE, PERSONAL, VENDOR_GATE, answer_bytes, interview,
                       read_until, run, run_with_pause, screen, seconds)

APPLICANT_FORM = (
    b"****************************************************\r\n"
    b"*          PLEASE DO NOT EDIT THIS FORM!           *\r\n"
    b"* If you need to revise your answers, please rerun *\r\n"
    b"* MVGEN.EXE rather than using an external editor.  *\r\n"
    b"* Our parsing software will reject edited forms.   *\r\n"
    b"***************Created by MVGEN v.2.6***************\r\n"
    b"New Member Application\r\n"
    b"Sam Sample\r\n"
    b"Alex Sample\r\n"
    b"12 Harbour Road\r\n"
    b"Lakeview\r\n"
    b"ON\r\n"
    b"X0X 0X0\r\n"
    b"(555) 555-0100\r\n"
    b"(555) 555-0101\r\n"
    b"The\r\n"
    b"Lighthouse\r\n"
    b"Lakeview\r\n"
    b"ON\r\n"
    b"(555) 555-0142\r\n"
    b"2\r\n"
    b"Wildcat!\r\n"
    b"1 to 2 years\r\n"
    b"HST: N\r\n"
    b"HU: N\r\n"
    b"HV: Y\r\n"
    b"OT: N\r\n"
    b"300: N\r\n"
    b"1200: Y\r\n"
    b"2400: Y\r\n"
    b"9600: Y\r\n"
    b"V.32: Y\r\n"
    b"V.32B: Y\r\n"
    b"ER: Y\r\n"
    b"DC: Y\r\n"
    b"Lakeside chat, amateur radio files and local news echoe\r\n")


def post_screen(form_name):
    return screen(
        "Your application form has been completed, and is contained in the file",
        form_name + ".  You may submit this to Morva Admissions in one of two ways:",
        " ",
        " (1) You can print out the form and mail it to Morva Admissions at one of",
        "     two sites, depending on your location:",
        " ",
        "     (A) Systems located in Europe and Africa can mail the form to:",
        " ",
        "         Morva Admissions",
        "         Fenmoor BBS, Ltd.",
        "         14 Quillon Lane",
        "         Eastmarsh, EM4 7QT, United Kingdom",
        " ",
        "     (B) Systems located in the rest of the world can mail the form to:",
        " ",
        "         Dorian Velloway",
        "         Morva Admissions Administrator",
        "         2210 Larkspur Avenue",
        "         Cedar Hollow, OR 97999",
        " ",
        "Press any key to continue...")


UPLOAD_SCREEN = screen(
    " (2) You can electronically upload the form to Morva Admissions at one of",
    "     two sites, depending on your location:",
    " ",
    "     (A) Systems located in Europe and Africa can upload the file as a",
    "         comment to Sysop at Fenmoor in the U.K.: 555-555-0188.",
    " ",
    "     (B) Systems located in the rest of the world can upload the file as",
    "         a comment to Sysop at The Brackwater in the U.S.A.:",
    "         555-555-0147.  For this purpose, you do not have to register as a",
    "         user of The Brackwater.  Read the introductory screens,",
    "         and when PCBoard asks if you want to register, answer NO.  You will",
    "         then be able to leave a Comment to the Sysop, and upload the form",
    "         into the comment.",
    " ",
    "Thanks again for your interest in Morva!",
    " ") + "Dorian Velloway, Morva Admissions Administrator"

ANNOUNCEMENT = "APPLY.FRM will now be created in the current directory.\n"


def failure_report(text):
    """The transcript's end after a failure: the report on its own row below
    the announcement, and nothing after it."""
    return re.compile(re.escape(ANNOUNCEMENT) + r"\n" + re.escape(text)
                      + r" in module MVGEN    at address [^\n]+\n\Z")


def write_old_form(content, mode=None):
    def setup(directory):
        path = os.path.join(directory, "APPLY.FRM")
        with open(path, "wb") as form_file:
            form_file.write(content)
        if mode is not None:
            os.chmod(path, mode)
    return setup


class FormFile(unittest.TestCase):
    def test_typical_run_writes_the_form_and_shows_how_to_submit_it(self):
        result = run(interview())
        self.assertEqual(result.status, 0, result.text)
        self.assertEqual(result.forms, {"APPLY.FRM": APPLICANT_FORM})
        self.assertTrue(result.screens[-3].endswith(
            "Description: Lakeside chat, amateur radio files and local news echoes daily\n"
            " \n" + ANNOUNCEMENT), result.screens[-3])
        # The signature is the last output, with no line end behind it.
        self.assertEqual(result.screens[-2:], [post_screen("APPLY.FRM"), UPLOAD_SCREEN])

    def test_member_form_ends_with_the_hub(self):
        result = run(interview(gate=MEMBER_GATE, listing=["Lakeside chat", "Harbour Hub"]))
        self.assertEqual(result.status, 0, result.text)
        expected = (APPLICANT_FORM
                    .replace(b"New Member Application", b"Member Update Application")
                    .replace(b"Lakeside chat, amateur radio files and local news echoe\r\n",
                             b"Lakeside chat\r\nHarbour Hub\r\n"))
        self.assertEqual(result.forms, {"UPDATE.FRM": expected})
        self.assertEqual(result.screens[-2], post_screen("UPDATE.FRM"))

    def test_vendor_form_ends_with_the_product(self):
        result = run(interview(gate=VENDOR_GATE))
        self.assertEqual(result.status, 0, result.text)
        expected = (APPLICANT_FORM.replace(b"New Member Application", b"Vendor Application")
                    + b"Chart Plotter, v2\r\n")
        self.assertEqual(result.forms, {"APPLY.FRM": expected})

    def test_longer_old_form_is_replaced_entirely(self):
        result = run(interview(), setup=write_old_form(b"x" * 5000 + b"\r\n"))
        self.assertEqual(result.status, 0, result.text)
        self.assertEqual(result.forms, {"APPLY.FRM": APPLICANT_FORM})


OLD_FORM = b"old form\r\n"


class KeptMode(unittest.TestCase):
    """A form that replaces another keeps its permission bits and, where the
    process may set them, its owner and group; a first form is 0644 less
    the umask."""

    def written_form(self, setup, umask):
        directory = tempfile.mkdtemp(prefix="mvgen-e2e-")
        self.addCleanup(shutil.rmtree, directory, ignore_errors=True)
        result = run(interview(), setup=setup, directory=directory,
                     preexec_fn=lambda: os.umask(umask))
        self.assertEqual((result.status, result.forms), (0, {"APPLY.FRM": APPLICANT_FORM}),
                         result.text)
        return os.stat(os.path.join(directory, "APPLY.FRM"))

    def test_modes(self):
        cases = [
            # (old form's mode or None, umask, the new form's mode)
            (None, 0o022, 0o644),
            (None, 0o027, 0o640),
            (0o600, 0o022, 0o600),
            # The umask is for new files: a kept mode is kept whole.
            (0o664, 0o022, 0o664),
            (0o604, 0o077, 0o604),
        ]
        for old, umask, expected in cases:
            with self.subTest(old=oct(old) if old else None, umask=oct(umask)):
                setup = write_old_form(OLD_FORM, old) if old is not None else None
                status = self.written_form(setup, umask)
                self.assertEqual(stat.S_IMODE(status.st_mode), expected)
                self.assertEqual((status.st_uid, status.st_gid), (os.geteuid(), os.getegid()))

    def test_root_keeps_the_owner_of_a_users_form(self):
        if os.geteuid() != 0:
            self.skipTest("only root may give a file to another user")

        def users_form(directory):
            write_old_form(OLD_FORM, 0o640)(directory)
            os.chown(os.path.join(directory, "APPLY.FRM"), 65534, 65534)

        status = self.written_form(users_form, 0o022)
        self.assertEqual((status.st_uid, status.st_gid, stat.S_IMODE(status.st_mode)),
                         (65534, 65534, 0o640))


def entries(directory):
    return sorted(os.listdir(directory))


class FileFailures(unittest.TestCase):
    """Every failure is reported, and whatever stood under the form's name
    stays as it was, with no new file left beside it."""

    def assert_failure(self, result, text):
        self.assertEqual(result.status, 1, result.text)
        self.assertRegex(result.text, failure_report(text))

    def run_and_list(self, setup, **options):
        """Runs the interview and returns the run and the directory's names."""
        listing = []

        def keep_listing(directory):
            listing.extend(entries(directory))

        directory = tempfile.mkdtemp(prefix="mvgen-e2e-")
        try:
            os.chmod(directory, 0o777)
            setup(directory)
            result = run(interview(), directory=directory, **options)
            keep_listing(directory)
        finally:
            shutil.rmtree(directory, ignore_errors=True)
        return result, listing

    def test_directory_named_like_the_form(self):
        result, names = self.run_and_list(lambda d: os.mkdir(os.path.join(d, "APPLY.FRM")))
        self.assert_failure(result, "Path/File access error")
        self.assertEqual(names, ["APPLY.FRM"])

    def test_fifo_named_like_the_form_without_a_reader(self):
        # Opening it must not wait for a reader that never comes.
        result, names = self.run_and_list(lambda d: os.mkfifo(os.path.join(d, "APPLY.FRM")),
                                          timeout=10)
        self.assert_failure(result, "Device unavailable")
        self.assertEqual(names, ["APPLY.FRM"])

    def test_file_size_limit_in_the_middle_of_the_form(self):
        limit = 500  # part of line 22 of the form

        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        result, names = self.run_and_list(write_old_form(OLD_FORM), preexec_fn=limit_file_size)
        self.assert_failure(result, "Disk full")
        self.assertEqual(result.forms, {"APPLY.FRM": OLD_FORM})
        self.assertEqual(names, ["APPLY.FRM"])

    def test_working_directory_removed_before_the_form_is_written(self):
        result = run_with_pause(interview()[:-1], "Description: ", os.rmdir)
        self.assert_failure(result, "Path not found")

    def test_read_only_old_form_is_kept_for_root_and_for_a_user(self):
        unprivileged = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        users = {"this user": []}
        if os.geteuid() == 0:
            users = {"root": [], "an unprivileged user": unprivileged}
        for user, wrapper in users.items():
            with self.subTest(user=user):
                if wrapper:
                    probe = subprocess.run(wrapper + ["test", "-x", BINARY], check=False,
                                           stderr=subprocess.DEVNULL)
                    if shutil.which("setpriv") is None or probe.returncode != 0:
                        self.skipTest("cannot run the program as an unprivileged user")
                result, names = self.run_and_list(write_old_form(OLD_FORM, 0o444),
                                                  wrapper=wrapper)
                self.assert_failure(result, "Path/File access error")
                self.assertEqual(result.forms, {"APPLY.FRM": OLD_FORM})
                self.assertEqual(names, ["APPLY.FRM"])


class Links(unittest.TestCase):
    """A link named like the form is replaced by the new form; what it led
    to is never written."""

    def test_links_are_replaced_not_followed(self):
        def symbolic(directory, target):
            os.symlink(target, os.path.join(directory, "APPLY.FRM"))

        def hard(directory, target):
            os.link(target, os.path.join(directory, "APPLY.FRM"))

        cases = {"symbolic link to a file": (symbolic, "victim"),
                 "hard link to a file": (hard, "victim"),
                 "symbolic link to a full device": (symbolic, "/dev/full"),
                 "dangling symbolic link": (symbolic, "nowhere")}
        for name, (make_link, target) in cases.items():
            with self.subTest(name), tempfile.TemporaryDirectory() as outside:
                victim = os.path.join(outside, "victim")
                with open(victim, "wb") as victim_file:
                    victim_file.write(b"another user's file\n")
                path = target if target.startswith("/dev/") else os.path.join(outside, target)
                result = run(interview(), setup=lambda d: make_link(d, path))
                self.assertEqual(result.status, 0, result.text)
                self.assertEqual(result.forms, {"APPLY.FRM": APPLICANT_FORM})
                with open(victim, "rb") as victim_file:
                    self.assertEqual(victim_file.read(), b"another user's file\n")
                self.assertFalse(os.path.exists(os.path.join(outside, "nowhere")))

    def test_the_form_is_a_plain_file_of_its_own(self):
        directory = tempfile.mkdtemp(prefix="mvgen-e2e-")
        try:
            os.symlink("/dev/full", os.path.join(directory, "APPLY.FRM"))
            result = run(interview(), directory=directory)
            status = os.lstat(os.path.join(directory, "APPLY.FRM"))
        finally:
            shutil.rmtree(directory, ignore_errors=True)
        self.assertEqual(result.status, 0, result.text)
        self.assertTrue(stat.S_ISREG(status.st_mode))
        self.assertEqual(status.st_nlink, 1)


class TwoRunsAtOnce(unittest.TestCase):
    def test_each_run_puts_one_whole_form_in_place(self):
        # Two nodes of one board finishing together in one directory: both
        # wait at the description, which they get at the same moment. The
        # form is one of the two, whole, never a mixture of forms of
        # different lengths.
        names = ("Sam Sample", "Kim Kestrel of the Northern Marshes")
        answers = {}
        forms = {}
        for sysop in names:
            personal = list(PERSONAL)
            personal[1] = sysop
            answers[sysop] = interview(personal=personal)
            forms[sysop] = APPLICANT_FORM.replace(b"Sam Sample", sysop.encode())
        for attempt in range(30):
            with self.subTest(attempt=attempt), tempfile.TemporaryDirectory() as directory:
                processes = [subprocess.Popen([BINARY], stdin=subprocess.PIPE,
                                              stdout=subprocess.PIPE, cwd=directory)
                             for _ in names]
                for process, sysop in zip(processes, names):
                    process.stdin.write(answer_bytes(answers[sysop][:-2]))
                    process.stdin.flush()
                for process in processes:
                    read_until(process.stdout, b"Description: ", 30)
                for process, sysop in zip(processes, names):
                    process.stdin.write(answer_bytes(answers[sysop][-2:]))
                for process in processes:
                    process.stdin.close()
                for process in processes:
                    process.stdout.read()
                self.assertEqual([process.wait(timeout=seconds(30)) for process in processes], [0, 0])
                self.assertEqual(entries(directory), ["APPLY.FRM"])
                with open(os.path.join(directory, "APPLY.FRM"), "rb") as form_file:
                    self.assertIn(form_file.read(), forms.values())


def namespace_wrapper(script):
    """Runs the binary in a user and mount namespace after the shell script
    has mounted a fresh tmpfs over the working directory. What the directory
    holds afterwards is copied to $MVGEN_AFTER, outside the mount."""
    return ["unshare", "-rm", "sh", "-c",
            f'{script} && cd "$PWD" && {{ "$@"; status=$?; '
            f'ls -A > "$MVGEN_AFTER/names"; cp -p APPLY.FRM "$MVGEN_AFTER/" 2>/dev/null; '
            f'exit $status; }}', "sh"]


def namespaces_usable():
    if shutil.which("unshare") is None:
        return False
    with tempfile.TemporaryDirectory() as directory:
        probe = subprocess.run(
            ["unshare", "-rm", "sh", "-c", 'mount -t tmpfs -o size=16k mvgen "$PWD"'],
            cwd=directory, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return probe.returncode == 0


@unittest.skipUnless(namespaces_usable(), "user and mount namespaces are unavailable")
class FailingMedia(unittest.TestCase):
    def run_on_tmpfs(self, script):
        with tempfile.TemporaryDirectory() as after:
            os.environ["MVGEN_AFTER"] = after
            try:
                result = run(interview(), wrapper=namespace_wrapper(script))
            finally:
                del os.environ["MVGEN_AFTER"]
            with open(os.path.join(after, "names")) as names_file:
                names = names_file.read().split()
            form = None
            if os.path.exists(os.path.join(after, "APPLY.FRM")):
                with open(os.path.join(after, "APPLY.FRM"), "rb") as form_file:
                    form = form_file.read()
        return result, names, form

    def test_read_only_medium(self):
        result, names, _ = self.run_on_tmpfs('mount -t tmpfs -o ro,size=16k mvgen "$PWD"')
        self.assertEqual(result.status, 1, result.text)
        self.assertRegex(result.text, failure_report("Permission denied"))
        self.assertEqual(names, [])

    def test_full_medium_keeps_the_old_form(self):
        result, names, form = self.run_on_tmpfs(
            'mount -t tmpfs -o size=16k mvgen "$PWD" && cd "$PWD"'
            " && printf 'old form\\r\\n' > APPLY.FRM"
            ' && { cat /dev/zero > filler 2>/dev/null; true; }')
        self.assertEqual(result.status, 1, result.text)
        self.assertRegex(result.text, failure_report("Disk full"))
        self.assertEqual(names, ["APPLY.FRM", "filler"])
        self.assertEqual(form, OLD_FORM)


if __name__ == "__main__":
    unittest.main()
