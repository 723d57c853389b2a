#!/usr/bin/env python3
"""A raw peer sends signed proof-of-stake blocks on the tip whose proof of stake fails.

- A block staking a real output of the chain with a broken input signature, and one staking
  an outpoint that exists nowhere: each fails the proof-of-stake check, which scores 100.
  The sender gets the reject of a failed stake check (code 0, no reason: the reason is in
  the node's log, its score line too) and is disconnected.
- 3,000 blocks, each staking a made-up outpoint, sent as fast as the socket takes them: the
  peer is disconnected after the first few, the node reads no further, and debug.log grows
  by less than 100 KB."""

from daemon import check, main
from support.blockflood import TipBlocks, answer_and_disconnect, check_flood_cut_off, made_up_outpoint

FAILED_STAKE_REJECT = ("block", 0, "")


def test(env):
    node = env.add_node()
    node.rpc("generate", 30)
    blocks = TipBlocks(node)
    # A mature coinbase of the wallet: a real output, here spent with a signature of nothing.
    coin = next(u for u in node.rpc("listunspent") if u["confirmations"] > 20)
    answer_and_disconnect(node, "a broken stake signature", blocks.stake_block((coin["txid"], coin["vout"])),
                          FAILED_STAKE_REJECT, "proof of stake check failed: bad-cs-signature")
    check("VerifySignature failed on coinstake" in node.debug_log(), "the log says why the stake failed")
    answer_and_disconnect(node, "a made-up stake", blocks.stake_block(made_up_outpoint(0)), FAILED_STAKE_REJECT,
                          "proof of stake check failed: bad-cs-prevtx-not-found")
    check("read txPrev failed, tx id prev: %s" % made_up_outpoint(0)[0] in node.debug_log(),
          "the log names the missing stake")

    check_flood_cut_off(node, lambda n: blocks.stake_block(made_up_outpoint(1 + n)),
                        "AcceptBlock: proof of stake check failed")
    node.stop()


if __name__ == "__main__":
    main(test, timeout=240)
