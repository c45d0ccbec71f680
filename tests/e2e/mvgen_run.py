"""Runs the built mvgen with redirected input, in a directory of its own.

Answers are given as a list of lines; a key wait takes one line end, so an
empty line answers "Press any key to continue...". The transcript shows each
cleared screen as a form feed and each answer echoed behind its prompt.
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import typical_run as fixture  # noqa: E402  (tests/typical_run.py)

BINARY = os.environ.get("MVGEN_BINARY", "")
FORM_NAMES = ("APPLY.FRM", "UPDATE.FRM")

# The answers of the typical run (tests/typical_run.tsv), part by part, and
# two other ways through the gate.
TITLE_KEY = fixture.answers("title")
APPLICANT_GATE = fixture.answers("gate")
MEMBER_GATE = ["Y", "Y", "Y", ""]
VENDOR_GATE = ["Y", "Y", "N", "Y", "Y", "Chart Plotter, v2", ""]
PERSONAL = fixture.answers("personal") + fixture.answers("personal-review")
BOARD = fixture.answers("board")
MODEMS = fixture.answers("modems")
REVIEW_CONFIRMED = fixture.answers("board-review")
DESCRIPTION = fixture.answers("description")[0]
CLOSING_KEY = fixture.answers("closing")


def interview(gate=None, personal=None, board_passes=None, listing=None):
    """The answers of a whole run; each board pass ends with its review answer."""
    gate = APPLICANT_GATE if gate is None else gate
    personal = PERSONAL if personal is None else personal
    if board_passes is None:
        board_passes = [BOARD + MODEMS + REVIEW_CONFIRMED]
    listing = [DESCRIPTION] if listing is None else listing
    answers = TITLE_KEY + gate + personal
    for board_pass in board_passes:
        answers += board_pass
    return answers + listing + CLOSING_KEY


def screen(*lines):
    """Expected transcript text: each line followed by its line break."""
    return "".join(line + "\n" for line in lines)


@dataclass
class Run:
    status: int
    output: bytes
    forms: dict = field(default_factory=dict)

    @property
    def text(self):
        return self.output.decode("latin-1")

    @property
    def screens(self):
        """The transcript cut at every cleared screen; [0] is what came before."""
        return self.text.split("\x0c")

    @property
    def form(self):
        assert len(self.forms) <= 1, self.forms.keys()
        return next(iter(self.forms.values()), None)

    def form_lines(self):
        data = self.form
        assert data is not None and data.endswith(b"\r\n"), data
        return data[:-2].decode("latin-1").split("\r\n")


def answer_bytes(answers):
    return "".join(answer + "\n" for answer in answers).encode("latin-1")


def read_forms(directory):
    forms = {}
    for name in FORM_NAMES:
        path = os.path.join(directory, name)
        if os.path.isfile(path):
            with open(path, "rb") as form_file:
                forms[name] = form_file.read()
    return forms


def run(answers, setup=None, wrapper=(), preexec_fn=None, directory=None, timeout=30):
    """Runs mvgen on the answers in a fresh directory (or the one given).

    setup(directory) prepares the directory first; wrapper is a command that
    runs the binary, which is appended as its last argument.
    """
    own_directory = directory is None
    if own_directory:
        directory = tempfile.mkdtemp(prefix="mvgen-e2e-")
    try:
        if setup is not None:
            setup(directory)
        done = subprocess.run(list(wrapper) + [BINARY], input=answer_bytes(answers),
                              stdout=subprocess.PIPE, cwd=directory, preexec_fn=preexec_fn,
                              timeout=timeout, check=False)
        return Run(done.returncode, done.stdout, read_forms(directory))
    finally:
        if own_directory:
            shutil.rmtree(directory, ignore_errors=True)


def run_with_pause(answers, wait_for, action, timeout=30):
    """Runs mvgen through a pipe: sends all answers but the last, waits until
    the transcript shows wait_for, calls action(directory), then sends the
    last answer."""
    directory = tempfile.mkdtemp(prefix="mvgen-e2e-")
    try:
        with subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              cwd=directory) as process:
            process.stdin.write(answer_bytes(answers[:-1]))
            process.stdin.flush()
            output = read_until(process.stdout, wait_for.encode("latin-1"), timeout)
            action(directory)
            process.stdin.write(answer_bytes(answers[-1:]))
            process.stdin.close()
            output += process.stdout.read()
            status = process.wait(timeout=timeout)
        return Run(status, output, read_forms(directory) if os.path.isdir(directory) else {})
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def read_until(stream, wanted, timeout):
    output = b""
    deadline = time.monotonic() + timeout
    while wanted not in output:
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise TimeoutError(f"no {wanted!r} in {output[-300:]!r}")
        ready, _, _ = select.select([stream], [], [], remaining)
        if ready:
            chunk = os.read(stream.fileno(), 4096)
            if not chunk:
                raise EOFError(f"output ended before {wanted!r}: {output[-300:]!r}")
            output += chunk
    return output
