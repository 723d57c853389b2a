#!/usr/bin/env python3
"""A mock clock far ahead drops no peer: with setmocktime 2 hours ahead on both, two
daemons stay connected and relay a block every 30 s of test time for 10 minutes, and a
wire peer that leaves the node's ping unanswered stays connected too (a ping is timed on
the system clock at both ends)."""

import struct
import time

from daemon import check, check_equal, connect_nodes, main, wait_until
from support import p2p, regtest
from support.chainfile import regtest_chain, start_with_chain

LENGTH = 200
AHEAD = 2 * 60 * 60
STEP = 30
STEPS = 20


def set_mock_time(nodes, when):
    for node in nodes:
        node.rpc("setmocktime", when)


def submit_block(node, pay_script, n):
    tip = node.rpc("getblock", node.rpc("getbestblockhash"))
    coinbase = regtest.coinbase_tx(tip["height"] + 1, regtest.COIN, pay_script, n + 1)
    block, block_hash = regtest.block_bytes(tip["hash"], tip["time"] + 60, int(tip["bits"], 16),
                                            tip["acc_checkpoint"], [coinbase])
    check_equal(node.rpc("submitblock", block.hex()), None, "submitblock")
    return block_hash


def test(env):
    blocks, magic = regtest_chain(env, LENGTH)
    a = start_with_chain(env, blocks, magic)
    b = env.add_node()
    now = int(time.time()) + AHEAD
    set_mock_time([a, b], now)
    connect_nodes(b, a)
    quiet = p2p.Peer(a.p2p_port)
    quiet.handshake()
    quiet.wait_for("ping")  # and never answered

    pay_script = regtest.pay_to_key_script(regtest.public_key(regtest.test_secrets()[0]))
    for n in range(STEPS):
        now += STEP
        set_mock_time([a, b], now)
        block_hash = submit_block(a, pay_script, n)
        wait_until(lambda: b.rpc("getbestblockhash") == block_hash, timeout=30,
                   what="step %d: the block relayed to B" % n)
        check(any(p["version"] != 0 for p in b.rpc("getpeerinfo")), "step %d: B is connected to A" % n)

    quiet.send_message("ping", struct.pack("<Q", 5))
    check_equal(quiet.wait_for("pong"), struct.pack("<Q", 5), "the quiet peer's connection after 10 minutes")
    quiet.close()
    for node in (a, b):
        check("ping timeout" not in node.run_log(), "node%d logged no ping timeout" % node.index)
        node.stop()


if __name__ == "__main__":
    main(test)
