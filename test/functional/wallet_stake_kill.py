#!/usr/bin/env python3
"""A staking node killed (SIGKILL) at random moments while it stakes, several times, with
clean stops between: after each restart getbalance, the immature balance and listunspent
are what the chain holds for the wallet's keys. Blocks staked since the last flush of the
chain state are lost with the kill, by design; their coin-stakes must then count for
nothing, and the outputs they spent are the wallet's again.

The seed is printed; ZELQ_STAKE_KILL_SEED repeats a run, ZELQ_STAKE_KILL_RUNS sets the
number of kills (6 by default).
"""

import os
import random
import threading
import time

from daemon import RPCError, check, main
from support.chainholdings import compare_with_chain
from support.mockclock import MockClock

LAST_POW_HEIGHT = 250
RUNS = int(os.environ.get("ZELQ_STAKE_KILL_RUNS", "6"))
# An hour between blocks keeps every output past the kernel's minimum stake age (the
# wallet's regtest selection does not wait for it).
STAKE_SPACING = 3601
# Blocks one run may stake at most; the clock starts far enough back for all of them, so
# that the tip never lies in the future of a restarted node's own clock.
MAX_BLOCKS_PER_RUN = 40
ARGS = ["-keypool=5", "-txindex=1"]


class Staker:
    """Stakes block after block on a thread of its own until the node dies."""

    def __init__(self, node, clock):
        self.node = node
        self.clock = clock
        self.staked = 0
        self.stop = False
        self.thread = threading.Thread(target=self._run, daemon=True)

    def _run(self):
        try:
            while self.staked < MAX_BLOCKS_PER_RUN and not self.stop:
                self.clock.step()
                self.node.rpc("generate", 1)
                self.staked += 1
        except (OSError, RPCError, ValueError):
            pass


def run(env):
    seed = int(os.environ.get("ZELQ_STAKE_KILL_SEED", str(time.time_ns() % 1000000007)))
    print("seed %d, %d runs" % (seed, RUNS))
    rng = random.Random(seed)
    node = env.add_node(extra_args=ARGS)
    start = int(time.time()) - (RUNS + 1) * MAX_BLOCKS_PER_RUN * STAKE_SPACING - 4 * 3600
    clock = MockClock([node], start, STAKE_SPACING)
    node.rpc("generate", LAST_POW_HEIGHT)
    clock.now += 3700
    clock.set()
    # A clean stop writes the chain state down; so does every other run below, so that a
    # kill loses the blocks of its own run only.
    node.stop()
    node.start()
    clock.set()
    for run_index in range(RUNS):
        staker = Staker(node, clock)
        staker.thread.start()
        time.sleep(rng.uniform(0.2, 3.0))
        if rng.random() < 0.5:
            node.kill()
        else:
            staker.stop = True
            node.stop()
        staker.thread.join(timeout=30)
        node.start()
        clock.set()
        height = node.rpc("getblockcount")
        print("run %d: %d blocks staked before the kill, height %d after the restart" %
              (run_index, staker.staked, height))
        differences = compare_with_chain(node)
        check(not differences, "run %d: the wallet differs from the chain: %s" % (run_index, "; ".join(differences)))
    node.stop()


if __name__ == "__main__":
    main(run, timeout=int(os.environ.get("ZELQ_STAKE_KILL_TIMEOUT", "280")))
