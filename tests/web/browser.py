"""Headless Chromium (Debian's), driven over its DevTools protocol through
the pipe it offers on descriptors 3 and 4: no browser download, no
WebSocket client, nothing but the standard library.

Browser.start() returns None with the reason set where no Chromium is
installed, so that a test can skip saying why.
"""

import base64
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time

FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--disable-extensions", "--mute-audio", "--disable-crash-reporter",
         "--disable-breakpad", "--remote-debugging-pipe"]

# Keys as the page's keyboard has them: DOM key name, code and Windows key
# code, which is what xterm.js looks at to decide what a key sends.
SPECIAL_KEYS = {
    "Enter": ("Enter", 13, "\r"),
    "Backspace": ("Backspace", 8, None),
    "Tab": ("Tab", 9, None),
    "Escape": ("Escape", 27, None),
    "ArrowLeft": ("ArrowLeft", 37, None),
    "ArrowUp": ("ArrowUp", 38, None),
    "ArrowRight": ("ArrowRight", 39, None),
    "ArrowDown": ("ArrowDown", 40, None),
    "Home": ("Home", 36, None),
    "End": ("End", 35, None),
    "Insert": ("Insert", 45, None),
    "Delete": ("Delete", 46, None),
}
CONTROL = 2  # the modifier bit of Ctrl in Input.dispatchKeyEvent


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class BrowserError(Exception):
    pass


class Browser:
    def __init__(self, timeout):
        self.timeout = timeout
        self.process = None
        self.profile = None
        self.session = None
        self.next_id = 0
        self.buffer = b""
        self.events = []

    @classmethod
    def start(cls, timeout):
        browser = cls(timeout)
        path = find_chromium()
        if path is None:
            raise BrowserError("no Chromium on PATH (Debian package chromium)")
        browser.profile = tempfile.mkdtemp(prefix="mvgen-web-profile-")
        to_browser_read, to_browser_write = os.pipe()
        from_browser_read, from_browser_write = os.pipe()

        def descriptors():
            # Out of the way first: either pipe end may be 3 or 4 already.
            reading, writing = os.dup(to_browser_read) + 100, os.dup(from_browser_write) + 100
            os.dup2(to_browser_read, reading)
            os.dup2(from_browser_write, writing)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        flags = FLAGS + ["--user-data-dir=" + browser.profile, "--window-size=1024,768"]
        # Chromium's own sandbox refuses to start as root.
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        browser.process = subprocess.Popen(
            [path] + flags + ["about:blank"], stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL if not os.environ.get('MVGEN_BROWSER_LOG') else None,
            # The pipe's descriptors are made in the child, after which
            # close_fds would close them again; Python's own descriptors
            # are not inherited anyway.
            close_fds=False, preexec_fn=descriptors, start_new_session=True)
        os.close(to_browser_read)
        os.close(from_browser_write)
        browser.write_fd = to_browser_write
        browser.read_fd = from_browser_read
        try:
            target = browser.call("Target.createTarget", url="about:blank")["targetId"]
            browser.session = browser.call("Target.attachToTarget", targetId=target,
                                           flatten=True)["sessionId"]
            browser.page("Page.enable")
            browser.page("Runtime.enable")
        except BaseException:
            browser.close()
            raise
        return browser

    def close(self):
        if self.process is not None:
            try:
                self.call("Browser.close")
            except Exception:
                pass
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            for fd in (self.write_fd, self.read_fd):
                try:
                    os.close(fd)
                except OSError:
                    pass
            self.process = None
        if self.profile:
            shutil.rmtree(self.profile, ignore_errors=True)
            self.profile = None

    # ---- the protocol ---------------------------------------------------

    def _read_message(self, deadline):
        import select
        while b"\0" not in self.buffer:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise BrowserError("no answer from Chromium within %.0f s" % self.timeout)
            ready, _, _ = select.select([self.read_fd], [], [], remaining)
            if ready:
                chunk = os.read(self.read_fd, 1 << 20)
                if not chunk:
                    raise BrowserError("Chromium ended (status %r)" % self.process.poll())
                self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=None, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self.write_fd, data):]
        deadline = time.monotonic() + self.timeout
        while True:
            reply = self._read_message(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise BrowserError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def page(self, method, **params):
        return self.call(method, session=self.session, **params)

    # ---- the page -------------------------------------------------------

    def go(self, url):
        self.page("Page.navigate", url=url)

    def evaluate(self, expression):
        result = self.page("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise BrowserError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def screenshot(self, path):
        data = self.page("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as stream:
            stream.write(base64.b64decode(data))

    def window(self, width, height):
        """The page's viewport, as a window of that size would give it."""
        self.page("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=1, mobile=False)

    def close_tab(self):
        self.page("Page.close")

    def kill(self):
        """Chromium and its helpers killed at once: the kernel closes their
        connections, with no WebSocket closing message, as when the
        caller's machine or network goes."""
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()
        self.process = None
        for fd in (self.write_fd, self.read_fd):
            os.close(fd)

    # ---- the keyboard ---------------------------------------------------

    def key(self, name, modifiers=0):
        """A key of SPECIAL_KEYS, or a letter with Ctrl held (modifiers)."""
        if name in SPECIAL_KEYS:
            code, number, text = SPECIAL_KEYS[name]
            key = name
        else:
            code, number, text = "Key" + name.upper(), ord(name.upper()), None
            key = name
        down = {"type": "rawKeyDown" if text is None else "keyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": number, "modifiers": modifiers}
        if text is not None:
            down["text"] = text
        self.page("Input.dispatchKeyEvent", **down)
        self.page("Input.dispatchKeyEvent", type="keyUp", key=key, code=code,
                  windowsVirtualKeyCode=number, modifiers=modifiers)

    def type_text(self, text):
        """Characters typed one by one, as key presses with their text."""
        for character in text:
            self.page("Input.dispatchKeyEvent", type="keyDown", key=character,
                      text=character, unmodifiedText=character)
            self.page("Input.dispatchKeyEvent", type="keyUp", key=character)
