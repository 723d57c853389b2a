#!/usr/bin/env python3
"""Which peer a node syncs from. A holds the chain tool's first 250 blocks. B -connects to
A and C -connects to B, both started together in either order with a short random gap:
whichever peer B handles first (C, inbound and at height 0, or A), both reach A's tip.
Then a longer branch held by a peer that dialled in is adopted without a new block: D,
at height 250 with a dialled peer of its own (a preferred source, at height 0), gets
the 299 blocks of E, which dials D once it holds them.

    ZELQ_SYNC_START_RUNS=20 ZELQ_SYNC_START_SEED=7 python3 test/functional/p2p_sync_start.py \\
        build/src/zelquentd

runs the started-together case as many times as asked (3 by default), each with the
order and gap drawn from the seed plus the run's number."""

import os
import random
import time

from daemon import check_equal, connect_nodes, main, sync_blocks, wait_until
from support.chainfile import regtest_chain, start_with_chain

SHORT, LONG = 250, 299
RUNS = int(os.environ.get("ZELQ_SYNC_START_RUNS", "3"))
SEED = int(os.environ.get("ZELQ_SYNC_START_SEED", "1"))
SYNC_TIMEOUT = 60


def connect_only(env, peer_port):
    return env.add_node(["-connect=127.0.0.1:%d" % peer_port], start=False)


def started_together(env, a, tip):
    for run in range(RUNS):
        rng = random.Random(SEED + run)
        b = connect_only(env, a.p2p_port)
        c = connect_only(env, b.p2p_port)
        first, second = (b, c) if rng.random() < 0.5 else (c, b)
        gap = rng.uniform(0, 0.5)
        print("run %d: node%d, then node%d %.2f s later" % (run, first.index, second.index, gap))
        first.start(wait=False)
        time.sleep(gap)
        second.start(wait=False)
        for node in (first, second):
            node.wait_for_rpc()
        sync_blocks([a, b, c], timeout=SYNC_TIMEOUT)
        for node in (b, c):
            check_equal(node.rpc("getbestblockhash"), tip, "run %d: node%d's tip" % (run, node.index))
            node.stop()


def inbound_branch(env, blocks, magic):
    empty = env.add_node()
    d = start_with_chain(env, blocks[:SHORT], magic, ["-connect=127.0.0.1:%d" % empty.p2p_port])
    wait_until(lambda: any(not p["inbound"] and p["version"] != 0 for p in d.rpc("getpeerinfo")),
               what="D's dialled peer")
    # E dials D once it holds the whole chain, so that its "version" reports all of it.
    e = start_with_chain(env, blocks[:LONG], magic)
    connect_nodes(e, d)
    sync_blocks([d, e], timeout=SYNC_TIMEOUT)
    check_equal((d.rpc("getbestblockhash"), d.rpc("getblockcount")), (blocks[LONG - 1].hash, LONG),
                "D's tip: E's longer chain")
    for node in (empty, d, e):
        node.stop()


def test(env):
    blocks, magic = regtest_chain(env, LONG)
    a = start_with_chain(env, blocks[:SHORT], magic)
    started_together(env, a, blocks[SHORT - 1].hash)
    a.stop()
    inbound_branch(env, blocks, magic)


if __name__ == "__main__":
    # A run takes about 10 s: the limit grows with the knob.
    main(test, timeout=max(240, 120 + 15 * RUNS))
