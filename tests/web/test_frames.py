"""The web door's frames: what the page sends, cut anywhere by the reads,
comes apart into the caller's keys and the window's sizes, and nothing
inside keys is ever taken for a size."""

import importlib.machinery
import importlib.util
import os
import unittest

RELAY = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "door", "web", "mvgen-web-door")


def load_relay():
    loader = importlib.machinery.SourceFileLoader("mvgen_web_door", RELAY)
    module_spec = importlib.util.spec_from_loader(loader.name, loader)
    module = importlib.util.module_from_spec(module_spec)
    loader.exec_module(module)
    return module


relay = load_relay()


def keys(data):
    return bytes([0, len(data) >> 8, len(data) & 0xFF]) + data


def size(columns, rows):
    return bytes([1, columns >> 8, columns & 0xFF, rows >> 8, rows & 0xFF])


class Frames(unittest.TestCase):
    # (what, the stream, the events it holds)
    CASES = [
        ("keys", keys(b"Y\r"), [("keys", b"Y\r")]),
        ("a size", size(132, 24), [("size", (132, 24))]),
        ("keys that look like a size stay keys", keys(size(1, 1) + b"\x01\x00"),
         [("keys", size(1, 1) + b"\x01\x00")]),
        ("keys as long as a frame holds", keys(b"x" * 0xFFFF), [("keys", b"x" * 0xFFFF)]),
        ("empty keys, then a size", keys(b"") + size(80, 24),
         [("keys", b""), ("size", (80, 24))]),
        ("a character of two bytes", keys("\u00e9".encode()), [("keys", "\u00e9".encode())]),
    ]

    def test_frames_in_one_read_and_cut_into_single_bytes(self):
        for what, stream, events in self.CASES:
            with self.subTest(what):
                self.assertEqual(relay.Frames().feed(stream), events)
                frames = relay.Frames()
                got = []
                for index in range(len(stream)):
                    got += frames.feed(stream[index:index + 1])
                self.assertEqual(got, events)
                self.assertEqual(frames.pending, b"")

    def test_a_byte_that_starts_no_frame_ends_the_call(self):
        for stream in (b"Y", keys(b"a") + b"\r", b"\x02\x00\x00"):
            with self.subTest(stream=stream), self.assertRaises(relay.FrameError):
                relay.Frames().feed(stream)


if __name__ == "__main__":
    unittest.main()
