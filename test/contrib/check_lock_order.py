#!/usr/bin/env python3
"""contrib/check-lock-order.py on a small source tree: sync.h's lock types with their rows
pass; a mutex of the standard library, Boost or POSIX anywhere in src/ fails, tests included,
named with its file and line; comments and strings that name one do not count.

    python3 test/contrib/check_lock_order.py contrib/check-lock-order.py
"""

import os
import subprocess
import sys
import tempfile

LIST = """# The lock order

| Lock | Declared in | Taken while it is held |
| --- | --- | --- |
| `cs_table` | `src/table.h` | nothing |
"""

GOOD = '''#include "sync.h"
// A std::mutex would not do here: the checker sees only sync.h's types.
extern CMutex cs_table;
const char* pszHelp = "boost::mutex";
'''

# A source that each declares one raw mutex, and where.
BAD = [
    ("src/wallet/notify.cpp", "void F() {\n    std::mutex m;\n}\n", "src/wallet/notify.cpp:2: std::mutex"),
    ("src/net.cpp", "static boost::mutex m;\n", "src/net.cpp:1: boost::mutex"),
    ("src/test/helper.h", "#include <mutex>\nstd::recursive_mutex m;\n", "src/test/helper.h:2: std::recursive_mutex"),
    ("src/db.cpp", "std::shared_mutex m;\n", "src/db.cpp:1: std::shared_mutex"),
    ("src/posix.cpp", "pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;\n", "src/posix.cpp:1: pthread_mutex_t"),
]


def write(root, path, text):
    os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
    with open(os.path.join(root, path), "w", encoding="utf-8") as f:
        f.write(text)


def check(checker, files):
    with tempfile.TemporaryDirectory() as root:
        write(root, "doc/lockorder.md", LIST)
        write(root, "src/table.h", GOOD)
        # The lock types themselves hold the raw mutexes.
        write(root, "src/sync.h", "class CMutex { std::mutex m; };\n")
        for path, text in files:
            write(root, path, text)
        proc = subprocess.run([sys.executable, checker, root], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True)
        return proc.returncode, proc.stdout


def main():
    checker = sys.argv[1]
    failures = []
    code, output = check(checker, [])
    if code != 0:
        failures.append("the good tree fails:\n" + output)
    for path, text, expected in BAD:
        code, output = check(checker, [(path, text)])
        if code == 0 or expected not in output:
            failures.append("%s: expected a failure naming %r, got %d:\n%s" % (path, expected, code, output))
    for failure in failures:
        print("FAIL: " + failure)
    print("check_lock_order: %d cases, %d failed" % (len(BAD) + 1, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
