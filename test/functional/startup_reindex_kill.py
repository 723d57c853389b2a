#!/usr/bin/env python3
"""Kill test: a node reindexes a 250-block chain (-reindex) and is killed with SIGKILL at
a random moment up to 10 s after it logs "Reindexing finished". The restart, without
-reindex, must come up on the reindexed tip.

The random seed is printed first and ZELQ_REINDEX_SEED repeats a sequence;
ZELQ_REINDEX_RUNS asks for more than the 3 runs of the short form."""

import os
import random
import signal
import time

from daemon import check_equal, main
from support.chainfile import regtest_chain, start_with_chain

RUNS = max(3, int(os.environ.get("ZELQ_REINDEX_RUNS", "3")))
CHAIN_LENGTH = 250
MAX_DELAY = 10.0


def test(env):
    seed = int(os.environ.get("ZELQ_REINDEX_SEED", random.randrange(1 << 30)))
    print("seed %d" % seed)
    rng = random.Random(seed)
    blocks, magic = regtest_chain(env, CHAIN_LENGTH)
    node = start_with_chain(env, blocks, magic)
    node.stop()
    tip = blocks[-1].hash

    print("run  delay   height after restart")
    for run in range(RUNS):
        # The first run kills at once, the moment the fault was widest.
        delay = 0.0 if run == 0 else rng.uniform(0, MAX_DELAY)
        node.extra_args = ["-reindex"]
        node.start(wait=False)
        node.wait_for_log("Reindexing finished", timeout=120)
        time.sleep(delay)
        node.process.send_signal(signal.SIGKILL)
        node.wait_for_exit()

        node.extra_args = []
        node.start()
        height = node.rpc("getblockcount")
        print("%3d %6.2fs  %d" % (run, delay, height), flush=True)
        check_equal(height, CHAIN_LENGTH, "run %d: height after the restart" % run)
        check_equal(node.rpc("getbestblockhash"), tip, "run %d: tip after the restart" % run)
        node.stop()


if __name__ == "__main__":
    main(test, timeout=max(240, 40 * RUNS))
