"""The form file, the closing screens, and the file failures made for real."""

import os
import re
import resource
import shutil
import subprocess
import tempfile
import unittest

from mvgen_run import BINARY, MEMBER_GATE, VENDOR_GATE, interview, run, run_with_pause, screen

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


class FileFailures(unittest.TestCase):
    def assert_failure(self, result, text):
        self.assertEqual(result.status, 1, result.text)
        self.assertRegex(result.text, failure_report(text))

    def test_directory_named_like_the_form(self):
        result = run(interview(), setup=lambda d: os.mkdir(os.path.join(d, "APPLY.FRM")))
        self.assert_failure(result, "Path/File access error")

    def test_fifo_named_like_the_form_without_a_reader(self):
        # Opening it must not wait for a reader that never comes.
        result = run(interview(), setup=lambda d: os.mkfifo(os.path.join(d, "APPLY.FRM")),
                     timeout=10)
        self.assert_failure(result, "Device unavailable")

    def test_form_name_linked_to_a_full_device(self):
        result = run(interview(),
                     setup=lambda d: os.symlink("/dev/full", os.path.join(d, "APPLY.FRM")))
        self.assert_failure(result, "Disk full")

    def test_file_size_limit_in_the_middle_of_the_form(self):
        limit = 500  # part of line 22 of the form

        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        result = run(interview(), preexec_fn=limit_file_size)
        self.assert_failure(result, "Disk full")
        self.assertEqual(result.forms, {"APPLY.FRM": APPLICANT_FORM[:limit]})

    def test_working_directory_removed_before_the_form_is_written(self):
        result = run_with_pause(interview()[:-1], "Description: ", os.rmdir)
        self.assert_failure(result, "Path not found")

    def test_read_only_form_file_for_an_unprivileged_user(self):
        wrapper = []
        if os.geteuid() == 0:
            wrapper = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
            probe = subprocess.run(wrapper + ["test", "-x", BINARY], check=False,
                                   stderr=subprocess.DEVNULL)
            if shutil.which("setpriv") is None or probe.returncode != 0:
                self.skipTest("cannot run the program as an unprivileged user")
        directory = tempfile.mkdtemp(prefix="mvgen-e2e-")
        try:
            os.chmod(directory, 0o777)
            result = run(interview(), setup=write_old_form(b"old form\r\n", 0o444),
                         wrapper=wrapper, directory=directory)
        finally:
            shutil.rmtree(directory, ignore_errors=True)
        self.assert_failure(result, "Path/File access error")
        self.assertEqual(result.forms, {"APPLY.FRM": b"old form\r\n"})


def namespace_wrapper(script):
    """Runs the binary in a user and mount namespace after the shell script
    has mounted a fresh tmpfs over the working directory."""
    return ["unshare", "-rm", "sh", "-c",
            f'{script} && cd "$PWD" && exec "$@"', "sh"]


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
    def test_read_only_medium(self):
        wrapper = namespace_wrapper('mount -t tmpfs -o ro,size=16k mvgen "$PWD"')
        result = run(interview(), wrapper=wrapper)
        self.assertEqual(result.status, 1, result.text)
        self.assertRegex(result.text, failure_report("Permission denied"))

    def test_full_medium(self):
        wrapper = namespace_wrapper(
            'mount -t tmpfs -o size=16k mvgen "$PWD" && cd "$PWD"'
            ' && { cat /dev/zero > filler 2>/dev/null; true; }')
        result = run(interview(), wrapper=wrapper)
        self.assertEqual(result.status, 1, result.text)
        self.assertRegex(result.text, failure_report("Disk full"))


if __name__ == "__main__":
    unittest.main()
