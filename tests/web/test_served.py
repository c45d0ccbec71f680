"""What the web door's websocketd serves, as its unit runs it: an upgrade
only from the board's own origin and only on the door's path; the page's
files with a policy that confines them; no folder listed."""

import os
import shutil
import tempfile
import time
import unittest

import web_harness as w
import ws_client as ws

TITLE = b"Press any key to continue..."


class Served(unittest.TestCase):
    def setUp(self):
        if not w.WEBSOCKETD:
            self.skipTest("no websocketd (Debian package websocketd)")
        directory = tempfile.mkdtemp(prefix="mvgen-web-served-")
        self.addCleanup(shutil.rmtree, directory, True)
        self.door = w.Door(directory, page=w.PAGE or directory)
        self.addCleanup(self.door.stop)

    def call(self, **options):
        """Opens a connection; returns what came back before it closed (or
        within 10 s), or the refusal's status."""
        try:
            caller = ws.Client(self.door.port, **options)
        except ws.Refused as refusal:
            return refusal.status
        caller.send(bytes([1, 0, 80, 0, 24]), time.monotonic() + 5)
        caller.wait_for(lambda seen: TITLE in w.unframe(seen)[0], time.monotonic() + w.deadlines.seconds(10))
        caller.close()
        return w.unframe(bytes(caller.received))[0]

    def test_an_upgrade_from_another_origin_or_on_another_path_is_refused(self):
        port = self.door.port
        own = "http://127.0.0.1:%d" % port
        cases = [
            ("another site", {"origin": "http://evil.example"}),
            ("the same host on another port", {"origin": "http://127.0.0.1:%d" % (port + 1)}),
            ("a page of no origin (a file, a sandboxed frame)", {"origin": "null"}),
            ("no Origin header", {"origin": None}),
        ]
        for what, options in cases:
            with self.subTest(what):
                self.assertEqual(self.call(**options), 403)
        for path in ("/", "/doors", "/door/", "/door/x", "/xterm/", "/index.html"):
            with self.subTest(path=path):
                self.assertEqual(self.call(path=path, origin=own), b"")
        self.assertEqual(w.ended_within(self.door, 1.0), [])
        self.assertFalse(os.path.exists(self.door.state), "a door ran")
        # The board's own page, directly and through a reverse proxy over
        # HTTPS that passes the Host on with its port.
        for what, options in (("the board's own page", {}),
                              ("behind a proxy", {"host": "bbs.example:443",
                                                  "origin": "https://bbs.example"}),
                              ("the door's path with a query", {"path": "/door?x=1"})):
            with self.subTest(what):
                self.assertIn(TITLE, self.call(**options))

    def test_the_page_goes_out_confined_and_no_folder_is_listed(self):
        if not w.PAGE or not os.path.isfile(os.path.join(w.PAGE, "index.html")):
            self.skipTest("the page is not built (MVGEN_WEB_PAGE: %r)" % w.PAGE)
        for path in ("/", "/door.js", "/xterm/xterm.css", "/no-such-file"):
            with self.subTest(path=path):
                _, headers, _ = ws.http_request(self.door.port, path)
                policy = [part.strip().split() for part in
                          headers.get("content-security-policy", "").split(";")]
                policy = {words[0]: words[1:] for words in policy if words}
                self.assertEqual(policy.get("frame-ancestors"), ["'none'"], headers)
                self.assertEqual(policy.get("default-src"), ["'none'"], headers)
                self.assertEqual(policy.get("script-src"), ["'self'"], headers)
                self.assertEqual(headers.get("x-content-type-options"), "nosniff")
        for folder, _, files in os.walk(w.PAGE):
            path = "/" + os.path.relpath(folder, w.PAGE).strip(".") + "/"
            path = path.replace("//", "/")
            with self.subTest(folder=path):
                # The folder's own index page, or nothing.
                status, _, body = ws.http_request(self.door.port, path)
                if status == 200:
                    self.assertIn("index.html", files, "%s lists its files" % path)
                    with open(os.path.join(folder, "index.html"), "rb") as stream:
                        self.assertEqual(body, stream.read())


if __name__ == "__main__":
    unittest.main()
