#!/usr/bin/env python3
"""Start-up on a damaged data directory: a regression-test node with a short chain is
stopped, one file or directory of its data directory is damaged at a time, and it is
started again. Each case ends one of two ways, which the table names:
- "error": exit status 1 with a one-line error on the standard error (naming -reindex
  where a rebuild mends it);
- "start": a clean start with the damage logged, and a clean stop after which the file is
  written anew (a directory in a file's place is left as it is, its write failure logged).
Never a signal, never a hang, and never a block file written over: every byte the block
files held before is still there afterwards (a start may append).

The damages: the block index and the chain state removed, emptied, both removed, a byte of
one of their tables flipped, a table cut short; each cache file (peers.dat, banlist.dat,
mncache.dat, mnpayments.dat, budget.dat) as a directory, as a 1 GiB sparse file, cut short
and with a byte flipped. ZELQ_DAMAGE_ALL=1 flips and cuts every table file of both
databases instead of the first:
    ZELQ_DAMAGE_ALL=1 test/functional/startup_damage.py build/src/zelquentd"""

import glob
import os
import shutil

from daemon import TestFailure, check, check_equal, main, require_chain
from daemon import DEFAULT_TIMEOUT

CHAIN = 20
CACHE_FILES = ["peers.dat", "banlist.dat", "mncache.dat", "mnpayments.dat", "budget.dat"]
HUGE = 1 << 30
# Documentation addresses (RFC 5737): banned only to have a ban list, never contacted.
BANNED = "192.0.2.1"
BANNED_LATER = "192.0.2.2"
ALL_TABLES = os.environ.get("ZELQ_DAMAGE_ALL", "") == "1"


def block_file_bytes(netdir):
    """What each block file holds, without the zeros of its pre-allocated tail."""
    held = {}
    for path in sorted(glob.glob(os.path.join(netdir, "blocks", "blk*.dat"))):
        with open(path, "rb") as f:
            held[os.path.basename(path)] = f.read().rstrip(b"\0")
    return held


def remove(path):
    shutil.rmtree(path)


def empty(path):
    shutil.rmtree(path)
    os.mkdir(path)


def as_directory(path):
    if os.path.exists(path):
        os.remove(path)
    os.mkdir(path)


def huge_sparse(path):
    with open(path, "wb") as f:
        f.truncate(HUGE)


def cut_short(path):
    size = os.path.getsize(path)
    with open(path, "r+b") as f:
        f.truncate(size // 2)


def flip_byte(path):
    size = os.path.getsize(path)
    with open(path, "r+b") as f:
        f.seek(size // 2)
        byte = f.read(1)
        f.seek(size // 2)
        f.write(bytes([byte[0] ^ 0x40]))


def tables(netdir, database):
    """The table files of a LevelDB directory, largest first."""
    found = glob.glob(os.path.join(netdir, database, "*.ldb")) + glob.glob(os.path.join(netdir, database, "*.log"))
    found = [path for path in found if os.path.getsize(path) > 0]
    found.sort(key=lambda path: -os.path.getsize(path))
    return found if ALL_TABLES else found[:1]


def cases(netdir):
    """(name, damage function over the data directory, expected outcome, text expected, the
    cache file damaged or None)."""
    index = os.path.join("blocks", "index")
    table = [
        ("block index removed", lambda d: remove(os.path.join(d, index)), "error", "-reindex", None),
        ("block index emptied", lambda d: empty(os.path.join(d, index)), "error", "-reindex", None),
        ("chain state removed", lambda d: remove(os.path.join(d, "chainstate")), "start", None, None),
        ("chain state emptied", lambda d: empty(os.path.join(d, "chainstate")), "start", None, None),
        ("both removed", lambda d: (remove(os.path.join(d, index)), remove(os.path.join(d, "chainstate"))),
         "error", "-reindex", None),
    ]
    for database in (index, "chainstate"):
        for path in tables(netdir, database):
            relative = os.path.relpath(path, netdir)
            for verb, damage in (("flipped", flip_byte), ("cut short", cut_short)):
                # LevelDB decides what a damaged table costs: either outcome, both clean.
                table.append(("%s %s" % (relative, verb),
                              lambda d, r=relative, f=damage: f(os.path.join(d, r)), "either", None, None))
    for name in CACHE_FILES:
        for verb, damage in (("as a directory", as_directory), ("as a 1 GiB sparse file", huge_sparse),
                             ("cut short", cut_short), ("flipped", flip_byte)):
            table.append(("%s %s" % (name, verb), lambda d, n=name, f=damage: f(os.path.join(d, n)), "start",
                          "ERROR: Read", name))
    return table


def run_case(node, pristine, name, damage, expected, text, cache):
    shutil.rmtree(node.netdir)
    shutil.copytree(pristine, node.netdir)
    before = block_file_bytes(node.netdir)
    damage(node.netdir)
    if cache is not None:
        cache_path = os.path.join(node.netdir, cache)
        damaged = os.path.isfile(cache_path) and os.path.getsize(cache_path) < HUGE and open(cache_path, "rb").read()

    offset = os.path.getsize(node.stderr_path) if os.path.exists(node.stderr_path) else 0
    node.start(wait=False)
    outcome = None
    try:
        node.wait_for_log("init message: Done loading", timeout=DEFAULT_TIMEOUT, what="the end of start-up")
        outcome = "start"
    except TestFailure:
        if node.running():
            raise TestFailure("%s: neither started nor ended within %d s" % (name, DEFAULT_TIMEOUT))
        outcome = "error"
    log = node.run_log()

    if outcome == "error":
        status = node.wait_for_exit()
        check(status >= 0, "%s: ended by signal %d" % (name, -status))
        check_equal(status, 1, "%s: exit status" % name)
        with open(node.stderr_path, encoding="utf-8", errors="replace") as f:
            f.seek(offset)
            lines = [line for line in f.read().splitlines() if line.strip()]
        check(len(lines) == 1 and lines[0].startswith("Error: "), "%s: one error line, got %r" % (name, lines))
        shown = lines[0]
    else:
        require_chain(node)
        check_equal(node.rpc("getblockcount"), CHAIN, "%s: the chain after the start" % name)
        # The next change of the bans writes banlist.dat, the stop the other files.
        node.rpc("setban", BANNED_LATER, "add")
        node.stop()
        shown = log
    check(expected in (outcome, "either"), "%s: %s where %s was expected" % (name, outcome, expected))
    if text is not None:
        check(text in shown, "%s: %r is not said:\n%s" % (name, text, shown[-2000:]))

    after = block_file_bytes(node.netdir)
    for block_file, data in before.items():
        check(after.get(block_file, b"")[:len(data)] == data, "%s: %s was written over" % (name, block_file))
    # A directory in the file's place is never removed: the write into its place fails, logged.
    if outcome == "start" and cache is not None and not os.path.isdir(cache_path):
        check(os.path.isfile(cache_path) and os.path.getsize(cache_path) < HUGE, "%s: written anew" % name)
        check(open(cache_path, "rb").read() != damaged, "%s: written anew" % name)
    print("%-40s %-5s %s" % (name, outcome, shown[:150] if outcome == "error" else ""), flush=True)


def test(env):
    node = env.add_node()
    node.rpc("generate", CHAIN)
    # A ban, so that banlist.dat exists (a ban list is written when it changes).
    node.rpc("setban", BANNED, "add")
    node.stop()
    pristine = os.path.join(env.tmpdir, "pristine")
    shutil.copytree(node.netdir, pristine)
    for name in CACHE_FILES:
        check(os.path.isfile(os.path.join(pristine, name)), "%s written at the stop" % name)

    table = cases(pristine)
    for case in table:
        run_case(node, pristine, *case)
    print("%d damages" % len(table))


if __name__ == "__main__":
    main(test, timeout=280 if not ALL_TABLES else 3000)
