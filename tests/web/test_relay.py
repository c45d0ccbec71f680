"""The web door's relay under callers that no page makes, through Debian's
websocketd as the unit runs it and a WebSocket client of the test's own:
a flood of keys in one message, a reader that stops reading, a link that
stalls; after each, nothing of the call is left and the next caller is
served. And the relay's resize, on a stand-in door that tells its size."""

import os
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import web_harness as w
import ws_client as ws

TITLE = b"Press any key to continue..."
PROMPT = b"(Y/N)? "


def keys(data):
    return bytes([0, len(data) >> 8, len(data) & 0xFF]) + data


def size(columns, rows):
    return bytes([1, columns >> 8, columns & 0xFF, rows >> 8, rows & 0xFF])


def deadline(seconds):
    return time.monotonic() + w.deadlines.seconds(seconds)


class Abuse(unittest.TestCase):
    def setUp(self):
        if not w.WEBSOCKETD:
            self.skipTest("no websocketd (Debian package websocketd)")
        self.directory = tempfile.mkdtemp(prefix="mvgen-web-relay-")
        self.addCleanup(shutil.rmtree, self.directory, True)

    def new_door(self, **options):
        directory = tempfile.mkdtemp(dir=self.directory)
        door = w.Door(directory, page=w.PAGE or directory, **options)
        self.addCleanup(door.stop)
        self.addCleanup(self.kill_leftovers, door)
        return door

    def kill_leftovers(self, door):
        for pid, _ in door.processes():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass

    def caller_at_prompt(self, door, **options):
        """A caller past the title, at the first question."""
        caller = ws.Client(door.port, **options)
        caller.send(size(80, 24), deadline(5))
        self.assertTrue(caller.wait_for(lambda seen: TITLE in w.unframe(seen)[0], deadline(10)),
                        "no title: %r" % bytes(caller.received[-300:]))
        caller.send(keys(b" "), deadline(5))
        self.assertTrue(caller.wait_for(lambda seen: w.unframe(seen)[0].endswith(PROMPT), deadline(10)),
                        "no question: %r" % bytes(caller.received[-300:]))
        return caller

    def assert_nothing_left(self, door, after):
        left = w.ended_within(door, 1.0)
        self.assertEqual(left, [], "still running a second after " + after)
        self.assertEqual(door.leftovers(), [], "call directory left after " + after)
        caller = ws.Client(door.port)
        caller.send(size(80, 24), deadline(5))
        self.assertTrue(caller.wait_for(lambda seen: TITLE in w.unframe(seen)[0], deadline(10)),
                        "the next caller not served after %s: %r" %
                        (after, bytes(caller.received[-300:])))
        caller.close()
        self.assertEqual(w.ended_within(door, 1.0), [])

    def test_a_flood_or_a_reader_that_stops_and_then_a_close_leave_nothing(self):
        flood = keys(b"a") * (1 << 18)  # 1 MiB of small key frames
        with self.subTest("one message of 1 MiB of key frames"):
            door = self.new_door()
            caller = self.caller_at_prompt(door)
            self.assertTrue(caller.send(flood, deadline(10)), "the message was not taken")
            # The call goes on: a break ends it, and its screen comes back.
            caller.send(keys(b"\x1c"), deadline(5))
            self.assertTrue(caller.wait_for(lambda seen: b"*Break*" in w.unframe(seen)[0], deadline(10)),
                            "no break: %r" % bytes(caller.received[-300:]))
            caller.close()
            self.assert_nothing_left(door, "the flood")
        with self.subTest("a reader that stops for a few seconds"):
            door = self.new_door()
            caller = self.caller_at_prompt(door, receive_buffer=4096)
            stop_at = time.monotonic() + 3
            while time.monotonic() < stop_at and caller.send(flood[:1 << 16], stop_at,
                                                              read=False):
                pass
            caller.close()
            self.assert_nothing_left(door, "the stalled reader")

    def test_a_link_that_stalls_ends_at_the_idle_limit(self):
        # A door whose screen goes on and on, and a caller who stops taking
        # it, the link open, sending nothing more.
        door = self.new_door(idle_limit=2, door=["/usr/bin/yes", "the screen goes on"])
        caller = ws.Client(door.port, receive_buffer=4096)
        caller.send(size(80, 24), deadline(5))
        self.assertTrue(caller.wait_for(lambda seen: b"goes on" in w.unframe(seen)[0], deadline(10)))
        stalled_at = time.monotonic()
        left = w.ended_within(door, 2 + 2)
        self.assertEqual([(pid, command) for pid, command in left if command], [],
                         "still running %.1f s after the stall" % (time.monotonic() - stalled_at))
        caller.drop()


class Resize(unittest.TestCase):
    """The relay alone, its door a stand-in that tells the size of its
    terminal whenever it reads a line."""

    DOOR = "#!/bin/sh\nstty -echo\nstty size\nwhile read -r line; do stty size; done\n"
    # (what, the frame sent, the size the door sees after it: rows, columns)
    CASES = [
        ("a window of 100 x 30", size(100, 30), b"30 100"),
        ("0 columns", size(0, 30), b"30 100"),
        ("0 rows", size(100, 0), b"30 100"),
        ("0 x 0", size(0, 0), b"30 100"),
        ("65535 x 65535", size(0xFFFF, 0xFFFF), b"30 100"),
        ("fewer columns than the page ever asks for", size(19, 30), b"30 100"),
        ("a narrow window, tall", size(37, 33), b"33 37"),
        ("80 x 24", size(80, 24), b"24 80"),
    ]

    def test_the_relay_sets_the_sizes_a_window_can_have_and_ignores_the_rest(self):
        directory = tempfile.mkdtemp(prefix="mvgen-web-resize-")
        self.addCleanup(shutil.rmtree, directory, True)
        door = os.path.join(directory, "door")
        with open(door, "w") as stream:
            stream.write(self.DOOR)
        os.chmod(door, 0o755)
        for first, seen in ((size(0, 0), b"24 80"), (size(100, 30), b"30 100")):
            with self.subTest(first=first):
                relay = subprocess.Popen([w.RELAY, door], stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, start_new_session=True,
                                         env=dict(os.environ, PATH_INFO="/door"))
                self.addCleanup(self.end, relay)
                self.output, self.taken = b"", 0
                relay.stdin.write(first)
                relay.stdin.flush()
                self.assertEqual(self.line(relay), seen, "the first size %r" % first)
                if first != size(100, 30):
                    continue
                for what, frame, seen in self.CASES:
                    relay.stdin.write(frame + keys(b"\n"))
                    relay.stdin.flush()
                    self.assertEqual(self.line(relay), seen, what)

    def line(self, relay):
        """The door's next line, out of the relay's frames."""
        end = deadline(5)
        while b"\n" not in w.unframe(self.output)[0][self.taken:]:
            remaining = end - time.monotonic()
            ready, _, _ = select.select([relay.stdout], [], [], max(remaining, 0))
            self.assertTrue(ready, "no size from the door: %r" % self.output)
            self.output += os.read(relay.stdout.fileno(), 65536)
        text = w.unframe(self.output)[0]
        line, _, _ = text[self.taken:].partition(b"\n")
        self.taken += len(line) + 1
        return line.strip()

    def end(self, relay):
        if relay.poll() is None:
            relay.stdin.close()
            try:
                relay.wait(timeout=w.deadlines.seconds(5))
            except subprocess.TimeoutExpired:
                os.killpg(relay.pid, signal.SIGKILL)
                relay.wait()
        relay.stdout.close()


if __name__ == "__main__":
    unittest.main()
