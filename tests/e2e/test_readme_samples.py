"""The README's sample session: the screens it shows are screens of the
typical run, and the form it shows is the one that run writes, byte for byte
but for the line ends, so the README cannot drift from the program."""

import os
import re
import unittest

from mvgen_run import interview, run

README = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                      "README.md")


def session_samples():
    """The indented blocks of the README's "A session" section, each as its
    lines without the indent and without trailing blanks."""
    with open(README, encoding="utf-8") as stream:
        text = stream.read()
    section = re.search(r"^## A session\n(.*?)^## ", text, re.S | re.M).group(1)
    blocks = re.findall(r"(?:^(?: {4}.*)?\n)+", section, re.M)
    samples = []
    for block in blocks:
        lines = [line[4:].rstrip() for line in block.split("\n")]
        while lines and not lines[-1]:
            lines.pop()
        while lines and not lines[0]:
            lines.pop(0)
        if lines:
            samples.append(lines)
    return samples


def shown(screen):
    lines = [line.rstrip() for line in screen.split("\n")]
    while lines and not lines[-1]:
        lines.pop()
    return lines


class ReadmeSamples(unittest.TestCase):
    def test_the_session_and_the_form_are_the_typical_runs(self):
        result = run(interview())
        self.assertEqual(result.status, 0, result.text)
        *screens, form = session_samples()
        self.assertGreaterEqual(len(screens), 2, "the README shows no screens")
        transcript = [shown(screen) for screen in result.screens]
        for sample in screens:
            with self.subTest(screen=sample[0]):
                self.assertIn(sample, transcript)
        self.assertEqual("".join(line + "\r\n" for line in form).encode(), result.form)


if __name__ == "__main__":
    unittest.main()
