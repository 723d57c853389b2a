#!/usr/bin/env python3
"""Message handling between three regtest daemons and the test's wire peer. The daemons
join with -connect to 127.0.0.1 only, so that nothing is dialled from the address book:
the handshakes complete both ways and each "version" carries the sender's height. The
daemon pings a new peer and answers its pings. Addresses a peer sends come back in the
answer to another connection's "getaddr", a second "getaddr" on that connection gets
them too, and after a restart they come back from peers.dat. A peer that misbehaves from a
non-loopback address of this host gets the threshold line, is disconnected and banned,
and is refused when it reconnects, also after SIGTERM and a restart (banlist.dat); from
127.0.0.1 it is disconnected and not banned; a whitelisted one is warned once and stays.
Wrong magic, or a header announcing over 2 MiB or over 32 MiB, disconnects that peer while
the daemons stay connected; a bad checksum or an invalid header drops only the message (the
ping after it is answered); an "addr" of 1,100 records and an "inv" or "getdata" of 50,001
items are read and scored 20."""

import ipaddress
import struct
import time

from daemon import SkipTest, TestFailure, check, check_equal, main, wait_until
from support import p2p
from support.regtest import compact_size

MAIN_MAGIC = bytes.fromhex("76637af3")
BAN_THRESHOLD_LINE = "BAN THRESHOLD EXCEEDED"


def addr_payload(hosts, port=37020):
    """An "addr" of fresh records: time, services, address, port."""
    now = int(time.time()) - 60
    records = b""
    for host in hosts:
        packed = b"\0" * 10 + b"\xff\xff" + ipaddress.IPv4Address(host).packed
        records += struct.pack("<IQ", now, p2p.NODE_NETWORK) + packed + struct.pack(">H", port)
    return compact_size(len(hosts)) + records


def parse_addr(payload):
    count, pos = payload[0], 1
    if count >= 0xfd:
        count, pos = struct.unpack_from("<H", payload, 1)[0], 3
    hosts = set()
    for _ in range(count):
        address = ipaddress.IPv6Address(payload[pos + 12:pos + 28])
        hosts.add(str(address.ipv4_mapped or address))
        pos += 30
    return hosts


def addresses_answered(peer, timeout):
    """The hosts of every "addr" the node sends within the timeout after our "getaddr"."""
    peer.send_message("getaddr")
    hosts = set()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            command, payload = peer.receive(timeout=max(0.05, deadline - time.monotonic()))
        except TestFailure:
            break
        if command == "addr":
            hosts |= parse_addr(payload)
    return hosts


def misbehave(peer):
    """A "filteradd" element above 520 bytes: a score of 100, the default threshold."""
    peer.send_message("filteradd", compact_size(521) + b"\x33" * 521)


def refused(port, host):
    """The node closes a new connection from this address before answering "version"."""
    try:
        with p2p.Peer(port, host=host) as peer:
            peer.handshake(timeout=5)
    except (p2p.ConnectionClosed, ConnectionResetError):
        return True
    return False


def connection_count(node):
    """The node's connection count, or None on a daemon without the command."""
    try:
        return node.rpc("getconnectioncount")
    except Exception:
        return None


def connect_only(node, peer_port):
    node.extra_args.append("-connect=127.0.0.1:%d" % peer_port)


def test_daemons(env):
    # Every daemon dials only 127.0.0.1 (-connect), never the addresses the test feeds it:
    # the hub one spoke, each spoke the hub. The spokes log their network events, so that
    # a closed connection shows.
    hub = env.add_node(start=False)
    spokes = [env.add_node(["-debug=net"], start=False) for _ in range(2)]
    connect_only(hub, spokes[0].p2p_port)
    for spoke in spokes:
        connect_only(spoke, hub.p2p_port)
    for node in [hub] + spokes:
        node.start()
    for spoke in spokes:
        spoke.wait_for_log("receive version message: ", what="node%d reading the hub's version" % spoke.index)
        check("blocks=%d," % hub.rpc("getblockcount") in spoke.run_log(),
              "the hub's version carries its height")
    wait_until(lambda: hub.run_log().count("receive version message: ") >= 3,
               what="the hub reading the versions of both spokes and of its own connection")
    return hub, spokes


def test_keepalive(hub):
    with p2p.Peer(hub.p2p_port) as peer:
        peer.handshake()
        ping = peer.wait_for("ping")
        check_equal(len(ping), 8, "the daemon's ping carries a nonce")
        peer.send_message("pong", ping)
        peer.send_message("ping", struct.pack("<Q", 0x5eed))
        check_equal(peer.wait_for("pong"), struct.pack("<Q", 0x5eed), "the daemon's pong")


def test_addresses(hub):
    hosts = ["%d.%d.1.1" % (20 + n // 200, n % 200) for n in range(200)]
    with p2p.Peer(hub.p2p_port) as source:
        source.handshake()
        source.send_message("addr", addr_payload(hosts))
        source.send_message("ping", struct.pack("<Q", 1))
        source.wait_for("pong")  # the addr before it is handled
    with p2p.Peer(hub.p2p_port) as asker:
        asker.handshake()
        first = addresses_answered(asker, 5)
        check(first and first <= set(hosts) | {"127.0.0.1"}, "the getaddr answer holds our addresses: %r" % first)
        second = addresses_answered(asker, 5)
        check(second and second <= set(hosts) | {"127.0.0.1"}, "the answer to a second getaddr: %r" % second)
    hub.stop()
    hub.start()
    with p2p.Peer(hub.p2p_port) as asker:
        asker.handshake()
        check(addresses_answered(asker, 5) & set(hosts), "the addresses after a restart (peers.dat)")


def test_bans(env):
    address = env.non_loopback_address()
    if address is None:
        raise SkipTest("this host has no IPv4 address outside 127.0.0.0/8")
    node = env.add_node(["-bind=%s" % address, "-connect=127.0.0.1:%d" % env.nodes[0].p2p_port])
    with p2p.Peer(node.p2p_port, host=address) as peer:
        peer.handshake()
        misbehave(peer)
        peer.wait_for_disconnect()
    node.wait_for_log(BAN_THRESHOLD_LINE, what="the threshold line")
    check(refused(node.p2p_port, address), "the banned address is refused")
    node.terminate()
    node.start()
    check(refused(node.p2p_port, address), "the banned address is refused after a restart (banlist.dat)")

    # From 127.0.0.1: disconnected, not banned.
    with p2p.Peer(node.p2p_port) as peer:
        peer.handshake()
        misbehave(peer)
        peer.wait_for_disconnect()
    node.wait_for_log("Warning: not banning local peer 127.0.0.1:", what="the local peer's warning")
    check(not refused(node.p2p_port, "127.0.0.1"), "the local address is not banned")


def test_whitelisted(env):
    node = env.add_node(["-whitelist=127.0.0.1", "-connect=127.0.0.1:%d" % env.nodes[0].p2p_port])
    with p2p.Peer(node.p2p_port) as peer:
        peer.handshake()
        misbehave(peer)
        misbehave(peer)
        peer.send_message("ping", struct.pack("<Q", 9))
        check_equal(peer.wait_for("pong"), struct.pack("<Q", 9), "the whitelisted peer's pong")
    node.wait_for_log("Warning: not punishing whitelisted peer 127.0.0.1:", what="the whitelisted peer's warning")
    check_equal(node.run_log().count("Warning: not punishing whitelisted peer"), 1, "warnings of the whitelisted peer")


def wait_for_test_peers_gone(node):
    """Waits until node has dropped every test peer an earlier case closed."""
    wait_until(lambda: all(p["subver"] != p2p.SUBVERSION for p in node.rpc("getpeerinfo")),
               what="node%d to drop the closed test peers" % node.index)


def test_broken_framing(hub, spokes):
    # Only the daemons' connections count: a test peer closed just before may still be listed.
    wait_for_test_peers_gone(hub)
    before = [connection_count(n) for n in [hub] + spokes]
    broken = [
        ("wrong magic", p2p.encode_message("ping", struct.pack("<Q", 7), magic=MAIN_MAGIC)),
        ("over 2 MiB", p2p.encode_message("mnb", b"", length=2 * 1024 * 1024 + 1)),
        ("over 32 MiB", p2p.encode_message("mnb", b"", length=32 * 1024 * 1024 + 1)),
    ]
    for what, raw in broken:
        with p2p.Peer(hub.p2p_port) as peer:
            peer.handshake()
            peer.send_raw(raw)
            peer.wait_for_disconnect()
            check(peer.closed, "%s: the peer is disconnected" % what)
    # Faults of one message: the peer stays, and the ping after it is answered.
    bad_checksum = p2p.encode_message("ping", struct.pack("<Q", 7), checksum_bytes=b"\0\0\0\0")
    bad_header = p2p.encode_message(b"pi\x01g", struct.pack("<Q", 7))
    inventory = lambda n: compact_size(n) + b"".join(struct.pack("<I", 1) + struct.pack("<Q", i + 1) + bytes(24)
                                                     for i in range(n))
    kept = [
        ("bad checksum", bad_checksum, 0, "CHECKSUM ERROR"),
        ("invalid header", bad_header, 0, "PROCESSMESSAGE: ERRORS IN HEADER"),
        ("addr of 1,100", p2p.encode_message("addr", addr_payload(["30.0.%d.%d" % (n // 200, n % 200)
                                                                  for n in range(1100)])), 20,
         "ERROR: message addr size() = 1100"),
        ("inv of 50,001", p2p.encode_message("inv", inventory(50001)), 20, "ERROR: message inv size() = 50001"),
        ("getdata of 50,001", p2p.encode_message("getdata", inventory(50001)), 20,
         "ERROR: message getdata size() = 50001"),
    ]
    for what, raw, score, line in kept:
        with p2p.Peer(hub.p2p_port) as peer:
            peer.handshake()
            name = "127.0.0.1:%d" % peer.sock.getsockname()[1]
            peer.send_raw(raw)
            peer.send_message("ping", struct.pack("<Q", 11))
            check_equal(peer.wait_for("pong"), struct.pack("<Q", 11), "%s: the ping after it is answered" % what)
            log = hub.run_log()
            check(line in log, "%s: the line %r" % (what, line))
            scored = "Misbehaving: %s (0 -> %d)" % (name, score) in log
            check(scored if score else "Misbehaving: %s " % name not in log,
                  "%s: a score of %d" % (what, score))
    wait_for_test_peers_gone(hub)
    check_equal([connection_count(n) for n in [hub] + spokes], before, "connection counts of the daemons")
    for spoke in spokes:
        check("socket closed" not in spoke.run_log(), "node%d kept its connection" % spoke.index)


def test(env):
    hub, spokes = test_daemons(env)
    test_keepalive(hub)
    test_broken_framing(hub, spokes)
    test_addresses(hub)
    test_whitelisted(env)
    try:
        test_bans(env)
    finally:
        for node in env.nodes:
            if node.running():
                node.stop()


if __name__ == "__main__":
    main(test)
