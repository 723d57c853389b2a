#!/usr/bin/env python3
"""A raw peer sends blocks on the tip whose target (nBits) is not the one their parent's
chain requires. No honest peer sends such a block, so each scores 100.

- A proof-of-work block and a signed proof-of-stake block with a wrong target: each gets
  the reject code 0x10 "bad-diffbits", a score line naming the block and that reason, and
  the disconnect.
- 3,000 signed proof-of-stake blocks with a wrong target, each staking a made-up outpoint,
  sent as fast as the socket takes them: the peer is disconnected after the first few,
  the node reads no further, and debug.log grows by less than 100 KB.
(rpc_submitblock.py submits a block with a wrong target without a peer: still "rejected".)"""

from daemon import main
from support.blockflood import TipBlocks, answer_and_disconnect, check_flood_cut_off, made_up_outpoint

WRONG_TARGET_REJECT = ("block", 0x10, "bad-diffbits")


def test(env):
    node = env.add_node()
    node.rpc("generate", 30)
    blocks = TipBlocks(node)
    wrong = blocks.tip_bits ^ 1

    answer_and_disconnect(node, "a proof-of-work block", blocks.work_block(bits=wrong), WRONG_TARGET_REJECT,
                          "bad-diffbits")
    answer_and_disconnect(node, "a proof-of-stake block", blocks.stake_block(made_up_outpoint(0), bits=wrong),
                          WRONG_TARGET_REJECT, "bad-diffbits")

    check_flood_cut_off(node, lambda n: blocks.stake_block(made_up_outpoint(1 + n), bits=wrong),
                        "CheckWork : incorrect proof of work")
    node.stop()


if __name__ == "__main__":
    main(test, timeout=240)
