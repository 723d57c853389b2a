#!/usr/bin/env python3
"""Three staking nodes on loopback; one of them, A, is killed (SIGKILL) at a random moment
of staking, several times. While A is down B and C stake on; A starts again alone, stakes
a short branch of its own on the tip it kept (the blocks since its last flush are lost with
the kill), and then resyncs the longer chain of B and C. After each restart, on its own
branch and again after the resync, A's getbalance, immature balance and listunspent are
what the chain holds for its keys: a coin-stake of a lost block or of A's abandoned branch
counts for nothing, and the output it spent is A's again. No node logs a stake whose
funding transaction it could not read.

The seed is printed; ZELQ_STAKE_KILL_PEERS_SEED repeats a run, ZELQ_STAKE_KILL_PEERS_RUNS
sets the number of kills (3 by default).
"""

import os
import random
import threading
import time

from daemon import RPCError, TestFailure, check, connect_nodes, main, sync_blocks
from support.chainholdings import compare_with_chain
from support.mockclock import MockClock

RUNS = int(os.environ.get("ZELQ_STAKE_KILL_PEERS_RUNS", "3"))
POW_BLOCKS = (90, 80, 80)  # mined by A, B and C in turn: 250, the last proof-of-work height
# Two minutes between blocks: a longer step of the mock clock would let the peers' send
# timeout (20 minutes) part them. The first stakes wait an hour after the last mined block,
# for the outputs' minimum stake age.
STAKE_SPACING = 120
STAKE_MIN_AGE = 3600
MAX_BLOCKS_WHILE_UP = 25
# B and C stake more blocks while A is down than A stakes alone afterwards, so A's branch
# always loses.
BLOCKS_WHILE_DOWN = (4, 8)
BLOCKS_ALONE = (1, 3)
# The clock starts far enough back for every block of the test, so that no tip lies in the
# future of a restarted node's own clock before its mock time is set again.
MAX_BLOCKS_PER_RUN = MAX_BLOCKS_WHILE_UP + BLOCKS_WHILE_DOWN[1] + BLOCKS_ALONE[1]
CLOCK_START_BACK = (RUNS + 1) * MAX_BLOCKS_PER_RUN * STAKE_SPACING + 2 * STAKE_MIN_AGE
# The blocks come from generate alone, so that no block lands while a check reads the chain.
ARGS = ["-keypool=5", "-staking=0"]
RELAY_TIMEOUT = 10
SYNC_TIMEOUT = 90
UNREADABLE_STAKE = "read txPrev failed"


class Network(MockClock):
    """The shared mock clock and the nodes that are up."""

    def __init__(self, nodes, start):
        self.down = set()
        super().__init__(nodes, start, STAKE_SPACING)

    def up(self):
        return [n for n in self.nodes if n.index not in self.down]

    def set(self, nodes=None):
        """Gives the time to the given nodes, every node that is up by default."""
        super().set(self.up() if nodes is None else nodes)

    def stake(self, node):
        """One block by node on the next hour, then a bounded wait for the others that are
        up to have it (a block they miss just makes a short fork)."""
        self.step()
        block = node.rpc("generate", 1)[0]
        deadline = time.monotonic() + RELAY_TIMEOUT
        others = [n for n in self.up() if n is not node]
        while time.monotonic() < deadline:
            if all(n.rpc("getbestblockhash") == block for n in others):
                break
            time.sleep(0.02)
        return block


class Staker:
    """Stakes on random nodes, A among them, on a thread of its own until A dies."""

    def __init__(self, network, rng):
        self.network = network
        self.rng = random.Random(rng.random())
        self.staked = 0
        self.stop = False
        self.thread = threading.Thread(target=self._run, daemon=True)

    def _run(self):
        try:
            while self.staked < MAX_BLOCKS_WHILE_UP and not self.stop:
                self.network.stake(self.rng.choice(self.network.nodes))
                self.staked += 1
        except (OSError, RPCError, ValueError):
            pass  # A died


def connected(x, y):
    return any(p["addr"] == "127.0.0.1:%d" % y.p2p_port for p in x.rpc("getpeerinfo"))


def join(nodes):
    """Connects every pair of nodes not yet connected either way."""
    for i, x in enumerate(nodes):
        for y in nodes[i + 1:]:
            if not connected(x, y) and not connected(y, x):
                connect_nodes(x, y)


def check_wallet(node, what):
    differences = compare_with_chain(node)
    check(not differences, "%s: node%d's wallet differs from the chain: %s" % (what, node.index, "; ".join(differences)))


def run(env):
    seed = int(os.environ.get("ZELQ_STAKE_KILL_PEERS_SEED", str(time.time_ns() % 1000000007)))
    print("seed %d, %d runs" % (seed, RUNS))
    rng = random.Random(seed)
    nodes = [env.add_node(extra_args=ARGS) for _ in range(3)]
    a, b, c = nodes
    network = Network(nodes, int(time.time()) - CLOCK_START_BACK)
    join(nodes)
    for node, count in zip(nodes, POW_BLOCKS):
        node.rpc("generate", count)
        sync_blocks(nodes)
    # The hour's wait, across restarts: so long a step of the clock parts connected peers.
    for node in nodes:
        node.stop()
    network.now += STAKE_MIN_AGE + 100
    for node in nodes:
        node.start()
    network.set()

    for run_index in range(RUNS):
        # A clean stop before each run writes A's chain state down, so that a kill loses
        # the blocks of its own run only.
        if run_index > 0:
            a.stop()
            a.start()
            network.set([a])
        join(nodes)
        sync_blocks(nodes, timeout=SYNC_TIMEOUT)

        staker = Staker(network, rng)
        staker.thread.start()
        time.sleep(rng.uniform(0.3, 3.0))
        network.down.add(a.index)
        a.kill()
        staker.stop = True
        staker.thread.join(timeout=60)
        check(not staker.thread.is_alive(), "run %d: the staker did not end" % run_index)
        height_killed = b.rpc("getblockcount")

        for i in range(rng.randint(*BLOCKS_WHILE_DOWN)):
            network.stake((b, c)[i % 2])

        a.start()
        network.down.discard(a.index)
        network.set([a])
        height_restarted = a.rpc("getblockcount")
        check_wallet(a, "run %d, after the restart" % run_index)
        alone = rng.randint(*BLOCKS_ALONE)
        for _ in range(alone):
            network.now += STAKE_SPACING
            network.set([a])
            a.rpc("generate", 1)
        check_wallet(a, "run %d, on its own branch" % run_index)

        join(nodes)
        try:
            sync_blocks(nodes, timeout=SYNC_TIMEOUT)
        except TestFailure as e:
            raise TestFailure("run %d: A did not resync: %s" % (run_index, e))
        print("run %d: %d blocks staked before the kill at height %d; A restarted at %d, staked %d alone; "
              "the chain is at %d" % (run_index, staker.staked, height_killed, height_restarted, alone,
                                      b.rpc("getblockcount")))
        check_wallet(a, "run %d, after the resync" % run_index)
        for node in nodes:
            check(UNREADABLE_STAKE not in node.debug_log(),
                  "run %d: node%d could not read a stake's funding transaction" % (run_index, node.index))

    for node in (b, c):
        check_wallet(node, "at the end")
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(run, timeout=int(os.environ.get("ZELQ_STAKE_KILL_PEERS_TIMEOUT", "280")))
