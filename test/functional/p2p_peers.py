#!/usr/bin/env python3
"""The P2P layer of a daemon against a test peer: with -connect the node dials the peer's
listener and speaks first with its "version"; peers.dat and banlist.dat that the test
writes from their documented layouts are loaded, rewritten at shutdown and loaded again,
and the banned 127.0.0.2 is refused; a damaged peers.dat is recreated; the network
options of start-up refuse what they must, with exit status 1."""

import hashlib
import os
import secrets
import socket
import struct
import time

from daemon import DEFAULT_TIMEOUT, TestFailure, check, check_equal, main
from support import p2p
from support.ports import reserve_port
from support.regtest import compact_size, hash256

SUBVERSION = "/ZELQuent Core:1.0.0/"
FAR_FUTURE = 4000000000


def listener():
    """A listening socket on a free loopback port; (socket, port)."""
    port = reserve_port()
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", port))
    sock.listen(4)
    sock.settimeout(DEFAULT_TIMEOUT)
    return sock, port


def first_message(conn):
    reader = p2p.MessageReader()
    conn.settimeout(DEFAULT_TIMEOUT)
    deadline = time.monotonic() + DEFAULT_TIMEOUT
    while time.monotonic() < deadline:
        data = conn.recv(65536)
        if not data:
            raise TestFailure("the node closed the connection before its first message")
        messages = reader.feed(data)
        if messages:
            return messages[0]
    raise TestFailure("no message from the node")


def mapped(host):
    return b"\0" * 10 + b"\xff\xff" + socket.inet_aton(host)


def envelope(payload):
    """Network magic, payload, then the double SHA-256 of both."""
    data = p2p.REGTEST_MAGIC + payload
    return data + hash256(data)


def peers_dat(host, port):
    """A format-0 file with one new entry: the reader places it by its own source."""
    record = (struct.pack("<iIQ", 1000000, int(time.time()) - 3600, p2p.NODE_NETWORK) + mapped(host) +
              struct.pack(">H", port) + mapped("127.0.0.1") + struct.pack("<qi", 0, 0))
    payload = (bytes([0, 32]) + secrets.token_bytes(32) + struct.pack("<iii", 1, 0, 1024) + record +
               struct.pack("<i", 0) * 1024)
    return envelope(payload)


def banlist_dat(host, until):
    subnet = mapped(host) + b"\xff" * 16 + b"\x01"
    entry = subnet + struct.pack("<iqqB", 1, int(time.time()), until, 2)
    return envelope(compact_size(1) + entry)


def connect_from(source, port):
    """Connects from the source address; the node's answer: closed at once or not."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind((source, 0))
    sock.settimeout(DEFAULT_TIMEOUT)
    sock.connect(("127.0.0.1", port))
    return sock


def test_version_first(env):
    sock, port = listener()
    node = env.add_node(["-connect=127.0.0.1:%d" % port])
    conn, _ = sock.accept()
    command, payload = first_message(conn)
    check_equal(command, "version", "the node's first message")
    theirs = p2p.parse_version(payload)  # also checks the two 26-byte address records
    check_equal(theirs.version, 70916, "protocol version")
    check(theirs.services & p2p.NODE_NETWORK, "full-node service: %#x" % theirs.services)
    check_equal(theirs.subversion, SUBVERSION, "sub-version")
    check_equal(theirs.start_height, 0, "start height (no height handler yet)")
    check(theirs.relay, "relay flag")
    check(theirs.nonce != 0, "a nonce")
    # Loopback is not routable: the receiver is sent as 0.0.0.0 port 0 with services 1.
    check_equal(theirs.receiver, ("0.0.0.0", 0, 1), "receiver's address record")
    conn.close()
    sock.close()
    node.stop()


def test_files(env):
    sock, closed_port = listener()
    sock.close()  # -connect to a closed loopback port: the node dials nothing else
    node = env.add_node(["-connect=127.0.0.1:%d" % closed_port, "-debug=net"], start=False)
    os.makedirs(node.netdir, exist_ok=True)
    peers_path = os.path.join(node.netdir, "peers.dat")
    banlist_path = os.path.join(node.netdir, "banlist.dat")
    written_peers = peers_dat("127.0.0.3", 18444)
    with open(peers_path, "wb") as f:
        f.write(written_peers)
    with open(banlist_path, "wb") as f:
        f.write(banlist_dat("127.0.0.2", FAR_FUTURE))

    for run in ("first", "after a restart"):
        node.start()
        node.wait_for_log("Loaded 1 addresses from peers.dat", what="peers.dat loaded (%s)" % run)
        check("Invalid or missing" not in node.run_log(), "both files read (%s)" % run)
        banned = connect_from("127.0.0.2", node.p2p_port)
        node.wait_for_log("connection from 127.0.0.2:", what="the banned peer's log line (%s)" % run)
        node.wait_for_log("dropped (banned)", what="the banned peer refused (%s)" % run)
        check_equal(banned.recv(1), b"", "the banned peer's connection is closed (%s)" % run)
        banned.close()
        node.stop()
        with open(peers_path, "rb") as f:
            rewritten = f.read()
        check(rewritten != written_peers and rewritten[4] == 1, "peers.dat rewritten at shutdown in format 1")
        check(os.path.exists(banlist_path), "banlist.dat kept")

    # One flipped byte: the checksum line, then a new file; the node starts.
    damaged = bytearray(rewritten)
    damaged[40] ^= 0x01
    with open(peers_path, "wb") as f:
        f.write(bytes(damaged))
    node.start()
    node.wait_for_log("Checksum mismatch, data corrupted", what="the checksum line")
    node.wait_for_log("Invalid or missing peers.dat; recreating", what="peers.dat recreated")
    node.stop()


def test_startup_options(env):
    busy, busy_port = listener()
    comment = "c" * 233  # "/ZELQuent Core:1.0.0(" + comment + ")/" is 256 characters
    cases = [
        (["-uacomment=a/b"], "User Agent comment (a/b) contains unsafe characters."),
        (["-uacomment=" + comment + "x"],
         "Total length of network version string (257) exceeds maximum length (256). "
         "Reduce the number or size of uacomments."),
        (["-onlynet=nowhere"], "Unknown network specified in -onlynet: 'nowhere'"),
        (["-whitebind=127.0.0.1"], "Need to specify a port with -whitebind: '127.0.0.1'"),
        (["-bind=127.0.0.1:%d" % busy_port],
         "Unable to bind to 127.0.0.1:%d on this computer. ZELQuent Core is probably already running." % busy_port),
    ]
    for args, text in cases:
        node = env.add_node(args, start=False)
        stderr = node.start_expecting_failure()
        check("Error: " + text in stderr, "%s: %r not in %r" % (" ".join(args), text, stderr))
    busy.close()

    node = env.add_node(["-uacomment=" + comment], start=False)
    node.start()
    node.stop()


def test(env):
    test_version_first(env)
    test_files(env)
    test_startup_options(env)


if __name__ == "__main__":
    main(test)
