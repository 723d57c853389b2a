#!/usr/bin/env python3
"""Kill test: a node on a 250-block chain is killed with SIGKILL at a random moment of
`invalidateblock` of block 1 (spread over the time one undisturbed command takes here),
while the chain is being disconnected and flushed block by block. Every restart, without -reindex, must load (the block-index check on), answer RPC and
pass `verifychain`, on the full chain (the invalidation was lost) or on the genesis block
(it was completed, before the kill or at start-up). Each run starts from the same copy of the data directory.

The random seed is printed first and ZELQ_INVALIDATE_SEED repeats a sequence;
ZELQ_INVALIDATE_RUNS asks for more than the 20 runs of the short form (run it directly
then, outside CTest's time limit):
  ZELQ_INVALIDATE_RUNS=200 test/functional/startup_invalidate_kill.py build/src/zelquentd"""

import os
import random
import shutil
import signal
import threading
import time

from daemon import REGTEST_GENESIS, RPCError, TestFailure, check, check_equal, main
from support.chainfile import regtest_chain, start_with_chain

RUNS = max(20, int(os.environ.get("ZELQ_INVALIDATE_RUNS", "20")))
CHAIN_LENGTH = 250


def invalidate(node, block_hash):
    """The command, on a connection of its own; the kill ends it without an answer."""
    try:
        node.rpc("invalidateblock", block_hash)
    except (OSError, RPCError, Exception):
        pass


def test(env):
    seed = int(os.environ.get("ZELQ_INVALIDATE_SEED", random.randrange(1 << 30)))
    print("seed %d" % seed)
    rng = random.Random(seed)
    blocks, magic = regtest_chain(env, CHAIN_LENGTH)
    node = start_with_chain(env, blocks, magic, ["-checkblockindex=1"])
    node.stop()
    pristine = node.netdir + ".pristine"
    shutil.copytree(node.netdir, pristine)
    node.extra_args = ["-checkblockindex=1"]

    # One undisturbed command measures the span the kills are spread over.
    node.start()
    node.rpc("getblockcount")
    started = time.monotonic()
    node.rpc("invalidateblock", blocks[0].hash)
    span = (time.monotonic() - started) * 1.2
    node.stop()
    print("an invalidation takes %.3f s; kills fall within %.3f s of the command" % (span / 1.2, span))

    print("run  moment  height after restart")
    resumes = 0
    heights = set()
    for run in range(RUNS):
        shutil.rmtree(node.netdir)
        shutil.copytree(pristine, node.netdir)
        node.start()
        check_equal(node.rpc("getblockcount"), CHAIN_LENGTH, "run %d: height before the command" % run)
        moment = rng.uniform(0, span)
        caller = threading.Thread(target=invalidate, args=(node, blocks[0].hash))
        caller.start()
        time.sleep(moment)
        node.process.send_signal(signal.SIGKILL)
        node.wait_for_exit()
        caller.join(timeout=30)

        node.start()
        resumed = "ResumeInvalidation: " in node.run_log()
        height = node.rpc("getblockcount")
        check(height in (0, CHAIN_LENGTH), "run %d: restarted at height %d" % (run, height))
        if height == 0:
            check_equal(node.rpc("getbestblockhash"), REGTEST_GENESIS, "run %d: tip" % run)
        check_equal(node.rpc("verifychain", 0), True, "run %d: verifychain" % run)
        node.stop()
        heights.add(height)
        resumes += resumed
        print("%3d %6.3fs  %d%s" % (run, moment, height, " (invalidation completed at start-up)" if resumed else ""),
              flush=True)
    print("%d runs, %d completed an interrupted invalidation at start-up; heights after the restarts: %s"
          % (RUNS, resumes, sorted(heights)))


if __name__ == "__main__":
    main(test, timeout=max(290, 14 * RUNS))
