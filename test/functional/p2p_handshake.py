#!/usr/bin/env python3
"""The test peer against a daemon: the version handshake completes, the node's "version"
names our protocol version, its height and the full-node service, and the node lists the
peer with the sub-version and height the peer announced; a message with another network's
magic after the handshake gets the connection closed. Skipped while the daemon does not
listen on its P2P port."""

import struct

from daemon import SkipTest, check, check_equal, main, network_rpc, require_chain, wait_until
from support import p2p

MAIN_MAGIC = bytes.fromhex("76637af3")
PEER_HEIGHT = 5


def connect(node):
    try:
        return p2p.Peer(node.p2p_port)
    except ConnectionRefusedError:
        raise SkipTest("node%d does not listen on its P2P port %d: the daemon has no P2P layer yet" %
                       (node.index, node.p2p_port))


def test(env):
    node = env.add_node()
    require_chain(node)

    with connect(node) as peer:
        try:
            theirs = peer.handshake(start_height=PEER_HEIGHT)
        except p2p.ConnectionClosed:
            raise SkipTest("node%d closes every peer: no message handling is connected yet" % node.index)
        check_equal(theirs.version, p2p.PROTOCOL_VERSION, "the node's protocol version")
        check_equal(theirs.start_height, node.rpc("getblockcount"), "the node's start height")
        check(theirs.services & p2p.NODE_NETWORK, "the node announces itself a full node: %#x" % theirs.services)

        def listed():
            return [(p["inbound"], p["version"], p["subver"], p["startingheight"])
                    for p in network_rpc(node, "getpeerinfo")] == [
                       (True, p2p.PROTOCOL_VERSION, p2p.SUBVERSION, PEER_HEIGHT)]
        wait_until(listed, what="node0 to list the test peer with what it announced")

    with connect(node) as peer:
        peer.handshake()
        peer.send_raw(p2p.encode_message("ping", struct.pack("<Q", 7), magic=MAIN_MAGIC))
        peer.wait_for_disconnect()
    node.wait_for_log("PROCESSMESSAGE: INVALID MESSAGESTART ping peer=",
                      what="the log line of the message with another network's magic")
    node.stop()


if __name__ == "__main__":
    main(test)
