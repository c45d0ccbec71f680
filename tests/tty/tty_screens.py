"""The terminals that the terminal tests play, as pyte screens.

A Terminal names a kind of terminal: the TERM it gives mvgen, the screen
operations it lacks, what it does with a character in its last column, and
the keys it sends. screen_for() makes the pyte screen that behaves as that
terminal, and stream_for() the byte stream into it, which records what the
terminal lacks instead of carrying it out. Nothing here runs a program.
"""

import codecs

import pyte

ROWS, COLUMNS = 24, 80

# Keys as an xterm sends them.
KEY = {
    "enter": b"\r",
    "backspace": b"\x7f",
    "tab": b"\t",
    "esc": b"\x1b",
    "ctrl_c": b"\x03",
    "ctrl_backslash": b"\x1c",
    "up": b"\x1b[A",
    "down": b"\x1b[B",
    "right": b"\x1b[C",
    "left": b"\x1b[D",
    "home": b"\x1b[H",
    "end": b"\x1b[F",
    "insert": b"\x1b[2~",
    "delete": b"\x1b[3~",
}


class Terminal:
    """A kind of terminal for the emulator to be: the TERM it gives mvgen
    (None: unset), the screen operations it lacks (pyte's names; a lacked
    sequence changes nothing and is recorded, so a test can say that mvgen
    never sent it), what it does with a character in its last column
    ("waits" there for the next one, "wraps" to the next row at once, or
    "stays" there, no wrap at all, so that the next one overwrites it), and
    the bytes its keys send where they differ from an xterm's. mvgen knows
    how it wraps from its TERM; `wrap_known` False says that mvgen runs
    without one behind a client that has a TERM of its own. `entry`, when
    given, is the terminfo source of a TERM that no database holds.
    `charset` is the character set its screen shows (Python's codec name)."""

    def __init__(self, name, term, lacks=(), last_column="waits", keys=None, wrap_known=None,
                 rewraps=False, entry=None, charset="utf-8"):
        self.name = name
        self.charset = charset
        self.entry = entry  # a terminfo source for `term`, compiled for the session
        self.term = term
        self.lacks = frozenset(lacks)
        self.last_column = last_column
        self.keys = dict(KEY, **(keys or {}))
        self.wrap_known = term is not None if wrap_known is None else wrap_known
        # Whether a change of the window's width wraps the rows anew, as
        # xterm.js, VTE and kitty do (an xterm cuts them).
        self.rewraps = rewraps

    def __repr__(self):
        return self.name


NO_INSERT_DELETE = ("insert_characters", "delete_characters")
NO_COLUMN = ("cursor_to_column",)
NO_MOVES = (NO_INSERT_DELETE + NO_COLUMN +
            ("backspace", "cursor_up", "cursor_up1", "cursor_down", "cursor_down1",
             "cursor_forward", "cursor_back", "cursor_position", "cursor_to_line",
             "erase_in_line", "erase_in_display", "erase_characters", "reverse_index",
             "insert_lines", "delete_lines"))

XTERM = Terminal("xterm", "xterm")
REWRAPPING_XTERM = Terminal("xterm, re-wrapping", "xterm", rewraps=True)
# Each as its terminfo entry describes it, and sending its own keys.
TERMINALS = [
    XTERM,
    Terminal("vt100", "vt100", NO_INSERT_DELETE + NO_COLUMN,
             keys={"left": b"\x1bOD", "right": b"\x1bOC", "home": b"\x01", "end": b"\x05",
                   "backspace": b"\x08"}),
    Terminal("vt220", "vt220", NO_COLUMN,
             keys={"home": b"\x1b[1~", "end": b"\x1b[4~", "backspace": b"\x08"}),
    Terminal("ansi", "ansi", last_column="wraps",
             keys={"insert": b"\x1b[L", "delete": b"\x1b\x7f", "backspace": b"\x08"}),
    Terminal("linux", "linux", keys={"home": b"\x1b[1~", "end": b"\x1b[4~"}),
    Terminal("screen", "screen",
             keys={"left": b"\x1bOD", "right": b"\x1bOC", "home": b"\x1b[1~",
                   "end": b"\x1b[4~"}),
    Terminal("dumb", "dumb", NO_MOVES, last_column="wraps",
             keys={"home": b"\x01", "end": b"\x05"}),
    # An entry without am: a VT100 that never wraps.
    Terminal("vt100-nam", "vt100-nam", NO_INSERT_DELETE + NO_COLUMN, last_column="stays",
             keys={"left": b"\x1bOD", "right": b"\x1bOC", "home": b"\x01", "end": b"\x05",
                   "backspace": b"\x08"}),
    # An entry with no cursor-right at all (none of cuf1, cuf and hpa) and
    # no am, as apple2e's, in the sequences the emulator knows.
    Terminal("no cursor-right", "mvgen-test-nocuf",
             NO_INSERT_DELETE + NO_COLUMN + ("cursor_forward",), last_column="stays",
             keys={"backspace": b"\x08"},
             entry="mvgen-test-nocuf|a terminal without cursor-right or auto-wrap,\n"
                   "\tcols#80, lines#24, bel=^G, clear=\\E[H\\E[J, cr=\\r, cub1=^H,"
                   " cud1=\\n, cuu1=\\E[A, ed=\\E[J, el=\\E[K, home=\\E[H, ind=\\n,"
                   " kbs=^H,\n"),
    # No TERM, as on a serial or modem line: a comms program's VT102
    # emulation (pending wrap), its ANSI one (wraps at once, Ins and Del
    # as ESC [ @ and ESC 0x7F), and either with its line wrap off.
    Terminal("unset, VT102", None, NO_INSERT_DELETE + NO_COLUMN,
             keys={"backspace": b"\x08"}),
    Terminal("unset, ANSI", None, NO_INSERT_DELETE + NO_COLUMN, last_column="wraps",
             keys={"insert": b"\x1b[@", "delete": b"\x1b\x7f", "backspace": b"\x08"}),
    Terminal("unset, no wrap", None, NO_INSERT_DELETE + NO_COLUMN, last_column="stays",
             keys={"backspace": b"\x08"}),
]


class Screen(pyte.Screen):
    """A pyte screen that counts the beeps and is the given Terminal."""

    def __init__(self, columns, terminal=XTERM):
        super().__init__(columns, ROWS)
        self.bells = 0
        self.terminal = terminal
        self.lacked = []  # operations sent that the terminal lacks

    def __getattr__(self, name):
        # The stream sends what the terminal lacks here (see stream_for):
        # it changes nothing and is recorded.
        if name.startswith("lacked_"):
            return lambda *args, **kwargs: self.lacked.append(name[len("lacked_"):])
        raise AttributeError(name)

    def bell(self, *args):
        self.bells += 1

    def draw(self, data):
        if self.terminal.last_column == "waits":
            super().draw(data)
            return
        for character in data:
            super().draw(character)
            if self.cursor.x < self.columns:
                continue
            if self.terminal.last_column == "stays":
                # The cursor stays in the last column; the next character
                # overwrites it.
                self.cursor.x = self.columns - 1
            elif pyte.modes.DECAWM in self.mode:
                # The cursor goes on to the next row at once, scrolling on
                # the last row.
                self.carriage_return()
                self.linefeed()


class RewrappingScreen(Screen):
    """A screen that wraps its rows anew when its width changes: the rows
    that the last column wrapped on to the next (`continued`, each the row
    that continues the one above) are joined into their line again, the
    line is cut at the new width, and the cursor keeps its place in it."""

    def __init__(self, columns, terminal):
        self.continued = set()
        super().__init__(columns, terminal)

    def _wrap_to_next_row(self):
        self.carriage_return()
        pyte.Screen.linefeed(self)
        self.continued.add(self.cursor.y)

    def draw(self, data):
        for character in data:
            if self.cursor.x >= self.columns and pyte.modes.DECAWM in self.mode:
                self._wrap_to_next_row()
            pyte.Screen.draw(self, character)
            if (self.terminal.last_column == "wraps" and self.cursor.x >= self.columns and
                    pyte.modes.DECAWM in self.mode):
                self._wrap_to_next_row()

    def linefeed(self):
        super().linefeed()
        self.continued.discard(self.cursor.y)

    def index(self):
        if self.cursor.y == self.lines - 1:
            self.continued = {y - 1 for y in self.continued if y > 0}
        super().index()

    def erase_in_display(self, how=0, *args, **kwargs):
        super().erase_in_display(how, *args, **kwargs)
        y = self.cursor.y
        self.continued = {row for row in self.continued
                          if (how == 0 and row <= y) or (how == 1 and row > y)}

    def resize(self, lines=None, columns=None):
        lines, columns = lines or self.lines, columns or self.columns
        old = self.columns
        rows = [[self.buffer[y][x] for x in range(old)] for y in range(self.lines)]
        # The blank rows below the cursor and the text hold no line.
        last = max([self.cursor.y] + [y for y, row in enumerate(rows)
                                      if any(cell.data != " " for cell in row)])
        lines_held = []  # [cells, the cursor's offset or None]
        for y in range(last + 1):
            if y in self.continued and lines_held:
                start = len(lines_held[-1][0])
                lines_held[-1][0].extend(rows[y])
            else:
                start = 0
                lines_held.append([list(rows[y]), None])
            if y == self.cursor.y:
                lines_held[-1][1] = start + min(self.cursor.x, old)
        new_rows, continued, cursor = [], set(), (0, 0)
        for cells, offset in lines_held:
            keep = len(cells)
            while keep > (offset or 0) and cells[keep - 1].data == " ":
                keep -= 1
            cells = cells[:keep]
            first = len(new_rows)
            for begin in range(0, max(len(cells), 1), columns):
                if begin:
                    continued.add(len(new_rows))
                new_rows.append(cells[begin:begin + columns])
            if offset is not None:
                if offset and offset % columns == 0 and offset == len(cells):
                    cursor = (first + offset // columns - 1, columns)
                else:
                    cursor = (first + offset // columns, offset % columns)
                    while cursor[0] >= len(new_rows):
                        new_rows.append([])
        # Rows that no longer fit go off the top.
        dropped = max(0, len(new_rows) - lines)
        pyte.Screen.resize(self, lines, columns)
        self.buffer.clear()
        for y, cells in enumerate(new_rows[dropped:]):
            for x, cell in enumerate(cells):
                self.buffer[y][x] = cell
        self.continued = {y - dropped for y in continued if y >= dropped}
        self.cursor.y, self.cursor.x = cursor[0] - dropped, cursor[1]


def screen_for(columns, terminal=XTERM):
    """A screen of ROWS rows and `columns` columns that is `terminal`."""
    return (RewrappingScreen if terminal.rewraps else Screen)(columns, terminal)


def stream_for(screen):
    """A byte stream into the screen that passes what its terminal lacks
    to the screen's recorder instead of carrying it out."""
    stream = pyte.ByteStream()
    stream.utf8_decoder = codecs.getincrementaldecoder(screen.terminal.charset)("replace")
    for table in ("basic", "escape", "csi"):
        operations = getattr(pyte.ByteStream, table)
        setattr(stream, table, {
            key: "lacked_" + operation if operation in screen.terminal.lacks else operation
            for key, operation in operations.items()})
    stream.attach(screen)
    return stream
