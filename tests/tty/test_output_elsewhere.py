"""Keys typed at the terminal while the output goes to a file (`mvgen >log`):
nothing is echoed while an answer is typed, and the answer as edited is
written behind its prompt once Enter ends it, so that the file reads like
the screen."""

import unittest

import tty_harness as h
from tty_harness import KEY

PROMPT = h.GATE[1][0]
NEXT_PROMPT = h.GATE[2][0]


class OutputElsewhere(unittest.TestCase):
    def test_an_answer_is_written_behind_its_prompt_once_enter_ends_it(self):
        with h.Session(output_to_file=True) as session:
            def wait_until_written(text):
                session.wait_for(lambda: session.output_file().endswith(text) and
                                 session.idle(consumed=False), "the output file to end with %r" % text)

            wait_until_written(h.KEY_WAIT + "\n")
            session.forget_unread()
            session.send(" ")
            wait_until_written(PROMPT)
            # Edited as on a screen: a wrong key taken back, then the answer.
            session.send(b"x" + KEY["backspace"] + b"Y")
            session.settle()
            session.check(session.output_file().endswith(PROMPT), "keys echoed before Enter")
            session.send(KEY["enter"])
            wait_until_written(NEXT_PROMPT)
            session.check(PROMPT + "Y\n" in session.output_file(),
                          "the answer is not behind its prompt in the output file")
            session.check(bytes(session.received) == b"", "output on the terminal")


if __name__ == "__main__":
    unittest.main()
