#!/usr/bin/env python3
"""Cuts longer than the masternode expiry, four daemons on regtest linked A1-A2-B1-B2, the
clock mocked. Ten masternodes held here are listed enabled on all four. Twice the A2-B1 link
goes outside any budget window while the clocks move on for over two hours, the first five
masternodes pinging on side A and the other five on side B, so that each side drops the
other's out of its count: the first cut ends while the other side's entries are only expired,
the second once each side has removed them. Each time, once the link is back and the
masternodes go on pinging each on its side, every node lists all ten enabled within a minute,
with no operator step. Then a budget passes, and side B's superblock pays it on all four;
no node's block template fails its own payee check."""

import struct
import time

from daemon import (check, check_equal, connect_nodes, disconnect_nodes, handshaken_peer, main, require_chain,
                    sync_blocks, wait_until)
from support import budgetcycle
from support.budgetcycle import ARGS, CYCLE, generate_to, link
from support.masternodes import ping_block, set_mock_time

PAIRS = ((0, 1), (1, 2), (2, 3))
PING_SECONDS = 600
STEP_SECONDS = 60
EXPIRY_SECONDS = 7200
REMOVAL_SECONDS = 7800
CONVERGE_SECONDS = 120
# The list's clean-up runs once a minute of the node's own clock.
CLEANUP_SECONDS = 90
TEMPLATE_FAILED = "TestBlockValidity failed"


def enabled(node):
    return sorted(e["txhash"] for e in node.rpc("listmasternodes") if e["status"] == "ENABLED")


def listed(node):
    return sorted(e["txhash"] for e in node.rpc("listmasternodes"))


def ping(node, mns, now):
    """Pings of the masternodes, signed now and naming a block of the node's chain, sent to it."""
    block = ping_block(node)
    with handshaken_peer(node) as peer:
        for mn in mns:
            peer.send_message("mnp", mn.ping(block, now))
        nonce = struct.pack("<Q", now)
        peer.send_message("ping", nonce)
        peer.wait_for("pong")


def test(env):
    nodes = [env.add_node(ARGS) for _ in range(4)]
    a1, a2, b1, b2 = nodes
    for node in nodes:
        require_chain(node)
    now = int(time.time()) - 4 * REMOVAL_SECONDS
    link(nodes, now, PAIRS)
    mns, now = budgetcycle.make_voter(nodes, now, PAIRS)
    side_a, side_b = mns[:5], mns[5:]
    everyone = sorted(mn.txid for mn in mns)

    def ping_both(now):
        set_mock_time(nodes, now)
        ping(a1, side_a, now)
        ping(b2, side_b, now)

    for seconds, removed in ((REMOVAL_SECONDS + 600, True), (EXPIRY_SECONDS + 300, False)):
        disconnect_nodes(a2, b1)
        a1.rpc("generate", 1)
        b1.rpc("generate", 2)
        end = now + seconds
        while now < end:
            now = min(now + PING_SECONDS, end)
            ping_both(now)
        for node, kept in ((a1, side_a), (a2, side_a), (b1, side_b), (b2, side_b)):
            own = sorted(mn.txid for mn in kept)
            wait_until(lambda: enabled(node) == own, what="node%d to count only its side's masternodes" % node.index)
            if removed:
                wait_until(lambda: listed(node) == own, timeout=CLEANUP_SECONDS,
                           what="node%d to remove the other side's masternodes" % node.index)
            else:
                check_equal(listed(node), everyone, "node%d still lists the other side's, expired" % node.index)

        connect_nodes(a2, b1)
        sync_blocks(nodes)
        # The clocks go on a minute a second; the masternodes ping every ten minutes.
        deadline = time.monotonic() + CONVERGE_SECONDS
        last_ping = now
        while not all(enabled(node) == everyone for node in nodes):
            check(time.monotonic() < deadline, "two minutes after the heal the nodes count %r masternodes enabled" %
                  [len(enabled(node)) for node in nodes])
            now += STEP_SECONDS
            set_mock_time(nodes, now)
            if now - last_ping >= PING_SECONDS:
                last_ping = now
                ping_both(now)
            time.sleep(1)

    # The next superblock, made on side B.
    proposal_hash, payee, amount, _, now = budgetcycle.pass_proposal(nodes, now, b2.rpc("getnewaddress"))
    generate_to(a1, CYCLE - 11)
    payments = [(payee, amount, proposal_hash)]
    budget_fee = budgetcycle.pay_budget_fee(a1, nodes, payments)
    budgetcycle.finalize(nodes, payments, budget_fee)
    budgetcycle.enable_superblocks(nodes, now)
    generate_to(a1, CYCLE - 1)
    sync_blocks(nodes)
    superblock = b2.rpc("generate", 1)[0]
    sync_blocks(nodes)
    coinbase = b2.rpc("getrawtransaction", b2.rpc("getblock", superblock)["tx"][0], 1)
    paid = [(round(out["value"] * 1e8), out["scriptPubKey"]["hex"]) for out in coinbase["vout"]]
    check((amount, payee.hex()) in paid, "B2's superblock pays the proposal: %r" % paid)
    for node in nodes:
        check(TEMPLATE_FAILED not in node.debug_log(), "node%d: a template failed its own check" % node.index)
        node.stop()


if __name__ == "__main__":
    main(test, timeout=290)
