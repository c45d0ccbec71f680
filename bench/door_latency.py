#!/usr/bin/python3
"""Key-to-echo latency through the doors, over the loopback, in one run: a
caller's key through the web door (headless Chromium on the page, websocketd
and mvgen-web-door as the unit runs them), through telnet (the telnet client
to telnetd) and through SSH (the ssh client to sshd), each to mvgen at the
sysop name's prompt and its echo back.

    bench/door_latency.py [--samples N]

Through the browser the time runs from the page's terminal handing the key
on (xterm.js's input, as a key press gives it) to the echo's message
arriving in the page, taken with the page's clock (performance.now(),
which Chromium rounds to 0.1 ms on a page like this one). Through telnet and
SSH it runs from the key written to the client's terminal to the first byte
of the echo read from it. Keys alternate between "a" and Backspace, one at a
time, mvgen waiting again before the next; the doors take their keys in
turn, key by key, so that a busy moment of the machine falls on all alike. A door that cannot be set up here
is reported and left out. Beside them, the same page to websocketd running
cat, which sends each message straight back: the browser's and websocketd's
own part of the web door's figure. Figures only: nothing here passes or fails.

Environment: MVGEN_BINARY (the built mvgen), MVGEN_WEB_PAGE (the built
page); bench/run sets both.
"""

import contextlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.join(os.path.dirname(HERE), "tests")
sys.path[:0] = [os.path.join(TESTS, "tty"), os.path.join(TESTS, "web")]

import tty_harness as h  # noqa: E402
import web_harness as w  # noqa: E402

NAME = "Primary Sysop Name: "
KEYS = ["a", "\x7f"]


def summary(times):
    """(median, 99th percentile) in ms of times in seconds."""
    ordered = sorted(times)
    p99 = ordered[min(len(ordered) - 1, int(round(0.99 * (len(ordered) - 1))))]
    return statistics.median(ordered) * 1e3, p99 * 1e3


def at_name(session):
    """A session's mvgen at the sysop name's prompt; returns the key's
    measurement: the time from the key to its echo's first byte."""
    h.drive(session, h.GATE + h.personal_steps()[:1])
    session.wait_prompt(NAME)
    session.settle()

    def sample(key):
        before = len(session.received)
        started = time.perf_counter()
        session.send(key)
        while len(session.received) == before:
            session.pump(1.0)
        elapsed = time.perf_counter() - started
        session.settle()
        return elapsed
    return sample


def telnet(stack):
    import test_telnet
    if not (test_telnet.SOCAT and test_telnet.TELNETD and test_telnet.TELNET):
        raise RuntimeError("needs socat, telnetd and telnet (inetutils)")
    session = stack.enter_context(test_telnet.telnet_session([test_telnet.TELNET, "127.0.0.1"]))
    return at_name(session)


def ssh(stack):
    import test_callers
    if not (test_callers.SSHD and test_callers.SSH and test_callers.SSH_KEYGEN):
        raise RuntimeError("needs openssh-server and its client")
    session = stack.enter_context(h.Session(via=test_callers.ssh_door))
    h.find_mvgen(session, timeout=20)
    session.start()
    return at_name(session)


_KEY_TO_ECHO = """new Promise(function (resolve) {
    var door = window.mvgenDoor, started;
    door.socket.addEventListener("message", function () {
        resolve(performance.now() - started);
    }, {once: true});
    started = performance.now();
    door.terminal.input(%s, true);
})"""


def page_sample(page, key):
    result = page.browser.page("Runtime.evaluate", expression=_KEY_TO_ECHO % json.dumps(key),
                               awaitPromise=True, returnByValue=True)
    return result["result"]["value"] / 1e3


def browser(stack):
    reason = w.skip_without_browser_or_door()
    if reason:
        raise RuntimeError(reason)
    directory = tempfile.mkdtemp(prefix="mvgen-bench-web-")
    stack.callback(shutil.rmtree, directory, True)
    door = w.Door(directory)
    stack.callback(door.stop)
    page = stack.enter_context(w.Page(None, door.url))
    page.wait_key_wait()
    page.wait_for(lambda: door.mvgen() is not None, "mvgen")
    mvgen = w.Mvgen(door.mvgen())
    page.drive(h.GATE + h.personal_steps()[:1])
    page.wait_prompt(NAME)
    page.wait_for(lambda: mvgen.idle(0), "mvgen to wait")
    mvgen.rebase(0)

    def sample(key):
        elapsed = page_sample(page, key)
        mvgen.typed += len(key)
        page.wait_for(lambda: mvgen.idle(mvgen.typed), "mvgen to wait")
        return elapsed
    return sample


def browser_to_cat(stack):
    """The same page to websocketd running cat, which sends each message
    straight back: what the browser and websocketd cost on their own."""
    reason = w.skip_without_browser_or_door()
    if reason:
        raise RuntimeError(reason)
    port = w.free_port()
    server = subprocess.Popen([w.WEBSOCKETD, "--binary", "--address=127.0.0.1",
                               "--port=%d" % port, "--staticdir=" + w.PAGE, "/bin/cat"],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    stack.callback(lambda: (server.terminate(), server.wait()))
    deadline = time.monotonic() + w.deadlines.seconds(10)
    while True:
        try:
            w.socket.create_connection(("127.0.0.1", port), timeout=1).close()
            break
        except OSError:
            if time.monotonic() > deadline:
                raise RuntimeError("websocketd with cat does not listen")
            time.sleep(0.01)
    page = stack.enter_context(w.Page(None, "http://127.0.0.1:%d/" % port))
    page.wait_for(lambda: page.browser.evaluate("window.mvgenDoor.socket.readyState === 1"),
                  "the connection")
    return lambda key: page_sample(page, key)


PATHS = [("browser (web door)", browser), ("browser to cat", browser_to_cat),
         ("telnet", telnet), ("SSH", ssh)]


def main(argv):
    samples = 500
    if len(argv) == 3 and argv[1] == "--samples" and argv[2].isdigit():
        samples = int(argv[2])
    elif len(argv) != 1:
        sys.stderr.write("usage: door_latency.py [--samples N]\n")
        return 2
    print("8. Key-to-echo latency through the doors, over the loopback, %d keys each, in turn "
          "(median, 99th percentile)" % samples)
    with contextlib.ExitStack() as stack:
        samplers = []
        for name, setup in PATHS:
            try:
                samplers.append((name, setup(stack)))
            except Exception as error:  # a door missing here is left out of the figures
                print("   %-19s not measured: %s" % (name, str(error).splitlines()[0]))
        times = {name: [] for name, _ in samplers}
        for index in range(samples):
            for name, sample in samplers:
                times[name].append(sample(KEYS[index % 2]))
    results = {name: summary(values) for name, values in times.items()}
    for name, _ in PATHS:
        if name in results:
            print("   %-19s median %6.2f ms, p99 %6.2f ms" % ((name,) + results[name]))
    web = results.get("browser (web door)")
    for name in ("telnet", "SSH"):
        if web and name in results:
            print("   browser / %-8s median %.2f x, p99 %.2f x" %
                  (name, web[0] / results[name][0], web[1] / results[name][1]))
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
