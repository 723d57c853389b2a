#!/usr/bin/env python3
"""Golden-file tests of `zelquentd -help`, `-help -help-debug` and `-version`.

The golden files hold the output byte for byte except for two build- and machine-
dependent parts, checked here on their own: the version line (build text, commit id and
date) and the -par entry, whose range starts at minus the machine's thread count.
"""

import os
import re

from daemon import Checks, Sandbox, binary_from_argv

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
HEADER = re.compile(r"ZELQuent Core Daemon version v1\.0\.0\.0"
                    r"(-g[0-9a-f]{7,40} \(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4}\))?\n")
PAR_TEXT = ("Set the number of script verification threads (%d to 16, 0 = auto, "
            "<0 = leave that many cores free, default: 0)")
PAR_ENTRY = re.compile(r"  -par=<n>\n       (.*?)\n\n", re.S)


def wrap(text, width=72, indent=7):
    """The help's paragraph wrap: split at blanks, a line holds at most width characters."""
    out, col = "", 0
    for word in text.split():
        if col and col + len(word) > width:
            out += "\n" + " " * indent
            col = 0
        elif col:
            out += " "
        out += word
        col += len(word) + 1
    return out


def normalise(checks, what, text):
    match = HEADER.match(text)
    checks.true("%s: version line %r" % (what, text.split("\n", 1)[0]), match is not None)
    if match:
        text = "@VERSION@\n" + text[match.end():]
    par = PAR_ENTRY.search(text)
    if par:
        threads = re.search(r"\((-\d+) to 16,", par.group(1))
        checks.true("%s: -par range %r" % (what, par.group(1)), threads is not None and int(threads.group(1)) < 0)
        if threads:
            checks.equal(what + ": -par entry", par.group(1), wrap(PAR_TEXT % int(threads.group(1))))
        text = text[:par.start(1)] + "@PAR@" + text[par.end(1):]
    return text


def golden(name):
    with open(os.path.join(DATA, name), encoding="utf-8") as f:
        return f.read()


def count_entries(text):
    return sum(1 for line in text.split("\n") if line.startswith("  -"))


def main():
    binary = binary_from_argv()
    checks = Checks()
    with Sandbox() as box:
        cases = [
            (["-help"], "help.txt", 125),
            (["-?"], "help.txt", 125),
            (["-help", "-help-debug"], "help-debug.txt", 150),
            (["-help", "-help-debug=0"], "help.txt", 125),
            (["-version"], "version.txt", 0),
            # -version wins: the licence, without usage or option help.
            (["-help", "-version"], "version.txt", 0),
        ]
        for args, name, entries in cases:
            what = " ".join(args)
            result = box.run(binary, args)
            # The help and version requests end the process with status 1.
            checks.equal(what + ": exit status", result.returncode, 1)
            checks.equal(what + ": standard error", result.stderr, "")
            checks.equal(what + ": output", normalise(checks, what, result.stdout), golden(name))
            checks.equal(what + ": entries", count_entries(result.stdout), entries)
        # Nothing else ran: no data directory was made, no log written.
        checks.equal("files left by -help", os.listdir(box.home) + os.listdir(box.datadir), [])
    checks.finish()


if __name__ == "__main__":
    main()
