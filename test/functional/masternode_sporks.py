#!/usr/bin/env python3
"""Sporks across three daemons A-B-C. A holds the regression-test spork key (-sporkkey, in its
configuration file); `spork SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT <time>` on A gives "success"
and A serves the signed value to a wire peer's "getsporks", signed exactly as the test signs it
itself. A link is sent each value once: 2,000 "getsporks" of one wire peer, with every spork
held, cost at most 3 full answers, and a value signed after the first answer comes with the
next. B and C show the
value in `spork show` within 10 s; B restarted without peers still shows it (its spork
database). A spork signed with another key costs the
sender 100: logged on B, and a sender from a non-loopback address (not whitelisted) loses its
link and is banned."""

import struct
import time

from daemon import (SkipTest, check, check_equal, connect_nodes, handshaken_peer, main, network_rpc,
                    require_chain, wait_until)
from support import p2p, regtest

SPORK_ID = 10007
SPORK_NAME = "SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT"


def shows(node, value):
    return network_rpc(node, "spork", "show")[SPORK_NAME] == value


def test(env):
    secrets = regtest.test_secrets()
    spork_secret, other_secret = secrets[1], secrets[3]
    address = env.non_loopback_address()
    a = env.add_node(start=False)
    regtest.write_spork_key(a.datadir, spork_secret)
    a.start()
    b = env.add_node(["-debug=masternode"] + (["-bind=%s" % address] if address else []))
    c = env.add_node()
    for node in (a, b, c):
        require_chain(node)
    check("Successfully initialized as spork signer" in a.run_log(), "node0 signs sporks")
    check(regtest.base58check(bytes([regtest.SECRET_KEY_VERSION]) + spork_secret) not in a.debug_log(),
          "the spork key is not logged")

    value = int(time.time()) - 60
    check_equal(a.rpc("spork", SPORK_NAME, value), "success", "spork on the signing node")
    check(shows(a, value), "node0 shows its own spork")
    check_equal(b.rpc("spork", SPORK_NAME, value), "failure", "spork on a node without the key")

    # Every other spork signed at the value it has, so that A holds the whole table.
    shown = network_rpc(a, "spork", "show")
    for name, held in shown.items():
        if name != SPORK_NAME:
            check_equal(a.rpc("spork", name, held), "success", "%s signed at its value" % name)

    def served_sporks(peer, requests):
        """The "spork" payloads answered to so many "getsporks", up to the answer of a ping after them."""
        before = len(peer.received)
        peer.send_raw(p2p.encode_message("getsporks") * requests + p2p.encode_message("ping", struct.pack("<Q", 7)))
        while peer.wait_for("pong") != struct.pack("<Q", 7):
            pass
        return [payload for command, payload in peer.received[before:] if command == "spork"]

    def message_bytes(payloads):
        return sum(p2p.HEADER_SIZE + len(payload) for payload in payloads)

    # A's message as signed; a link is answered each value once, however often it asks.
    with handshaken_peer(a) as peer:
        first = served_sporks(peer, 1)
        check_equal(len(first), len(shown), "one full answer: every spork held")
        served = [payload for payload in first if struct.unpack("<i", payload[:4])[0] == SPORK_ID][0]
        spork_id, served_value, signed_time = struct.unpack("<iqq", served[:20])
        check_equal((spork_id, served_value), (SPORK_ID, value), "the served spork")
        check_equal(served, regtest.spork_payload(SPORK_ID, value, signed_time, spork_secret),
                    "the served spork's bytes")
        flood = served_sporks(peer, 1999)
        check(message_bytes(first + flood) <= 3 * message_bytes(first),
              "2,000 getsporks answered with %d bytes, one full answer is %d" %
              (message_bytes(first + flood), message_bytes(first)))
        # A value signed after the answer comes with the next one (whole seconds: a newer
        # signing time); the rest stays unsent.
        time.sleep(1)
        check_equal(a.rpc("spork", SPORK_NAME, value), "success", "SPORK_8 signed again")
        again = served_sporks(peer, 1)
        check_equal([struct.unpack("<iq", payload[:12]) for payload in again], [(SPORK_ID, value)],
                    "asked again after a new spork")
        check(struct.unpack("<q", again[0][12:20])[0] > signed_time, "the newer signing")
        check_equal(network_rpc(a, "getpeerinfo")[0]["banscore"], 0, "the asking peer's score")

    connect_nodes(a, b)
    connect_nodes(b, c)
    # A announces its sporks as they change: a newer value travels A -> B -> C. Its signing
    # time must be newer than the first one's (whole seconds).
    time.sleep(1)
    value += 1
    check_equal(a.rpc("spork", SPORK_NAME, value), "success", "a second spork on the signing node")
    for node in (b, c):
        wait_until(lambda: shows(node, value), timeout=10, what="node%d to show the spork" % node.index)

    b.stop()
    b.extra_args = ["-debug=masternode"] + (["-bind=%s" % address] if address else [])
    b.start()
    require_chain(b)
    check_equal(network_rpc(b, "getpeerinfo"), [], "node1's peers after its restart")
    check(shows(b, value), "node1 shows the stored spork after a restart without peers")

    forged = regtest.spork_payload(SPORK_ID, 1, int(time.time()) + 10, other_secret)
    with handshaken_peer(b) as peer:
        peer.send_message("spork", forged)
        b.wait_for_log("ProcessSpork : Invalid Signature", what="node1 to refuse the forged spork")
        b.wait_for_log("-> 100)", what="node1 to score the forger 100")
    check(shows(b, value), "the forged spork changes nothing")
    if address is None:
        raise SkipTest("this host has no non-loopback address to send the forged spork from")
    with handshaken_peer(b, host=address) as peer:
        peer.send_message("spork", forged)
        peer.wait_for_disconnect()
    wait_until(lambda: any(entry["address"].startswith(address) for entry in network_rpc(b, "listbanned")),
               what="node1 to ban %s" % address)
    for node in (a, b, c):
        node.stop()


if __name__ == "__main__":
    main(test)
