#!/usr/bin/env python3
"""One peer floods a daemon with malformed masternode, instant-lock and budget messages
("lq", "txlvote", "mnb", "mnp", "mxeg": cut short, or of garbage bytes), as fast as the
socket takes them: 100,000 in the short form. The log lines they cause repeat and are
filtered, so debug.log grows by less than 1 MB, and an honest peer is answered throughout
and afterwards.

ZELQ_FLOOD_MESSAGES asks for a longer flood:
    ZELQ_FLOOD_MESSAGES=1000000 test/functional/p2p_malformed_flood.py build/src/zelquentd"""

import os
import random
import struct

from daemon import check, handshaken_peer, main, wait_until
from support import p2p

COMMANDS = ["lq", "txlvote", "mnb", "mnp", "mxeg"]
MESSAGES = max(100000, int(os.environ.get("ZELQ_FLOOD_MESSAGES", "100000")))
BATCH = 2000
MAX_LOG_GROWTH = 1 << 20


def malformed_payloads(rng):
    """Cut-short and garbage payloads of each command, in turn."""
    while True:
        for command in COMMANDS:
            kind = rng.randrange(3)
            if kind == 0:
                payload = b""
            elif kind == 1:
                payload = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 40)))
            else:
                # A plausible start (an outpoint) and then nonsense counts and lengths.
                payload = os.urandom(36) + b"\xff" * rng.randrange(1, 12)
            yield command, payload


def answers_ping(peer, nonce):
    peer.send_message("ping", struct.pack("<Q", nonce))
    while True:
        command, payload = peer.receive()
        if command == "pong" and payload == struct.pack("<Q", nonce):
            return True


def test(env):
    node = env.add_node()
    rng = random.Random(58)
    honest = handshaken_peer(node)
    check(answers_ping(honest, 1), "the honest peer is answered before the flood")
    log_before = os.path.getsize(node.debug_log_path)

    flooder = handshaken_peer(node)
    payloads = malformed_payloads(rng)
    sent = 0
    nonce = 2
    while sent < MESSAGES:
        batch = b"".join(p2p.encode_message(*next(payloads)) for _ in range(min(BATCH, MESSAGES - sent)))
        try:
            flooder.send_raw(batch)
        except OSError:
            # Dropped by the daemon: a new connection carries on.
            flooder.close()
            flooder = handshaken_peer(node)
            continue
        sent += min(BATCH, MESSAGES - sent)
        if sent % (BATCH * 10) == 0:
            check(answers_ping(honest, nonce), "the honest peer is answered after %d messages" % sent)
            nonce += 1
    # The daemon has read the flood when a ping behind it is answered.
    try:
        check(answers_ping(flooder, nonce), "the flooding peer's last ping is answered")
    except p2p.ConnectionClosed:
        pass
    check(answers_ping(honest, nonce + 1), "the honest peer is answered after the flood")
    flooder.close()

    growth = os.path.getsize(node.debug_log_path) - log_before
    print("%d malformed messages; debug.log grew by %d bytes" % (sent, growth))
    check(growth < MAX_LOG_GROWTH, "debug.log grew by %d bytes, under %d" % (growth, MAX_LOG_GROWTH))
    wait_until(lambda: node.rpc("getconnectioncount") >= 1, what="the honest peer still connected")
    honest.close()
    node.stop()


if __name__ == "__main__":
    main(test, timeout=280)
