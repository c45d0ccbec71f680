"""One text rule in every locale: a form that mvgen wrote, from typed or from
redirected answers, passes --check and loads with --from in the same
environment; the description is cut by the same rule both ways."""

import os
import shutil
import subprocess
import tempfile
import unittest

import tty_harness as h
from deadlines import seconds

LATIN1 = "en_US.ISO-8859-1"

# Sixty letters, each with a combining acute: 180 bytes of UTF-8.
ACCENTS = ("e\u0301" * 60).encode("utf-8")
# A Latin-1 name and a description of sixty Latin-1 letters.
RENE = b"Ren\xe9"
LATIN_E = b"\xe9" * 60


class Text:
    def __init__(self, name, sysop, description):
        self.name = name
        self.sysop = sysop
        self.description = description

    def __repr__(self):
        return self.name


TEXTS = {
    "accents": Text("accents", b"Sam Sample", ACCENTS),
    "latin-1": Text("latin-1", RENE, LATIN_E),
}

# (locale, text, the description the form keeps, the line --check notes as
# no UTF-8, or None): a single-byte locale cuts at 55 bytes, a UTF-8 one at
# 55 letters with their accents; a form that is no UTF-8 is single-byte text
# in a UTF-8 locale too.
CASES = [
    ("C", "accents", ACCENTS[:55], None),
    ("C", "latin-1", LATIN_E[:55], None),
    ("C.UTF-8", "accents", ACCENTS[:165], None),
    ("C.UTF-8", "latin-1", LATIN_E[:55], 8),
    (LATIN1, "accents", ACCENTS[:55], None),
    (LATIN1, "latin-1", LATIN_E[:55], None),
]


def steps(text):
    values = list(h.PERSONAL_VALUES)
    values[0] = text.sysop
    return (h.GATE + h.personal_steps(values) + [(h.REVIEW_QUESTION, "Y")] + h.board_steps() +
            h.modem_steps() + h.closing_steps(text.description))


def as_lines(run_steps):
    """The same answers as redirected input: a key wait takes an empty line."""
    lines = []
    for prompt, reply in run_steps:
        reply = b"" if prompt is None else reply
        lines.append(reply if isinstance(reply, bytes) else reply.encode("utf-8"))
    return b"".join(line + b"\n" for line in lines)


class FormInEveryLocale(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A Latin-1 locale of its own, built from the system's sources.
        cls.locales = tempfile.mkdtemp(prefix="mvgen-locales-")
        built = shutil.which("localedef") and subprocess.run(
            ["localedef", "-i", "en_US", "-f", "ISO-8859-1",
             os.path.join(cls.locales, LATIN1)],
            capture_output=True, check=False).returncode in (0, 1)
        cls.latin1 = bool(built) and os.path.isdir(os.path.join(cls.locales, LATIN1))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.locales, ignore_errors=True)

    def environment(self, locale):
        env = dict(os.environ, LC_ALL=locale, LOCPATH=self.locales)
        env.pop("LANG", None)
        return env

    def typed(self, locale, text):
        previous = os.environ.get("LOCPATH")
        os.environ["LOCPATH"] = self.locales
        try:
            with h.Session(locale=locale).start() as session:
                h.drive(session, steps(text))
                h.wait_signature(session)
                with open(os.path.join(session.workdir, "APPLY.FRM"), "rb") as stream:
                    return stream.read()
        finally:
            if previous is None:
                os.environ.pop("LOCPATH")
            else:
                os.environ["LOCPATH"] = previous

    def redirected(self, locale, text, directory):
        done = subprocess.run([h.BINARY], input=as_lines(steps(text)), cwd=directory,
                              env=self.environment(locale), capture_output=True,
                              timeout=seconds(30), check=False)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(directory, "APPLY.FRM"), "rb") as stream:
            return stream.read()

    def loads_with_from(self, locale, form):
        """--from on a terminal: the form is read and the interview starts."""
        def put_form(directory):
            with open(os.path.join(directory, "APPLY.FRM"), "wb") as stream:
                stream.write(form)
        previous = os.environ.get("LOCPATH")
        os.environ["LOCPATH"] = self.locales
        try:
            with h.Session(locale=locale, prepare=put_form,
                           arguments=["--from", "APPLY.FRM"]).start():
                pass
        finally:
            if previous is None:
                os.environ.pop("LOCPATH")
            else:
                os.environ["LOCPATH"] = previous

    def test_written_checked_and_loaded_alike(self):
        for locale, text_name, kept, note_line in CASES:
            text = TEXTS[text_name]
            for how in ("typed", "redirected"):
                with self.subTest(locale=locale, text=text_name, how=how):
                    if locale == LATIN1 and not self.latin1:
                        self.skipTest("no Latin-1 locale could be built (package locales)")
                    directory = tempfile.mkdtemp(prefix="mvgen-locale-")
                    self.addCleanup(shutil.rmtree, directory, ignore_errors=True)
                    form = (self.typed(locale, text) if how == "typed"
                            else self.redirected(locale, text, directory))
                    lines = form.split(b"\r\n")
                    self.assertEqual((lines[7], lines[35]), (text.sysop, kept))
                    with open(os.path.join(directory, "APPLY.FRM"), "wb") as stream:
                        stream.write(form)
                    check = subprocess.run([h.BINARY, "--check", "APPLY.FRM"], cwd=directory,
                                           env=self.environment(locale), capture_output=True,
                                           timeout=seconds(30), check=False)
                    report = check.stdout.decode("latin-1").splitlines()
                    expected = ["APPLY.FRM: ok (New Member Application, 36 lines)"]
                    if note_line is not None:
                        expected.insert(0, "APPLY.FRM:%d: note: byte 0xE9 at byte 4 is not "
                                        "UTF-8: the form is read as single-byte text"
                                        % note_line)
                    self.assertEqual((check.returncode, report, check.stderr),
                                     (0, expected, b""))
                    self.loads_with_from(locale, form)


if __name__ == "__main__":
    unittest.main()
