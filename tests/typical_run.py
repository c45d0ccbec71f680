"""The typical run of typical_run.tsv, read once for the Python harnesses.

STEPS holds every step in order as (part, prompt, answer); a key wait has an
empty prompt and an empty answer.
"""

import os
from collections import namedtuple

PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "typical_run.tsv")

Step = namedtuple("Step", "part prompt answer")


def _read(path):
    steps = []
    with open(path, encoding="utf-8") as stream:
        for line in stream:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            part, prompt, answer = (line.split("\t") + ["", ""])[:3]
            steps.append(Step(part, prompt, answer))
    return steps


STEPS = _read(PATH)


def part(name):
    """The steps of one part, in order; a part that is not there is an error."""
    steps = [step for step in STEPS if step.part == name]
    if not steps:
        raise KeyError("%s has no part %r" % (PATH, name))
    return steps


def answers(name):
    return [step.answer for step in part(name)]
