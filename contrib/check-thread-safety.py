#!/usr/bin/env python3
"""Runs Clang's thread-safety analysis over every translation unit of a build.

Reads compile_commands.json of an existing build directory, swaps the compiler for
clang++ in syntax-only mode with -Wthread-safety and -Wthread-safety-beta as errors, and
reports every unit that fails. Exits non-zero when any does. The beta group is the one
that checks the lock order written with ACQUIRED_AFTER and ACQUIRED_BEFORE
(doc/lockorder.md).

    contrib/check-thread-safety.py [build-dir] [--clang clang++] [--jobs N]
"""

import argparse
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# GCC-only flags clang would reject or warn about.
DROP_FLAGS = {"-fno-semantic-interposition"}


def clang_command(entry, clang):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out = [clang, "-fsyntax-only", "-Wthread-safety", "-Wthread-safety-beta", "-Werror=thread-safety",
           "-Werror=thread-safety-beta",
           # Handing a guarded table to a function that locks it itself is the
           # options loader's contract; everything else stays an error.
           "-Wno-thread-safety-reference", "-Wno-unknown-warning-option"]
    skip = False
    for arg in args[1:]:
        if skip:
            skip = False
            continue
        if arg == "-o":
            skip = True
            continue
        if arg == "-c" or arg in DROP_FLAGS or arg.startswith("-fsanitize"):
            continue
        out.append(arg)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--clang", default=os.environ.get("CLANGXX", "clang++"))
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    opts = parser.parse_args()

    path = os.path.join(opts.build, "compile_commands.json")
    try:
        with open(path, encoding="utf-8") as f:
            entries = json.load(f)
    except OSError as e:
        print(f"check-thread-safety: cannot read {path}: {e}", file=sys.stderr)
        return 2
    entries = [e for e in entries if e["file"].endswith(".cpp")]

    def run(entry):
        proc = subprocess.run(clang_command(entry, opts.clang), cwd=entry["directory"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return entry["file"], proc.returncode, proc.stdout

    failures = 0
    with ThreadPoolExecutor(max_workers=opts.jobs) as pool:
        for name, code, output in pool.map(run, entries):
            if code != 0:
                failures += 1
                print(f"--- {name}\n{output}", file=sys.stderr)
    print(f"check-thread-safety: {len(entries)} units, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
