"""Runs mvgen as the foreground job of the terminal it is started on, the way
a job-control shell does, and records what the tests need to know about it.

Usage: run_foreground.py RECORD_DIR BINARY [ARGUMENT...]

Writes into RECORD_DIR:
  before.json  the terminal's modes before mvgen starts
  pid          mvgen's process id, once it runs
  after.json   the terminal's modes once mvgen has ended (null if the
               terminal is gone)
  status.json  {"exit": code} or {"signal": number}; written last

mvgen gets a process group of its own, so that a SIGTSTP really stops it
(a stop signal is dropped for an orphaned group, which mvgen's group would be
if it shared the group of this session leader).

With MVGEN_TEST_HOLD=1 mvgen starts only once RECORD_DIR/go exists, so that
keys can be typed while the terminal is still in the shell's modes.

With MVGEN_TEST_OUTPUT=PATH mvgen's standard output goes to the file PATH
instead of the terminal. With MVGEN_TEST_IGNORED=INT,HUP mvgen is started
with those signals ignored, as nohup or a shell's background job starts it.

A hang-up signals only the session leader, this process. Like a shell, it
passes the SIGHUP on to mvgen; with MVGEN_TEST_KEEP_HUP=1 it keeps it, so
that mvgen learns of the hang-up only from its dead terminal.
"""

import json
import os
import signal
import sys
import termios
import time


def modes():
    try:
        attributes = termios.tcgetattr(0)
    except termios.error:
        return None
    attributes[6] = [c if isinstance(c, int) else c[0] for c in attributes[6]]
    return attributes


def record(directory, name, value):
    temporary = os.path.join(directory, name + ".tmp")
    with open(temporary, "w") as stream:
        json.dump(value, stream)
    os.rename(temporary, os.path.join(directory, name))


def main():
    directory, binary, arguments = sys.argv[1], sys.argv[2], sys.argv[3:]
    record(directory, "before.json", modes())
    if os.environ.get("MVGEN_TEST_HOLD") == "1":
        go = os.path.join(directory, "go")
        deadline = time.monotonic() + 30 * float(os.environ.get("MVGEN_TEST_TIME_SCALE", "1"))
        while not os.path.exists(go) and time.monotonic() < deadline:
            time.sleep(0.005)
    # This process must outlive a hang-up to report how mvgen ended, and must
    # take the terminal back from the background once mvgen is done.
    signal.signal(signal.SIGHUP, signal.SIG_IGN)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    pid = os.fork()
    if pid == 0:
        os.setpgid(0, 0)
        try:
            os.tcsetpgrp(0, os.getpgrp())
        except OSError:
            pass
        # Ignored dispositions would survive the exec.
        signal.signal(signal.SIGHUP, signal.SIG_DFL)
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        # mvgen keeps a break signal ignored that it was started with ignored
        # (as under a background job); the tests want the terminal's unless
        # they ask for that start.
        signal.signal(signal.SIGINT, signal.SIG_DFL)
        signal.signal(signal.SIGQUIT, signal.SIG_DFL)
        for name in filter(None, os.environ.get("MVGEN_TEST_IGNORED", "").split(",")):
            signal.signal(getattr(signal, "SIG" + name), signal.SIG_IGN)
        output = os.environ.get("MVGEN_TEST_OUTPUT")
        if output:
            descriptor = os.open(output, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            os.dup2(descriptor, 1)
            os.close(descriptor)
        os.execv(binary, [binary, *arguments])
    if os.environ.get("MVGEN_TEST_KEEP_HUP") != "1":
        def pass_on(number, frame):
            try:
                os.kill(pid, number)
            except ProcessLookupError:
                pass  # mvgen ended and was waited for already
        signal.signal(signal.SIGHUP, pass_on)
    try:
        os.setpgid(pid, pid)
    except OSError:
        pass  # the child has done it already
    try:
        os.tcsetpgrp(0, pid)
    except OSError:
        pass
    with open(os.path.join(directory, "pid"), "w") as stream:
        stream.write(str(pid))
    _, status = os.waitpid(pid, 0)
    try:
        os.tcsetpgrp(0, os.getpgrp())
    except OSError:
        pass
    record(directory, "after.json", modes())
    if os.WIFSIGNALED(status):
        record(directory, "status.json", {"signal": os.WTERMSIG(status)})
    else:
        record(directory, "status.json", {"exit": os.WEXITSTATUS(status)})


if __name__ == "__main__":
    main()
