#!/usr/bin/env python3
"""Daemon test: a regtest daemon with -peerbloomfilterszc on the chain tool's zerocoin
chain (fixed coins minted at 300 + 3i), served to a small light client on loopback. The
node announces the light-client service; "accvalue" is answered with the checkpoint
model's accumulator value (under the command's first 12 letters, "accvalueresp": the
header holds no more); "genwit" with a filter matching one mint gets a "pubcoins" reply
whose witness is the model's and verifies against the accumulator value; getdata items
of type 17 list a block's mints ("notfound" for an unknown block). An "accvalue" for a
height the node lacks or a number that names no denomination (7) is a failed lookup: no
reply, a score of 50, no exception report. A malformed client
(short payloads, a witness value of N, an empty filter) gets no reply or the request
number alone, no "reject", stays connected, and the node keeps serving others."""

import struct
import time

from daemon import TestFailure, check, check_equal, main, require_message_handling
from support import p2p
from support.chainfile import regtest_chain, start_with_chain
from support.regtest import compact_size
from support.zerocoinmodel import checkpoint_model

CHAIN_LENGTH = 360
NODE_BLOOM_LIGHT_ZC = 0x20
MSG_PUBCOINS = 17
# "accvalueresponse" outgrows the header's 12 command bytes: the wire carries its start.
ACCVALUE_RESPONSE = "accvalueresp"


# --- the client's side of the wire forms ----------------------------------------------

def byte_vector(value):
    """A big number's byte vector: little-endian magnitude, a zero byte when the top bit is set."""
    if value == 0:
        return b""
    magnitude = value.to_bytes((value.bit_length() + 7) // 8, "little")
    return magnitude + b"\x00" if magnitude[-1] & 0x80 else magnitude


def big_number(value):
    data = byte_vector(value)
    return compact_size(len(data)) + data


class Reader:
    def __init__(self, data):
        self.data, self.pos = data, 0

    def take(self, n):
        check(self.pos + n <= len(self.data), "payload of %d bytes is too short" % len(self.data))
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def int32(self):
        return struct.unpack("<i", self.take(4))[0]

    def uint32(self):
        return struct.unpack("<I", self.take(4))[0]

    def uint64(self):
        return struct.unpack("<Q", self.take(8))[0]

    def big_number(self):
        first = self.take(1)[0]
        n = first if first < 253 else struct.unpack("<H" if first == 253 else "<I",
                                                    self.take(2 if first == 253 else 4))[0]
        return int.from_bytes(self.take(n), "little")

    def done(self):
        return self.pos == len(self.data)


def murmur3(seed, data):
    """32-bit MurmurHash3 (x86), as bloom filters hash their elements."""
    mask = 0xffffffff

    def rotl(x, r):
        return ((x << r) | (x >> (32 - r))) & mask

    c1, c2 = 0xcc9e2d51, 0x1b873593
    h1 = seed & mask
    blocks = len(data) // 4
    for i in range(blocks):
        k1 = int.from_bytes(data[4 * i:4 * i + 4], "little")
        k1 = (rotl((k1 * c1) & mask, 15) * c2) & mask
        h1 = (rotl(h1 ^ k1, 13) * 5 + 0xe6546b64) & mask
    tail = data[4 * blocks:]
    k1 = 0
    for i in reversed(range(len(tail))):
        k1 = (k1 << 8) | tail[i]
    if tail:
        h1 ^= (rotl((k1 * c1) & mask, 15) * c2) & mask
    h1 ^= len(data)
    h1 ^= h1 >> 16
    h1 = (h1 * 0x85ebca6b) & mask
    h1 ^= h1 >> 13
    h1 = (h1 * 0xc2b2ae35) & mask
    return h1 ^ (h1 >> 16)


def bloom_filter(elements, size=512, hash_funcs=10, tweak=7):
    """The network form of a filter holding the elements."""
    bits = bytearray(size)
    for element in elements:
        for i in range(hash_funcs):
            index = murmur3((i * 0xFBA4C795 + tweak) & 0xffffffff, element) % (size * 8)
            bits[index >> 3] |= 1 << (index & 7)
    return compact_size(size) + bytes(bits) + struct.pack("<IIB", hash_funcs, tweak, 0)


def genwit(filter_bytes, start, denomination, request, witness):
    return filter_bytes + struct.pack("<iii", start, denomination, request) + big_number(witness)


def getdata(items):
    return compact_size(len(items)) + b"".join(struct.pack("<I", t) + h for t, h in items)


def wire_hash(text):
    return bytes.fromhex(text)[::-1]


def assert_alive(peer):
    """A ping answered: the connection stands, and everything sent before it was handled."""
    peer.send_message("ping", struct.pack("<Q", 77))
    check_equal(peer.wait_for("pong"), struct.pack("<Q", 77), "pong")


LIGHT_REPLIES = ("pubcoins", ACCVALUE_RESPONSE, "notfound", "reject")


def commands_since(peer, count):
    return [command for command, _ in peer.received[count:]]


def light_replies_since(peer, count):
    """What the peer received in answer to light-client requests (the node's own sync
    messages, "getblocks" among them, left out)."""
    return [(command, payload) for command, payload in peer.received[count:] if command in LIGHT_REPLIES]


def wait_light_replies(peer, count, n, timeout=30):
    """The first n light-client replies the peer received after the first count messages,
    waiting for them."""
    deadline = time.monotonic() + timeout
    while len(light_replies_since(peer, count)) < n:
        check(time.monotonic() < deadline, "%d light-client replies within %d s" % (n, timeout))
        try:
            peer.receive(timeout=max(0.1, deadline - time.monotonic()))
        except TestFailure:
            pass
    return light_replies_since(peer, count)[:n]


# --- the test --------------------------------------------------------------------------

def test_requests(node, blocks, model):
    n = model.modulus()
    base = pow(31, 2, n)
    coins = model.coins()
    denomination, coin = coins[4]  # minted at 312
    with p2p.Peer(node.p2p_port) as client:
        version = client.handshake()
        check(version.services & NODE_BLOOM_LIGHT_ZC, "the node announces the light-client service")

        # The accumulator at 350's checkpoint holds the mints below 340.
        client.send_message("accvalue", struct.pack("<ii", 350, denomination))
        answer = Reader(client.wait_for(ACCVALUE_RESPONSE))
        witness_model, _ = model.witness(4, 340)
        accumulator_model = pow(witness_model, coin, n)
        check_equal(answer.big_number(), accumulator_model, "accvalue at 350")
        check_equal(answer.int32(), 350, "the height answered")
        check(answer.done(), "nothing after the height")

        # A height the node lacks, and a number that names no denomination: a failed lookup,
        # no reply and a score of 50, each from a client of its own (two would reach 100).
        for height, asked in ((100000, denomination), (350, 7)):
            with p2p.Peer(node.p2p_port) as asker:
                asker.handshake()
                name = "127.0.0.1:%d" % asker.sock.getsockname()[1]
                asker.send_message("accvalue", struct.pack("<ii", height, asked))
                assert_alive(asker)
                check_equal(light_replies_since(asker, 0), [], "replies to accvalue %d at %d" % (asked, height))
                log = node.run_log()
                check("Misbehaving: %s (0 -> 50)" % name in log, "accvalue %d at %d scores 50" % (asked, height))
        check("EXCEPTION" not in node.run_log(), "no exception report")

        # The witness of coin 4 from 310, with the filter handing the coin back.
        filter_bytes = bloom_filter([byte_vector(coin)])
        client.send_message("genwit", genwit(filter_bytes, 310, denomination, 7, base))
        reply = Reader(client.wait_for("pubcoins", timeout=60))
        check_equal(reply.int32(), 7, "request number")
        accumulator, witness = reply.big_number(), reply.big_number()
        returned = [reply.big_number() for _ in range(reply.uint32())]
        stop = reply.int32()
        check(reply.done(), "nothing after the stop height")
        check_equal(returned, [coin], "coins handed back")
        check_equal(stop, 340, "stop height")
        check_equal(witness, model.witness(4, stop)[0], "witness against the model")
        check_equal(pow(witness, coin, n), accumulator, "the witness verifies against the accumulator")

        # A block's mints; one without; an unknown block.
        seen = len(client.received)
        client.send_message("getdata", getdata([(MSG_PUBCOINS, wire_hash(blocks[311].hash)),
                                                (MSG_PUBCOINS, wire_hash(blocks[99].hash)),
                                                (MSG_PUBCOINS, bytes(31) + b"\x01")]))
        # Each item is a block read, served one per round of the peer's messages, so the
        # replies are gathered from everything received (a ping's wait passes over them).
        replies = wait_light_replies(client, seen, 3)
        check_equal([command for command, _ in replies], ["pubcoins", "pubcoins", "notfound"], "getdata replies")
        mints = Reader(replies[0][1])
        check_equal(mints.take(4), wire_hash(blocks[311].hash)[:4], "hash prefix of block 312")
        check_equal(mints.uint64(), 1, "mints in block 312")
        check_equal(mints.big_number(), coin, "the mint of block 312")
        check(mints.done(), "nothing after the coins")
        check_equal(replies[1][1], wire_hash(blocks[99].hash)[:4] + bytes(8), "block 100 has no mints")
        check_equal(replies[2][1], getdata([(MSG_PUBCOINS, bytes(31) + b"\x01")]), "the unknown block")
        assert_alive(client)
        check("reject" not in commands_since(client, 0), "no reject")


def test_malformed_client(node, model):
    n = model.modulus()
    denomination, coin = model.coins()[4]
    filter_bytes = bloom_filter([byte_vector(coin)])
    empty_filter = compact_size(0) + struct.pack("<IIB", 10, 7, 0)
    with p2p.Peer(node.p2p_port) as bad, p2p.Peer(node.p2p_port) as good:
        bad.handshake()
        good.handshake()
        cases = [
            ("accvalue", struct.pack("<i", 350), None),
            ("genwit", filter_bytes + struct.pack("<i", 310), None),
            ("genwit", genwit(filter_bytes, 310, denomination, 21, n), struct.pack("<i", 21)),
            ("genwit", genwit(filter_bytes, 310, denomination, 22, n + 5), struct.pack("<i", 22)),
            ("genwit", genwit(empty_filter, 310, denomination, 23, 5), struct.pack("<i", 23)),
            ("genwit", genwit(filter_bytes, 310, 7, 24, 5), struct.pack("<i", 24)),
        ]
        for command, payload, expected in cases:
            seen = len(bad.received)
            bad.send_message(command, payload)
            assert_alive(bad)
            got = light_replies_since(bad, seen)
            if expected is None:
                check_equal(got, [], "replies to %s of %d bytes" % (command, len(payload)))
            else:
                check_equal(got, [("pubcoins", expected)], "replies to %s of %d bytes" % (command, len(payload)))
        # The node keeps serving others.
        good.send_message("accvalue", struct.pack("<ii", 350, denomination))
        check_equal(Reader(good.wait_for(ACCVALUE_RESPONSE)).big_number(),
                    pow(model.witness(4, 340)[0], coin, n), "accvalue for another client")
        check("reject" not in commands_since(bad, 0), "no reject to the malformed client")


def test(env):
    blocks, magic = regtest_chain(env, CHAIN_LENGTH, zerocoin=True)
    node = start_with_chain(env, blocks, magic, ["-peerbloomfilterszc=1"])
    require_message_handling(node)
    model = checkpoint_model()
    test_requests(node, blocks, model)
    test_malformed_client(node, model)
    node.stop()
    check("zelquent-light-thread thread interrupted" in node.run_log(), "the worker was stopped")


if __name__ == "__main__":
    main(test, timeout=280)
