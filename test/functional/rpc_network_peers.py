#!/usr/bin/env python3
"""The network commands across three daemons joined by completed handshakes: getpeerinfo's
members in order on both ends, ping then a measured "pingtime", the added node shown
connected, getnettotals growing with the traffic, a ban of the peers' subnet disconnecting
them and clearbanned letting them in again, and disconnectnode by a peer's address name.
Skipped while the daemon closes every peer (no message handling is connected yet)."""

from daemon import check, check_equal, connect_nodes, main, wait_until

# In reply order; "addrlocal" and "pingwait" stand only under their conditions.
PEER_MEMBERS = ["id", "addr", "addrlocal", "services", "lastsend", "lastrecv", "bytessent", "bytesrecv", "conntime",
                "timeoffset", "pingtime", "pingwait", "version", "subver", "inbound", "startingheight", "banscore",
                "synced_headers", "synced_blocks", "inflight", "whitelisted"]
CONDITIONAL = {"addrlocal", "pingwait"}


def check_members(peer, what):
    keys = list(peer)
    check_equal(keys, [k for k in PEER_MEMBERS if k in keys], "%s: members in order" % what)
    missing = [k for k in PEER_MEMBERS if k not in CONDITIONAL and k not in keys]
    check_equal(missing, [], "%s: members missing" % what)
    check(len(peer["services"]) == 16 and int(peer["services"], 16) & 1, "%s: services %r" % (what, peer["services"]))


def peer_with_addr(node, address):
    return [p for p in node.rpc("getpeerinfo") if p["addr"] == address]


def test(env):
    hub, first, second = [env.add_node() for _ in range(3)]
    hub_address = "127.0.0.1:%d" % hub.p2p_port
    totals = hub.rpc("getnettotals")
    connect_nodes(first, hub)
    connect_nodes(second, hub)

    check_equal(hub.rpc("getconnectioncount"), 2, "the hub's connections")
    for peer in hub.rpc("getpeerinfo"):
        check_members(peer, "hub's peer %d" % peer["id"])
        check(peer["inbound"], "hub's peer %d is inbound" % peer["id"])
    (outbound,) = peer_with_addr(first, hub_address)
    check_members(outbound, "node1's peer")
    check_equal((outbound["inbound"], outbound["version"]), (False, 70916), "node1's peer")
    after = hub.rpc("getnettotals")
    check(after["totalbytesrecv"] > totals["totalbytesrecv"] and after["totalbytessent"] > totals["totalbytessent"],
          "the hub's totals grow: %r then %r" % (totals, after))

    hub.rpc("ping")
    wait_until(lambda: all(p["pingtime"] > 0 and "pingwait" not in p for p in hub.rpc("getpeerinfo")),
               what="every peer of the hub to answer the ping")

    first.rpc("addnode", hub_address, "add")
    check_equal(first.rpc("getaddednodeinfo", True, hub_address), [
        {"addednode": hub_address, "connected": True, "addresses": [{"address": hub_address, "connected": "outbound"}]}
    ], "the added node, connected")

    # Every peer of the hub comes from loopback.
    hub.rpc("setban", "127.0.0.0/8", "add")
    wait_until(lambda: hub.rpc("getconnectioncount") == 0, what="the hub to drop the banned peers")
    wait_until(lambda: not peer_with_addr(second, hub_address), what="node2 to see the hub go")
    hub.rpc("clearbanned")
    connect_nodes(second, hub)

    second.rpc("disconnectnode", hub_address)
    wait_until(lambda: not peer_with_addr(second, hub_address), what="node2 to drop the hub")
    second.rpc_error(-29, "Node not found in connected nodes", "disconnectnode", hub_address)
    for node in (hub, first, second):
        node.stop()


if __name__ == "__main__":
    main(test)
