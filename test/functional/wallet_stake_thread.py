#!/usr/bin/env python3
"""The staking thread of two connected regtest daemons, not `generate`: A mines the 250
proof-of-work blocks (among them a 5,000-ZELQ collateral for a masternode the test holds),
both clocks are mocked more than an hour past the tip, A and B connect and the masternode
is announced, so that both finish their masternode synchronisation. With the clocks then
running six times as fast, A's staking thread stakes at least three blocks within 120 s, B
takes each of them, and getstakingstatus reports every precondition met on A while it
stakes; B, with nothing to stake, reports no mintable coins."""

import time

from daemon import check, check_equal, connect_nodes, handshaken_peer, main, require_chain, sync_blocks, wait_until
from support import masternodes
from support.masternodes import Masternode, set_mock_time
from support.ports import reserve_port

LAST_POW_HEIGHT = 250
COLLATERAL_CONFIRMATIONS = 20
# The kernel check enforces a stake age of an hour, on regtest too.
STAKE_AGE_MARGIN = 3700
# The clocks run six times as fast as real time: a staked block must be more than 60 s
# after the one before it, and the search window between two passes of the thread (5 s
# apart) is not empty, as with a clock that runs (getstakingstatus reads the window).
CLOCK_STEP = 6
STEP_PAUSE = 1
STAKED_BLOCKS = 3
STAKE_WINDOW = 120
# The synchronisation works in ticks of 5 s, seven of them, on a machine that may be busy.
SYNC_TIMEOUT = 120
STATUS_KEYS = ["validtime", "haveconnections", "walletunlocked", "mintablecoins", "enoughcoins", "mnsync",
               "staking status"]


def height(node):
    return node.rpc("getblockcount")


def test(env):
    a = env.add_node(["-staking=1", "-debug=masternode"])
    b = env.add_node(["-staking=1", "-debug=masternode"])
    nodes = (a, b)
    for node in nodes:
        require_chain(node)
    now = a.rpc("getblock", a.rpc("getbestblockhash"))["time"] + 60
    set_mock_time(nodes, now)

    a.rpc("generate", LAST_POW_HEIGHT - COLLATERAL_CONFIRMATIONS)
    masternode = Masternode(a, reserve_port())
    a.rpc("generate", COLLATERAL_CONFIRMATIONS)
    check_equal(height(a), LAST_POW_HEIGHT, "A mined up to the last proof-of-work block")

    # Past the stake age, before connecting: a jump of the clocks on a live connection
    # would time it out.
    tip_time = a.rpc("getblock", a.rpc("getbestblockhash"))["time"]
    signed = tip_time + STAKE_AGE_MARGIN
    now = signed + 600  # the broadcast's ping, 600 s after its signature, enables it
    set_mock_time(nodes, now)
    connect_nodes(a, b)
    sync_blocks(nodes)

    with handshaken_peer(a) as peer:
        peer.send_message("mnb", masternode.broadcast(masternodes.ping_block(a), signed))
        for node in nodes:
            wait_until(lambda: [e["status"] for e in node.rpc("listmasternodes")] == ["ENABLED"],
                       timeout=SYNC_TIMEOUT, what="node%d to list the masternode as enabled" % node.index)
    for node in nodes:
        wait_until(lambda: node.rpc("getstakingstatus")["mnsync"], timeout=SYNC_TIMEOUT,
                   what="node%d to finish its masternode synchronisation" % node.index)

    start = time.monotonic()
    statuses = []
    while height(a) < LAST_POW_HEIGHT + STAKED_BLOCKS:
        check(time.monotonic() - start < STAKE_WINDOW, "A's staking thread staked %d of %d blocks within %d s" %
              (height(a) - LAST_POW_HEIGHT, STAKED_BLOCKS, STAKE_WINDOW))
        now += CLOCK_STEP
        set_mock_time(nodes, now)
        time.sleep(STEP_PAUSE)
        if height(a) > LAST_POW_HEIGHT:
            statuses.append(a.rpc("getstakingstatus"))
    print("staked %d blocks in %.0f s" % (height(a) - LAST_POW_HEIGHT, time.monotonic() - start))
    sync_blocks(nodes)
    # A's staking thread goes on at the last clock: only the common chain is compared.
    common_height = height(b)

    check_equal(list(statuses[0].keys()), STATUS_KEYS, "getstakingstatus keys")
    # The preconditions hold throughout; the search itself shows between two blocks.
    for status in statuses:
        check(all(status[key] is True for key in STATUS_KEYS[:6]), "A's staking preconditions: %s" % status)
    check(any(status["staking status"] is True for status in statuses), "A reported itself staking")
    status_b = b.rpc("getstakingstatus")
    check_equal((status_b["haveconnections"], status_b["mnsync"], status_b["mintablecoins"]), (True, True, False),
                "B is connected and synced, with no coins")

    # Every block past the switch is A's staked block, with a coin-stake; B holds the same chain.
    for block_height in range(LAST_POW_HEIGHT + 1, common_height + 1):
        block_hash = a.rpc("getblockhash", block_height)
        check_equal(b.rpc("getblockhash", block_height), block_hash, "both chains at height %d" % block_height)
        block = a.rpc("getblock", block_hash)
        check(len(block["tx"]) >= 2, "block %d holds a coin-stake" % block_height)
        coinstake = a.rpc("gettransaction", block["tx"][1])
        check(coinstake.get("generated") is True, "block %d's coin-stake is A's own" % block_height)
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(test, timeout=290)
