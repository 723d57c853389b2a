#!/usr/bin/env python3
"""Requests no peer can starve: eleven wire peers announce the same 5,000 transaction
hashes, which they never send, again and again; meanwhile an honest peer announces 10
new transactions three times, and each time the node asks it for all 10 within 5 s, plus
the time it took to handle one round of the flood (an announcement can arrive just behind one).

    ZELQ_ASKFOR_FLOOD_INTERVAL=30 python3 test/functional/p2p_askfor_flood.py build/src/zelquentd

sets the attackers' repeat interval in seconds (5 by default, so that the short run sees
a repeat). The honest peer starts once the node has handled every attacker's first
announcement (a ping sent after it is answered)."""

import os
import secrets
import struct
import threading
import time

from daemon import TestFailure, check, main, require_message_handling
from support import p2p
from support.regtest import compact_size

ATTACKERS = 11
FLOOD_HASHES = 5000
HONEST_TXS = 10
ROUNDS = 3
REQUEST_LIMIT = 5.0
INTERVAL = float(os.environ.get("ZELQ_ASKFOR_FLOOD_INTERVAL", "5"))
ROUND_GAP = 2.0


def inv_payload(hashes):
    return compact_size(len(hashes)) + b"".join(struct.pack("<I", p2p.MSG_TX) + h for h in hashes)


class Attacker(threading.Thread):
    """Announces the flood's hashes every INTERVAL seconds, each time followed by a ping,
    and reads whatever the node sends (so that its send queue to us never fills); the
    pongs tell that the announcements were handled."""

    def __init__(self, port, hashes, stop):
        super().__init__(daemon=True)
        self.peer = p2p.Peer(port)
        self.peer.handshake()
        self.payload = inv_payload(hashes)
        self.stop = stop
        self.handled = threading.Event()
        self.error = None

    def run(self):
        sock = self.peer.sock
        next_round = 0.0
        try:
            while not self.stop.is_set():
                if time.monotonic() >= next_round:
                    self.peer.send_message("inv", self.payload)
                    self.peer.send_message("ping", struct.pack("<Q", 1))
                    next_round = time.monotonic() + INTERVAL
                sock.settimeout(0.2)
                try:
                    data = sock.recv(1 << 20)
                except TimeoutError:
                    continue
                if not data:
                    raise TestFailure("the node closed an attacker's connection")
                if any(command == "pong" for command, _ in self.peer.reader.feed(data)):
                    self.handled.set()
        except Exception as e:  # reported by the test
            self.error = e
        finally:
            self.peer.close()


def test(env):
    node = env.add_node()
    require_message_handling(node)
    flood = [secrets.token_bytes(32) for _ in range(FLOOD_HASHES)]
    stop = threading.Event()
    attackers = [Attacker(node.p2p_port, flood, stop) for _ in range(ATTACKERS)]
    flood_start = time.monotonic()
    for attacker in attackers:
        attacker.start()
    try:
        with p2p.Peer(node.p2p_port) as honest:
            honest.handshake()
            # The flood is in before the first honest announcement.
            for attacker in attackers:
                if not attacker.handled.wait(timeout=60):
                    raise TestFailure("an attacker's announcement was not handled within 60 s")
            # On a busy machine one round of the flood takes seconds to handle.
            flood_seconds = time.monotonic() - flood_start
            limit = REQUEST_LIMIT + flood_seconds
            print("a round of the flood handled in %.2f s: requests are due within %.2f s" % (flood_seconds, limit))
            for n in range(ROUNDS):
                txs = {secrets.token_bytes(32) for _ in range(HONEST_TXS)}
                announced = time.monotonic()
                honest.send_message("inv", inv_payload(sorted(txs)))
                missing = set(txs)
                while missing:
                    left = announced + limit - time.monotonic()
                    try:
                        if left <= 0:
                            raise TestFailure("out of time")
                        command, payload = honest.receive(timeout=left)
                    except TestFailure:
                        raise TestFailure("round %d: %d of %d announced transactions not requested within %.0f s"
                                          % (n, len(missing), HONEST_TXS, limit))
                    if command == "getdata":
                        missing -= p2p.requested(payload, p2p.MSG_TX)
                print("round %d: all %d requested after %.2f s" % (n, HONEST_TXS, time.monotonic() - announced))
                time.sleep(ROUND_GAP)
            check(all(a.is_alive() and a.error is None for a in attackers), "the attackers ran the whole time: %r"
                  % [a.error for a in attackers if a.error])
    finally:
        stop.set()
        for attacker in attackers:
            attacker.join(timeout=10)
    node.stop()


if __name__ == "__main__":
    main(test)
