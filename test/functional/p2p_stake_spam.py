#!/usr/bin/env python3
"""A raw peer sends signed proof-of-stake blocks on the tip whose proof of stake fails.

- A block staking a real output of the chain with a broken input signature, and one staking
  an outpoint that exists nowhere: each fails the proof-of-stake check, which scores 100.
  The sender gets the reject of a failed stake check (code 0, no reason: the reason is in
  the node's log) and is disconnected.
- 3,000 blocks, each staking a made-up outpoint, sent as fast as the socket takes them: the
  peer is disconnected after the first few, the node reads no further, and debug.log grows
  by less than 100 KB."""

import os

from daemon import check, check_equal, main
from support.blockflood import TipBlocks, answer_and_disconnect, count_since, flood, made_up_outpoint

BLOCKS = 3000
# Blocks the node may still have read when the first one's score disconnects the peer.
FEW = 5
MAX_LOG_GROWTH = 100 * 1024
FAILED_CHECK = "AcceptBlock: proof of stake check failed"
FAILED_STAKE_REJECT = ("block", 0, "")


def test(env):
    node = env.add_node()
    node.rpc("generate", 30)
    blocks = TipBlocks(node)
    # A mature coinbase of the wallet: a real output, here spent with a signature of nothing.
    coin = next(u for u in node.rpc("listunspent") if u["confirmations"] > 20)
    answer_and_disconnect(node, "a broken stake signature", blocks.stake_block((coin["txid"], coin["vout"])),
                          FAILED_STAKE_REJECT)
    check("VerifySignature failed on coinstake" in node.debug_log(), "the log says why the stake failed")
    answer_and_disconnect(node, "a made-up stake", blocks.stake_block(made_up_outpoint(0)), FAILED_STAKE_REJECT)
    check("read txPrev failed, tx id prev: %s" % made_up_outpoint(0)[0] in node.debug_log(),
          "the log names the missing stake")

    sent, log_before = flood(node, lambda n: blocks.stake_block(made_up_outpoint(1 + n)), BLOCKS)
    growth = os.path.getsize(node.debug_log_path) - log_before
    read = count_since(node, log_before, FAILED_CHECK)
    print("%d blocks sent, %d checked; debug.log grew by %d bytes" % (sent, read, growth))
    check(1 <= read <= FEW, "the node checked %d of the blocks, at most %d" % (read, FEW))
    check(growth < MAX_LOG_GROWTH, "debug.log grew by %d bytes, under %d" % (growth, MAX_LOG_GROWTH))
    check_equal(node.rpc("getblockcount"), blocks.tip["height"], "the tip")
    node.stop()


if __name__ == "__main__":
    main(test, timeout=240)
