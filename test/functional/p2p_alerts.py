#!/usr/bin/env python3
"""Alerts across three daemons A-B-C: an alert signed here with the regression-test alert
secret and sent to A reaches B and C; C's -alertnotify runs once, with the filtered text,
and a second copy of the alert runs nothing; SIGTERM ends B within 5 s while its
-alertnotify command still runs. A peer sending badly signed alerts is scored
10 for each and banned at the tenth (from a non-loopback address, which is not
whitelisted). Skipped while the daemon completes no handshake."""

import os
import struct
import time

from daemon import (SkipTest, check, check_equal, connect_nodes, handshaken_peer, main, network_rpc, require_chain,
                    wait_until)
from support import regtest

ALERT_SECRET = bytes.fromhex("8de36d481867db1656b0c83f1ff391733d3d411dfed298bb33d1a1d369c2db3d")
STATUS_BAR = "Upgrade: it's $HOME `id` time"
FILTERED = "Upgrade: its HOME id time"


def alert_body(alert_id, expiration):
    """A serialized alert body for every version and sub-version."""
    body = struct.pack("<iqqii", 1, expiration, expiration, alert_id, 0)
    body += regtest.compact_size(0)                    # setCancel
    body += struct.pack("<ii", 0, 2147483647)           # nMinVer, nMaxVer
    body += regtest.compact_size(0)                    # setSubVer
    body += struct.pack("<i", 100)                      # nPriority
    body += regtest.ser_string(b"")                     # strComment
    body += regtest.ser_string(STATUS_BAR.encode())     # strStatusBar
    body += regtest.ser_string(b"")                     # strReservedText
    return body


def alert_payload(body, signature=None):
    if signature is None:
        signature = regtest.sign_der(ALERT_SECRET, regtest.hash256(body))
    return regtest.ser_string(body) + regtest.ser_string(signature)


def test(env):
    notify_path = os.path.join(env.tmpdir, "alertnotify.txt")
    # A also listens on the host's own address: the forger below connects from there, not loopback.
    address = env.non_loopback_address()
    a = env.add_node(["-debug=alert"] + (["-bind=%s" % address] if address else []))
    # B's command outlives the test's use of B: SIGTERM must still end B promptly.
    b = env.add_node(["-debug=alert", "-alertnotify=sleep 60"])
    c = env.add_node(["-debug=alert", "-alertnotify=echo %%s >> %s" % notify_path])
    for node in (a, b, c):
        require_chain(node)

    with handshaken_peer(a) as peer:
        connect_nodes(a, b)
        connect_nodes(b, c)
        body = alert_body(1, int(time.time()) + 3600)
        peer.send_message("alert", alert_payload(body))
        for node in (a, b, c):
            node.wait_for_log("accepted alert 1, AppliesToMe()=1", what="node%d to accept the alert" % node.index)
        wait_until(lambda: os.path.exists(notify_path), what="node2's -alertnotify command")

    # The same alert again, straight to C: nothing runs a second time. C may already have
    # offered it to this peer on the handshake, and then passes the copy over; a ping behind
    # it tells when C has handled it either way.
    with handshaken_peer(c) as peer:
        peer.send_message("alert", alert_payload(body))
        peer.send_message("ping", struct.pack("<Q", 7))
        peer.wait_for("pong")
        time.sleep(1)
    with open(notify_path, encoding="utf-8") as f:
        check_equal(f.read(), FILTERED + "\n", "what node2's -alertnotify wrote")
    started = time.monotonic()
    check_equal(b.terminate(), 0, "node1's exit status after SIGTERM with its -alertnotify command running")
    check(time.monotonic() - started < 5, "node1 ends within 5 s of SIGTERM with its -alertnotify command running")

    if address is None:
        raise SkipTest("this host has no non-loopback address to send the forged alerts from")
    forged = alert_body(2, int(time.time()) + 3600)
    bad_signature = regtest.sign_der(bytes(31) + b"\x01", regtest.hash256(forged))
    with handshaken_peer(a, host=address) as peer:
        for _ in range(10):
            peer.send_message("alert", alert_payload(forged, bad_signature))
        peer.wait_for_disconnect()
    check(a.run_log().count("CAlert::CheckSignature() : verify signature failed") >= 10,
          "node0 logs each forged alert")
    wait_until(lambda: any(entry["address"].startswith(address) for entry in network_rpc(a, "listbanned")),
               what="node0 to ban %s" % address)
    for node in (a, c):
        node.stop()


if __name__ == "__main__":
    main(test)
