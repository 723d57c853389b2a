#!/usr/bin/env python3
"""The network commands across three daemons, in what needs no completed handshake: the
added-node list (add, remove, onetry, both forms of getaddednodeinfo), the byte totals
growing with a one-shot connection and with a test peer's bytes, bans of a subnet that
refuse the test peer, kept in banlist.dat over a restart and cleared, and disconnectnode
-29 for a node that is not connected. The peer-facing cases are in rpc_network_peers.py."""

import os
import socket
import time

from daemon import RPCError, TestFailure, check, check_equal, main, network_rpc, wait_until
from support import p2p

HELP_ADDNODE = "addnode \"node\" \"add|remove|onetry\"\n"


def closed_port():
    """A loopback port that nothing listens on (bound, then closed)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def test_added_nodes(node, other):
    address = "127.0.0.1:%d" % closed_port()
    check_equal(network_rpc(node, "getaddednodeinfo", False), [], "the added nodes at start")
    node.rpc("addnode", address, "add")
    node.rpc_error(-23, "Error: Node already added", "addnode", address, "add")
    node.rpc("addnode", "nowhere.invalid", "add")
    check_equal(node.rpc("getaddednodeinfo", False), [{"addednode": address}, {"addednode": "nowhere.invalid"}],
                "the added nodes")
    check_equal(node.rpc("getaddednodeinfo", False, address), [{"addednode": address}], "one added node")
    # With -dns=0 the name is not looked up: it resolves to nothing and comes first.
    check_equal(node.rpc("getaddednodeinfo", True), [
        {"addednode": "nowhere.invalid", "connected": False, "addresses": []},
        {"addednode": address, "connected": False, "addresses": [{"address": address, "connected": "false"}]},
    ], "the added nodes with their connections")

    node.rpc_error(-24, "Error: Node has not been added.", "addnode", "127.0.0.1:1", "remove")
    node.rpc("addnode", address, "remove")
    node.rpc_error(-24, "Error: Node has not been added.", "getaddednodeinfo", True, address)
    check_equal(node.rpc("getaddednodeinfo", False), [{"addednode": "nowhere.invalid"}], "after the removal")
    try:
        node.rpc("addnode", address, "Add")
        raise TestFailure("addnode with the command \"Add\" did not fail")
    except RPCError as e:
        check(e.code == -1 and e.message.startswith(HELP_ADDNODE), "addnode \"Add\" gives the help: %r" % e.message)

    # One attempt, reported as nothing whether it connects or not; the list is untouched.
    check_equal(node.rpc("addnode", address, "onetry"), None, "onetry to a closed port")
    sent = node.rpc("getnettotals")["totalbytessent"]
    check_equal(node.rpc("addnode", "127.0.0.1:%d" % other.p2p_port, "onetry"), None, "onetry to a node")
    # The node greets the peer with its "version" as soon as it connects.
    wait_until(lambda: node.rpc("getnettotals")["totalbytessent"] > sent, what="node0 to count the bytes it sent")
    check_equal(node.rpc("getaddednodeinfo", False), [{"addednode": "nowhere.invalid"}], "after onetry")


def test_totals(node):
    before = node.rpc("getnettotals")
    check_equal(sorted(before), ["timemillis", "totalbytesrecv", "totalbytessent"], "getnettotals members")
    check(abs(before["timemillis"] - time.time() * 1000) < 60000, "timemillis is now: %d" % before["timemillis"])
    version = p2p.encode_message("version", p2p.version_payload(7))

    # Until message handling is connected, the node may drop the peer before it reads; a
    # fresh connection is tried until it does.
    def received():
        try:
            with p2p.Peer(node.p2p_port) as peer:
                peer.send_raw(version)
                time.sleep(0.2)
        except (BrokenPipeError, ConnectionResetError):
            pass
        return node.rpc("getnettotals")["totalbytesrecv"] >= before["totalbytesrecv"] + len(version)
    wait_until(received, what="node%d to count the test peer's bytes" % node.index)


def test_bans(node):
    check_equal(network_rpc(node, "listbanned"), [], "the bans at start")
    node.rpc("setban", "127.0.0.0/8", "add", 3600)
    node.rpc_error(-23, "Error: IP/Subnet already banned", "setban", "127.0.0.1", "add")
    node.rpc_error(-23, "Error: Invalid IP/Subnet", "setban", "127.0.0.0/40", "add")
    node.rpc_error(-1, "Error: Unban failed", "setban", "127.0.0.1", "remove")
    node.rpc("setban", "10.9.8.7", "add", 2000000000, True)
    banned = node.rpc("listbanned")
    check_equal([(b["address"], b["ban_reason"]) for b in banned],
                [("10.9.8.7/32", "manually added"), ("127.0.0.0/8", "manually added")], "the bans")
    check_equal(banned[0]["banned_until"], 2000000000, "the absolute end")
    check(abs(banned[1]["banned_until"] - banned[1]["ban_created"] - 3600) <= 1, "the relative end: %r" % banned[1])
    check(os.path.exists(os.path.join(node.netdir, "banlist.dat")), "banlist.dat is written at once")

    # The test peer comes from the banned subnet.
    try:
        with p2p.Peer(node.p2p_port) as peer:
            peer.wait_for_disconnect()
    except ConnectionResetError:
        pass
    node.wait_for_log("dropped (banned)", what="node%d to refuse the banned test peer" % node.index)

    node.stop()
    node.start()
    check_equal(node.rpc("listbanned"), banned, "the bans after a restart")
    node.rpc("setban", "10.9.8.7", "remove")
    check_equal([b["address"] for b in node.rpc("listbanned")], ["127.0.0.0/8"], "after the removal")
    node.rpc("clearbanned")
    check_equal(node.rpc("listbanned"), [], "after clearbanned")
    node.stop()
    node.start()
    check_equal(node.rpc("listbanned"), [], "after clearbanned and a restart")


def test(env):
    nodes = [env.add_node(["-dns=0"]) for _ in range(3)]
    for node in nodes:
        check_equal(network_rpc(node, "getconnectioncount"), 0, "node%d connections at start" % node.index)
        check_equal(node.rpc("getpeerinfo"), [], "node%d peers at start" % node.index)
    info = nodes[0].rpc("getnetworkinfo")
    check_equal([n["name"] for n in info["networks"]], ["ipv4", "ipv6", "onion"], "getnetworkinfo networks")
    check_equal(info["protocolversion"], p2p.PROTOCOL_VERSION, "getnetworkinfo protocol version")
    nodes[0].rpc_error(-29, "Node not found in connected nodes", "disconnectnode", "127.0.0.1:%d" % nodes[1].p2p_port)

    test_added_nodes(nodes[0], nodes[1])
    test_totals(nodes[1])
    test_bans(nodes[2])
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(test)
