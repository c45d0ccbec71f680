"""Runs the built mvgen in a pseudo-terminal of 80x24 and reads its screen
through a terminal emulator (pyte, as tty_screens.py models the terminal).

A Session starts mvgen in a fresh temporary directory, through
run_foreground.py, which records the terminal's modes before and after the
run and how mvgen ended. Every wait has a deadline; a failed wait or check
raises AssertionError with the screen and the last bytes sent and received.

Synchronisation: besides waiting for what the screen shows, a test can wait
until mvgen is idle, that is blocked in poll() without a timeout after it has
read every byte sent to it. mvgen writes its output before it blocks, so once
it is idle and the output is drained, the screen is final. That every byte
was read takes two looks: mvgen's count of bytes read has grown by the bytes
sent (so none is still on its way through a client in between), and its
terminal holds none unread (the count alone also holds mvgen's other reads,
such as the wake-up byte that a signal leaves in its pipe).
"""

import fcntl
import json
import os
import platform
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

import pexpect

from tty_screens import COLUMNS, ROWS, XTERM, screen_for, stream_for

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import deadlines  # noqa: E402  (tests/deadlines.py)

BINARY = os.environ.get("MVGEN_BINARY", "")
HERE = os.path.dirname(os.path.abspath(__file__))
WRAPPER = os.path.join(HERE, "run_foreground.py")
PYTHON = "/usr/bin/python3"
DEFAULT_TIMEOUT = 10.0

KEY_WAIT = "Press any key to continue..."

# read(), poll() and ppoll() by architecture, for telling an idle wait from a
# timed one: a wait without a timeout is a read of the terminal or a poll. On
# another machine `idle` could never be true: every settle would time out
# with a misleading screen, so the harness refuses to load.
_POLL_CALLS_BY_MACHINE = {"x86_64": {0: "read", 7: "poll", 271: "ppoll"},
                          "aarch64": {63: "read", 73: "ppoll"}}
if platform.machine() not in _POLL_CALLS_BY_MACHINE:
    raise ImportError("tty_driver: the system call numbers of read, poll and ppoll on %r are not "
                      "known; add them to _POLL_CALLS_BY_MACHINE (known: %s)" %
                      (platform.machine(), ", ".join(sorted(_POLL_CALLS_BY_MACHINE))))
_POLL_CALLS = _POLL_CALLS_BY_MACHINE[platform.machine()]
# Longer than any key timeout (a lone Esc, the rest of a key sequence) and
# than the look for the foreground in the background.
_LONGEST_KEY_TIMEOUT_MS = 1000


def _line_speed_setter(bits_per_second):
    """For the child in the pseudo-terminal: sets the line's speed before
    anything runs there, or None to leave it."""
    if bits_per_second is None:
        return None
    speed = getattr(termios, "B%d" % bits_per_second)

    def set_speed():
        modes = termios.tcgetattr(1)
        modes[4] = modes[5] = speed
        termios.tcsetattr(1, termios.TCSANOW, modes)
    return set_speed


class Session:
    def __init__(self, hangup_signal=True, prepare=None, hold=False, columns=COLUMNS, via=None,
                 arguments=(), output_to_file=False, ignored_signals=(), terminal=XTERM,
                 locale="C.UTF-8", window=None, line_bits_per_second=None):
        """`arguments` go to mvgen's command line. `via`, when given, is
        called with the session and the command that runs mvgen, and returns
        the command to run in the pseudo-terminal instead (a client that
        reaches mvgen some other way); it may add clean-up steps with
        `on_close`. With `output_to_file` mvgen's standard output goes to a
        file (read with `output_file`) instead of the terminal;
        `ignored_signals` names signals ("INT", "HUP") that mvgen is started
        with ignored. `terminal` is the kind of terminal (a Terminal),
        `window` the (rows, columns) it reports when that is not the
        screen's size ((0, 0): a line that reports none).
        `line_bits_per_second` makes a slow line: the terminal tells mvgen
        that speed, and its output is taken at that pace (ten bits a
        byte), as a serial line or a modem hands it on."""
        if not BINARY or not os.access(BINARY, os.X_OK):
            raise RuntimeError("MVGEN_BINARY must name the built mvgen, not %r" % BINARY)
        self.directory = tempfile.mkdtemp(prefix="mvgen-tty-")
        self.workdir = os.path.join(self.directory, "work")
        self.records = os.path.join(self.directory, "records")
        os.mkdir(self.workdir)
        os.mkdir(self.records)
        if prepare:
            prepare(self.workdir)
        self.terminal = terminal
        self.key = terminal.keys
        self.screen = screen_for(columns, terminal)
        self.stream = stream_for(self.screen)
        self.sent = bytearray()
        self.received = bytearray()
        self.hung_up = False
        self._display = None
        self._pid = None
        self._read_base = None
        self._written_offset = None
        # Whether mvgen's output comes straight to this terminal, so that
        # its count of bytes written tells what is still on the way.
        self._output_direct = via is None and not output_to_file
        self._sent_since_base = 0
        self._closers = []
        env = dict(os.environ, LC_ALL=locale)
        env.pop("TERM", None)
        if terminal.term is not None:
            env["TERM"] = terminal.term
        if terminal.entry is not None:
            env["TERMINFO"] = self._compile_entry(terminal.entry)
        if not hangup_signal:
            env["MVGEN_TEST_KEEP_HUP"] = "1"
        if hold:
            env["MVGEN_TEST_HOLD"] = "1"
        self.output_path = os.path.join(self.records, "output") if output_to_file else None
        if self.output_path:
            env["MVGEN_TEST_OUTPUT"] = self.output_path
        if ignored_signals:
            env["MVGEN_TEST_IGNORED"] = ",".join(ignored_signals)
        command = [PYTHON, WRAPPER, self.records, BINARY, *arguments]
        if via is not None:
            try:
                command = via(self, command)
            except BaseException:
                self._run_closers()
                raise
        self._line_bytes_per_second = line_bits_per_second and line_bits_per_second / 10
        self._line_credit, self._line_credit_at = 0.0, time.monotonic()
        self.child = pexpect.spawn(command[0], command[1:], cwd=self.workdir,
                                   env=env, dimensions=window or (ROWS, columns),
                                   preexec_fn=_line_speed_setter(line_bits_per_second))
        self.fd = self.child.child_fd

    def _compile_entry(self, source):
        """Compiles a terminfo source with tic into the session's directory,
        which is then the database mvgen looks in first."""
        database = os.path.join(self.directory, "terminfo")
        path = os.path.join(self.directory, "entry.ti")
        with open(path, "w") as stream:
            stream.write(source)
        subprocess.run(["tic", "-o", database, path], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE)
        return database

    # ---- lifetime -------------------------------------------------------

    def close(self):
        """Ends whatever still runs and removes the temporary directory."""
        pid = self._pid or self._read_pid()
        if pid and self.status() is None:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if not self.hung_up:
            self.child.close(force=True)
        else:
            try:
                self.child.ptyproc.wait()
            except Exception:
                pass
        self._run_closers()

    def _run_closers(self):
        for closer in reversed(self._closers):
            closer()
        self._closers = []
        shutil.rmtree(self.directory, ignore_errors=True)

    def on_close(self, closer):
        self._closers.append(closer)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def release(self):
        """Starts mvgen in a session made with `hold`."""
        self.wait_for(lambda: self.modes_before() is not None, "the terminal's modes")
        with open(os.path.join(self.records, "go"), "w"):
            pass

    def hang_up(self):
        """Closes the master side, as a terminal that goes away does."""
        self.pump()
        self.hung_up = True
        self.child.ptyproc.fileobj.close()

    # ---- failure report -------------------------------------------------

    def dump(self):
        rows = ["%2d|%s|" % (number + 1, line) for number, line in enumerate(self.display())]
        row, column = self.cursor()
        return "\n".join(
            ["screen (cursor at row %d, column %d):" % (row, column)] + rows +
            ["terminal: %r, lacked operations sent: %r" % (self.terminal, self.screen.lacked),
             "last bytes sent:     %r" % bytes(self.sent[-300:]),
             "last bytes received: %r" % bytes(self.received[-600:]),
             "standard output file (last bytes): %r" % self.output_file()[-600:],
             "status: %r" % (self.status(),)])

    def output_file(self):
        """What mvgen wrote to its standard output file, as text."""
        try:
            with open(self.output_path, "rb") as stream:
                return stream.read().decode("latin-1")
        except (OSError, TypeError):
            return ""

    def check_nothing_lacked(self):
        """mvgen sent no sequence that the terminal lacks."""
        self.check(not self.screen.lacked, "%s lacks what mvgen sent: %s" % (
            self.terminal, sorted(set(self.screen.lacked))))

    def resize(self, columns):
        """The window changes to `columns` columns, as a user's does."""
        self.pump()
        self.screen.resize(ROWS, columns)
        self.child.setwinsize(ROWS, columns)

    def fail(self, message):
        raise AssertionError("%s\n%s" % (message, self.dump()))

    def check(self, condition, message):
        if not condition:
            self.fail(message)

    # ---- input and output -----------------------------------------------

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("utf-8")
        self.sent += data
        self._sent_since_base += len(data)
        while data:
            written = os.write(self.fd, data)
            data = data[written:]

    def send_spaced(self, data, gap):
        """Sends one byte at a time, `gap` seconds apart, like a slow line."""
        for index in range(len(data)):
            if index:
                time.sleep(gap)
            self.send(data[index:index + 1])

    def pump(self, timeout=0.0):
        """Feeds the emulator what has arrived; waits up to `timeout` for it."""
        if self.hung_up:
            time.sleep(timeout)
            return False
        got = False
        while True:
            try:
                chunk = self._take_from_line(timeout)
            except OSError:
                return got
            if not chunk:
                return got
            got = True
            timeout = 0.0
            self.received += chunk
            self.stream.feed(chunk)
            self._display = None

    def _take_from_line(self, timeout):
        """What the line hands on, waiting up to `timeout` for it; None when
        nothing came. A slow line hands on a byte for each byte's time that
        it had something to send: time it stood idle saves nothing."""
        if not self._line_bytes_per_second:
            ready, _, _ = select.select([self.fd], [], [], timeout)
            return os.read(self.fd, 65536) if ready else None
        deadline = time.monotonic() + timeout
        while True:
            now = time.monotonic()
            waiting = struct.unpack("i", fcntl.ioctl(self.fd, termios.FIONREAD, b"\0" * 4))[0]
            if waiting == 0:
                self._line_credit, self._line_credit_at = 0.0, now
                ready, _, _ = select.select([self.fd], [], [], max(0.0, deadline - now))
                if not ready:
                    return None
                continue
            self._line_credit += (now - self._line_credit_at) * self._line_bytes_per_second
            self._line_credit_at = now
            count = min(int(self._line_credit), waiting)
            if count:
                self._line_credit -= count
                return os.read(self.fd, count)
            if now >= deadline:
                return None
            time.sleep(min(deadline - now, (1 - self._line_credit) / self._line_bytes_per_second))

    def wait_for(self, predicate, what, timeout=DEFAULT_TIMEOUT):
        """Waits until predicate() holds; `timeout` is scaled by the time
        scale of tests/deadlines.py."""
        timeout = deadlines.seconds(timeout)
        deadline = time.monotonic() + timeout
        while True:
            self.pump()
            if predicate():
                return
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                self.fail("timed out after %.1f s waiting for %s" % (timeout, what))
            self.pump(min(remaining, 0.002))

    # ---- the screen -----------------------------------------------------

    def display(self):
        if self._display is None:
            self._display = self.screen.display
        return self._display

    def row(self, number):
        """Row `number` (1 to 24), all 80 cells."""
        return self.display()[number - 1]

    def text(self, number):
        return self.row(number).rstrip()

    def cursor(self):
        """(row, column), both from 1; column 81 while a wrap is pending."""
        return self.screen.cursor.y + 1, self.screen.cursor.x + 1

    def find_row(self, text, start=1):
        for number in range(start, ROWS + 1):
            if text in self.row(number):
                return number
        return None

    def before_cursor(self):
        row, column = self.cursor()
        return self.row(row)[:column - 1]

    def wait_text(self, text, timeout=DEFAULT_TIMEOUT):
        self.wait_for(lambda: self.find_row(text) is not None, repr(text), timeout)
        return self.find_row(text)

    def wait_prompt(self, prompt, timeout=DEFAULT_TIMEOUT):
        """Waits until the cursor stands right behind `prompt`."""
        self.wait_for(lambda: self.before_cursor().endswith(prompt), "prompt %r" % prompt, timeout)

    def wait_key_wait(self, timeout=DEFAULT_TIMEOUT):
        """Waits for "Press any key to continue..." with the cursor below it."""
        def waiting():
            row, column = self.cursor()
            return column == 1 and row > 1 and self.text(row - 1) == KEY_WAIT
        self.wait_for(waiting, "the key wait", timeout)

    def answer(self, prompt, reply):
        self.wait_prompt(prompt)
        self.send(reply + "\r" if isinstance(reply, str) else reply + b"\r")

    def line_width(self):
        """The columns mvgen writes a row in: 80, or the window's when it is
        narrower; one less without a TERM, where the last column stays
        unused."""
        width = min(COLUMNS, self.screen.columns)
        if not self.terminal.wrap_known and self.screen.columns <= COLUMNS:
            width -= 1
        return width

    def check_line(self, prompt, text, position, prompt_row=None):
        """The line being edited: `prompt` in column 1 of its row, then `text`
        wrapping at column 80 (on a wider terminal too; at the last column of
        a narrower one; one column earlier without a TERM) with nothing
        behind it down to the bottom, and the cursor at edit position
        `position`."""
        if prompt_row is None:
            rows_with_prompt = [n for n in range(1, ROWS + 1) if self.row(n).startswith(prompt)]
            self.check(rows_with_prompt, "prompt %r not in column 1" % prompt)
            prompt_row = rows_with_prompt[-1]
        width = self.line_width()
        shown = prompt + text
        rows = [shown[start:start + width] for start in range(0, max(len(shown), 1), width)]
        for offset in range(ROWS - prompt_row + 1):
            expected = rows[offset] if offset < len(rows) else ""
            self.check(self.row(prompt_row + offset) == expected.ljust(self.screen.columns),
                       "row %d: expected %r" % (prompt_row + offset, expected))
        cell = len(prompt) + position
        places = [(prompt_row + cell // width, cell % width + 1)]
        if cell and cell % width == 0:
            # Behind the last column either the wrap is pending or the cursor
            # already stands on the next row.
            places.append((prompt_row + cell // width - 1, width + 1))
        self.check(self.cursor() in places, "cursor not at %r" % (places,))

    # ---- the process ----------------------------------------------------

    def _read_pid(self):
        try:
            with open(os.path.join(self.records, "pid")) as stream:
                return int(stream.read())
        except (OSError, ValueError):
            return None

    @property
    def pid(self):
        if self._pid is None:
            deadline = time.monotonic() + deadlines.seconds(DEFAULT_TIMEOUT)
            while self._read_pid() is None:
                if time.monotonic() > deadline:
                    self.fail("mvgen was not started")
                self.pump(0.01)
            self._pid = self._read_pid()
        return self._pid

    def _record(self, name):
        try:
            with open(os.path.join(self.records, name)) as stream:
                return json.load(stream)
        except (OSError, ValueError):
            return None

    def status(self):
        """{"exit": code} or {"signal": number} once mvgen has ended, else None."""
        return self._record("status.json")

    def wait_end(self, timeout=DEFAULT_TIMEOUT):
        self.wait_for(lambda: self.status() is not None, "mvgen to end", timeout)
        self.pump()
        return self.status()

    def modes_before(self):
        return self._record("before.json")

    def modes_after(self):
        return self._record("after.json")

    def check_modes_restored(self):
        before, after = self.modes_before(), self.modes_after()
        self.check(before is not None and before == after,
                   "terminal modes not restored:\nbefore %r\nafter  %r" % (before, after))

    def live_modes(self):
        """The terminal's modes now, read through the master side."""
        return termios.tcgetattr(self.fd)

    def _proc(self, name):
        try:
            with open("/proc/%d/%s" % (self.pid, name)) as stream:
                return stream.read()
        except OSError:
            return ""

    def state(self):
        """The process state letter of /proc/<pid>/stat ("S", "R", "T", ...)."""
        stat = self._proc("stat")
        return stat[stat.rfind(")") + 2:][:1] if stat else ""

    def cpu_ticks(self):
        stat = self._proc("stat")
        fields = stat[stat.rfind(")") + 2:].split()
        return int(fields[11]) + int(fields[12]) if len(fields) > 12 else 0

    def cpu_ticks_over(self, seconds):
        """Clock ticks of CPU time that mvgen uses in a window of `seconds`.
        This is a measurement window, not a wait for something to happen."""
        first = self.cpu_ticks()
        time.sleep(seconds)
        return self.cpu_ticks() - first

    def _io_count(self, field):
        for line in self._proc("io").splitlines():
            if line.startswith(field + ":"):
                return int(line.split()[1])
        return 0

    def _bytes_read(self):
        return self._io_count("rchar")

    def _catch_up_output(self):
        """Pumps until the bytes mvgen has written have arrived. The kernel
        hands a pseudo-terminal's output to the master side a moment after
        the write returns, so a program already back in its wait may still
        have bytes on the way. The count of bytes written also holds writes
        that never come here (the form file) and the bytes received hold
        some mvgen never wrote (the line discipline's echo before the raw
        modes): the expected count follows what is seen, and a shortfall
        that lasts longer than a moment is taken to be such a write."""
        if self._written_offset is None:
            self.pump()
            return
        deadline = time.monotonic() + deadlines.seconds(0.5)
        while True:
            self.pump()
            missing = self._io_count("wchar") - self._written_offset - len(self.received)
            if missing <= 0 or time.monotonic() > deadline:
                self._written_offset += missing
                return
            self.pump(0.005)

    def _blocked_without_timeout(self):
        """Blocked in a wait for input that no key timeout ends. Such a wait
        may still end at a deadline (a door's idle limit, the caller's time
        left): its poll then has a timeout of seconds or minutes, where a
        key timeout is a fraction of a second."""
        fields = self._proc("syscall").split()
        if len(fields) < 4 or not fields[0].isdigit():
            return False
        call = _POLL_CALLS.get(int(fields[0]))
        if call == "read":
            return int(fields[1], 16) == 0  # read(0, ...) with VMIN 1 and VTIME 0
        timeout = int(fields[3], 16)
        if call == "poll":
            timeout_ms = timeout - (1 << 32) if timeout & 0x80000000 else timeout & 0xFFFFFFFF
            return timeout_ms < 0 or timeout_ms >= _LONGEST_KEY_TIMEOUT_MS
        if call != "ppoll":
            return False
        if timeout == 0:
            return True
        timespec = self._memory(timeout, 16)  # ppoll's struct timespec
        if timespec is None:
            return False
        seconds, nanoseconds = struct.unpack("qq", timespec)
        return seconds * 1000 + nanoseconds // 1000000 >= _LONGEST_KEY_TIMEOUT_MS

    def _memory(self, address, size):
        """`size` bytes of mvgen's memory at `address`; None if unreadable."""
        try:
            with open("/proc/%d/mem" % self.pid, "rb", buffering=0) as memory:
                memory.seek(address)
                data = memory.read(size)
        except (OSError, ValueError, OverflowError):
            return None
        return data if len(data) == size else None

    def _terminal_holds_unread_input(self):
        """Whether bytes wait unread on mvgen's terminal. The poll first hands
        the terminal what is still on its way from this side: a byte just
        sent counts as unread. False where the input is no terminal."""
        try:
            line = os.open("/proc/%d/fd/0" % self.pid, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        except OSError:
            return False
        try:
            if not os.isatty(line):
                return False
            poller = select.poll()
            poller.register(line, select.POLLIN)
            return any(events & select.POLLIN for _, events in poller.poll(0))
        finally:
            os.close(line)

    def _read_all_sent(self):
        """mvgen has read every byte sent since the read count was taken.
        The count goes up with every read of mvgen's, from its wake-up pipe
        too, where a signal (SIGCONT, SIGWINCH) leaves a byte that mvgen
        takes only at a wait that watches the pipe: so the terminal is asked
        as well whether it still holds any."""
        if self._bytes_read() - self._read_base < self._sent_since_base:
            return False
        return not self._terminal_holds_unread_input()

    def rest_of_enter_wait(self):
        """After every byte sent was read, waiting for input with a time limit
        (the wait for the LF or NUL that may follow an Enter's CR)."""
        if not self._read_all_sent():
            return False
        fields = self._proc("syscall").split()
        return (len(fields) >= 4 and fields[0].isdigit() and
                _POLL_CALLS.get(int(fields[0])) in ("poll", "ppoll") and
                not self._blocked_without_timeout())

    def idle(self, consumed=True):
        """Blocked waiting for input without a timeout, and (with `consumed`)
        after reading every byte sent since the session started."""
        # The read count comes first: a wait seen after every byte was read
        # is a wait that began after the bytes were dealt with, whereas a
        # wait seen first may be the one that the bytes are ending just now.
        if consumed and self._read_base is not None and not self._read_all_sent():
            return False
        return self.state() == "S" and self._blocked_without_timeout()

    def settle(self, consumed=True, timeout=DEFAULT_TIMEOUT):
        """Waits until mvgen is idle and its output is on the screen."""
        def idle():
            if self.status() is not None:
                self.fail("mvgen ended while it was expected to wait for input")
            return self.idle(consumed)
        self.wait_for(idle, "mvgen to wait for input", timeout)
        self._catch_up_output()

    # ---- the opening ----------------------------------------------------

    def start(self):
        """Waits for the title screen's key wait and takes the read count
        from which `idle` tells whether everything sent has been read.
        Ends the session if that fails."""
        try:
            self.wait_key_wait()
            self.check(self.text(1) == "Morva Application Generator v.2.6", "no title screen")
            self.wait_for(lambda: self.state() == "S" and self._blocked_without_timeout(),
                          "mvgen to wait at the title")
        except BaseException:
            self.close()
            raise
        self._read_base = self._bytes_read()
        self._sent_since_base = 0
        self.pump()
        if self._output_direct:
            self._written_offset = self._io_count("wchar") - len(self.received)
        return self

    def forget_unread(self):
        """After mvgen discards typed-ahead keys, they will never be read."""
        self._read_base = self._bytes_read()
        self._sent_since_base = 0


def find_mvgen(session, timeout=DEFAULT_TIMEOUT):
    """For a session whose command starts mvgen some other way (a shell, a
    door script): mvgen's process id, found by its binary and working
    directory, and written where the session looks for it."""
    binary = os.path.realpath(BINARY)
    deadline = time.monotonic() + deadlines.seconds(timeout)
    while time.monotonic() < deadline:
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                if (os.readlink("/proc/%s/exe" % entry) == binary and
                        os.readlink("/proc/%s/cwd" % entry) == session.workdir):
                    with open(os.path.join(session.records, "pid"), "w") as stream:
                        stream.write(entry)
                    return int(entry)
            except OSError:
                continue
        session.pump(0.01)
    session.fail("mvgen was not started")


def run_on_an_open_pipe(command, written, **popen):
    """Runs `command` with `written` on a standard input pipe that stays
    open after it, as a caller's line does: (its status, or None where it
    had to be killed, its output)."""
    child = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, **popen)
    try:
        child.stdin.write(written)
        child.stdin.flush()
        try:
            # The output is far smaller than the pipe holds.
            status = child.wait(timeout=deadlines.seconds(30))
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
            status = None
        return status, child.stdout.read()
    finally:
        child.stdin.close()
        child.stdout.close()


def stop_process(process, grace=5):
    """Ends a helper process (a server, a line's other end): asked first,
    killed when it does not go within the grace time."""
    if process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=deadlines.seconds(grace))
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
