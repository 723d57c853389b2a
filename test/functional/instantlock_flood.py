#!/usr/bin/env python3
"""Junk lock messages at A, of three daemons A-B-C on loopback. A wire peer's "lq" that
double-spends a coin the pool already spends honestly is refused and locks nothing: the
honest spend is mined by A and taken by B and C. Then 200,000 junk "txlvote" and "lq" from
one peer (votes of unknown masternodes for unknown transactions, at heights in and out of
range; requests spending unknown coins) are all examined, A's clock stepping a minute after
each 100 (the limit of a peer's failed lock messages per minute), and A's resident memory
grows by under 64 MB."""

import os
import struct
import time

from daemon import check, check_equal, handshaken_peer, main, sync_blocks, wait_until
from masternode_flood import Drain, resident_bytes
from support import instantlocks, masternodes, p2p, regtest

JUNK_VOTES = 100000
JUNK_REQUESTS = 100000
PER_MINUTE = 100  # the limit of failed lock messages examined per peer and minute
MEMORY_GROWTH_LIMIT = 64 * 1024 * 1024
BAD_SIGNATURE = b"\x1f" + bytes(range(64))
PAY_SCRIPT = b"\x76\xa9\x14" + bytes(20) + b"\x88\xac"  # pay-to-key-hash


def junk_vote(i, tip_height):
    """Every fourth for a height out of range, the others in range; never signed."""
    height = tip_height + 2 + i if i % 4 == 0 else 1 + i % tip_height
    return instantlocks.vote_bytes(None, os.urandom(32).hex(), os.urandom(32).hex(), i % 5, height,
                                   signature=BAD_SIGNATURE)


def junk_request(i):
    """A transaction spending an unknown coin to a pay-to-key-hash output."""
    tx = struct.pack("<i", 1) + regtest.compact_size(1)
    tx += os.urandom(32) + struct.pack("<I", i % 3) + regtest.ser_string(b"") + struct.pack("<I", 0xffffffff)
    tx += regtest.compact_size(1) + struct.pack("<q", regtest.COIN) + regtest.ser_string(PAY_SCRIPT)
    tx += struct.pack("<I", 0)
    return tx


def test(env):
    nodes, now = masternodes.linked_nodes(env)
    a, b, c = nodes
    a.rpc("generate", 110)
    address = a.rpc("getnewaddress")
    coin_txid = a.rpc("sendtoaddress", address, 100)
    a.rpc("generate", 6)
    sync_blocks(nodes)
    (coin,) = [u for u in a.rpc("listunspent") if u["txid"] == coin_txid and u["address"] == address]

    def spend(amount):
        raw = a.rpc("createrawtransaction", [{"txid": coin_txid, "vout": coin["vout"]}],
                    {a.rpc("getnewaddress"): amount})
        return a.rpc("signrawtransaction", raw)["hex"]

    # The honest spend first, then the wire peer's request double-spending the coin.
    honest_txid = a.rpc("sendrawtransaction", spend(99.98))
    junk = spend(99.97)
    with handshaken_peer(a) as peer:
        peer.send_message("lq", instantlocks.lq_bytes(junk))
        peer.send_message("ping", struct.pack("<Q", 1))
        peer.wait_for("pong")
    a.wait_for_log(": rejected %s" % regtest.txid_of(bytes.fromhex(junk)), what="A to refuse the double spend")
    (mined,) = a.rpc("generate", 1)
    sync_blocks(nodes)
    for node in nodes:
        check(honest_txid in node.rpc("getblock", mined)["tx"], "node%d's block carries the honest spend" % node.index)

    # A peer's failed lock messages are examined up to a limit per minute of A's clock: the
    # clock steps a minute after each batch, so all of the junk is examined.
    tip_height = a.rpc("getblockcount")
    start = time.monotonic()
    rss_before = resident_bytes(a)
    with handshaken_peer(a) as peer:
        drain = Drain(peer)
        drain.start()
        for batch_start in range(0, JUNK_VOTES, PER_MINUTE // 2):
            batch = range(batch_start, batch_start + PER_MINUTE // 2)
            peer.send_raw(b"".join(p2p.encode_message("txlvote", junk_vote(i, tip_height)) for i in batch) +
                          b"".join(p2p.encode_message("lq", junk_request(i)) for i in batch))
            nonce = os.urandom(8)
            peer.send_message("ping", nonce)
            wait_until(lambda: drain.has_pong(nonce), what="A to work through the junk")
            now += 60
            a.rpc("setmocktime", now)
    rss_after = resident_bytes(a)
    print("lock flood: %d junk votes and %d junk requests in %.1f s, resident memory %+.1f MB" %
          (JUNK_VOTES, JUNK_REQUESTS, time.monotonic() - start, (rss_after - rss_before) / 1e6))
    check(rss_after - rss_before < MEMORY_GROWTH_LIMIT,
          "A's resident memory grows by %.1f MB" % ((rss_after - rss_before) / 1e6))
    check_equal(a.rpc("getblockcount"), tip_height, "A's height after the flood")
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(test, timeout=590)
