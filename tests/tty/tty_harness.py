"""What the terminal tests import: the terminals they play (tty_screens.py),
the Session that runs mvgen in a pseudo-terminal and watches it
(tty_driver.py), and the typical run's answers as steps to drive a session
through.
"""

import os
import sys

from tty_driver import (BINARY, DEFAULT_TIMEOUT, HERE, KEY_WAIT, PYTHON,  # noqa: F401
                        Session, find_mvgen, run_on_an_open_pipe, stop_process)
from tty_screens import (COLUMNS, KEY, NO_COLUMN, NO_INSERT_DELETE, NO_MOVES,  # noqa: F401
                         REWRAPPING_XTERM, ROWS, TERMINALS, XTERM, Terminal)

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import deadlines  # noqa: E402,F401  (tests/deadlines.py)
import typical_run as fixture  # noqa: E402  (tests/typical_run.py)


# ---- the answers of the typical run -----------------------------------------
#
# Each step is (prompt, reply): the reply is sent once the cursor stands
# behind the prompt; a prompt of None is a key wait, answered with a blank.
# The prompts and answers come from tests/typical_run.tsv.


def _steps(part):
    return [(step.prompt, step.answer) if step.prompt else (None, " ")
            for step in fixture.part(part)]


GATE = _steps("title") + _steps("gate")

_LOCATION, *_PERSONAL = _steps("personal")
PERSONAL_PROMPTS = [prompt for prompt, _ in _PERSONAL]
PERSONAL_VALUES = [value for _, value in _PERSONAL]
REVIEW_QUESTION = _steps("personal-review")[0][0]

# Trademark and prefix, the five values, software and length.
_BOARD = _steps("board")
BOARD_PROMPTS = [prompt for prompt, _ in _BOARD[2:7]]
BOARD_VALUES = [value for _, value in _BOARD[2:7]]

_MODEMS = [step for step in _steps("modems") if step[0] is not None]
MODEM_PROMPTS = [prompt for prompt, _ in _MODEMS]
MODEM_VALUES = [value for _, value in _MODEMS]

DESCRIPTION = fixture.answers("description")[0]


def personal_steps(values=None, location="Y"):
    values = PERSONAL_VALUES if values is None else values
    return [(_LOCATION[0], location)] + list(zip(PERSONAL_PROMPTS, values))


def board_steps(values=None, software="2", length="3"):
    values = BOARD_VALUES if values is None else values
    return (_BOARD[:2] + list(zip(BOARD_PROMPTS, values)) +
            [(_BOARD[7][0], software), (_BOARD[8][0], length)])


def modem_steps(values=None):
    """The modem questions; V.32 and V.32bis only when a 9600 family is "Y"."""
    values = MODEM_VALUES if values is None else values
    with_9600 = any(value.upper() == "Y" for value in values[:4])
    return [(prompt, value) for index, (prompt, value) in enumerate(zip(MODEM_PROMPTS, values))
            if with_9600 or index not in (7, 8)]


def closing_steps(description=DESCRIPTION):
    """The key wait after the modems, the board review, the description and
    the key between the closing screens."""
    return ([(None, " ")] + _steps("board-review") + [(_steps("description")[0][0], description)] +
            _steps("closing"))


def typical_run():
    return (GATE + personal_steps() + [(REVIEW_QUESTION, "Y")] + board_steps() + modem_steps() +
            closing_steps())


def session_at(steps, prompt=None, then=None, **options):
    """A started session, driven through `steps` up to `prompt`, then given
    to `then`; ended again if any of that fails."""
    session = Session(**options).start()
    try:
        drive(session, steps)
        if prompt is not None:
            session.wait_prompt(prompt)
        if then is not None:
            then(session)
    except BaseException:
        session.close()
        raise
    return session


def drive(session, steps):
    for prompt, reply in steps:
        if prompt is None:
            session.wait_key_wait()
            session.send(reply)
        else:
            session.answer(prompt, reply)


def wait_signature(session):
    """The last screen: the signature, with the cursor right behind it."""
    session.wait_for(lambda: session.before_cursor().endswith(", Morva Admissions Administrator"),
                     "the signature")
