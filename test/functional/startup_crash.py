#!/usr/bin/env python3
"""Crash test: a daemon importing the chain tool's chain is killed with SIGKILL at random
moments, some runs after a SIGTERM so that the kill may land in the middle of the shutdown's
flush. After every run the node is started again with the start-up verification at level 4
over all the blocks it loads (-checkblocks=0) and -stopafterblockimport: it must come up (status 0, the
verification passed) on a tip of the chain, at a height never below what a completed flush
had reached. When the chain is complete the directory is started afresh.

Each run is printed (kind, moment, how the run ended, the height after the restart); the
random seed is printed first, and ZELQ_CRASH_SEED repeats a sequence. ZELQ_CRASH_RUNS asks
for more runs ended by SIGKILL than the 20 of the short form; run it directly then, outside
CTest's time limit:  ZELQ_CRASH_RUNS=500 test/functional/startup_crash.py build/src/zelquentd"""

import os
import random
import re
import shutil
import signal
import time

from daemon import REGTEST_GENESIS, TestFailure, check, check_equal, logged_tip, main
from support.chainfile import regtest_chain, write_import_file

# Runs go on until this many have ended by SIGKILL (a run after a SIGTERM may end cleanly).
KILLED_RUNS = max(20, int(os.environ.get("ZELQ_CRASH_RUNS", "20")))
MAX_RUNS = 2 * KILLED_RUNS
CHAIN_LENGTH = 250
# No wallet: a new one's first start (its zerocoin mint pool) takes longer than the import on a
# busy machine, so the kills landed there, and the short form outgrew CTest's time limit.
ARGS = ["-disablewallet"]


def timed_start(node):
    """Seconds from start to the end of start-up and of the import, for the kill moments."""
    start = time.monotonic()
    node.start(wait=False)
    node.wait_for_log("init message: Done loading", timeout=60)
    loaded = time.monotonic() - start
    node.wait_for_log("Loaded %d blocks from external file" % CHAIN_LENGTH, timeout=60)
    return loaded, time.monotonic() - start


def test(env):
    seed = int(os.environ.get("ZELQ_CRASH_SEED", random.randrange(1 << 30)))
    print("seed %d" % seed)
    rng = random.Random(seed)
    blocks, magic = regtest_chain(env, CHAIN_LENGTH)
    chain_path = os.path.join(env.tmpdir, "import.dat")
    write_import_file(chain_path, blocks, magic)
    hashes = [REGTEST_GENESIS] + [block.hash for block in blocks]  # by height

    # One undisturbed import measures the span the kills are spread over.
    node = env.add_node(ARGS + ["-loadblock=" + chain_path], start=False)
    _, imported = timed_start(node)
    stopping = time.monotonic()
    check_equal(node.terminate(), 0, "exit status of the measuring run")
    shutdown = time.monotonic() - stopping
    # Kills spread over the whole import, and over the whole shutdown after a SIGTERM.
    span = imported * 1.3
    window = shutdown * 1.3
    print("an import takes %.2f s, a shutdown %.2f s; kills fall within %.2f s of the start, %.2f s of a SIGTERM"
          % (imported, shutdown, span, window))

    flushed = None  # height a completed flush has reached, in this directory
    epoch = 0
    print("run epoch kind            moment  ended      height after restart")
    runs = 0
    killed = 0
    run = -1
    while killed < KILLED_RUNS and run + 1 < MAX_RUNS:
        run += 1
        if flushed is None or flushed == CHAIN_LENGTH:
            epoch += 1
            shutil.rmtree(node.netdir, ignore_errors=True)
            flushed = None

        after_term = run % 2 == 1
        moment = rng.uniform(0, span)
        node.extra_args = ARGS + ["-loadblock=" + chain_path]
        node.start(wait=False)
        time.sleep(moment)
        if after_term and node.running():
            node.process.send_signal(signal.SIGTERM)
            time.sleep(rng.uniform(0, window))
        if node.running():
            node.process.send_signal(signal.SIGKILL)
        status = node.wait_for_exit()
        if status == 0:
            # A clean end: its shutdown flushed the tip it had.
            tip = logged_tip(node.run_log())
            if tip is not None:
                flushed = max(flushed or 0, tip[1])
        ended = "killed" if status == -signal.SIGKILL else "exit %d" % status
        killed += status == -signal.SIGKILL

        # The restart: start-up verifies every block at level 4; a failure ends it with status 1.
        node.extra_args = ARGS + ["-stopafterblockimport", "-checkblocks=0"]
        restart = node.run_to_exit(timeout=60)
        log = node.run_log()
        if restart != 0:
            raise TestFailure("run %d: restart ended with status %d:\n%s" % (run, restart, log[-3000:]))
        tip = logged_tip(log)
        check(tip is not None, "run %d: the restart names no tip" % run)
        block_hash, height = tip
        check_equal(block_hash, hashes[height], "run %d: tip at height %d" % (run, height))
        # The verification covers the tip the chain state was loaded with; blocks the run
        # had stored beyond it are connected, with every check, after the verification.
        loaded = re.search(r"LoadBlockIndexDB\(\): hashBestChain=[0-9a-f]{64} height=(\d+)", log)
        # None: nothing was flushed, the restart began with the genesis block.
        loaded_height = int(loaded.group(1)) if loaded is not None else 0
        check(loaded_height <= height, "run %d: tip %d below the loaded tip %d" % (run, height, loaded_height))
        if loaded_height > 0:
            check(re.search(r"Verifying last %d blocks at level 4" % loaded_height, log) is not None,
                  "run %d: the verification of all %d loaded blocks" % (run, loaded_height))
        if flushed is not None:
            check(height >= flushed, "run %d: height %d below the flushed height %d" % (run, height, flushed))
        print("%3d %5d %-15s %6.2fs  %-10s %d" % (run, epoch, "SIGTERM+SIGKILL" if after_term else "SIGKILL",
                                                   moment, ended, height), flush=True)
        runs += 1
        # The restart's own shutdown flushed its tip.
        flushed = height

    print("%d runs, %d ended by SIGKILL" % (runs, killed))
    check(killed >= KILLED_RUNS, "at least %d runs ended by SIGKILL" % KILLED_RUNS)


if __name__ == "__main__":
    main(test, timeout=max(290, 15 * KILLED_RUNS))
