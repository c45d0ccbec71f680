"""mvgen --from FORM on a terminal: every answer the form holds starts in
the line editor, and a run that keeps them writes the same form again."""

import os
import unittest

from tty_harness import KEY, MODEM_PROMPTS, PERSONAL_PROMPTS, REVIEW_QUESTION, Session, drive

HEADER = [
    "****************************************************",
    "*          PLEASE DO NOT EDIT THIS FORM!           *",
    "* If you need to revise your answers, please rerun *",
    "* MVGEN.EXE rather than using an external editor.  *",
    "* Our parsing software will reject edited forms.   *",
    "***************Created by MVGEN v.2.6***************",
]
# A member's update: an empty co-sysop, an address that runs past column
# 80 behind its prompt, a UTF-8 name, a capability answered as a word, and
# the description as the form cut it.
PERSONAL = ["Jos\u00e9 Sample", "",
            "Flat 4, The Old Rope Works, 12 Harbour Road, behind the chandlery by the slipway",
            "Lakeview", "ON", "X0X 0X0", "(555) 555-0100", "(555) 555-0101"]
BOARD = ["Lighthouse", "Lakeview", "ON", "(555) 555-0142", "2"]
CAPABILITIES = ["HST: N", "HU: N", "HV: Y", "OT: N", "300: N", "1200: YES", "2400: Y",
                "9600: Y", "V.32: Y", "V.32B: Y", "ER: Y", "DC: Y"]
DESCRIPTION = "Lakeside chat, amateur radio files and local news echoe"
LINES = (HEADER + ["Member Update Application"] + PERSONAL + ["The"] + BOARD +
         ["Wildcat!", "1 to 2 years"] + CAPABILITIES + [DESCRIPTION, "Harbour Hub"])
FORM = "".join(line + "\r\n" for line in LINES).encode("utf-8")

BOARD_PROMPTS = ["BBS Name: ", "BBS City: ", "BBS State: ", "BBS Phone No.: ", "No. of Nodes: "]
TRADEMARK = "Is there a trademark associated with your BBS name (Y/N)? "
PREFIX = "Does your BBS name begin with the prefix 'The' (Y/N)? "
SOFTWARE = "BBS software (1 - 4)? "
LENGTH = "Length of Operation (1 - 7)? "
HUB = "Enter the name of the Morva hub you currently connect to: "

# The gate and the two reviews are about today and start empty, and so does
# the location question, which the form does not hold.
GATE = [(None, " "), ("Let's begin: Have you read MVGEN26.DOC (Y/N)? ", "Y"),
        ("MVGEN.DOC (Y/N)? ", "Y"), ("Is your BBS currently a member of Morva (Y/N)? ", "Y"),
        (None, " "), ("Is your system located in the USA or Canada (Y/N)? ", "Y")]


def prefilled_steps():
    """Every question after the gate, each with the answer it starts with."""
    personal = list(zip(PERSONAL_PROMPTS, PERSONAL))
    board = ([(TRADEMARK, "N"), (PREFIX, "Y")] + list(zip(BOARD_PROMPTS, BOARD)) +
             [(SOFTWARE, "2"), (LENGTH, "3")])
    modems = [(prompt, line.split(": ", 1)[1])
              for prompt, line in zip(MODEM_PROMPTS, CAPABILITIES[:7] + CAPABILITIES[8:])]
    return personal, board, modems, [("Description: ", DESCRIPTION), (HUB, "Harbour Hub")]


def write_form(directory):
    with open(os.path.join(directory, "UPDATE.FRM"), "wb") as stream:
        stream.write(FORM)


def read_form(session):
    with open(os.path.join(session.workdir, "UPDATE.FRM"), "rb") as stream:
        return stream.read()


class FromForm(unittest.TestCase):
    def run_update(self, edit=None):
        """A whole update run that presses Enter at every prefilled answer,
        after checking that it stands behind its prompt with the cursor at
        its end; `edit` (prompt, keys) types the keys at that prompt instead."""
        session = Session(prepare=write_form, arguments=["--from", "UPDATE.FRM"]).start()
        self.addCleanup(session.close)
        personal, board, modems, listing = prefilled_steps()

        def keep(steps):
            for prompt, text in steps:
                session.wait_text(prompt)
                session.settle()
                session.check_line(prompt, text, len(text))
                keys = edit[1] if edit and edit[0] == prompt else b""
                session.send(keys + KEY["enter"])

        drive(session, GATE)
        keep(personal)
        drive(session, [(REVIEW_QUESTION, "Y")])
        keep(board)
        keep(modems)
        drive(session, [(None, " "), (REVIEW_QUESTION, "Y"), (None, " ")])
        keep(listing)
        drive(session, [(None, " ")])
        session.wait_for(lambda: session.before_cursor().endswith("Administrator"), "the end")
        session.send(" ")
        self.assertEqual(session.wait_end(), {"exit": 0})
        session.check_modes_restored()
        return read_form(session)

    def test_keeping_every_answer_writes_the_same_form(self):
        self.assertEqual(self.run_update(), FORM)

    def test_an_edited_answer_changes_only_its_line(self):
        # Home, then overtype: the answer starts in overtype mode.
        form = self.run_update(edit=("BBS City: ", KEY["home"] + b"M"))
        self.assertEqual(form, FORM.replace(b"Lighthouse\r\nLakeview\r\n",
                                            b"Lighthouse\r\nMakeview\r\n"))


if __name__ == "__main__":
    unittest.main()
