#!/usr/bin/env python3
"""Proof-of-stake blocks on a side branch longer than any reorganisation the node would make.

N and M share 140 blocks, then part and each makes its own up to 250, the last proof-of-work
height; a wire peer hands N each of M's blocks as N makes its own of the same height, so that
N stores M's branch, 110 blocks past the fork, beside its own. A raw peer then sends 1,300
signed proof-of-stake blocks on that branch's tip, each staking a made-up outpoint, and all of
them again: nothing can make that branch N's chain, so N refuses them without checking them,
logs the first and writes less than 20 KB to debug.log for all 2,600, and keeps its tip."""

import os

from daemon import check, check_equal, connect_nodes, disconnect_nodes, handshaken_peer, main, sync_blocks
from daemon import wait_until
from support import p2p, regtest
from support.blockflood import STAKE_VALUE, made_up_outpoint

FORK = 140
LAST_WORK_HEIGHT = 250
FLOOD = 1300
MAX_LOG_GROWTH = 20 * 1024


def test(env):
    n = env.add_node(["-staking=0"])
    m = env.add_node(["-staking=0"])
    connect_nodes(n, m)
    n.rpc("generate", FORK)
    sync_blocks([n, m])
    disconnect_nodes(n, m)
    branch = m.rpc("generate", LAST_WORK_HEIGHT - FORK)

    with handshaken_peer(n) as feeder:
        for block_hash in branch:
            n.rpc("generate", 1)
            feeder.send_message("block", bytes.fromhex(m.rpc("getblock", block_hash, False)))
        wait_until(lambda: any(tip["hash"] == branch[-1] for tip in n.rpc("getchaintips")),
                   what="N to store M's branch")
    tip = n.rpc("getbestblockhash")
    check_equal(n.rpc("getblockcount"), LAST_WORK_HEIGHT, "N's height")
    side_tip = n.rpc("getblock", branch[-1])
    secret = regtest.test_secrets()[0]

    def stake_block(i):
        block, _ = regtest.stake_block_bytes(side_tip["hash"], side_tip["time"] + 1 + i % 60, int(side_tip["bits"], 16),
                                             side_tip["acc_checkpoint"], LAST_WORK_HEIGHT + 1, made_up_outpoint(i),
                                             b"\x00", secret, STAKE_VALUE)
        return block

    blocks = [stake_block(i) for i in range(FLOOD)]
    log_before = os.path.getsize(n.debug_log_path)
    with handshaken_peer(n) as flooder:
        for _ in range(2):
            flooder.send_raw(b"".join(p2p.encode_message("block", block) for block in blocks))
        # A ping answered after the blocks: the node has read them all.
        flooder.send_message("ping", b"\x00" * 8)
        flooder.wait_for("pong", timeout=120)
    growth = os.path.getsize(n.debug_log_path) - log_before
    print("%d blocks sent twice; debug.log grew by %d bytes" % (FLOOD, growth))
    check(growth < MAX_LOG_GROWTH, "debug.log grew by %d bytes, under %d" % (growth, MAX_LOG_GROWTH))
    check_equal(n.rpc("getbestblockhash"), tip, "N's tip")
    for node in (n, m):
        node.stop()


if __name__ == "__main__":
    main(test)
