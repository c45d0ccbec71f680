"""The caller's character set apart from the board's locale. A SyncTERM-like
caller (TERM=syncterm: it wraps at once, sends its own keys and shows
CP437) calls the door script on a UTF-8 board: it sees and edits its text
in cells of its own screen, and the form holds that text in UTF-8, as it
does for a UTF-8 caller through the same door. A character CP437 cannot
show is a '?' on the screen and stays as it was in the form."""

import os
import shutil
import subprocess
import tempfile
import unittest

import test_door_calls as door_calls
import test_from_form as from_form
import tty_harness as h

DOOR = os.path.join(os.path.dirname(os.path.dirname(h.HERE)), "door", "mvgen-door")
LABELS = ["     Sysop Name: ", "  Co-Sysop Name: ", " Street Address: ", "           City: "]

SYNCTERM_KEYS = {"home": b"\x1b[H", "end": b"\x1b[K", "insert": b"\x1b[@", "delete": b"\x7f",
                 "backspace": b"\x08", "left": b"\x1b[D", "right": b"\x1b[C"}
CP437_CALLER = h.Terminal("SyncTERM, CP437", "syncterm", last_column="wraps",
                          keys=SYNCTERM_KEYS, charset="cp437")
UTF8_CALLER = h.Terminal("xterm, UTF-8", "xterm")

NAME = "Jos\u00e9 M\u00fcller Pe\u00f1a"
BOX = "\u2554\u2550\u2557\u2551\u255a\u255d\u2591\u2593"
STREET = "\u00e9" * 90


def edits(key):
    """(keys, answer, edit position) at the first four personal prompts: an
    accented name with Home, overtype, End; box drawing; 90 accented
    letters across two rows; insert and Backspace among accents."""
    return [
        ([NAME, key["home"], "j", key["end"], "!"], "j" + NAME[1:] + "!", len(NAME) + 1),
        ([BOX], BOX, len(BOX)),
        ([STREET, key["home"], key["end"]], STREET, 90),
        (["\u00e0\u00e8\u00ec\u00f2\u00f9", key["left"], key["left"], key["insert"], "\u00e7",
          key["backspace"], key["backspace"]], "\u00e0\u00e8\u00f2\u00f9", 2),
    ]


def find_door_mvgen(session, calls):
    """mvgen's process under the door, found by its binary and its call's
    directory, and written where the session looks for it."""
    binary = os.path.realpath(h.BINARY)

    def found():
        for entry in filter(str.isdigit, os.listdir("/proc")):
            try:
                if (os.readlink("/proc/%s/exe" % entry) == binary and
                        os.readlink("/proc/%s/cwd" % entry).startswith(calls + os.sep)):
                    with open(os.path.join(session.records, "pid"), "w") as stream:
                        stream.write(entry)
                    return True
            except OSError:
                pass
        return False
    session.wait_for(found, "mvgen under the door")


def in_callers_set(session, keys):
    for key in keys:
        session.send(key.encode(session.terminal.charset) if isinstance(key, str) else key)
        session.settle()


class Cp437Caller(unittest.TestCase):
    def door_call(self, terminal):
        """A whole call through the door script; the spooled form's lines."""
        state = tempfile.mkdtemp(prefix="mvgen-charset-")
        self.addCleanup(shutil.rmtree, state, True)
        door = ["/bin/sh", DOOR, "--state", state, "--nodes", "1", "--mvgen", h.BINARY]
        with h.Session(terminal=terminal, via=lambda _s, _c: door) as session:
            find_door_mvgen(session, os.path.join(state, "calls"))
            session.start()
            h.drive(session, h.GATE + h.personal_steps()[:1])
            answers = []
            for prompt, (keys, answer, position) in zip(h.PERSONAL_PROMPTS, edits(session.key)):
                session.wait_prompt(prompt)
                in_callers_set(session, keys)
                session.check_line(prompt, answer, position)
                answers.append(answer)
                session.send("\r")
            h.drive(session, list(zip(h.PERSONAL_PROMPTS[4:], h.PERSONAL_VALUES[4:])))
            session.wait_prompt(h.REVIEW_QUESTION)
            expected = [LABELS[0] + answers[0], LABELS[1] + answers[1], LABELS[2].rstrip(),
                        STREET[:80], STREET[80:], LABELS[3] + answers[3]]
            first = session.find_row(LABELS[0])
            self.assertEqual([session.text(first + n) for n in range(len(expected))], expected,
                             session.dump())
            if terminal.charset == "cp437":
                self.assertNotIn("\u00e9".encode(), bytes(session.received), session.dump())
            h.drive(session, [(h.REVIEW_QUESTION, "Y")] + h.board_steps() + h.modem_steps() +
                    h.closing_steps())
            session.wait_text("Morva Admissions Administrator")
            session.settle()
            session.send(" ")
            session.wait_for(lambda: not session.child.isalive(), "the door to end")
        spool = os.path.join(state, "spool")
        [form] = os.listdir(spool)
        path = os.path.join(spool, form)
        check = subprocess.run([h.BINARY, "--check", path], env=dict(os.environ, LC_ALL="C.UTF-8"),
                               capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        with open(path, "rb") as stream:
            lines = stream.read().split(b"\r\n")
        return [line for line in lines if line.decode("utf-8") in answers], answers

    def test_a_cp437_caller_and_a_utf8_caller_store_the_same_utf8_form(self):
        for terminal in (CP437_CALLER, UTF8_CALLER):
            with self.subTest(caller=terminal.name):
                stored, answers = self.door_call(terminal)
                self.assertEqual(stored, [answer.encode("utf-8") for answer in answers])

    def test_what_cp437_cannot_show_is_a_question_mark_and_stays_in_the_form(self):
        # The name holds a euro sign, which CP437 lacks, and a wide character
        # that takes two cells.
        name = "Jos\u00e9 \u20ac \u5c71"
        form = from_form.FORM.replace(from_form.PERSONAL[0].encode(), name.encode())

        def prepare(directory):
            with open(os.path.join(directory, "UPDATE.FRM"), "wb") as stream:
                stream.write(form)
        with h.Session(terminal=CP437_CALLER, prepare=prepare,
                       arguments=["--charset=CP437", "--from", "UPDATE.FRM"]).start() as session:
            personal, board, modems, listing = from_form.prefilled_steps()
            h.drive(session, from_form.GATE)
            shown = "Jos\u00e9 ? ??"
            session.wait_prompt(personal[0][0] + shown)
            session.check_line(personal[0][0], shown, len(shown))

            def keep(steps):
                for prompt, _ in steps:
                    session.wait_text(prompt)
                    session.settle()
                    session.send(h.KEY["enter"])
            keep(personal)
            h.drive(session, [(h.REVIEW_QUESTION, "Y")])
            keep(board)
            keep(modems)
            h.drive(session, [(None, " "), (h.REVIEW_QUESTION, "Y"), (None, " ")])
            keep(listing)
            h.drive(session, [(None, " ")])
            h.wait_signature(session)
            session.send(" ")
            self.assertEqual(session.wait_end(), {"exit": 0}, session.dump())
            self.assertEqual(from_form.read_form(session), form)


class UnderBbsSoftware(unittest.TestCase):
    def test_a_drop_files_ansi_terminal_gets_cp437_unless_the_sysop_says_none(self):
        caller = h.Terminal("ANSI caller, CP437", None, last_column="wraps", wrap_known=True,
                            keys=SYNCTERM_KEYS, charset="cp437")
        for options, shown in (([], NAME), (["--charset", "none"], None)):
            with self.subTest(options=options):
                state = tempfile.mkdtemp(prefix="mvgen-charset-")
                self.addCleanup(shutil.rmtree, state, True)
                door = ["/bin/sh", DOOR, "--state", state, "--mvgen", h.BINARY,
                        "--drop-file", door_calls.DROP_FILE, *options]
                prepare = door_calls.with_drop_file(door_calls.drop_file(emulation="1"))
                with h.Session(terminal=caller, via=lambda _s, _c, d=door: d,
                               prepare=prepare) as session:
                    h.drive(session, h.GATE + h.personal_steps()[:1])
                    prompt = h.PERSONAL_PROMPTS[0]
                    session.wait_prompt(prompt)
                    session.send(NAME.encode("cp437"))
                    if shown is not None:
                        session.wait_prompt(prompt + shown)
                    else:
                        # The locale's UTF-8 reads CP437's accents as bytes
                        # that are no character.
                        session.wait_for(lambda: "\u2229\u2510\u255c" in session.text(
                            session.cursor()[0]), "the accents shown as U+FFFD's bytes")


class CommandLine(unittest.TestCase):
    def test_an_unknown_set_is_refused_before_anything_is_shown(self):
        for name in ("no-such-set", "UTF-16"):
            with self.subTest(name=name):
                run = subprocess.run([h.BINARY, "--charset=" + name], stdin=subprocess.DEVNULL,
                                     capture_output=True, text=True)
                self.assertEqual((run.returncode, run.stdout), (2, ""))
                self.assertIn("unusable character set '%s'" % name, run.stderr)


if __name__ == "__main__":
    unittest.main()
