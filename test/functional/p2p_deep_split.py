#!/usr/bin/env python3
"""Two honest nodes split too deep to ever join: X and Y share five blocks, then part; X makes
120 more, Y 110, so each branch lies more than the reorganisation limit (100) past the fork
for the other. Linked again, each refuses the other's first branch block as forked beyond
the limit and scores its sender 1, once: the refused block and the blocks on it are not
fetched again (every block Y's branch holds reaches X a few times at most, and Y's of X's),
no score reaches 100, the link stays, and each node keeps its own chain."""

import collections
import re
import time

from daemon import check, check_equal, connect_nodes, disconnect_nodes, main, sync_blocks
from support import p2p

SHARED = 5
X_BRANCH = 120
Y_BRANCH = 110
WATCH_SECONDS = 15
MOST_FETCHES = 3
RECEIVED = re.compile(r"received block ([0-9a-f]{64}) peer=")


def most_fetched(node):
    """(hash, times) of the block this run received most often."""
    counts = collections.Counter(RECEIVED.findall(node.run_log()))
    return counts.most_common(1)[0] if counts else (None, 0)


def test(env):
    x = env.add_node(["-staking=0", "-debug=net"])
    y = env.add_node(["-staking=0", "-debug=net"])
    connect_nodes(x, y)
    x.rpc("generate", SHARED)
    sync_blocks([x, y])
    disconnect_nodes(x, y)
    x.rpc("generate", X_BRANCH)
    y.rpc("generate", Y_BRANCH)
    tips = (x.rpc("getbestblockhash"), y.rpc("getbestblockhash"))

    connect_nodes(x, y)
    for node in (x, y):
        node.wait_for_log("forked chain older than max reorganization depth",
                          what="node%d to refuse the other's branch" % node.index)
    time.sleep(WATCH_SECONDS)

    for node, tip in zip((x, y), tips):
        check_equal(node.rpc("getbestblockhash"), tip, "node%d keeps its own chain" % node.index)
        check_equal(len(node.rpc("getpeerinfo")), 1, "node%d keeps the link" % node.index)
        scores = [(int(m.group(2)), int(m.group(3))) for m in p2p.SCORE_LINE.finditer(node.run_log())]
        check(scores and max(new for _, new in scores) <= 1,
              "node%d scored its peer %r, at most 1 expected" % (node.index, scores))
        block_hash, times = most_fetched(node)
        print("node%d: scores %r, block %s received %d times" % (node.index, scores, block_hash, times))
        check(times <= MOST_FETCHES,
              "node%d received block %s %d times, at most %d" % (node.index, block_hash, times, MOST_FETCHES))
    for node in (x, y):
        node.stop()


if __name__ == "__main__":
    main(test)
