"""The web door as the package ships it, reached from a headless Chromium.

Door runs the unit's own command line (websocketd serving the built page and
running door/web/mvgen-web-door with door/mvgen-door for each connection) on
a free loopback port, with the built mvgen and a state directory of the
test's. Page is the browser on the door's page: it reads the page's own
terminal buffer (xterm.js), types with the browser's keyboard, and on a
failed wait or check saves a screenshot and the bytes both ways (the
browser's record of the WebSocket's messages) and says where.

Every wait has a deadline through tests/deadlines.py.
"""

import base64
import contextlib
import functools
import http.server
import os
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tty"))
import tty_harness as h  # noqa: E402  (tests/tty/tty_harness.py)
import browser  # noqa: E402

deadlines = h.deadlines
UNIT = os.path.join(SOURCE, "door", "mvgen-web.service")
RELAY = os.path.join(SOURCE, "door", "web", "mvgen-web-door")
DOOR = os.path.join(SOURCE, "door", "mvgen-door")
PAGE = os.environ.get("MVGEN_WEB_PAGE", "")
WEBSOCKETD = shutil.which("websocketd")
TIMEOUT = 10.0


def unframe(data):
    """What the door's frames (to the page) hold: (the terminal's output,
    whether the board's word that it has the form came), up to the first
    frame that is cut off."""
    output, received, at = bytearray(), False, 0
    while at < len(data):
        if data[at] == 0x02:
            received, at = True, at + 1
            continue
        if data[at] != 0x00:
            raise AssertionError("no frame of the door's at %d: %r" % (at, data[at:at + 20]))
        if len(data) - at < 3:
            break
        length = int.from_bytes(data[at + 1:at + 3], "big")
        if len(data) - at < 3 + length:
            break
        output += data[at + 3:at + 3 + length]
        at += 3 + length
    return bytes(output), received


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def unit_command_line(port, page, state, nodes, call_limit=None, maxforks=None,
                      idle_limit=None):
    """ExecStart of the unit, with the loopback port, the built page, the
    programs of the source tree and the test's state directory (and a call
    limit in seconds, a limit of calls at once and the relay's idle limit
    of the test's own, where given)."""
    with open(UNIT) as stream:
        text = stream.read().replace("\\\n", " ")
    lines = text.splitlines()
    line = next(line for line in lines if line.startswith("ExecStart="))
    words = shlex.split(line[len("ExecStart="):])
    # The unit's settings as its Environment= lines give them, then the
    # test's own.
    values = {}
    for setting in (line for line in lines if line.startswith("Environment=")):
        for assignment in shlex.split(setting[len("Environment="):]):
            name, _, value = assignment.partition("=")
            values["${%s}" % name] = value
    values.update({"${MVGEN_WEB_ADDRESS}": "127.0.0.1", "${MVGEN_WEB_PORT}": str(port)})
    for name, value in list(values.items()):
        values["$" + name[2:-1]] = value
    command = []
    for word in words:
        # $NAME alone is split into words (none where it is empty).
        if word in values and not word.startswith("${"):
            command += values[word].split()
            continue
        for name, value in values.items():
            word = word.replace(name, value)
        if word.startswith("--staticdir="):
            word = "--staticdir=" + page
        if word.startswith("--maxforks=") and maxforks is not None:
            word = "--maxforks=%d" % maxforks
        command.append(word)
    command[0] = WEBSOCKETD
    relay = command.index("@PKGLIBEXECDIR@/mvgen-web-door")
    command[relay] = RELAY
    if call_limit is not None:
        command[command.index("--call-limit", relay) + 1] = str(call_limit)
    if idle_limit is not None:
        command[command.index("--idle-limit", relay) + 1] = str(idle_limit)
    door = command.index("@PKGLIBEXECDIR@/mvgen-door")
    # The door's own options in pairs, then mvgen's after "--".
    end = command.index("--", door) if "--" in command[door:] else len(command)
    settings = dict(zip(command[door + 1:end:2], command[door + 2:end:2]))
    settings.update({"--state": state, "--nodes": str(nodes), "--mvgen": h.BINARY})
    return (command[:door] + [DOOR] + [word for pair in settings.items() for word in pair] +
            command[end:])


def skip_without_browser_or_door():
    """Why the web door cannot be tried on this machine, or None."""
    if not WEBSOCKETD:
        return "no websocketd (Debian package websocketd)"
    if not browser.find_chromium():
        return "no Chromium (Debian package chromium)"
    if not os.access(DOOR, os.X_OK):
        return "no door script at %s" % DOOR
    if not PAGE or not os.path.isfile(os.path.join(PAGE, "index.html")):
        return "the page is not built (MVGEN_WEB_PAGE: %r)" % PAGE
    return None


class Door:
    def __init__(self, directory, nodes=1, call_limit=None, maxforks=None, idle_limit=None,
                 page=None, door=None):
        """`door`, where given, is a command line that stands in for the
        door script."""
        self.state = os.path.join(directory, "state")
        self.calls = os.path.join(self.state, "calls")
        self.spool = os.path.join(self.state, "spool")
        self.port = free_port()
        self.url = "http://127.0.0.1:%d/" % self.port
        self.log_path = os.path.join(directory, "websocketd.log")
        command = unit_command_line(self.port, page or PAGE, self.state, nodes, call_limit,
                                    maxforks, idle_limit)
        if door:
            command = command[:command.index(DOOR)] + door
        with open(self.log_path, "wb") as log:
            self.server = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log,
                                           stderr=log, start_new_session=True)
        deadline = time.monotonic() + deadlines.seconds(TIMEOUT)
        while "Starting WebSocket server" not in self.log():
            if self.server.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise AssertionError("websocketd did not start: " + self.log()[-800:])
            time.sleep(0.01)

    def log(self):
        with open(self.log_path, errors="replace") as stream:
            return stream.read()

    def stop(self):
        if self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(timeout=deadlines.seconds(5))
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()

    def leftovers(self):
        return sorted(os.listdir(self.calls)) if os.path.isdir(self.calls) else []

    def spooled(self):
        return sorted(os.listdir(self.spool)) if os.path.isdir(self.spool) else []

    def processes(self):
        """What runs for a call: the programs below websocketd, and anything
        that names the state directory or works in it (a door script that
        lost its parent would still show here)."""
        found = []
        parents = {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as stream:
                    parents[int(entry)] = int(stream.read().rsplit(")", 1)[1].split()[1])
                with open("/proc/%s/cmdline" % entry, "rb") as stream:
                    command = stream.read().replace(b"\0", b" ").decode(errors="replace")
                cwd = os.readlink("/proc/%s/cwd" % entry)
            except (OSError, ValueError, IndexError):
                continue
            if int(entry) != self.server.pid and (self.state in command or
                                                  cwd.startswith(self.state)):
                found.append((int(entry), command))
        for pid in list(parents):
            ancestor, steps = parents.get(pid), 0
            while ancestor and ancestor != self.server.pid and steps < 50:
                ancestor, steps = parents.get(ancestor), steps + 1
            if ancestor == self.server.pid and pid not in dict(found):
                try:
                    with open("/proc/%d/cmdline" % pid, "rb") as stream:
                        found.append((pid, stream.read().replace(b"\0", b" ").decode()))
                except OSError:
                    continue
        return found

    def mvgen(self):
        """The process id of a call's mvgen (the built binary, in a call's
        directory), or None."""
        binary = os.path.realpath(h.BINARY)
        for entry in os.listdir("/proc"):
            try:
                if (entry.isdigit() and os.readlink("/proc/%s/exe" % entry) == binary and
                        os.readlink("/proc/%s/cwd" % entry).startswith(self.calls)):
                    return int(entry)
            except OSError:
                continue
        return None


_SCREEN = """(function () {
    var door = window.mvgenDoor;
    if (!door) { return null; }
    var t = door.terminal, b = t.buffer.active, rows = [], wrapped = [];
    for (var i = 0; i < t.rows; i++) {
        var line = b.getLine(b.baseY + i);
        rows.push(line ? line.translateToString(true) : "");
        wrapped.push(line ? line.isWrapped : false);
    }
    return {rows: rows, wrapped: wrapped, x: b.cursorX, y: b.cursorY, columns: t.cols, lines: t.rows,
            status: document.getElementById("status").textContent,
            ended: door.ended(), shown: door.shown()};
})()"""


_VIOLATIONS = """window.mvgenViolations = [];
document.addEventListener("securitypolicyviolation", function (event) {
    window.mvgenViolations.push(event.violatedDirective + " " + event.blockedURI);
});"""


class Page:
    """The browser on the door's page. `test` is the TestCase (its name
    names the saved failure record)."""

    def __init__(self, test, url, window=None):
        self.test = test
        self.browser = browser.Browser.start(deadlines.seconds(30))
        self.browser.page("Network.enable")
        if window:
            self.browser.window(*window)
        # What the page's content security policy blocked, from the start.
        self.browser.page("Page.addScriptToEvaluateOnNewDocument", source=_VIOLATIONS)
        self.browser.go(url)
        self._screen = None

    def close(self):
        self.browser.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # ---- what the page shows --------------------------------------------

    def screen(self):
        self._screen = self.browser.evaluate(_SCREEN)
        return self._screen

    def rows(self):
        screen = self._screen or self.screen()
        return screen["rows"] if screen else []

    def cursor(self):
        """(row, column), both from 1."""
        screen = self._screen or self.screen()
        return screen["y"] + 1, screen["x"] + 1

    def before_cursor(self):
        """The cursor's row up to the cursor, after the rows that the
        terminal wrapped into it."""
        row, column = self.cursor()
        rows = self.rows()
        if row > len(rows):
            return ""
        text = rows[row - 1][:column - 1]
        wrapped = self._screen["wrapped"]
        while row > 1 and wrapped[row - 1]:
            row -= 1
            text = rows[row - 1].ljust(self._screen["columns"]) + text
        return text

    def status(self):
        screen = self._screen or self.screen()
        return screen["status"] if screen else ""

    def violations(self):
        """What the page's content security policy has blocked."""
        return self.browser.evaluate("window.mvgenViolations")

    def wait_for(self, predicate, what, timeout=TIMEOUT):
        timeout = deadlines.seconds(timeout)
        deadline = time.monotonic() + timeout
        while True:
            self.screen()
            if self._screen is not None and predicate():
                return
            if time.monotonic() > deadline:
                self.fail("timed out after %.1f s waiting for %s" % (timeout, what))
            time.sleep(0.005)

    def wait_prompt(self, prompt, timeout=TIMEOUT):
        self.wait_for(lambda: self.before_cursor().endswith(prompt), "prompt %r" % prompt,
                      timeout)

    def wait_key_wait(self):
        def waiting():
            row, column = self.cursor()
            return column == 1 and row > 1 and self.rows()[row - 2].rstrip() == h.KEY_WAIT
        self.wait_for(waiting, "the key wait")

    def wait_text(self, text, timeout=TIMEOUT):
        self.wait_for(lambda: any(text in row for row in self.rows()), repr(text), timeout)

    # ---- typing ---------------------------------------------------------

    def answer(self, prompt, reply):
        self.wait_prompt(prompt)
        self.browser.type_text(reply)
        self.browser.key("Enter")

    def drive(self, steps):
        """Steps as the terminal tests have them: (prompt, reply), a prompt
        of None being a key wait."""
        for prompt, reply in steps:
            if prompt is None:
                self.wait_key_wait()
                self.browser.type_text(reply)
            else:
                self.answer(prompt, reply)

    # ---- failure record -------------------------------------------------

    def messages(self):
        """The WebSocket's messages so far as the browser saw them: the
        bytes sent (frames) and the bytes received."""
        sent, received = bytearray(), bytearray()
        for event in self.browser.events:
            method = event.get("method", "")
            if method in ("Network.webSocketFrameSent", "Network.webSocketFrameReceived"):
                response = event["params"]["response"]
                data = response.get("payloadData", "")
                data = (base64.b64decode(data) if response.get("opcode") == 2
                        else data.encode())
                (sent if method.endswith("Sent") else received).extend(data)
        return bytes(sent), bytes(received)

    def dump(self):
        screen = self._screen or {}
        rows = ["%2d|%s|" % (number + 1, row) for number, row in enumerate(self.rows())]
        sent, received = self.messages()
        return "\n".join(
            ["page (cursor at row %d, column %d), status %r:" % (self.cursor() + (self.status(),))]
            + rows +
            ["terminal %sx%s" % (screen.get("columns"), screen.get("lines")),
             "last bytes sent (frames): %r" % sent[-300:],
             "last bytes received:      %r" % received[-600:]])

    def fail(self, message):
        record = tempfile.mkdtemp(prefix="mvgen-web-failure-")
        try:
            self.browser.screenshot(os.path.join(record, "page.png"))
        except Exception as error:  # the record goes on without the picture
            message += " (no screenshot: %s)" % error
        sent, received = self.messages()
        for name, data in (("sent.bin", sent), ("received.bin", received)):
            with open(os.path.join(record, name), "wb") as stream:
                stream.write(data)
        raise AssertionError("%s\n%s\nscreenshot and the bytes both ways: %s" %
                             (message, self.dump(), record))

    def check(self, condition, message):
        if not condition:
            self.fail(message)


class Mvgen:
    """A call's mvgen seen from /proc: whether it waits for a key having
    read what was typed (the terminal tests' notion of idle)."""

    def __init__(self, pid):
        self.probe = h.Session.__new__(h.Session)  # only its /proc readers
        self.probe._pid = pid
        self.pid = pid
        self.rebase(0)

    def rebase(self, shown):
        """Counts what is typed and written from here on, the page having
        shown `shown` bytes so far."""
        self.read_base = self.probe._io_count("rchar")
        self.written_base = self.probe._io_count("wchar")
        self.shown_base = shown
        self.typed = 0

    def bytes_read(self):
        return self.probe._io_count("rchar") - self.read_base

    def bytes_written(self):
        return self.probe._io_count("wchar") - self.written_base

    def idle(self, typed):
        return (self.bytes_read() >= typed and self.probe.state() == "S" and
                self.probe._blocked_without_timeout())

    def window(self):
        """(rows, columns) of its terminal."""
        import fcntl
        import struct
        import termios
        with open("/proc/%d/fd/0" % self.pid, "rb", buffering=0) as terminal:
            size = fcntl.ioctl(terminal, termios.TIOCGWINSZ, b"\0" * 8)
        rows, columns = struct.unpack("HHHH", size)[:2]
        return rows, columns

    def environment(self):
        with open("/proc/%d/environ" % self.pid, "rb") as stream:
            return dict(entry.decode(errors="replace").split("=", 1)
                        for entry in stream.read().split(b"\0") if b"=" in entry)


@contextlib.contextmanager
def static_server(directory):
    """The files of `directory` over plain HTTP on a free loopback port;
    yields the address."""
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

    handler = functools.partial(Quiet, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield "http://127.0.0.1:%d/" % server.server_address[1]
    finally:
        server.shutdown()
        server.server_close()


def ended_within(door, seconds):
    """Waits up to `seconds` (scaled) until nothing of a call runs;
    returns what still runs then."""
    deadline = time.monotonic() + deadlines.seconds(seconds)
    while True:
        left = door.processes()
        if not left or time.monotonic() > deadline:
            return left
        time.sleep(0.01)


class WebDoorTest(unittest.TestCase):
    """A door of one node in a directory of its own for each test."""

    def setUp(self):
        reason = skip_without_browser_or_door()
        if reason:
            self.skipTest(reason)
        self.directory = tempfile.mkdtemp(prefix="mvgen-web-")
        self.addCleanup(shutil.rmtree, self.directory, True)
        self.door = self.new_door()

    def new_door(self, **options):
        directory = tempfile.mkdtemp(dir=self.directory)
        door = Door(directory, **options)
        self.addCleanup(door.stop)
        self.addCleanup(self._kill_leftovers, door)
        return door

    def _kill_leftovers(self, door):
        for pid, _ in door.processes():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass

    def page(self):
        return Page(self, self.door.url)
