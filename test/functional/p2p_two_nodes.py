#!/usr/bin/env python3
"""Two daemons started with the framework's network defaults: both up and answering RPC on
chains of their own; the sync waits on real replies (a node one block behind, and a
transaction in one memory pool only, are reported by node); each listens on
loopback only and has no peer until the test joins them, then the node behind catches up
and the pools agree."""

import ipaddress

from daemon import TestFailure, check, check_equal, connect_nodes, main, network_rpc, sync_blocks, sync_mempools
from support.chainfile import regtest_chain, start_with_chain

CHAIN_LENGTH = 25  # the last blocks hold spends of matured coinbases


def listening_addresses(port):
    """The local addresses with a TCP socket listening on the port (this host's kernel tables)."""
    addresses = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table, encoding="ascii") as f:
                rows = f.read().splitlines()[1:]
        except FileNotFoundError:
            continue
        for row in rows:
            local, state = row.split()[1], row.split()[3]
            address, port_hex = local.split(":")
            if state == "0A" and int(port_hex, 16) == port:
                raw = bytes.fromhex(address)
                # The kernel writes each 32-bit word of the address in host (little endian) order.
                packed = b"".join(raw[i:i + 4][::-1] for i in range(0, len(raw), 4))
                addresses.add(str(ipaddress.ip_address(packed)))
    return addresses


def expect_failure(what, wait, texts):
    try:
        wait()
    except TestFailure as e:
        for text in texts:
            check(text in str(e), "%s: %r not in %r" % (what, text, str(e)))
        return
    raise TestFailure("%s did not fail" % what)


def test(env):
    blocks, magic = regtest_chain(env, CHAIN_LENGTH)
    ahead = start_with_chain(env, blocks, magic)
    behind = start_with_chain(env, blocks[:-1], magic)
    nodes = [ahead, behind]
    for node, length in ((ahead, CHAIN_LENGTH), (behind, CHAIN_LENGTH - 1)):
        check_equal(node.rpc("getblockcount"), length, "node%d height" % node.index)

    expect_failure("sync_blocks one block apart", lambda: sync_blocks(nodes, timeout=1),
                   ["node0: height %d, tip %s" % (CHAIN_LENGTH, blocks[-1].hash),
                    "node1: height %d, tip %s" % (CHAIN_LENGTH - 1, blocks[-2].hash)])
    sync_mempools(nodes)

    # A spend of the last block is still new to the node behind.
    check(len(blocks[-1].txs) > 1, "the last block holds a spend")
    spend = blocks[-1].txids[1]
    check_equal(behind.rpc("sendrawtransaction", blocks[-1].txs[1].hex()), spend, "txid of the sent spend")
    expect_failure("sync_mempools with one transaction apart", lambda: sync_mempools(nodes, timeout=1),
                   ["node0: 0 transactions, lacks ['%s']" % spend, "node1: 1 transactions, lacks none"])

    # Alone, neither node looks for peers; each listens on loopback only.
    for node in nodes:
        check_equal(network_rpc(node, "getpeerinfo"), [], "node%d peers before the test joins them" % node.index)
        check_equal(listening_addresses(node.p2p_port), {"127.0.0.1"}, "node%d P2P listening addresses" % node.index)

    connect_nodes(ahead, behind)
    for node in nodes:
        check("DNS seeding disabled\n" in node.run_log(), "node%d runs no DNS seeding" % node.index)
    sync_blocks(nodes)
    sync_mempools(nodes)
    check_equal(behind.rpc("getrawmempool"), [], "memory pool of node1 once the spend is in its chain")
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(test)
