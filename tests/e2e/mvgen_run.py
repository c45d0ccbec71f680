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
import deadlines  # noqa: E402  (tests/deadlines.py)
import typical_run as fixture  # noqa: E402  (tests/typical_run.py)

BINARY = os.environ.get("MVGEN_BINARY", "")
# Every timeout given here is scaled by the one time scale of the harnesses.
seconds = deadlines.seconds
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
    others: list = field(default_factory=list)  # files left besides the forms
    errors: bytes = b""  # standard error, where it was kept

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
    """The lines of `answers`, or `answers` itself if it is bytes already."""
    if isinstance(answers, bytes):
        return answers
    return "".join(answer + "\n" for answer in answers).encode("latin-1")


def read_forms(directory):
    forms = {}
    for name in FORM_NAMES:
        path = os.path.join(directory, name)
        if os.path.isfile(path):
            with open(path, "rb") as form_file:
                forms[name] = form_file.read()
    return forms


def other_files(directory):
    """The names in the directory besides the forms."""
    return sorted(name for name in os.listdir(directory) if name not in FORM_NAMES)


def run(answers, setup=None, wrapper=(), preexec_fn=None, directory=None, timeout=30,
        stdout=subprocess.PIPE, stderr=None):
    """Runs mvgen on the answers (a list of lines, or bytes) in a fresh
    directory (or the one given).

    setup(directory) prepares the directory first; wrapper is a command that
    runs the binary, which is appended as its last argument; `stdout` is
    where its output goes (the transcript is empty unless it is a pipe);
    with `stderr` subprocess.PIPE its standard error is kept as `errors`.
    """
    own_directory = directory is None
    if own_directory:
        directory = tempfile.mkdtemp(prefix="mvgen-e2e-")
    try:
        if setup is not None:
            setup(directory)
        done = subprocess.run(list(wrapper) + [BINARY], input=answer_bytes(answers),
                              stdout=stdout, stderr=stderr, cwd=directory, preexec_fn=preexec_fn,
                              timeout=seconds(timeout), check=False)
        return Run(done.returncode, done.stdout or b"", read_forms(directory),
                   other_files(directory), done.stderr or b"")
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
            status = process.wait(timeout=seconds(timeout))
        return Run(status, output, read_forms(directory) if os.path.isdir(directory) else {})
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def run_signalled(answers, wait_for, number, rest=(), preexec_fn=None, timeout=30):
    """Runs mvgen through a pipe: sends the answers, waits until the
    transcript shows wait_for, sends mvgen the signal `number`, then the
    answers `rest` (as far as it still reads) and the end of input."""
    directory = tempfile.mkdtemp(prefix="mvgen-e2e-")
    try:
        with subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              cwd=directory, preexec_fn=preexec_fn, bufsize=0) as process:
            process.stdin.write(answer_bytes(answers))
            output = read_until(process.stdout, wait_for.encode("latin-1"), timeout)
            os.kill(process.pid, number)
            try:
                process.stdin.write(answer_bytes(list(rest)))
                process.stdin.close()
            except BrokenPipeError:
                pass  # it ended on the signal
            try:
                output += read_to_end(process.stdout, timeout)
                status = process.wait(timeout=seconds(timeout))
            except (TimeoutError, subprocess.TimeoutExpired):
                process.kill()
                raise
        return Run(status, output, read_forms(directory), other_files(directory))
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def read_to_end(stream, timeout):
    """Everything up to the end of the output, within the deadline."""
    output = b""
    deadline = time.monotonic() + seconds(timeout)
    while True:
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise TimeoutError(f"output did not end: {output[-300:]!r}")
        ready, _, _ = select.select([stream], [], [], remaining)
        if ready:
            chunk = os.read(stream.fileno(), 4096)
            if not chunk:
                return output
            output += chunk


def read_until(stream, wanted, timeout):
    output = b""
    deadline = time.monotonic() + seconds(timeout)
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
