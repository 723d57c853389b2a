#!/usr/bin/env python3
"""A block as far below the tip as the reorganisation limit costs its sender a score of 1,
and the score's log line says why. This is what honest nodes give each other at block
bursts: a node that has not yet seen a peer's burst of 100 blocks or more relays the block
it has just made on its own, older tip.

X and Y share five blocks, then part: Y makes one block, X a burst of 101. Y's block goes to
X as Y would relay it (from a wire peer, so that Y has no chance to take X's longer chain
first): X answers with a reject without a reason (code 0) and scores the sender 1, logged
with the block's hash and "forked chain older than max reorganization depth: 100 blocks
below the tip (limit 100)". Joined again, Y takes X's chain. Every score either node logged
ends with its reason."""

from daemon import check, check_equal, connect_nodes, disconnect_nodes, main, sync_blocks, wait_until
from support import p2p

SHARED = 5
MAX_REORG = 100  # -maxreorg's default


def test(env):
    x = env.add_node(["-staking=0"])
    y = env.add_node(["-staking=0"])
    connect_nodes(x, y)
    x.rpc("generate", SHARED)
    sync_blocks([x, y])
    disconnect_nodes(x, y)

    own = y.rpc("generate", 1)[0]
    x.rpc("generate", MAX_REORG + 1)
    check_equal(x.rpc("getblockcount") - y.rpc("getblockcount"), MAX_REORG, "the burst's lead over Y's block")

    with p2p.Peer(x.p2p_port) as peer:
        peer.handshake()
        name = "%s:%d" % peer.sock.getsockname()[:2]
        peer.send_message("block", bytes.fromhex(y.rpc("getblock", own, False)))
        check_equal(p2p.parse_reject(peer.wait_for("reject")), ("block", 0, ""), "X's reject of Y's block")
        wait_until(lambda: p2p.score_lines(x.run_log(), name), timeout=10, what="X to score the sender of Y's block")
        check_equal(p2p.score_lines(x.run_log(), name),
                    [(0, 1, "invalid block %s: forked chain older than max reorganization depth: "
                            "%d blocks below the tip (limit %d)" % (own, MAX_REORG, MAX_REORG))],
                    "X's score line for the sender")

    connect_nodes(y, x)
    sync_blocks([x, y])
    check_equal(y.rpc("getbestblockhash"), x.rpc("getbestblockhash"), "Y on X's chain")
    for node in (x, y):
        for m in p2p.SCORE_LINE.finditer(node.run_log()):
            check(m.group(4), "node%d's score line has a reason: %s" % (node.index, m.group(0)))
        node.stop()


if __name__ == "__main__":
    main(test)
