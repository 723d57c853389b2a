#!/usr/bin/env python3
"""The lock analysis refuses locks taken against their ACQUIRED_AFTER annotations: it
passes test/build/lockorder_inversion.cpp as it stands and fails it with each inversion
switched on, naming the lock that must come first. Runs the analysis exactly as
contrib/check-thread-safety.py does, with the flags the build gives the memory pool's
unit (or its batch's, in a unity build). Exits with 77 (skipped) when Clang is not
installed. Standard library only.

    lockorder.py <contrib/check-thread-safety.py> <build-dir> <lockorder_inversion.cpp>
"""

import importlib.util
import json
import os
import shutil
import subprocess
import sys

# Each switch of the source, and the text the analysis must report for it.
INVERSIONS = [
    ("INVERT_POOL_THEN_MAIN", "mutex 'cs_main' must be acquired before 'cs'"),
    ("INVERT_BLOCKFILE_THEN_MAIN", "mutex 'cs_main' must be acquired before 'cs_LastBlockFile'"),
]


def compiles_memory_pool(entry):
    """The unit is src/txmempool.cpp, or a unity build's batch that includes it."""
    path = entry["file"].replace(os.sep, "/")
    if path.endswith("/src/txmempool.cpp"):
        return True
    if not path.endswith(".cxx"):
        return False
    with open(os.path.join(entry["directory"], entry["file"]), encoding="utf-8") as f:
        return any(line.startswith("#include") and line.rstrip().endswith('/src/txmempool.cpp"') for line in f)


def main():
    checker_path, build, source = sys.argv[1:4]
    spec = importlib.util.spec_from_file_location("check_thread_safety", checker_path)
    checker = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(checker)

    clang = os.environ.get("CLANGXX", "clang++")
    if shutil.which(clang) is None:
        print(f"SKIP: {clang} is not installed")
        return 77

    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    entry = next((e for e in entries if compiles_memory_pool(e)), None)
    if entry is None:
        print("FAIL: no compile command for src/txmempool.cpp in " + build)
        return 1
    command = [os.path.abspath(source) if arg == entry["file"] else arg
               for arg in checker.clang_command(entry, clang)]
    if os.path.abspath(source) not in command:
        print("FAIL: the compile command of src/txmempool.cpp does not name its source")
        return 1

    def analyse(defines):
        proc = subprocess.run(command + ["-D" + d for d in defines], cwd=entry["directory"],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
        return proc.returncode, proc.stdout

    failures = []
    code, output = analyse([])
    if code != 0:
        failures.append("the locks in list order fail the analysis:\n" + output)
    for define, expected in INVERSIONS:
        code, output = analyse([define])
        if code == 0:
            failures.append(f"{define}: the inversion passes the analysis")
        elif expected not in output:
            failures.append(f"{define}: the analysis failed without reporting \"{expected}\":\n{output}")

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
