"""Runs the zelquentd binary for the daemon tests: bounded in time, in a temporary
home and data directory that are removed afterwards. Standard library only."""

import difflib
import os
import shutil
import subprocess
import sys
import tempfile

TIMEOUT_SECONDS = 60


class Sandbox:
    """A temporary HOME (so the default data directory is never the user's) and an
    empty data directory inside it."""

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="zelq-functional-")
        self.home = os.path.join(self.root, "home")
        self.datadir = os.path.join(self.root, "data")
        os.mkdir(self.home)
        os.mkdir(self.datadir)
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.root, ignore_errors=True)
        return False

    def run(self, binary, args):
        env = dict(os.environ, HOME=self.home)
        return subprocess.run([binary] + args, cwd=self.root, env=env, capture_output=True,
                              text=True, timeout=TIMEOUT_SECONDS)


def binary_from_argv():
    if len(sys.argv) != 2:
        sys.exit("usage: %s <path to zelquentd>" % sys.argv[0])
    return os.path.abspath(sys.argv[1])


class Checks:
    """Collects failures so one run reports all of them; exits non-zero if any."""

    def __init__(self):
        self.failures = []

    def equal(self, what, got, expected):
        if got == expected:
            return
        if isinstance(got, str) and isinstance(expected, str) and "\n" in expected:
            diff = difflib.unified_diff(expected.splitlines(True), got.splitlines(True), "expected", "got")
            self.failures.append("%s:\n%s" % (what, "".join(diff)))
        else:
            self.failures.append("%s:\n  expected %r\n  got      %r" % (what, expected, got))

    def true(self, what, cond):
        if not cond:
            self.failures.append(what)

    def finish(self):
        for failure in self.failures:
            print("FAIL: " + failure)
        if self.failures:
            sys.exit(1)
        print("ok")
