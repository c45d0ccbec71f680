"""A caller with nothing but a browser: headless Chromium on the web door's
page, the door running as its unit runs it on a free loopback port. A whole
call puts the redirected run's form into the spool; the editing keys do on
the page what they do on a terminal; a closed tab, and the call's time
limit, end the call at once with nothing left; a call beyond the limit of
calls at once is refused; the window's size reaches mvgen. Without a door,
the page says what to do."""

import os
import unittest

import web_harness as w
from web_harness import h

import test_line_editor as editor
from test_telnet import redirected_form

# The keys of the editing table as the browser's keyboard has them.
BROWSER_KEYS = {
    h.KEY["home"]: "Home", h.KEY["end"]: "End", h.KEY["insert"]: "Insert",
    h.KEY["delete"]: "Delete", h.KEY["left"]: "ArrowLeft", h.KEY["right"]: "ArrowRight",
    h.KEY["backspace"]: "Backspace", h.KEY["tab"]: "Tab", h.KEY["esc"]: "Escape",
}
CONTROL_KEYS = {b"\x08": "h"}
# The page's last word, after a form the board has and after anything else.
RECEIVED = "The call has ended. The board has received your form: thank you."
NOT_KEPT = "The call has ended. Your answers were not kept: reload this page to start again."


QUESTION = "Is the above information correct (Y/N)? "


def reviews():
    """The typical run's reviews as its transcript has them: for each
    question, the lines from the review's first up to the question."""
    with open(os.path.join(w.SOURCE, "tests", "typical_run.transcript")) as stream:
        lines = [line.lstrip("\f") for line in stream.read().split("\n")]
    found = []
    for first in ("Sysop Name:", "BBS Name:"):
        question = next(index for index, line in enumerate(lines)
                        if line.startswith(QUESTION) and
                        any(above.strip().startswith(first) for above in lines[:index]) and
                        index > (found[-1][0] if found else -1))
        start = max(index for index in range(question)
                    if lines[index].strip().startswith(first))
        found.append((question, [line for line in lines[start:question] if line.strip()]))
    return [review for _, review in found]


def pressable(sequence):
    """The editing table's keys as presses of the browser's keyboard, each
    with the bytes the terminal sends for it; None where a key is no key a
    caller can press (raw control bytes, an unknown sequence)."""
    presses = []
    for key in sequence:
        if key == "settle":
            presses.append(("settle", None, b""))
        elif key in BROWSER_KEYS:
            presses.append(("key", BROWSER_KEYS[key], key))
        elif key in CONTROL_KEYS:
            presses.append(("control", CONTROL_KEYS[key], key))
        else:
            text = key if isinstance(key, str) else key.decode("utf-8", errors="replace")
            if any(ord(character) < 0x20 or character == "\x7f" for character in text):
                return None
            presses.append(("text", text, text.encode()))
    return presses


class Page(w.WebDoorTest):
    def start_call(self, page):
        page.wait_key_wait()
        self.assertEqual(page.rows()[0], "Morva Application Generator v.2.6", page.dump())
        page.wait_for(lambda: self.door.mvgen() is not None, "mvgen started by the door")
        return w.Mvgen(self.door.mvgen())

    def test_a_whole_call_puts_the_redirected_form_into_the_spool(self):
        steps = h.typical_run()
        with self.page() as page:
            mvgen = self.start_call(page)
            # What the door gives mvgen: the page's window, its terminal's
            # name and a UTF-8 locale.
            page.check(mvgen.window() == (24, 80), "window %r" % (mvgen.window(),))
            environment = mvgen.environment()
            page.check(environment.get("TERM") == "xterm-256color" and
                       environment.get("LANG", "").endswith("UTF-8"),
                       "environment %r" % environment)
            page.drive(steps)
            page.wait_text(", Morva Admissions Administrator")
            # mvgen holds the connection for one more key before it ends
            # the call; then the page says so.
            page.wait_text("Press any key to hang up.")
            page.check(self.door.mvgen() is not None, "mvgen ended before the last key")
            page.browser.type_text(" ")
            page.wait_for(lambda: page.status().startswith("The call has ended"),
                          "the page to show that the call has ended")
            page.check(page.status() == RECEIVED, "the page's last word")
            spooled = self.door.spooled()
            page.check(len(spooled) == 1, "spool %r" % spooled)
            with open(os.path.join(self.door.spool, spooled[0]), "rb") as stream:
                self.assertEqual(stream.read(), redirected_form(steps))
            self.assertEqual(self.door.leftovers(), [])
            self.assertEqual(w.ended_within(self.door, 1.0), [])
            # The page, confined by its policy, needed nothing it forbids.
            self.assertEqual(page.violations(), [])

    def test_on_a_phone_each_review_is_whole_in_view_when_its_question_comes(self):
        # 375 x 667 CSS pixels: fewer columns than 80, and so more rows.
        steps = h.typical_run()
        expected = reviews()
        with w.Page(self, self.door.url, window=(375, 667)) as page:
            self.start_call(page)
            def up_to_cursor():
                row, column = page.cursor()
                rows = page.rows()[:row - 1] + [page.before_cursor()]
                return "".join("".join(rows).split())

            for prompt, reply in steps:
                if prompt is None:
                    page.drive([(prompt, reply)])
                    continue
                # mvgen breaks a prompt that is wider than the window.
                page.wait_for(lambda: up_to_cursor().endswith("".join(prompt.split())) and
                              page.before_cursor().endswith(" "), "prompt %r" % prompt)
                if prompt == QUESTION:
                    shown = "".join("".join(page.rows()).split())
                    review = expected.pop(0)
                    hidden = [line for line in review if "".join(line.split()) not in shown]
                    page.check(not hidden, "%d x %d: not in view: %r" % (
                        page.screen()["columns"], page.screen()["lines"], hidden))
                page.browser.type_text(reply)
                page.browser.key("Enter")
            self.assertEqual(expected, [])
            page.wait_text(", Morva Admissions Administrator")
            # The form goes into the spool once the caller's last key ends the call.
            page.wait_text("Press any key to hang up.")
            page.browser.type_text(" ")
            page.wait_for(lambda: len(self.door.spooled()) == 1, "the form in the spool")
            with open(os.path.join(self.door.spool, self.door.spooled()[0]), "rb") as stream:
                self.assertEqual(stream.read(), redirected_form(steps))

    def test_the_editing_keys_show_on_the_page(self):
        cases = [(what, pressable(sequence), shown, position)
                 for what, sequence, shown, position in editor.EditingKeys.CASES]
        cases = [case for case in cases if case[1] is not None]
        with self.page() as page:
            mvgen = self.start_call(page)
            page.drive(h.GATE + h.personal_steps()[:1])
            page.wait_prompt(editor.NAME)
            row = page.cursor()[0]
            page.wait_for(lambda: mvgen.idle(0), "mvgen to wait at %r" % editor.NAME)
            mvgen.rebase(page.screen()["shown"])

            def settle():
                page.wait_for(lambda: mvgen.idle(mvgen.typed) and
                              page.screen()["shown"] - mvgen.shown_base >= mvgen.bytes_written(),
                              "mvgen to wait, its output on the page")

            def press(presses):
                for kind, name, data in presses:
                    if kind == "settle":
                        settle()
                    elif kind == "key":
                        page.browser.key(name)
                    elif kind == "control":
                        page.browser.key(name, w.browser.CONTROL)
                    else:
                        page.browser.type_text(name)
                    mvgen.typed += len(data)
                settle()

            for what, presses, shown, position in cases:
                with self.subTest(what):
                    press(presses)
                    # A blank that mvgen wrote stays in the row's text.
                    page.check(page.rows()[row - 1].rstrip() == (editor.NAME + shown).rstrip() and
                               page.cursor() == (row, len(editor.NAME) + position + 1),
                               "%s: expected %r, the cursor at %d" % (what, shown, position))
                press(pressable([h.KEY["esc"], "settle"]))
                page.check(page.rows()[row - 1].rstrip() == editor.NAME.rstrip(), "Esc left %r" % page.rows()[row - 1])

    def test_a_closed_tab_or_a_lost_connection_ends_the_call_at_once_and_leaves_nothing(self):
        ways = [("the tab closed", lambda browser: browser.close_tab()),
                ("the browser gone, its connection closed without a word",
                 lambda browser: browser.kill())]
        for way, end in ways:
            with self.subTest(way), self.page() as page:
                self.start_call(page)
                page.drive(h.GATE + h.personal_steps()[:3])
                page.wait_prompt(h.PERSONAL_PROMPTS[2])
                page.check(len(self.door.leftovers()) == 1, "calls %r" % self.door.leftovers())
                end(page.browser)
                left = w.ended_within(self.door, 1.0)
                self.assertEqual(left, [], "still running a second after " + way)
                self.assertEqual(self.door.leftovers(), [])
                self.assertEqual(self.door.spooled(), [])

    def test_a_call_that_reaches_its_time_limit_ends_as_a_hang_up(self):
        self.door = self.new_door(call_limit=2)
        with self.page() as page:
            self.start_call(page)
            page.wait_for(lambda: not self.door.processes(), "the call to end at its limit",
                          timeout=2 + 1)
            page.wait_for(lambda: page.status().startswith("The call has ended"),
                          "the page to show that the call has ended")
            page.check(page.status() == NOT_KEPT, "the page's last word")
            self.assertEqual(self.door.leftovers(), [])

    def test_a_call_beyond_the_limit_of_calls_at_once_is_told_to_try_again_later(self):
        self.door = self.new_door(maxforks=1)
        with self.page() as first:
            self.start_call(first)
            with self.page() as second:
                second.wait_for(lambda: second.status().startswith(
                    "The board could not be reached"), "the second call to be refused")
                second.check("try again later" in second.status(), "no advice")
            # The first call goes on undisturbed.
            first.browser.type_text(" ")
            first.wait_prompt(h.GATE[1][0])

    def test_the_window_size_goes_to_mvgen_at_the_start_and_on_a_change(self):
        with self.page() as page:
            mvgen = self.start_call(page)
            page.check(mvgen.window() == (24, 80), "window %r" % (mvgen.window(),))
            # A window too narrow for 80 columns: the terminal takes the
            # columns it has room for and the rows (24 at least), and so
            # does mvgen's.
            for width, fewer in ((480, True), (1024, False)):
                page.browser.window(width, 768)
                page.wait_for(lambda: (page.screen()["columns"] < 80) == fewer,
                              "the terminal to fit a window %d pixels wide" % width)
                columns, rows = page.screen()["columns"], page.screen()["lines"]
                page.check((rows > 24) == fewer, "%d rows" % rows)
                page.wait_for(lambda: mvgen.window() == (rows, columns),
                              "mvgen's window to be %d x %d" % (rows, columns))


class PageWithoutDoor(unittest.TestCase):
    """The page served where no door answers."""

    def test_says_what_to_do_and_takes_frames_cut_anywhere(self):
        reason = w.skip_without_browser_or_door()
        if reason:
            self.skipTest(reason)
        with w.static_server(w.PAGE) as url, w.Page(self, url) as page:
            page.wait_for(lambda: page.status().startswith("The board could not be reached"),
                          "the page to say that the board could not be reached")
            page.check("reload this page" in page.status(), "no advice")
            # "café!" in two output frames, the é cut between them, and the
            # frames cut between three messages, one inside a length; a
            # 0x02 inside the output is output, not the board's word.
            page.browser.evaluate("""(function () {
                var socket = window.mvgenDoor.socket;
                socket.onmessage({data: new Uint8Array([0, 0, 4, 0x63, 0x61]).buffer});
                socket.onmessage({data: new Uint8Array([0x66, 0xc3, 0, 0]).buffer});
                socket.onmessage({data: new Uint8Array([3, 0xa9, 0x21, 0x02]).buffer});
            })()""")
            page.wait_for(lambda: page.rows()[0].startswith("caf\u00e9!"),
                          "caf\u00e9! on the first row")
            page.check(not page.browser.evaluate("window.mvgenDoor.received()"),
                       "output taken for the board's word")
            page.browser.evaluate("""window.mvgenDoor.socket.onmessage(
                {data: new Uint8Array([0x02]).buffer})""")
            page.check(page.browser.evaluate("window.mvgenDoor.received()"),
                       "the board's word not taken")


if __name__ == "__main__":
    unittest.main()
