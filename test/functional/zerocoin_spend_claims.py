#!/usr/bin/env python3
"""Daemon test: a private spend claims the denomination of the accumulator it was proven
against, and no other. On the chain tool's zerocoin chain imported to height 330, chain
coin 6 (a 1 minted at 318) is spent against the checkpoint at 330: labelled 5000 or 10
over the value of the 1s, the spend is refused by the memory pool and in a block (10 is a
denomination whose supply would have covered it); labelled 1 it enters the pool and its
block becomes the tip."""

from daemon import RPCError, TestFailure, check, check_equal, main
from support.chainfile import regtest_chain, start_with_chain

SPEND_HEIGHT = 331
COIN = 6
LABELS = (1, 5000, 10)


def block_time(block):
    return int.from_bytes(block.header[68:72], "little")


def test(env):
    # Blocks 1 to 331, the 331 holding the honest spend, then its siblings with the forged ones.
    blocks, magic = regtest_chain(env, SPEND_HEIGHT, zerocoin=True, private_spend=(COIN,) + LABELS)
    tips = dict(zip(LABELS, blocks[SPEND_HEIGHT - 1:]))
    node = start_with_chain(env, blocks[:SPEND_HEIGHT - 1], magic, ["-staking=0"])
    # The spend checks read the accumulator only on a node whose tip is recent.
    node.rpc("setmocktime", block_time(blocks[SPEND_HEIGHT - 2]) + 60)
    tip = blocks[SPEND_HEIGHT - 2].hash

    for label in LABELS[1:]:
        # The chain tool's spend, after the block's own transactions.
        forged = tips[label]
        try:
            node.rpc("sendrawtransaction", forged.txs[-1].hex())
            raise TestFailure("the memory pool took the spend labelled %d" % label)
        except RPCError as e:
            check_equal(e.code, -26, "the refusal of the spend labelled %d" % label)
        check_equal(node.rpc("getrawmempool"), [], "the pool after the spend labelled %d" % label)
        node.rpc("submitblock", forged.hex())
        check_equal(node.rpc("getbestblockhash"), tip, "the tip after the block labelled %d" % label)
        text = "is no accumulator checkpoint of denomination %d" % label
        check(node.run_log().count(text) >= 2, "the pool and the block refused the %d for its checksum" % label)

    honest = tips[1]
    txid = node.rpc("sendrawtransaction", honest.txs[-1].hex())
    check_equal(node.rpc("getrawmempool"), [txid], "the pool holds the honest spend")
    check_equal(node.rpc("submitblock", honest.hex()), None, "the honest block")
    check_equal(node.rpc("getbestblockhash"), honest.hash, "the tip after the honest block")
    check_equal(node.rpc("getrawmempool"), [], "the pool after the honest block")
    node.stop()


if __name__ == "__main__":
    main(test, timeout=240)
