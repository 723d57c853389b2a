#!/usr/bin/env python3
"""Runs Clang's thread-safety analysis over every translation unit of a build.

Reads compile_commands.json of an existing build directory, swaps the compiler for
clang++ in syntax-only mode with -Wthread-safety and -Wthread-safety-beta as errors, and
reports every unit that fails. Exits non-zero when any does. The beta group is the one
that checks the lock order written with ACQUIRED_AFTER and ACQUIRED_BEFORE
(doc/lockorder.md).

Clang builds of this tree compile with the same flags (--print-flags gives them to CMake),
so a unit that such a build compiled was analysed already: --skip-built <dir> leaves out
every unit whose object exists in that build directory.

    contrib/check-thread-safety.py [build-dir] [--clang clang++] [--jobs N] [--skip-built DIR]
    contrib/check-thread-safety.py --print-flags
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


ANALYSIS_FLAGS = ["-Wthread-safety", "-Wthread-safety-beta", "-Werror=thread-safety", "-Werror=thread-safety-beta",
                  # Handing a guarded table to a function that locks it itself is the
                  # options loader's contract; everything else stays an error.
                  "-Wno-thread-safety-reference"]


def arguments(entry):
    return entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])


def clang_command(entry, clang):
    args = arguments(entry)
    out = [clang, "-fsyntax-only"] + ANALYSIS_FLAGS + ["-Wno-unknown-warning-option"]
    skip = False
    for i, arg in enumerate(args[1:], 1):
        if skip:
            skip = False
            continue
        if arg == "-o":
            skip = True
            continue
        # A GCC build's precompiled header sits beside the header it was made from: the
        # front end's own -include reads the header's text, where the driver's would take
        # the GCC file for a PCH of its own and fail.
        if arg == "-include" and i + 1 < len(args) and args[i + 1].endswith("cmake_pch.hxx"):
            out += ["-Xclang", "-include", "-Xclang", args[i + 1]]
            skip = True
            continue
        if arg == "-c" or arg in DROP_FLAGS or arg.startswith("-fsanitize"):
            continue
        out.append(arg)
    return out


def read_entries(build):
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        return json.load(f)


def unit_key(entry):
    """What a unit compiles: its source, or for a batch of a unity build (a generated file
    of each build directory) the sources it includes."""
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if not path.endswith(".cxx"):
        return path
    with open(path, encoding="utf-8") as f:
        return tuple(line.strip() for line in f if line.startswith("#include"))


def built_sources(build):
    """The units whose object a build directory holds."""
    built = set()
    for entry in read_entries(build):
        args = arguments(entry)
        output = entry.get("output") or (args[args.index("-o") + 1] if "-o" in args else None)
        if output and os.path.exists(os.path.join(entry["directory"], output)):
            built.add(unit_key(entry))
    return built


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--clang", default=os.environ.get("CLANGXX", "clang++"))
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    parser.add_argument("--skip-built", metavar="DIR", help="a Clang build of this tree whose units are skipped")
    parser.add_argument("--print-flags", action="store_true", help="print the analysis flags, one a line")
    opts = parser.parse_args()
    if opts.print_flags:
        print("\n".join(ANALYSIS_FLAGS))
        return 0

    try:
        entries = read_entries(opts.build)
        skipped = built_sources(opts.skip_built) if opts.skip_built else set()
    except OSError as e:
        print(f"check-thread-safety: cannot read a compile database: {e}", file=sys.stderr)
        return 2
    entries = [e for e in entries if e["file"].endswith((".cpp", ".cxx"))]
    total = len(entries)
    entries = [e for e in entries if unit_key(e) not in skipped]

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
    print(f"check-thread-safety: {len(entries)} units, {failures} failed" +
          (f" ({total - len(entries)} more analysed as {opts.skip_built} compiled them)" if opts.skip_built else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
