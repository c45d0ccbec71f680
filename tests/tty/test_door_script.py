"""The door script on its own, in a terminal, around a stand-in for mvgen
that records what it was handed and then writes a form, writes none, or
takes its time: the state named by a relative path, a spool on another file
system, a node lock the door cannot open, Ctrl+C or Ctrl+\\ before mvgen has
the terminal, directories left by a door that was killed, options mvgen
refuses, and the environment mvgen gets. The door's standard error goes to
a log, as under BBS software, and the system log is out of reach (in a
mount namespace of the test's own where the machine has one), so that what
the door tells the sysop is found there."""

import os
import pwd
import re
import shlex
import shutil
import tempfile
import unittest

import tty_harness as h

DOOR = os.path.join(os.path.dirname(os.path.dirname(h.HERE)), "door", "mvgen-door")
OUT_OF_ORDER = "This door is out of order. Please call again later."
FORM = b"the form\r\n"
UNSHARE = shutil.which("unshare")

STAND_IN = """#!/bin/sh
case " $* " in *" --version "*) exit 0 ;; esac
cat /proc/$$/environ > {records}/environ
pwd > {records}/cwd
{action}
"""
WRITES_A_FORM = "printf 'the form\\r\\n' > APPLY.FRM"
WRITES_NONE = ":"
TAKES_ITS_TIME = "touch {records}/started; exec sleep 60"


class DoorScript(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="mvgen-door-script-")
        self.addCleanup(shutil.rmtree, self.directory, True)
        self.state = os.path.join(self.directory, "state")
        self.calls = os.path.join(self.state, "calls")
        self.spool = os.path.join(self.state, "spool")
        self.records = os.path.join(self.directory, "records")
        os.makedirs(self.records)
        self.log = os.path.join(self.directory, "door.log")

    def stand_in(self, action):
        path = os.path.join(self.directory, "mvgen")
        with open(path, "w") as stream:
            stream.write(STAND_IN.format(records=shlex.quote(self.records),
                                         action=action.format(records=shlex.quote(self.records))))
        os.chmod(path, 0o755)
        return path

    def door(self, *arguments, action=WRITES_A_FORM, mvgen=None, state=None, environment=(),
             set_up="", after=""):
        """A session whose terminal runs the door, from this test's directory,
        with the stand-in (or `mvgen`). `set_up` and `after` are shell
        commands run before and after the door, in the namespace where the
        system log is out of reach (a private one when the machine has a
        system log or `set_up` mounts something)."""
        mvgen = mvgen or self.stand_in(action)
        command = [DOOR, "--state", state or self.state, "--mvgen", mvgen, *arguments]
        private = os.path.exists("/dev/log") or "mount" in set_up
        if private and (os.geteuid() != 0 or not UNSHARE):
            self.skipTest("needs root and unshare for a mount namespace of the test's own")
        hide_log = "mount --bind /dev/null /dev/log || exit 99\n" if os.path.exists("/dev/log") else ""
        run = ('"$@" 2>>%s\nstatus=$?\n%s\nexit $status\n' % (shlex.quote(self.log), after) if after
               else 'exec "$@" 2>>%s\n' % shlex.quote(self.log))
        script = "cd %s || exit 99\n%s%s\n%s" % (shlex.quote(self.directory), hide_log, set_up, run)
        wrapper = ["/usr/bin/env", *environment, "/bin/sh", "-c", script, "sh", *command]
        if private:
            wrapper = [UNSHARE, "--mount", "--propagation", "private"] + wrapper
        session = h.Session(via=lambda _session, _command: wrapper)
        self.addCleanup(session.close)
        return session

    def end(self, session):
        """Waits for the door to end; its exit status."""
        session.wait_for(lambda: not session.child.isalive(), "the door to end")
        session.check(session.child.signalstatus is None,
                      "the door was killed by signal %r" % session.child.signalstatus)
        return session.child.exitstatus

    def screen(self, session):
        return "\n".join(session.display())

    def told_the_sysop(self):
        try:
            with open(self.log) as stream:
                return stream.read()
        except FileNotFoundError:
            return ""

    def recorded(self, name):
        try:
            with open(os.path.join(self.records, name), "rb") as stream:
                return stream.read()
        except FileNotFoundError:
            return None

    def listing(self, directory):
        return sorted(os.listdir(directory)) if os.path.isdir(directory) else []

    def check_spooled(self, names, node="1", form=FORM, spool=None):
        spool = spool or self.spool
        self.assertEqual(len(names), 1, names)
        self.assertRegex(names[0], r"^\d{8}-\d{6}-node%s-[A-Za-z0-9]{6}-APPLY\.FRM$" % node)
        with open(os.path.join(spool, names[0]), "rb") as stream:
            self.assertEqual(stream.read(), form)

    def test_a_relative_state_still_gets_the_form_spooled(self):
        session = self.door("--nodes", "1", state="state")
        self.assertEqual(self.end(session), 0, session.dump())
        self.check_spooled(self.listing(self.spool))
        self.assertEqual(self.listing(self.calls), [])

    def test_a_spool_on_another_file_system_gets_the_form_whole(self):
        # The spool is a tmpfs of the door's own namespace: what it holds is
        # copied out once the door has ended, dot files included.
        out = os.path.join(self.directory, "spooled")
        os.makedirs(out)
        os.makedirs(self.spool)
        session = self.door("--nodes", "1",
                            set_up="mount -t tmpfs tmpfs %s || exit 99" % shlex.quote(self.spool),
                            after="cp -a %s/. %s" % (shlex.quote(self.spool), shlex.quote(out)))
        self.assertEqual(self.end(session), 0, session.dump() + self.told_the_sysop())
        self.check_spooled(self.listing(out), spool=out)
        self.assertEqual(self.listing(self.calls), [])
        self.assertEqual(self.told_the_sysop(), "")

    def test_a_form_that_cannot_be_spooled_is_kept_and_told_to_the_sysop(self):
        # A spool the door cannot write to: read-only for root too.
        os.makedirs(self.spool)
        os.chmod(self.spool, 0o500)
        spool = shlex.quote(self.spool)
        read_only = "mount --bind %s %s && mount -o remount,bind,ro %s || exit 99" % (
            spool, spool, spool)
        session = self.door("--nodes", "1", set_up=read_only if os.geteuid() == 0 else "")
        self.end(session)
        kept = self.listing(self.calls)
        self.assertEqual(len(kept), 1, kept)
        self.assertIn("could not put %s/%s/APPLY.FRM" % (self.calls, kept[0]),
                      self.told_the_sysop())
        self.assertNotIn("mvgen-door", self.screen(session))

    def test_a_node_whose_lock_cannot_be_opened_is_skipped(self):
        # A directory where the lock should be: nobody opens it for writing,
        # root included.
        os.makedirs(os.path.join(self.state, "nodes", "1"))
        session = self.door("--nodes", "2")
        self.assertEqual(self.end(session), 0, session.dump())
        self.assertTrue(self.recorded("cwd").decode().startswith(
            os.path.join(self.calls, "node2.")), self.recorded("cwd"))
        self.check_spooled(self.listing(self.spool), node="2")
        self.assertIn("cannot open the lock %s/nodes/1: node 1 skipped" % self.state,
                      self.told_the_sysop())
        self.assertEqual(self.screen(session).strip(), "", session.dump())

    def test_a_break_key_before_mvgen_has_the_terminal_leaves_nothing(self):
        for key in ("ctrl_c", "ctrl_backslash"):
            with self.subTest(key=key):
                os.makedirs(self.calls, exist_ok=True)
                session = self.door("--nodes", "1", action=TAKES_ITS_TIME)
                session.wait_for(lambda: self.recorded("started") is not None,
                                 "the stand-in to start")
                self.assertEqual(len(self.listing(self.calls)), 1)
                session.send(h.KEY[key])
                self.assertGreater(self.end(session), 128, session.dump())
                self.assertEqual(self.listing(self.calls), [])
                os.remove(os.path.join(self.records, "started"))

    def test_directories_left_by_a_killed_door_of_the_node_are_tidied(self):
        # Node 1's two: one without a form, one whose form was finished
        # (spooled now); node 2's, whose lock this call does not hold, stays.
        for name, content in (("node1.AbC123", None), ("node1.DeF456", b"a finished form\r\n"),
                              ("node2.GhI789", None)):
            os.makedirs(os.path.join(self.calls, name))
            if content:
                with open(os.path.join(self.calls, name, "APPLY.FRM"), "wb") as stream:
                    stream.write(content)
        session = self.door("--nodes", "2", action=WRITES_NONE)
        self.assertEqual(self.end(session), 0, session.dump())
        self.assertEqual(self.listing(self.calls), ["node2.GhI789"])
        spooled = self.listing(self.spool)
        self.check_spooled(spooled, form=b"a finished form\r\n")
        self.assertIn("-DeF456-", spooled[0])

    def test_options_mvgen_would_refuse_are_the_sysops_to_read(self):
        cases = [(["--idle-limit", "86401"], "invalid idle limit '86401'"),
                 (["--idle-limit", "10x"], "invalid idle limit '10x'"),
                 (["--", "--no-such-option"], "unknown option '--no-such-option'"),
                 (["--nodes", "0"], "--nodes 0 is not a count"),
                 (["--frobnicate", "1"], "unknown option --frobnicate"),
                 (["--locale"], "--locale needs a value")]
        for arguments, reason in cases:
            with self.subTest(arguments=arguments):
                if os.path.exists(self.log):
                    os.remove(self.log)
                session = self.door(*arguments, mvgen=h.BINARY)
                self.assertEqual(self.end(session), 2, session.dump())
                self.assertEqual(self.screen(session).strip(), OUT_OF_ORDER, session.dump())
                self.assertIn(reason, self.told_the_sysop())
                self.assertFalse(os.path.isdir(self.calls) and self.listing(self.calls))

    def test_mvgen_gets_only_the_environment_the_door_means_it_to(self):
        let_through = ["LD_PRELOAD=libc.so.6", "LD_LIBRARY_PATH=/nonexistent",
                       "TERMINFO=/tmp/crafted", "TERMINFO_DIRS=/tmp/crafted", "TZ=EST5",
                       "HOME=/tmp/elsewhere", "LANGUAGE=fr", "MVGEN_ANYTHING=1", "LC_ALL=C.UTF-8"]
        home = pwd.getpwuid(os.getuid()).pw_dir
        for term, passed in (("xterm-256color", "xterm-256color"), ("../../tmp/crafted", None),
                             ("-x", None), ("", None)):
            with self.subTest(term=term):
                session = self.door("--nodes", "1", action=WRITES_NONE,
                                    environment=let_through + ["TERM=" + term])
                self.assertEqual(self.end(session), 0, session.dump())
                environ = dict(entry.split("=", 1) for entry in
                               self.recorded("environ").decode().split("\0") if entry)
                expected = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": home,
                            "LANG": "C.UTF-8"}
                if passed:
                    expected["TERM"] = passed
                self.assertEqual(environ, expected)


if __name__ == "__main__":
    unittest.main()
