#!/usr/bin/env python3
"""contrib/list-globals.py --check on a small source tree: what it accepts, what it refuses.

    python3 test/contrib/list_globals.py contrib/list-globals.py
"""

import os
import subprocess
import sys
import tempfile

# Headers that keep the rule, each way the rule can be kept.
GOOD = '''
#include "sync.h"

/** Guards the table; a leaf lock. */
extern CCriticalSection csTable;
/** The table. Owner: start-up fills it. */
extern std::map<int, int> mapTable GUARDED_BY(csTable);
/** Set by the import thread. */
extern std::atomic<bool> fBusy;
/** Fixed at build time. */
extern const char* const pszName;
extern const std::string strName;
/** Two counters; constant after start-up, which sets them. */
extern int nFirst;
extern int nSecond;

// --- Cache (owner: start-up creates it; replaced only under cs_main) ------------------

extern CCache* pcache;
void NotAnObject(int n);
extern void AlsoNotAnObject();
'''

# One faulty object each, and the message expected (among others about the same object).
BAD = [
    ("extern int nNoComment GUARDED_BY(cs);\n", "nNoComment: no comment of its own"),
    ("/** A number. Owner: start-up. */\nextern int nNoGuard;\n", "nNoGuard: no guard"),
    ("/** A number, under cs. */\nextern int nNoOwner;\n", "nNoOwner: no owner"),
    ("/** The run's comment is not the next run's. Owner: tests; constant. */\nextern int nA;\n\nextern int nB;\n",
     "nB: no comment of its own"),
    # A pointer to constant text that may itself change is no constant.
    ("/** Owner: start-up. */\nextern const char* pszText;\n", "pszText: no guard"),
]


def run(script, root):
    return subprocess.run([sys.executable, script, "--check", root], capture_output=True, text=True)


def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    script = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as root:
        write(root, "src/good.h", GOOD)
        # Test helpers are not the daemon's objects.
        write(root, "src/test/helper.h", "extern int nHelper;\n")
        result = run(script, root)
        if result.returncode != 0 or result.stderr:
            failures.append("good tree refused: " + result.stderr)
        if "8 process-wide objects" not in result.stdout:
            failures.append("good tree: " + result.stdout)

        for i, (text, expected) in enumerate(BAD):
            write(root, "src/bad.h", text)
            result = run(script, root)
            name = expected.split(":")[0]
            lines = result.stderr.splitlines()
            if result.returncode != 1 or expected not in result.stderr or \
                    not all(": %s: " % name in line for line in lines):
                failures.append("case %d: expected only %r, got status %d: %s"
                                % (i, expected, result.returncode, result.stderr))
    for text in failures:
        print(text)
    print("%d passed, %d failed" % (1 + len(BAD) - len(failures), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
