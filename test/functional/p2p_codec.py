#!/usr/bin/env python3
"""The test peer's message codec against bytes written out by hand: headers (magic, command
padding, length, checksum), the header rules a received message must pass, a byte stream
cut into messages, the "version" payload, and the handshake against a stand-in node on a
loopback socket. Needs no daemon; the daemon's path given as argument is not used."""

import socket
import struct
import sys
import threading
import unittest

from daemon import TestFailure
from support import p2p

MAIN_MAGIC = bytes.fromhex("76637af3")

# The checksum of "abc": SHA-256 of the FIPS 180-2 digest of "abc"
# (ba7816bf...f20015ad) is 4f8b42c2 2dd3729b...; its first four bytes.
ABC_CHECKSUM = bytes.fromhex("4f8b42c2")

VERACK = bytes.fromhex("3fc936d2" "76657261636b000000000000" "00000000" "5df6e0e2")

# "version" from 127.0.0.1:51476's point of view of a peer at 0.0.0.0:0, field by field.
VERSION_PAYLOAD = bytes.fromhex(
    "04150100"                                                # version 70916
    "0100000000000000"                                        # services: full node
    "00f1536500000000"                                        # time 1700000000
    "0100000000000000" "00000000000000000000ffff7f000001" "c914"  # receiver 127.0.0.1:51476
    "0100000000000000" "00000000000000000000ffff00000000" "0000"  # sender 0.0.0.0:0
    "8877665544332211"                                        # nonce
    "05" "2f743a312f"                                         # sub-version "/t:1/"
    "07000000"                                                # start height 7
    "01")                                                     # relay


def header(magic=p2p.REGTEST_MAGIC, command=b"ping".ljust(12, b"\0"), length=0, checksum=bytes.fromhex("5df6e0e2")):
    return magic + command + struct.pack("<I", length) + checksum


class Encoding(unittest.TestCase):
    def test_messages(self):
        cases = [
            ("verack, empty payload", p2p.encode_message("verack"), VERACK),
            ("payload abc", p2p.encode_message("tx", b"abc"),
             bytes.fromhex("3fc936d2" "747800000000000000000000" "03000000") + ABC_CHECKSUM + b"abc"),
            ("12-character command, no NUL", p2p.encode_message("abcdefghijkl")[4:16], b"abcdefghijkl"),
            ("other network", p2p.encode_message("verack", magic=MAIN_MAGIC)[:4], MAIN_MAGIC),
            ("wrong length and checksum on request",
             p2p.encode_message("ping", b"", length=5, checksum_bytes=b"\0\0\0\1")[16:],
             bytes.fromhex("05000000" "00000001")),
            ("raw command bytes", p2p.encode_message(b"ping\0a")[4:16], b"ping\0a" + b"\0" * 6),
        ]
        for what, got, expected in cases:
            with self.subTest(what):
                self.assertEqual(got.hex(), expected.hex())

    def test_command_longer_than_12_is_refused(self):
        with self.assertRaises(ValueError):
            p2p.encode_message("abcdefghijklm")

    def test_version_payload(self):
        got = p2p.version_payload(0x1122334455667788, receiver=("127.0.0.1", 51476), timestamp=1700000000,
                                  subversion="/t:1/", start_height=7)
        self.assertEqual(got.hex(), VERSION_PAYLOAD.hex())
        self.assertEqual(p2p.parse_version(VERSION_PAYLOAD),
                         p2p.Version(70916, 1, 1700000000, ("127.0.0.1", 51476, 1), ("0.0.0.0", 0, 1),
                                     0x1122334455667788, "/t:1/", 7, True))

    def test_address_records(self):
        v6 = p2p.address_record("2001:db8::1", 8333, services=5)
        self.assertEqual(v6.hex(), "0500000000000000" "20010db8000000000000000000000001" "208d")
        self.assertEqual(p2p.read_address_record(b"xx" + v6, 2), (("2001:db8::1", 8333, 5), 28))

    def test_version_cut_short_or_too_long(self):
        for what, payload in [("no relay flag", VERSION_PAYLOAD[:-1]),
                              ("sub-version cut", VERSION_PAYLOAD[:82]),
                              ("receiver only", VERSION_PAYLOAD[:46]),
                              ("a byte too many", VERSION_PAYLOAD + b"\0")]:
            with self.subTest(what), self.assertRaises(p2p.ProtocolError):
                p2p.parse_version(payload)


class HeaderRules(unittest.TestCase):
    def test_valid(self):
        cases = [
            ("ping padded", header(), "ping", 0),
            ("12 characters", header(command=b"abcdefghijkl"), "abcdefghijkl", 0),
            ("all-zero command", header(command=b"\0" * 12), "", 0),
            ("largest payload", header(length=0x2000000), "ping", 0x2000000),
        ]
        for what, data, command, length in cases:
            with self.subTest(what):
                got = p2p.decode_header(data)
                self.assertEqual((got.command, got.length), (command, length))

    def test_invalid(self):
        cases = [
            ("other network's magic", header(magic=MAIN_MAGIC)),
            ("letter after the NUL", header(command=b"ping\0a" + b"\0" * 6)),
            ("byte 0x7f", header(command=b"pin\x7f" + b"\0" * 8)),
            ("byte 0x1f", header(command=b"pin\x1f" + b"\0" * 8)),
            ("byte 0x80", header(command=b"pin\x80" + b"\0" * 8)),
            ("payload above the limit", header(length=0x2000001)),
        ]
        for what, data in cases:
            with self.subTest(what), self.assertRaises(p2p.ProtocolError):
                p2p.decode_header(data)


class Reader(unittest.TestCase):
    def test_one_byte_at_a_time(self):
        reader = p2p.MessageReader()
        message = p2p.encode_message("tx", b"abc")
        for i, byte in enumerate(message[:-1]):
            self.assertEqual(reader.feed(bytes([byte])), [], "after byte %d" % i)
        self.assertEqual(reader.feed(message[-1:]), [("tx", b"abc")])

    def test_empty_payload_completes_with_the_header(self):
        reader = p2p.MessageReader()
        self.assertEqual(reader.feed(VERACK[:23]), [])
        self.assertEqual(reader.feed(VERACK[23:]), [("verack", b"")])

    def test_two_messages_and_part_of_a_third(self):
        reader = p2p.MessageReader()
        third = p2p.encode_message("ping", b"12345678")
        self.assertEqual(reader.feed(VERACK + p2p.encode_message("tx", b"abc") + third[:30]),
                         [("verack", b""), ("tx", b"abc")])
        self.assertEqual(reader.feed(third[30:]), [("ping", b"12345678")])

    def test_bad_checksum(self):
        with self.assertRaises(p2p.ProtocolError):
            p2p.MessageReader().feed(p2p.encode_message("tx", b"abd", checksum_bytes=ABC_CHECKSUM))


class StandInNode:
    """A loopback listener that plays a node's side of the handshake as a script: it reads
    the peer's version, sends the given messages, then reads until the peer's verack (or
    closes the connection at once)."""

    def __init__(self, replies, close=False):
        self.server = socket.create_server(("127.0.0.1", 0))
        self.port = self.server.getsockname()[1]
        self.replies = replies
        self.close = close
        self.seen = []
        self.failure = None
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        try:
            conn, _ = self.server.accept()
            with conn:
                conn.settimeout(10)
                reader = p2p.MessageReader()
                while not self.seen:
                    self.seen += reader.feed(conn.recv(4096))
                conn.sendall(b"".join(self.replies))
                while not self.close and not any(command == "verack" for command, _ in self.seen):
                    data = conn.recv(4096)
                    if not data:
                        break
                    self.seen += reader.feed(data)
        except Exception as e:
            self.failure = e
        finally:
            self.server.close()

    def join(self):
        self.thread.join(10)
        if self.failure:
            raise self.failure


class Handshake(unittest.TestCase):
    NODE_VERSION = p2p.encode_message("version", VERSION_PAYLOAD)

    def test_handshake(self):
        node = StandInNode([p2p.encode_message("getsporks"), self.NODE_VERSION, VERACK,
                            p2p.encode_message("ping", b"12345678"), p2p.encode_message("reject", b"abc")])
        with p2p.Peer(node.port, timeout=10) as peer:
            theirs = peer.handshake(start_height=3)
            self.assertEqual((theirs.version, theirs.start_height, theirs.subversion), (70916, 7, "/t:1/"))
            self.assertEqual(peer.wait_for("reject"), b"abc")
            peer.wait_for_disconnect()
            node.join()
            self.assertEqual([c for c, _ in peer.received], ["getsporks", "version", "verack", "ping", "reject"])
        self.assertEqual([c for c, _ in node.seen], ["version", "verack"])
        ours = p2p.parse_version(node.seen[0][1])
        self.assertEqual((ours.version, ours.receiver, ours.start_height, ours.relay),
                         (70916, ("127.0.0.1", node.port, 1), 3, True))
        self.assertGreater(ours.nonce, 1)

    def test_node_breaking_the_handshake(self):
        cases = [
            ("verack before version", [VERACK, self.NODE_VERSION], False, p2p.ProtocolError),
            ("wrong network", [p2p.encode_message("version", VERSION_PAYLOAD, magic=MAIN_MAGIC)], False,
             p2p.ProtocolError),
            ("closes the connection", [p2p.encode_message("getsporks")], True, p2p.ConnectionClosed),
        ]
        for what, replies, close, error in cases:
            with self.subTest(what):
                node = StandInNode(replies, close)
                with p2p.Peer(node.port, timeout=10) as peer, self.assertRaises(error):
                    peer.handshake()
                node.join()

    def test_silent_node_times_out(self):
        server = socket.create_server(("127.0.0.1", 0))
        with server, p2p.Peer(server.getsockname()[1], timeout=10) as peer:
            with self.assertRaises(TestFailure) as raised:
                peer.handshake(timeout=0.2)
            self.assertIn("timed out waiting for the node's version and verack", str(raised.exception))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
