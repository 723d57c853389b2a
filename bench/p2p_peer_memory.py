#!/usr/bin/env python3
"""Memory per connected peer: the daemon's resident size with its regression-test chain
(299 blocks) idle, then with many wire peers past the handshake, then with one more peer
driven to every limit of message handling. Goals:
  per handshaken peer                       <= 64 KiB above the idle daemon
  one peer at every limit                   <= its receive flood (5 MB) + send buffer (1 MB) + 2 MB

    ZELQ_MAKE_REGTEST_CHAIN=build/src/test/make_regtest_chain \\
        python3 bench/p2p_peer_memory.py build/src/zelquentd [--peers 100]
"""

import ipaddress
import os
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "test", "functional"))
import daemon  # noqa: E402
from support import chainfile, p2p  # noqa: E402
from support.options import take_int_option  # noqa: E402
from support.regtest import compact_size  # noqa: E402

CHAIN = 299
PEERS = 100
KIB = 1024


def resident_kib(node):
    with open("/proc/%d/status" % node.process.pid, encoding="ascii") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise daemon.TestFailure("no VmRSS for node%d" % node.index)


def settled_kib(node):
    """The resident size once the node's work on what it was sent is over."""
    time.sleep(1.0)
    return resident_kib(node)


def drive_to_limits(peer):
    """A full "addr", the largest filter, an element, "getaddr", and most of a 2 MiB message."""
    now = int(time.time()) - 60
    records = b"".join(struct.pack("<IQ", now, p2p.NODE_NETWORK) + b"\0" * 10 + b"\xff\xff" +
                       ipaddress.IPv4Address("30.%d.%d.1" % (n // 250, n % 250)).packed + struct.pack(">H", 1)
                       for n in range(1000))
    peer.send_message("addr", compact_size(1000) + records)
    peer.send_message("filterload", compact_size(36000) + b"\x5a" * 36000 + struct.pack("<IIB", 50, 0, 0))
    peer.send_message("filteradd", compact_size(520) + b"\x33" * 520)
    peer.send_message("getaddr")
    size = 2 * 1024 * 1024
    peer.send_raw(p2p.encode_message("mnb", b"", length=size)[:p2p.HEADER_SIZE] + b"\0" * (size - 1))


def bench(env):
    env.check_wallet_coins = False
    chain, magic = chainfile.regtest_chain(env, CHAIN)
    node = chainfile.start_with_chain(env, chain, magic, extra_args=["-connect=127.0.0.1:1"])
    idle = settled_kib(node)
    peers = []
    try:
        for _ in range(PEERS):
            peer = p2p.Peer(node.p2p_port)
            peer.handshake()
            peers.append(peer)
        connected = settled_kib(node)
        per_peer = (connected - idle) / PEERS
        limit_peer = p2p.Peer(node.p2p_port)
        limit_peer.handshake()
        peers.append(limit_peer)
        before = settled_kib(node)
        drive_to_limits(limit_peer)
        driven = settled_kib(node)
    finally:
        for peer in peers:
            peer.close()
    print("idle daemon %d KiB (%d blocks)" % (idle, CHAIN))
    print("%d peers past the handshake: +%d KiB, %.1f KiB per peer (goal <= 64)" % (PEERS, connected - idle, per_peer))
    print("one peer at every limit: +%d KiB (goal <= %d)" % (driven - before, (5000000 + 1000000) // KIB + 2 * KIB))
    node.stop()


if __name__ == "__main__":
    PEERS = take_int_option("--peers", PEERS)
    daemon.main(bench, timeout=600)
