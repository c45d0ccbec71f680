"""Random key streams on a terminal: printable text, editing keys as
different terminals send them, torn and unknown escape sequences, bursts in
one write, Esc followed at once by a letter. After every burst the screen
must show the line that a simple model of the editing keys predicts, with
the cursor at the model's edit position; every session ends by a break key
with the terminal's modes restored."""

import random
import unittest

import tty_harness as h

SESSIONS = 36
BURSTS_PER_SESSION = 40
MAX_BYTES = 255
ACKNOWLEDGEMENT = "Hit any key to return to system"


class Model:
    """What the editing keys do to a line: the oracle for the screen."""

    def __init__(self):
        self.text = []  # characters
        self.position = 0
        self.insert = False

    def size(self):
        return sum(len(c.encode()) for c in self.text)

    def type(self, character):
        at = self.position
        replaces = not self.insert and at < len(self.text)
        removed = len(self.text[at].encode()) if replaces else 0
        if self.size() - removed + len(character.encode()) > MAX_BYTES:
            return False
        if replaces:
            self.text[at] = character
        else:
            self.text.insert(at, character)
        self.position += 1
        return True

    def backspace(self):
        if self.position:
            self.position -= 1
            del self.text[self.position]

    def delete(self):
        if self.position < len(self.text):
            del self.text[self.position]

    def left(self):
        self.position = max(0, self.position - 1)

    def right(self):
        if self.position < len(self.text):
            self.position += 1
        else:
            self.type(" ")

    def home(self):
        self.position = 0

    def end(self):
        self.position = len(self.text)

    def erase(self):
        self.text, self.position = [], 0

    def erase_to_end(self):
        del self.text[self.position:]

    def toggle_insert(self):
        self.insert = not self.insert

    def tab(self):
        target = (self.position // 8 + 1) * 8
        while self.position < target and self.type(" "):
            pass

    def nothing(self):
        pass


PRINTABLE = [chr(c) for c in range(0x20, 0x7F)]
WIDE_BYTES = ["\u00e9", "\u00df", "\u20ac", "\u03a9", "\u0436"]  # one column each
# Bytes that no key of the editor uses (Ctrl+C, Enter, Esc and the break
# character Ctrl+\ excepted).
IGNORED_CONTROLS = [b"\x00", b"\x02", b"\x06", b"\x07", b"\x0a", b"\x0e", b"\x0f",
                    b"\x11", b"\x13", b"\x16", b"\x17", b"\x1a", b"\x1d", b"\x1f"]

# (bytes, what the model does)
KEYS = [
    ([b"\x7f", b"\x08"], Model.backspace),
    ([b"\x1b[3~", b"\x1b[3;2~"], Model.delete),
    ([b"\x1b[D", b"\x1bOD", b"\x1b[1;5D"], Model.left),
    ([b"\x1b[C", b"\x1bOC", b"\x1b[1;2C"], Model.right),
    ([b"\x1b[H", b"\x1bOH", b"\x1b[1~", b"\x1b[7~", b"\x01"], Model.home),
    ([b"\x1b[F", b"\x1bOF", b"\x1b[4~", b"\x1b[8~", b"\x05"], Model.end),
    ([b"\x1b[2~"], Model.toggle_insert),
    ([b"\t"], Model.tab),
    ([b"\x15"], Model.erase),
    ([b"\x0b"], Model.erase_to_end),
    # Keys that name nothing here: arrows up and down, function keys of
    # xterm, VT220, rxvt and the Linux console, rxvt's shifted keys.
    ([b"\x1b[A", b"\x1bOB", b"\x1b[1;5A", b"\x1b[15~", b"\x1bOP", b"\x1b[[A", b"\x1b[2$",
      b"\x1b[3^", b"\x1b[200~", b"\x1b[?1;2c"], Model.nothing),
    # A sequence torn off by a byte that cannot continue it: the torn part
    # is dropped whole, and the byte means nothing either.
    ([b"\x1b[1" + b"\x00", b"\x1b[2;" + b"\x02", b"\x1bO" + b"\x07", b"\x1b[" + b"\x0e"],
     Model.nothing),
]
# Sequences cut short at the end of what arrived; they are settled by the
# key timeout, so they only end a burst.
TORN_AT_THE_END = [b"\x1b[", b"\x1b[1", b"\x1b[1;", b"\x1bO", b"\x1b[3"]


# Where the entry says Backspace is BS and names no Delete, on a terminal
# that wraps at once, DEL is Delete.
DEL_DELETES = {"ansi"}


def keys_of(terminal):
    if terminal.name not in DEL_DELETES:
        return KEYS
    return ([([b"\x08"], Model.backspace), ([b"\x7f", b"\x1b[3~"], Model.delete)] +
            [entry for entry in KEYS if entry[1] not in (Model.backspace, Model.delete)])


def random_event(generator, keys=KEYS):
    """One key: (bytes, model step)."""
    draw = generator.random()
    if draw < 0.45:
        character = generator.choice(PRINTABLE)
        return character.encode(), lambda model: model.type(character)
    if draw < 0.52:
        character = generator.choice(WIDE_BYTES)
        return character.encode(), lambda model: model.type(character)
    if draw < 0.57:
        return generator.choice(IGNORED_CONTROLS), Model.nothing
    if draw < 0.62:
        # Esc followed at once by a letter: the Esc erases, the letter is typed.
        letter = generator.choice("abcxyzABCXYZ019 ")
        return b"\x1b" + letter.encode(), lambda model: (model.erase(), model.type(letter))
    encodings, step = generator.choice(keys)
    return generator.choice(encodings), step


def random_burst(generator, keys=KEYS):
    """A few keys sent in one write, ending sometimes in a lone Esc or a
    sequence cut short, which take effect once no more bytes follow."""
    events = [random_event(generator, keys)
              for _ in range(generator.choice([1, 1, 2, 3, 5, 8, 13]))]
    ending = generator.random()
    if ending < 0.08:
        events.append((b"\x1b", Model.erase))
    elif ending < 0.14:
        events.append((generator.choice(TORN_AT_THE_END), Model.nothing))
    elif ending < 0.18:
        # A paste: a run of text.
        text = "".join(generator.choice(PRINTABLE) for _ in range(generator.randint(20, 90)))
        events.append((text.encode(),
                       lambda model: [model.type(c) for c in text]))
        return events, len(text) + len(events) - 1
    return events, len(events)


# Where a session starts typing: (prompt, answers that lead there).
def _to_sysop_name():
    return h.GATE + h.personal_steps()[:1]


def _to_bottom_row():
    return (h.GATE + h.personal_steps() + [(h.REVIEW_QUESTION, "Y")] + h.board_steps() +
            h.modem_steps()[:4])


def _to_description():
    return (h.GATE + h.personal_steps() + [(h.REVIEW_QUESTION, "Y")] + h.board_steps() +
            h.modem_steps() + h.closing_steps()[:3])


STARTS = [
    ("Let's begin: Have you read MVGEN26.DOC (Y/N)? ", lambda: h.GATE[:1]),
    ("Primary Sysop Name: ", _to_sysop_name),
    ("Description: ", _to_description),
    (h.MODEM_PROMPTS[4], _to_bottom_row),
]


# The terminals the streams run on, in turn: an xterm, one without insert
# and delete character or an absolute column, one that wraps at once after
# the last column, and one without a TERM that does not wrap at all.
TERMINALS = [h.XTERM] + [t for t in h.TERMINALS if t.name in ("vt100", "ansi", "unset, no wrap")]


class RandomKeys(unittest.TestCase):
    def test_random_key_streams(self):
        totals = {"sessions": 0, "bursts": 0, "keys": 0, "bytes": 0}
        for seed in range(SESSIONS):
            prompt, path = STARTS[seed % len(STARTS)]
            terminal = TERMINALS[seed % len(TERMINALS)]
            with self.subTest(seed=seed, prompt=prompt, terminal=terminal.name):
                counts = self.run_session(seed, prompt, path(), terminal)
                for name, count in counts.items():
                    totals[name] += count
                totals["sessions"] += 1
        print("\nrandom key streams: %(sessions)d sessions, %(bursts)d bursts, %(keys)d keys, "
              "%(bytes)d bytes" % totals)

    def run_session(self, seed, prompt, steps, terminal):
        generator = random.Random(seed)
        model = Model()
        counts = {"bursts": 0, "keys": 0, "bytes": 0}
        with h.Session(terminal=terminal).start() as session:
            h.drive(session, steps)
            session.wait_prompt(prompt)
            for _ in range(BURSTS_PER_SESSION):
                events, keys = random_burst(generator, keys_of(terminal))
                data = b"".join(data for data, _ in events)
                session.send(data)
                for _, step in events:
                    step(model)
                counts["bursts"] += 1
                counts["keys"] += keys
                counts["bytes"] += len(data)
                session.settle()
                session.check_line(prompt, "".join(model.text), model.position)
            self.end_by_break(session, seed, prompt, "".join(model.text))
            session.check_nothing_lacked()
        return counts

    def end_by_break(self, session, seed, prompt, text):
        session.send(b"\x03" if seed % 2 else b"\x1c")
        session.wait_text(ACKNOWLEDGEMENT)
        # "*Break*" stands right behind the text, the acknowledgement below.
        shown = prompt + text + "*Break*"
        width = session.line_width()
        rows = [shown[start:start + width] for start in range(0, len(shown), width)]
        first = next(n for n in range(1, h.ROWS + 1) if session.row(n).startswith(prompt))
        self.assertEqual([session.text(first + n) for n in range(len(rows) + 1)],
                         [row.rstrip() for row in rows] + [ACKNOWLEDGEMENT], session.dump())
        session.forget_unread()
        session.settle()
        session.send(" ")
        self.assertEqual(session.wait_end(), {"exit": 0}, session.dump())
        session.check_modes_restored()


if __name__ == "__main__":
    unittest.main()
