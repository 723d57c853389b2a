#!/usr/bin/env python3
"""A flood of masternode messages at A, of three daemons A-B-C on loopback: 200,000 distinct
junk "mnb" and "mnp" (unknown collaterals, bad signatures, future times, 2 MB scripts) and
10,000 "mxeg". From one peer, the unscored junk (150,000 pings of unknown collaterals, the
2 MB scripts) is throttled: entries are asked for up to the cap of the asked-for record; each
request for the whole list is answered, as on every test network. The scored junk (50,000 future
times and bad signatures, 200 per connection) has each of its 250 peers dropped once its
score passes the ban score. A's resident memory grows by under 64 MB, and a genuine
broadcast sent afterwards is listed by all three."""

import os
import threading
import time

from daemon import SkipTest, check, check_equal, handshaken_peer, main, sync_blocks, wait_until
from support import masternodes, p2p, regtest

JUNK_PINGS_UNKNOWN = 149990  # unscored: one connection takes them all
JUNK_HUGE_SCRIPTS = 10
JUNK_SCORED = 50000  # future times and bad signatures, 200 per connection
SCORED_PER_CONNECTION = 200
LIST_REQUESTS = 10000
HUGE_SCRIPT = 2000000
MEMORY_GROWTH_LIMIT = 64 * 1024 * 1024
ASKED_FOR_ENTRIES_CAP = 20000  # the most entries A asks for before its record of them is full


def resident_bytes(node):
    with open("/proc/%d/status" % node.process.pid, encoding="ascii") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    raise SkipTest("no resident memory figure in /proc")


class Drain(threading.Thread):
    """Reads everything the node sends the peer, so that its send queue never fills, and
    counts the messages by command."""

    def __init__(self, peer):
        super().__init__(daemon=True)
        self.sock = peer.sock
        self.counts = {}
        self.nonces = set()
        self.lock = threading.Lock()

    def run(self):
        self.sock.settimeout(None)
        buffer = bytearray()
        while True:
            try:
                data = self.sock.recv(1 << 20)
            except OSError:
                return
            if not data:
                return
            buffer += data
            offset = 0
            while len(buffer) - offset >= p2p.HEADER_SIZE:
                header = p2p.decode_header(bytes(buffer[offset:offset + p2p.HEADER_SIZE]))
                end = offset + p2p.HEADER_SIZE + header.length
                if len(buffer) < end:
                    break
                with self.lock:
                    self.counts[header.command] = self.counts.get(header.command, 0) + 1
                    if header.command == "pong":
                        self.nonces.add(bytes(buffer[end - 8:end]))
                offset = end
            del buffer[:offset]

    def count(self, command):
        with self.lock:
            return self.counts.get(command, 0)

    def has_pong(self, nonce):
        with self.lock:
            return nonce in self.nonces


BAD_SIGNATURE = b"\x1f" + bytes(range(64))


def unknown_ping(now, i):
    """A ping of a collateral no entry has, with a signature that is never checked."""
    return masternodes.ping_bytes(None, os.urandom(32).hex(), i % 7, "00" * 32, now, signature=BAD_SIGNATURE)


def junk_broadcast(now, sig_time, script=b""):
    keys = masternodes.MasternodeKeys.__new__(masternodes.MasternodeKeys)
    keys.collateral_pubkey = b"\x02" + os.urandom(32)
    keys.operator_pubkey = b"\x03" + os.urandom(32)
    txid = os.urandom(32).hex()
    ping = masternodes.ping_bytes(None, txid, 0, "00" * 32, now, signature=BAD_SIGNATURE)
    mnb = masternodes.broadcast_bytes(keys, txid, 0, "1.2.3.4", 51476, sig_time, ping, signature=BAD_SIGNATURE)
    # The collateral input's script, 36 bytes in: empty unless given.
    return mnb[:36] + regtest.ser_string(script) + mnb[37:]


def scored_junk(now, i):
    """Every fourth a broadcast whose ping's signature fails (33), the others dated in the
    future (1): broadcasts and pings in turn."""
    if i % 4 == 0:
        return "mnb", junk_broadcast(now, now)
    if i % 2:
        return "mnp", masternodes.ping_bytes(None, os.urandom(32).hex(), 3, "00" * 32, now + 7200 + i,
                                             signature=BAD_SIGNATURE)
    return "mnb", junk_broadcast(now, now + 7200 + i)


def test(env):
    nodes, now = masternodes.linked_nodes(env)
    a = nodes[0]
    a.rpc("generate", 110)
    genuine = masternodes.Masternode(a, 51600)
    a.rpc("generate", 20)
    sync_blocks(nodes)
    signed = max(now, a.rpc("getblock", a.rpc("getbestblockhash"))["time"]) + 60
    now = signed + 600
    masternodes.set_mock_time(nodes, now)

    start = time.monotonic()
    rss_before = resident_bytes(a)
    # Unscored junk from one peer: throttled (requests for entries up to the cap of the
    # asked-for record), never dropped; the regression-test network answers every request
    # for the (empty) whole list.
    with handshaken_peer(a) as peer:
        drain = Drain(peer)
        drain.start()
        for first in range(0, JUNK_PINGS_UNKNOWN, 1000):
            peer.send_raw(b"".join(p2p.encode_message("mnp", unknown_ping(now, i))
                                   for i in range(first, min(first + 1000, JUNK_PINGS_UNKNOWN))))
        for _ in range(JUNK_HUGE_SCRIPTS):
            peer.send_message("mnb", junk_broadcast(now, now, script=b"\x51" * HUGE_SCRIPT))
        peer.send_raw(p2p.encode_message("mxeg", masternodes.ser_txin("00" * 32, 0xffffffff)) * LIST_REQUESTS)
        nonce = os.urandom(8)
        peer.send_message("ping", nonce)
        wait_until(lambda: drain.has_pong(nonce), timeout=120, what="A to work through the unscored junk")
        check_equal(drain.count("ssc"), LIST_REQUESTS, "answers to %d requests for the whole list" % LIST_REQUESTS)
        check(0 < drain.count("mxeg") <= ASKED_FOR_ENTRIES_CAP, "requests for entries A sent back: %d" %
              drain.count("mxeg"))

    # Scored junk: each peer is dropped once its score passes the ban score.
    connections = 0
    for first in range(0, JUNK_SCORED, SCORED_PER_CONNECTION):
        with handshaken_peer(a) as peer:
            connections += 1
            try:
                peer.send_raw(b"".join(p2p.encode_message(*scored_junk(now, i))
                                       for i in range(first, first + SCORED_PER_CONNECTION)))
            except OSError:
                pass
            peer.wait_for_disconnect()
    elapsed = time.monotonic() - start
    rss_after = resident_bytes(a)
    print("flood: %d junk messages and %d list requests in %.1f s (%d connections dropped), resident memory "
          "%+.1f MB" % (JUNK_PINGS_UNKNOWN + JUNK_HUGE_SCRIPTS + JUNK_SCORED, LIST_REQUESTS, elapsed, connections,
                        (rss_after - rss_before) / 1e6))
    check(rss_after - rss_before < MEMORY_GROWTH_LIMIT,
          "A's resident memory grows by %.1f MB" % ((rss_after - rss_before) / 1e6))
    check_equal(a.rpc("listmasternodes"), [], "A's list after the flood")

    # A genuine broadcast after the flood reaches all three.
    with handshaken_peer(a) as peer:
        peer.send_message("mnb", genuine.broadcast(masternodes.ping_block(a), signed))
        for node in nodes:
            wait_until(lambda: [e["status"] for e in node.rpc("listmasternodes")] == ["ENABLED"],
                       what="node%d to list the genuine masternode" % node.index)
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(test)
