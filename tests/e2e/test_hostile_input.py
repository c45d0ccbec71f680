"""Hostile redirected input: random byte streams never crash or hang mvgen.

Every run ends with status 0 or 1 within a generous deadline, writes no file
but the form, and any form it writes is well formed. Most streams are a
whole interview in which each answer is mangled in a way that keeps the
interview on its path (a free-text answer replaced by garbage, unusable
lines put before a checked answer, a key wait answered by any byte), so the
runs reach the form; the rest are cut short at a random byte or are noise.
"""

import collections
import concurrent.futures
import os
import random
import subprocess
import tempfile
import unittest
from dataclasses import dataclass

from mvgen_run import BINARY, run, seconds

DEADLINE = 60  # seconds, scaled; catches a hang, never a slow machine
WORKERS = min(8, max(2, os.cpu_count() or 2))

HEADER = b"*" * 52
FORM_TYPES = {"applicant": b"New Member Application", "vendor": b"Vendor Application",
              "member": b"Member Update Application"}

# Answer kinds:
#   key   a key wait: a line end or one character
#   yn    a checked yes/no question: anything else shows the screen again
#   free  an unchecked yes/no question: the answer is kept as typed
#   menu  a numbered menu
#   text  a free-text line
#   name  a free-text line that must not be empty
# A checked answer that is refused by the section (not by the console's
# "Redo from start") starts the section's pass again, so the answers from
# the pass's first question must then be given again: `restart` is the
# index, within the step list, of that first question.


@dataclass
class Step:
    kind: str
    answer: str
    restart: int = -1


def interview_steps(path):
    steps = []

    def add(kind, answer, restart_at=None):
        steps.append(Step(kind, answer, len(steps) if restart_at is None else restart_at))

    add("key", "")  # title screen
    gate = len(steps)
    add("yn", "Y", gate)  # documentation read
    add("yn", "Y", gate)  # minimum requirements
    add("yn", "Y" if path == "member" else "N", gate)
    if path == "member":
        add("key", "")  # thanks screen
    else:
        add("free", "Y")  # applying sysop: anything but N is yes
        add("yn", "Y" if path == "vendor" else "N")
        if path == "vendor":
            add("text", "Chart Plotter, v2")
        add("key", "")  # welcome screen
    add("yn", "Y")  # in the USA or Canada
    for kind, answer in (("name", "Sam Sample"), ("text", "Alex Sample"),
                         ("name", "12 Harbour Road"), ("name", "Lakeview"), ("name", "ON"),
                         ("name", "X0X 0X0"), ("name", "(555) 555-0100"),
                         ("name", "(555) 555-0101")):
        add(kind, answer)
    add("yn", "Y")  # personal review
    board = len(steps)
    add("yn", "N", board)  # trademark
    add("yn", "Y", board)  # prefix "The"
    for answer in ("Lighthouse", "Lakeview", "ON", "(555) 555-0142", "2"):
        add("text", answer)
    menus = len(steps)
    add("menu", "2", menus)  # software
    add("menu", "3", menus)  # length of operation
    # HST, Hayes Ultra, Hayes V, other 9600; 300, 1200, 2400; V.32, V.32bis
    # (asked as a 9600 modem is there), V.42, V.42bis.
    for answer in ("N", "N", "Y", "N", "N", "Y", "Y", "Y", "Y", "Y", "Y"):
        add("free", answer)
    add("key", "")  # after the modems
    add("yn", "Y")  # board review
    add("key", "")
    add("text", "Lakeside chat, amateur radio files and local news echoes daily")
    if path == "member":
        add("text", "Harbour Hub")
    add("key", "")  # between the two instruction screens
    return steps


class Garbage:
    """Random bytes of the kinds that hostile input is made of."""

    ESCAPES = [b"\x1b", b"\x1b[", b"\x1b[A", b"\x1b[1;5C", b"\x1bOH", b"\x1b[3~", b"\x1b[[A",
               b"\x1b[2$", b"\x1b[" + b"9" * 40, b"\x1bx", b"\x9b2J"]
    BROKEN_UTF8 = [b"\xc3", b"\xe2\x82", b"\xf0\x9f\x98", b"\x80", b"\xbf\xbf", b"\xc0\xaf",
                   b"\xed\xa0\x80", b"\xf5\x80\x80\x80", b"\xfe\xff", b"\xc3\x00\xa9"]
    GOOD_UTF8 = ["é", "€", "😀", "ß", "Ω"]

    def __init__(self, rng):
        self.rng = rng

    def piece(self):
        rng = self.rng
        kind = rng.randrange(7)
        if kind == 0:
            return bytes(rng.randrange(0x20) for _ in range(rng.randrange(1, 8)))
        if kind == 1:
            return b"\x00" * rng.randrange(1, 5)
        if kind == 2:
            return rng.choice(self.ESCAPES)
        if kind == 3:
            return rng.choice(self.BROKEN_UTF8)
        if kind == 4:
            return rng.choice(self.GOOD_UTF8).encode()
        if kind == 5:
            return bytes(rng.randrange(256) for _ in range(rng.randrange(1, 12)))
        return bytes(rng.choice(b"abcXYZ 09\"',.&-+\t\x7f") for _ in range(rng.randrange(1, 10)))

    def text(self, long_chance=0.03):
        """Garbage without line ends; now and then a line of 100,000 bytes."""
        if self.rng.random() < long_chance:
            data = self.rng.choice([b"x" * 100_000, os.urandom(100_000), b"\x00" * 100_000])
        else:
            data = b"".join(self.piece() for _ in range(self.rng.randrange(1, 6)))
        return data.replace(b"\r", b"").replace(b"\n", b"")

    def key(self):
        """One key of a key wait that is not a line end."""
        choice = self.rng.randrange(3)
        if choice == 0:
            return bytes([self.rng.choice([b for b in range(256) if b not in (0x0A, 0x0D)])])
        if choice == 1:
            return self.rng.choice(self.GOOD_UTF8).encode()
        return self.rng.choice(b"yYnNx \x1b\x00\x03\x7f").to_bytes(1, "big")


YES_VARIANTS = ["Y", "y", " y ", '"y"', '"Y"  ', "  Y"]
NO_VARIANTS = ["N", "n", " n", '"N"', "n   "]
MENU_VARIANTS = {"2": ["2", " 2 ", "2.0", "+2", "2E0", "&H2", "&O2", "2!", "20D-1", "2 %"],
                 "3": ["3", "3#", "&3", "30E-1", "3.0000001", " + 3 "]}
BAD_MENU = ["0", "9", "-1", "1E30", "0.5", "7.5"]  # outside both menus


class StreamBuilder:
    def __init__(self, rng):
        self.rng = rng
        self.garbage = Garbage(rng)
        self.out = bytearray()
        self.last_end = b""

    def line(self, data):
        ending = self.rng.choice([b"\n", b"\r\n", b"\r"])
        # An empty line ended by LF right after a CR would join that CR
        # into one line end, and so vanish.
        if self.last_end == b"\r" and not data and ending == b"\n":
            ending = b"\r\n"
        self.out += data + ending
        self.last_end = ending

    def raw(self, data):
        self.out += data
        self.last_end = b""

    def unusable(self, kind):
        """A line that a checked question cannot use, and whether the
        console itself refuses it (asking the same prompt again)."""
        if kind == "menu":
            if self.rng.random() < 0.5:
                return b"x" + self.garbage.text(), True
            return self.rng.choice(BAD_MENU).encode(), False
        if self.rng.random() < 0.5:
            return b"x," + self.garbage.text(), True
        return b"x" + self.garbage.text().replace(b",", b""), False

    def answer(self, step):
        rng = self.rng
        if step.kind == "key":
            if rng.random() < 0.5:
                self.line(b"")
            else:
                self.raw(self.garbage.key())
        elif step.kind == "text":
            self.line(self.garbage.text() if rng.random() < 0.6 else step.answer.encode())
        elif step.kind == "name":
            self.line(b"S" + self.garbage.text() if rng.random() < 0.6 else step.answer.encode())
        elif step.kind == "free" and step.answer == "N" and rng.random() < 0.6:
            # Anything but "Y" counts as no; one item, so no comma.
            self.line(b"x" + self.garbage.text().replace(b",", b""))
        elif step.kind == "menu":
            self.line(rng.choice(MENU_VARIANTS[step.answer]).encode())
        else:
            self.line(rng.choice(YES_VARIANTS if step.answer == "Y" else NO_VARIANTS).encode())

    def interview(self, steps):
        for index, step in enumerate(steps):
            while step.kind in ("yn", "menu") and self.rng.random() < 0.25:
                data, same_prompt = self.unusable(step.kind)
                self.line(data)
                if not same_prompt:
                    # The pass starts again: its earlier answers once more.
                    for earlier in steps[step.restart:index]:
                        self.answer(earlier)
            self.answer(step)
        return bytes(self.out)


def noise(rng):
    """Garbage lines mixed with short plausible answers, so that the runs
    wander into the refusal screens and the later sections too."""
    garbage = Garbage(rng)
    parts = []
    for _ in range(rng.randrange(1, 120)):
        if rng.random() < 0.5:
            parts.append(garbage.text(long_chance=0.05))
        else:
            parts.append(rng.choice([b"y", b"Y", b"n", b"", b"1", b"2", b"3", b"4", b"7", b"x"]))
        parts.append(rng.choice([b"\n", b"\r\n", b"\r", b"", b"\n\n"]))
    return b"".join(parts)


@dataclass
class Case:
    seed: int
    kind: str  # "whole", "cut" or "noise"
    path: str
    stream: bytes


def make_case(seed):
    rng = random.Random(seed)
    path = rng.choice(["applicant", "applicant", "vendor", "member"])
    roll = rng.random()
    if roll < 0.15:
        return Case(seed, "noise", path, noise(rng))
    stream = StreamBuilder(rng).interview(interview_steps(path))
    if roll < 0.35:
        return Case(seed, "cut", path, stream[:rng.randrange(len(stream) + 1)])
    return Case(seed, "whole", path, stream)


@dataclass
class Result:
    case: Case
    status: int
    forms: dict
    other_files: list
    output_bytes: int


def run_case(case):
    result = run(case.stream, timeout=DEADLINE)
    return Result(case, result.status, result.forms, result.others, len(result.output))


def form_problem(data):
    """What is wrong with a form file, or None."""
    if not data.endswith(b"\r\n"):
        return "does not end with CR LF"
    lines = data[:-2].split(b"\r\n")
    if len(lines) not in (36, 37):
        return f"has {len(lines)} lines"
    for number, line in enumerate(lines, 1):
        if any(b < 0x20 or b == 0x7F for b in line):
            return f"line {number} holds a control byte: {line[:80]!r}"
    if lines[0] != HEADER:
        return f"starts with {lines[0][:80]!r}"
    return None


@unittest.skipUnless(BINARY, "MVGEN_BINARY names the program to test")
class HostileInput(unittest.TestCase):
    def test_random_streams_end_cleanly(self):
        cases = [make_case(seed) for seed in range(300)]
        with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
            results = list(pool.map(run_case, cases))

        tally = collections.Counter()
        for result in results:
            case = result.case
            label = f"seed {case.seed} ({case.kind}, {case.path})"
            with self.subTest(label):
                self.assertIn(result.status, (0, 1))
                self.assertEqual(result.other_files, [])
                self.assertLessEqual(len(result.forms), 1)
                for name, data in result.forms.items():
                    self.assertIsNone(form_problem(data), f"{name}")
                if case.kind == "whole":
                    # Mangled but on the path: the interview is completed.
                    self.assertEqual(result.status, 0)
                    name = "UPDATE.FRM" if case.path == "member" else "APPLY.FRM"
                    self.assertIn(name, result.forms)
                    lines = result.forms[name][:-2].split(b"\r\n")
                    self.assertEqual(len(lines), 36 if case.path == "applicant" else 37)
                    self.assertEqual(lines[6], FORM_TYPES[case.path])
            tally[(case.kind, result.status, bool(result.forms))] += 1

        total_bytes = sum(len(case.stream) for case in cases)
        print(f"\nhostile input: {len(cases)} runs, {total_bytes:,} bytes in, "
              f"{sum(r.output_bytes for r in results):,} bytes out")
        for (kind, status, form), count in sorted(tally.items()):
            print(f"  {kind:5} status {status} {'form' if form else 'no form'}: {count}")
        completed = sum(1 for r in results if r.forms)
        self.assertGreater(completed, len(cases) // 2, "most runs should reach the form")

    def test_endless_unusable_answers_then_a_whole_run(self):
        # "x" to the first gate question shows the introduction again, each
        # time; nothing limits how often.
        refusals = 100_000
        answers = ["", *["x"] * refusals, *[step.answer for step in interview_steps("applicant")[1:]]]
        stream = "".join(answer + "\n" for answer in answers).encode()
        introduction = b"Since you're running this package"
        with tempfile.TemporaryDirectory(prefix="mvgen-refusals-") as directory:
            with subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  cwd=directory) as process:
                # The output (some 90 MB) is counted as it arrives, not kept.
                with concurrent.futures.ThreadPoolExecutor(1) as pool:
                    feeding = pool.submit(self._feed, process.stdin, stream)
                    shown, tail = 0, b""
                    while chunk := process.stdout.read(1 << 16):
                        shown += (tail + chunk).count(introduction)
                        tail = chunk[-(len(introduction) - 1):]
                    feeding.result()
                status = process.wait(timeout=seconds(DEADLINE))
            with open(os.path.join(directory, "APPLY.FRM"), "rb") as f:
                form = f.read()
        print(f"\n{refusals:,} unusable answers: the introduction was shown {shown:,} times")
        self.assertEqual(status, 0)
        self.assertEqual(shown, refusals + 1)
        self.assertIsNone(form_problem(form))

    @staticmethod
    def _feed(pipe, data):
        with pipe:
            pipe.write(data)


if __name__ == "__main__":
    unittest.main()
