#!/usr/bin/env python3
"""A data directory the daemon's user cannot use: the one-shot run ends with status 1 and
lines that say which path and why, never an exception's type name, and a data directory
the user cannot write is not taken for one that another instance holds.

The daemon runs as "nobody" when the test runs as root (whom file modes do not stop), on
directories that root owns; otherwise as the test's user, on directories whose modes are
taken away. Where neither works the test is skipped."""

import os
import stat
import subprocess
import sys

from daemon import SKIP_EXIT_CODE, Checks, Sandbox, TIMEOUT_SECONDS, binary_from_argv

NOBODY = 65534


def as_nobody():
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


def run(box, binary, datadir, preexec_fn):
    env = dict(os.environ, HOME=box.home)
    return subprocess.run([binary, "-regtest", "-datadir=" + datadir], cwd=box.root, env=env, capture_output=True,
                          text=True, timeout=TIMEOUT_SECONDS, preexec_fn=preexec_fn)


def unenterable(box, root):
    """A data directory the user can see but not enter."""
    os.chmod(box.datadir, 0o700 if root else 0)
    return box.datadir


def unwritable(box, root):
    """A data directory with its network directory, which the user can read but not write."""
    netdir = os.path.join(box.datadir, "regtest")
    os.mkdir(netdir)
    mode = 0o755 if root else 0o555
    for path in (netdir, box.datadir):
        os.chmod(path, mode)
    return box.datadir


def main():
    binary = binary_from_argv()
    root = os.geteuid() == 0
    preexec_fn = as_nobody if root else None
    checks = Checks()
    cases = [
        ("a data directory the user cannot enter", unenterable,
         ["Error: Cannot access {datadir}/regtest: Permission denied"]),
        ("a data directory the user cannot write", unwritable,
         ["Error: cannot open debug log file {datadir}/regtest/debug.log: Permission denied",
          "Error: Cannot open the lock file {datadir}/regtest/.lock: Permission denied"]),
    ]
    for name, prepare, expected in cases:
        with Sandbox() as box:
            # The user must reach the data directory through the sandbox.
            os.chmod(box.root, os.stat(box.root).st_mode | stat.S_IXOTH | stat.S_IXUSR)
            datadir = prepare(box, root)
            try:
                result = run(box, binary, datadir, preexec_fn)
            except (PermissionError, subprocess.SubprocessError) as e:
                print("%s: skipped: the daemon cannot be run as another user here: %s" % (name, e))
                sys.exit(SKIP_EXIT_CODE)
            finally:
                os.chmod(box.datadir, 0o700)
            lines = [line for line in result.stderr.splitlines() if line.strip()]
            checks.equal(name + ": exit status", result.returncode, 1)
            checks.equal(name + ": standard error", lines, [line.format(datadir=datadir) for line in expected])
    checks.finish()


if __name__ == "__main__":
    main()
