#!/usr/bin/env python3
"""The masternode list across three daemons A-B-C on loopback, the clock mocked on all three.
Three 5,000-ZELQ collaterals to keys the test holds are made on A with the raw-transaction
commands and mined; their broadcasts and pings, signed here, are sent to A by a wire peer
and appear in `listmasternodes` and `getmasternodecount` on A, B and C. A ping 600 s later
keeps two ENABLED; the third, without pings, expires 7,200 s after its last. A replayed ping
changes nothing, a ping with a bad signature costs nothing and makes A ask for the entry
("mxeg"), a broadcast with a bad signature is refused, and a collateral with 19
confirmations is refused and forgotten: examined again after one more block, and listed
once signed after its 20th confirmation's block."""

import struct

from daemon import check, check_equal, handshaken_peer, main, sync_blocks, wait_until
from support import masternodes
from support.masternodes import Masternode, set_mock_time

def statuses(node):
    return {entry["txhash"]: entry["status"] for entry in node.rpc("listmasternodes")}


def test(env):
    nodes, now = masternodes.linked_nodes(env, ["-debug=masternode"])
    a, b, c = nodes
    a.rpc("generate", 125)  # 25 mature coinbases of 1,000 ZELQ

    listed = [Masternode(a, 51500 + i) for i in range(3)]
    a.rpc("generate", 1)
    young = Masternode(a, 51510)
    a.rpc("generate", 19)  # the three: 20 confirmations; the young one: 19
    sync_blocks(nodes)
    for node in nodes:
        check_equal(node.rpc("listmasternodes"), [], "node%d's list before any broadcast" % node.index)

    # Signed after the block of the 20th confirmation; the ping 600 s later enables them.
    tip_time = a.rpc("getblock", a.rpc("getbestblockhash"))["time"]
    signed = max(now, tip_time) + 60
    now = signed + 600
    set_mock_time(nodes, now)
    block = masternodes.ping_block(a)
    with handshaken_peer(a) as peer:
        for mn in listed:
            peer.send_message("mnb", mn.broadcast(block, signed))
        for node in nodes:
            wait_until(lambda: statuses(node) == {mn.txid: "ENABLED" for mn in listed},
                       what="node%d to list the three masternodes" % node.index)
        for node in nodes:
            count = node.rpc("getmasternodecount")
            check_equal((count["total"], count["enabled"], count["obfcompat"], count["ipv4"]), (3, 3, 3, 0),
                        "node%d's getmasternodecount (loopback addresses count for no network)" % node.index)
        entry = [e for e in a.rpc("listmasternodes") if e["txhash"] == listed[0].txid][0]
        check_equal((entry["outidx"], entry["pubkey"], entry["addr"], entry["version"], entry["lastseen"],
                     entry["activetime"]),
                    (listed[0].index, listed[0].keys.operator_pubkey.hex(), listed[0].keys.collateral_address,
                     masternodes.PROTOCOL_VERSION, now, 600), "A's entry of the first masternode")

        # 19 confirmations: refused and forgotten.
        young_mnb = young.broadcast(block, signed)
        peer.send_message("mnb", young_mnb)
        a.wait_for_log("mnb - Input must have at least 20 confirmations", what="A to refuse the young collateral")
        check(young.txid not in statuses(a), "the young collateral is not listed")

        # A bad broadcast signature: refused, its sender scored 100.
        forged = masternodes.MasternodeKeys()
        bad_mnb = young.broadcast(block, signed + 1, signature=masternodes.regtest.sign_compact(
            forged.collateral_secret, masternodes.regtest.message_digest("forged")))
        with handshaken_peer(a) as forger:
            forger.send_message("mnb", bad_mnb)
            a.wait_for_log("Got bad Masternode address signature", what="A to refuse the forged broadcast")
            a.wait_for_log("-> 100)", what="A to score the forger 100")

        # Pings 600 s later keep two ENABLED; a replay changes nothing.
        now += 600
        set_mock_time(nodes, now)
        block = masternodes.ping_block(a)
        pings = [mn.ping(block, now) for mn in listed[:2]]
        for ping in pings:
            peer.send_message("mnp", ping)
        for node in nodes:
            wait_until(lambda: all(e["lastseen"] == now for e in node.rpc("listmasternodes")
                                   if e["txhash"] in (listed[0].txid, listed[1].txid)),
                       what="node%d to take the new pings" % node.index)
            check_equal(statuses(node), {mn.txid: "ENABLED" for mn in listed}, "node%d's states" % node.index)
        peer.send_message("mnp", pings[0])

        # A bad ping signature scores nothing; A asks for the entry instead.
        bad_ping = listed[2].ping(block, now, signature=masternodes.regtest.sign_compact(
            forged.operator_secret, masternodes.regtest.message_digest("forged")))
        peer.send_message("mnp", bad_ping)
        asked = peer.wait_for("mxeg")
        check_equal(asked[:36], bytes.fromhex(listed[2].txid)[::-1] + struct.pack("<I", listed[2].index),
                    "the entry A asks for")
        peer.send_message("ping", struct.pack("<Q", 9))
        check_equal(peer.wait_for("pong"), struct.pack("<Q", 9), "the peer is still connected")
        check_equal([command for command, _ in peer.received].count("mxeg"), 1, "requests for entries (none for "
                    "the replayed ping)")
        check(listed[2].txid in statuses(a), "the entry stays listed")

        # One more block: the young collateral's broadcast was forgotten, so sent again it is
        # examined again, and now refused as signed before its 20th confirmation; signed
        # anew, it is listed.
        a.rpc("generate", 1)
        sync_blocks(nodes)
        peer.send_message("mnb", young_mnb)
        a.wait_for_log("mnb - Bad sigTime %d" % signed, what="A to examine the young broadcast again")
        peer.send_message("mnb", young.broadcast(masternodes.ping_block(a), now))
        for node in nodes:
            wait_until(lambda: statuses(node).get(young.txid) == "ENABLED",
                       what="node%d to list the collateral of 20 confirmations" % node.index)

    # 7,201 s after the third's last ping: it expires, the others pinged again stay. (A new
    # wire peer: the jump of the clock times the silent one out.)
    now = signed + 600 + 7201
    set_mock_time(nodes, now)
    block = masternodes.ping_block(a)
    with handshaken_peer(a) as peer:
        for mn in listed[:2] + [young]:
            peer.send_message("mnp", mn.ping(block, now))
        expected = {listed[0].txid: "ENABLED", listed[1].txid: "ENABLED", listed[2].txid: "EXPIRED",
                    young.txid: "ENABLED"}
        for node in nodes:
            wait_until(lambda: statuses(node) == expected, what="node%d to expire the third masternode" % node.index)
        check_equal(a.rpc("getmasternodecount")["enabled"], 3, "A's enabled count")
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(test)
