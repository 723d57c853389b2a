#!/usr/bin/env python3
"""Staking past regtest's height 349, from which block validation counts a stake's age (an
hour since the block of the staked output) as on the other networks: the wallet builds
only stakes its node accepts, and waits without noise when it has none.

A stakes with `generate` up to height 349, a block every 121 s of its mocked clock, then
locks every output that is 50 minutes old or older (and the masternode collateral): what
is left is too young. `generate` then finds no stake ("Couldn't create new block: no coin is
old enough to stake yet") rather than building one the node refuses; once the clock passes
the oldest output's hour it stakes that one. With B connected and a masternode announced,
A's staking thread runs with the clocks twelve times as fast: its log grows by less than
1 MB per 10 minutes, and the blocks it stakes as outputs come of age are accepted by A and
B. Finally, with every output unlocked, `generate` runs beside the staking thread: each
call succeeds (a block the thread finds meanwhile makes the template be built again on the
new tip), and neither node ever refused a block of A."""

import os
import time

from daemon import check, check_equal, connect_nodes, main, require_chain, sync_blocks, wait_until
from support.masternodes import Masternode, announce_enabled, set_mock_time
from support.ports import reserve_port

LAST_POW_HEIGHT = 250
COLLATERAL_CONFIRMATIONS = 20
FIRST_AGE_CHECKED_HEIGHT = 349
STAKE_MIN_AGE = 3600
# Outputs this old when the age rule begins are locked; the rest come of age later.
LOCKED_AGE = 3000
# A stake may be dated up to a minute ahead of the clock, and regtest paces a stake on a tip
# less than a minute old by a second: two minutes apart, generate never waits.
BLOCK_SPACING = 121
CLOCK_STEP = 12
THREAD_WINDOW = 15
GENERATE_BESIDE_THREAD = 5
SYNC_TIMEOUT = 120
MAX_LOG_GROWTH_PER_10_MINUTES = 1000000
REFUSALS = ["min age violation", "block not accepted", "TestBlockValidity failed", "bad-txns-BIP30"]


def height(node):
    return node.rpc("getblockcount")


def tip_time(node):
    return node.rpc("getblock", node.rpc("getbestblockhash"))["time"]


def block_time_of(node, txid):
    return node.rpc("getblock", node.rpc("gettransaction", txid)["blockhash"])["time"]


def check_no_refusals(node, what):
    log = node.debug_log()
    for text in REFUSALS:
        check(text not in log, "%s: node%d logged %r" % (what, node.index, text))


def test(env):
    a = env.add_node(["-staking=1"])
    b = env.add_node(["-staking=1"])
    nodes = (a, b)
    for node in nodes:
        require_chain(node)
    now = tip_time(a) + 60
    set_mock_time(nodes, now)
    a.rpc("generate", LAST_POW_HEIGHT - COLLATERAL_CONFIRMATIONS)
    masternode = Masternode(a, reserve_port())
    a.rpc("generate", COLLATERAL_CONFIRMATIONS)

    # Staked by generate, not yet age-checked: the coinbases are an hour old.
    now = tip_time(a) + STAKE_MIN_AGE + 100
    while height(a) < FIRST_AGE_CHECKED_HEIGHT:
        now += BLOCK_SPACING
        a.rpc("setmocktime", now)
        a.rpc("generate", 1)

    locked = []
    young = []
    for coin in a.rpc("listunspent"):
        coin_time = block_time_of(a, coin["txid"])
        if coin["txid"] == masternode.txid or now - coin_time >= LOCKED_AGE:
            locked.append({"txid": coin["txid"], "vout": coin["vout"]})
        else:
            young.append(coin_time)
    check(young, "outputs younger than the lock age are left")
    check(a.rpc("lockunspent", False, locked), "lockunspent")

    now += BLOCK_SPACING
    a.rpc("setmocktime", now)
    a.rpc_error(-32603, "Couldn't create new block: no coin is old enough to stake yet", "generate", 1)
    check_equal(height(a), FIRST_AGE_CHECKED_HEIGHT, "nothing staked from outputs under an hour old")
    now = min(young) + STAKE_MIN_AGE + 1
    a.rpc("setmocktime", now)
    staked = a.rpc("generate", 1)[0]
    coinstake = a.rpc("getrawtransaction", a.rpc("getblock", staked)["tx"][1], 1)
    check(block_time_of(a, coinstake["vin"][0]["txid"]) + STAKE_MIN_AGE <= a.rpc("getblock", staked)["time"],
          "the staked output is an hour old at the block's time")
    check_no_refusals(a, "generate")

    # The staking thread: it needs a peer and a finished masternode synchronisation.
    set_mock_time(nodes, now)
    connect_nodes(a, b)
    sync_blocks(nodes)
    now = announce_enabled(nodes, [masternode], now)
    for node in nodes:
        wait_until(lambda: node.rpc("getstakingstatus")["mnsync"], timeout=SYNC_TIMEOUT,
                   what="node%d to finish its masternode synchronisation" % node.index)

    log_start = os.path.getsize(a.debug_log_path)
    height_start = height(a)
    start = time.monotonic()
    while time.monotonic() - start < THREAD_WINDOW:
        now += CLOCK_STEP
        set_mock_time(nodes, now)
        time.sleep(1)
    elapsed = time.monotonic() - start
    growth = os.path.getsize(a.debug_log_path) - log_start
    print("staking thread: %d blocks, log +%d bytes in %.0f s" % (height(a) - height_start, growth, elapsed))
    check(growth * 600 / elapsed < MAX_LOG_GROWTH_PER_10_MINUTES,
          "A's log grew by %d bytes in %.0f s of staking" % (growth, elapsed))
    check(height(a) > height_start, "the staking thread staked outputs as they came of age")
    check_no_refusals(a, "the staking thread")

    # generate beside the staking thread, every output stakable.
    check(a.rpc("lockunspent", True, locked), "unlock")
    for _ in range(GENERATE_BESIDE_THREAD):
        now += CLOCK_STEP * 2
        set_mock_time(nodes, now)
        a.rpc("generate", 1)
    sync_blocks(nodes)
    for node in nodes:
        check_no_refusals(node, "generate beside the staking thread")
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(test)
