#!/usr/bin/env python3
"""A raw peer sends blocks on the tip whose target (nBits) is not the one their parent's
chain requires. No honest peer sends such a block, so each scores 100.

- A proof-of-work block and a signed proof-of-stake block with a wrong target: each gets
  the reject code 0x10 "bad-diffbits", a score line naming the block and that reason, and
  the disconnect.
- 3,000 signed proof-of-stake blocks with a wrong target, each staking a made-up outpoint,
  sent as fast as the socket takes them: the peer is disconnected after the first few,
  the node reads no further, and debug.log grows by less than 100 KB.
(rpc_submitblock.py has a block with a wrong target submitted without a peer: still
"rejected", with no score.)"""

import os

from daemon import check, check_equal, main
from support import p2p, regtest
from support.blockflood import TipBlocks, answer_and_disconnect, count_since, flood, made_up_outpoint

BLOCKS = 3000
# Blocks the node may still have read when the first one's score disconnects the peer.
FEW = 5
MAX_LOG_GROWTH = 100 * 1024
FAILED_CHECK = "CheckWork : incorrect proof of work"
WRONG_TARGET_REJECT = ("block", 0x10, "bad-diffbits")


def test(env):
    node = env.add_node()
    node.rpc("generate", 30)
    blocks = TipBlocks(node)
    wrong = blocks.bits(None) ^ 1

    work_block, work_hash = blocks.work_block(bits=wrong)
    stake_block = blocks.stake_block(made_up_outpoint(0), bits=wrong)
    for what, block, block_hash in (("a proof-of-work block", work_block, work_hash),
                                    ("a proof-of-stake block", stake_block, regtest.hash256(stake_block[:112])[::-1].hex())):
        name = answer_and_disconnect(node, what, block, WRONG_TARGET_REJECT)
        check_equal(p2p.score_lines(node.run_log(), name),
                    [(0, 100, "invalid block %s: bad-diffbits" % block_hash)], "%s: the score line" % what)

    sent, log_before = flood(node, lambda n: blocks.stake_block(made_up_outpoint(1 + n), bits=wrong), BLOCKS)
    growth = os.path.getsize(node.debug_log_path) - log_before
    read = count_since(node, log_before, FAILED_CHECK)
    print("%d blocks sent, %d checked; debug.log grew by %d bytes" % (sent, read, growth))
    check(1 <= read <= FEW, "the node checked %d of the blocks, at most %d" % (read, FEW))
    check(growth < MAX_LOG_GROWTH, "debug.log grew by %d bytes, under %d" % (growth, MAX_LOG_GROWTH))
    check_equal(node.rpc("getblockcount"), blocks.tip["height"], "the tip")
    node.stop()


if __name__ == "__main__":
    main(test, timeout=240)
