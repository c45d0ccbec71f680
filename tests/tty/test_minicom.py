"""A caller in minicom, with its default settings, on a serial line (a
pseudo-terminal that socat joins to the one mvgen runs on): no TERM reaches
mvgen, and minicom's line wrap is off, so a character written in the last
column stays there and the next one overwrites it. An answer longer than a
row must still edit, and break, on the rows where it belongs."""

import os
import shutil
import subprocess
import time
import unittest

import tty_harness as h

MINICOM = shutil.which("minicom")
SOCAT = shutil.which("socat")
NAME = h.PERSONAL_PROMPTS[0]
ACKNOWLEDGEMENT = "Hit any key to return to system"
# minicom draws on an xterm; mvgen behind it learns nothing of that.
CLIENT = h.Terminal("minicom, its defaults", "xterm", last_column="stays", wrap_known=False)


def over_a_serial_line(session, command):
    """A `via`: runs mvgen on one end of a serial line without a TERM, and
    minicom, with its defaults, on the other."""
    line = os.path.join(session.directory, "line")
    environment = dict(os.environ, LC_ALL="C.UTF-8")
    environment.pop("TERM", None)
    with open(os.path.join(session.directory, "socat.log"), "wb") as log:
        joiner = subprocess.Popen(
            [SOCAT, "PTY,link=%s,rawer" % line,
             "EXEC:%s,pty,setsid,ctty,stderr" % " ".join(command)],
            cwd=session.workdir, env=environment, stdin=subprocess.DEVNULL, stdout=log,
            stderr=log)

    session.on_close(lambda: h.stop_process(joiner))
    deadline = time.monotonic() + h.deadlines.seconds(h.DEFAULT_TIMEOUT)
    while not os.path.exists(line):
        if joiner.poll() is not None or time.monotonic() > deadline:
            raise unittest.SkipTest("socat made no serial line")
        time.sleep(0.01)
    # A home of its own, so that no user's settings change the defaults;
    # -o leaves out the modem's set-up strings.
    return ["/usr/bin/env", "HOME=" + session.directory, MINICOM, "-o", "-D", line]


def wait_line(session, row, answer, position):
    """Waits until the answer stands behind its prompt with the cursor at
    `position`: minicom draws what mvgen wrote a moment after mvgen waits
    for the next key."""
    def shown():
        try:
            session.check_line(NAME, answer, position, row)
        except AssertionError:
            return False
        return True
    session.wait_for(shown, "%r behind the prompt, the cursor at %d" % (answer, position))


@unittest.skipUnless(MINICOM and SOCAT, "needs minicom and socat (tools/install-deps)")
class Minicom(unittest.TestCase):
    def test_a_long_answer_edits_and_breaks_on_its_own_rows(self):
        session = h.Session(via=over_a_serial_line, terminal=CLIENT).start()
        with session:
            h.drive(session, h.GATE + h.personal_steps()[:1])
            session.wait_prompt(NAME)
            row = session.cursor()[0]
            above = session.text(row - 1)
            digits = "0123456789" * 7
            session.send(digits + "abcdefghij")
            wait_line(session, row, digits + "abcdefghij", 80)
            session.send(h.KEY["home"] + b"X" + h.KEY["end"] + b"!")
            answer = "X" + digits[1:] + "abcdefghij!"
            wait_line(session, row, answer, 81)
            session.send(h.KEY["home"])
            wait_line(session, row, answer, 0)
            session.send("\x1c")
            session.wait_text(ACKNOWLEDGEMENT)
            # "*Break*" right behind the answer, the question above untouched.
            shown = NAME + answer + "*Break*"
            width = session.line_width()
            rows = [shown[start:start + width] for start in range(0, len(shown), width)]
            self.assertEqual([session.text(row + n) for n in range(len(rows) + 1)],
                             rows + [ACKNOWLEDGEMENT], session.dump())
            self.assertEqual(session.text(row - 1), above, session.dump())


if __name__ == "__main__":
    unittest.main()
