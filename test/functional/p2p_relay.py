#!/usr/bin/env python3
"""Relay across three daemons on the chain tool's first 200 blocks (proof of work is
allowed up to height 250). A imports them, B has -connect to A only, C -connect to B only.

- Blocks the test builds and submits on A reach B and C.
- A transaction signed with signrawtransaction and a test key, sent to A, enters B's and
  C's memory pools; a child the wire peer sends before its parent ends in all three.
- The wire peer plays malformed, oversized and out-of-order messages to A, each with the
  expected reply, score and the score's reason (from A's log) while B and C stay in sync.
- From a non-loopback address of this host, a score of 100 bans the wire peer and its
  reconnect is refused; B and C still reach A's next block.
- A reorganisation crosses the three nodes: C, isolated, gets a longer branch and A a
  shorter one (B follows A); when C rejoins and builds its next block, B and then A switch
  to C's tip."""

import struct

from daemon import check, check_equal, main, sync_blocks, sync_mempools, wait_until
from support import p2p, regtest
from support.chainfile import regtest_chain, start_with_chain
from support.regtest import compact_size, ser_string

IMPORTED = 200
SYNC_TIMEOUT = 60
COINBASE_MATURITY = 20
COINBASE_VALUE = 100 * regtest.COIN
FEE = regtest.COIN // 1000


class BlockMaker:
    """Proof-of-work blocks built here, their coinbases paying to the first test key."""

    def __init__(self, pay_script):
        self.pay_script = pay_script
        self.count = 0
        self.coinbases = []  # (txid, height) of every block made

    def build(self, node, parent_hash, txs_hex=(), merkle_root=None):
        parent = node.rpc("getblock", parent_hash)
        height = parent["height"] + 1
        self.count += 1
        coinbase = regtest.coinbase_tx(height, COINBASE_VALUE, self.pay_script, self.count)
        txs = [coinbase] + [bytes.fromhex(t) for t in txs_hex]
        block, block_hash = regtest.block_bytes(parent_hash, parent["time"] + 60, int(parent["bits"], 16),
                                                parent["acc_checkpoint"], txs)
        if merkle_root is not None:
            block = block[:36] + merkle_root + block[68:]
            block_hash = regtest.hash256(block[:112])[::-1].hex()
        self.coinbases.append((regtest.txid_of(coinbase), height))
        return block, block_hash

    def submit(self, node, parent_hash=None, txs_hex=()):
        """Builds a block on parent (the node's tip by default) and submits it on node; a
        block of a branch with no more work than the tip is stored without being connected."""
        block, block_hash = self.build(node, parent_hash or node.rpc("getbestblockhash"), txs_hex)
        check(node.rpc("submitblock", block.hex()) in (None, "inconclusive"), "submitblock on node%d" % node.index)
        return block_hash


def spend(node, txid, value, address, secret, script=None):
    """Output 0 of txid to address, signed with the key; script: the spent output's script
    when the node does not know the output."""
    raw = node.rpc("createrawtransaction", [{"txid": txid, "vout": 0}], {address: value / regtest.COIN})
    prevtxs = [{"txid": txid, "vout": 0, "scriptPubKey": script.hex()}] if script else None
    secret_text = regtest.regtest_secret_text(secret, regtest.SECRET_KEY_VERSION)
    signed = node.rpc("signrawtransaction", raw, prevtxs, [secret_text])
    check(signed["complete"], "signed")
    return signed["hex"]


def score_lines_of(node, peer):
    """(before, after, reason) of every score line the node logged for the wire peer."""
    return p2p.score_lines(node.run_log(), "%s:%d" % peer.sock.getsockname()[:2])


def scores_of(node, peer):
    """The score steps the node logged for the wire peer: [(before, after), ...]."""
    return [(before, after) for before, after, _ in score_lines_of(node, peer)]


def reasons_of(node, peer):
    """The reasons of the node's score lines for the wire peer, in order."""
    return [reason for _, _, reason in score_lines_of(node, peer)]


def settle(peer):
    """Returns once the node has handled everything the peer sent before (a ping's pong), or
    the node closed the connection."""
    try:
        peer.send_message("ping", struct.pack("<Q", 77))
        peer.wait_for("pong", timeout=10)
    except (p2p.ConnectionClosed, BrokenPipeError, ConnectionResetError):
        pass


def malformed_table(a, maker, bad_tx_hex):
    tip = a.rpc("getbestblockhash")
    bad_block, bad_block_hash = maker.build(a, tip, merkle_root=b"\x11" * 32)
    many = compact_size(50001) + struct.pack("<I", 1) + b"\x22" * 32
    locator = struct.pack("<I", p2p.PROTOCOL_VERSION) + compact_size(102) + bytes.fromhex(tip)[::-1] * 102 + bytes(32)
    cases = [
        # (what, command, payload, expected reject code or None, expected score steps, start of the reason)
        ("a cut-short tx", "tx", bytes.fromhex(bad_tx_hex)[:30], 0x01, [], None),
        ("an inv of 50,001", "inv", many, None, [20], '"inv" of 50001 items'),
        ("a locator of 102", "getblocks", locator, None, [20], '"getblocks" locator of 102 hashes'),
        ("a block with a bad merkle root", "block", bad_block, 0x10, [100],
         "invalid block %s: bad-txnmrklroot" % bad_block_hash),
        ("a badly signed transaction", "tx", bytes.fromhex(bad_tx_hex), "any", "any", "invalid transaction "),
    ]
    for what, command, payload, code, steps, reason in cases:
        with p2p.Peer(a.p2p_port) as peer:
            peer.handshake()
            peer.send_message(command, payload)
            settle(peer)
            got = p2p.rejects(peer)
            if code is None:
                check_equal(got, [], "%s: no reject" % what)
            else:
                check_equal(len(got), 1, "%s: one reject (%r)" % (what, got))
                check_equal(got[0][0], command, "%s: the reject's command" % what)
                if code != "any":
                    check_equal(got[0][1], code, "%s: the reject code" % what)
            wait_until(lambda: steps == "any" or len(scores_of(a, peer)) == len(steps), timeout=10,
                       what="%s: A's score lines" % what)
            logged = scores_of(a, peer)
            if steps == "any":
                check(len(logged) == 1 and logged[0][1] > 0, "%s: one score from the state (%r)" % (what, logged))
            else:
                check_equal([b - a_ for a_, b in logged], steps, "%s: the scores" % what)
            if reason is not None:
                got = reasons_of(a, peer)
                check(len(got) == 1 and got[0].startswith(reason), "%s: the score's reason (%r)" % (what, got))
    # "block" before "version": a score of 1.
    with p2p.Peer(a.p2p_port) as peer:
        peer.send_message("block", bad_block)
        wait_until(lambda: scores_of(a, peer) == [(0, 1)], timeout=10, what="the score of a block before version")
        check_equal(reasons_of(a, peer), ['"block" before "version"'], "the reason of a block before version")


def test_ban(env, a, b, c, maker, address):
    tip = a.rpc("getbestblockhash")
    bad_block, _ = maker.build(a, tip, merkle_root=b"\x33" * 32)
    with p2p.Peer(a.p2p_port, host=address) as peer:
        peer.handshake()
        peer.send_message("block", bad_block)
        peer.wait_for_disconnect()
    a.wait_for_log("BAN THRESHOLD EXCEEDED", what="A's threshold line")
    refused = False
    try:
        with p2p.Peer(a.p2p_port, host=address) as peer:
            peer.handshake(timeout=5)
    except (p2p.ConnectionClosed, ConnectionResetError):
        refused = True
    check(refused, "the banned address's reconnect is refused")
    maker.submit(a)
    sync_blocks([a, b, c], timeout=SYNC_TIMEOUT)


def test_reorganisation(env, a, b, c, maker):
    height = a.rpc("getblockcount")
    fork = a.rpc("getblockhash", height - 2)
    c.stop()
    c.extra_args = [arg for arg in c.extra_args if not arg.startswith("-connect=")]
    c.start()
    check_equal(c.rpc("getpeerinfo"), [], "C is isolated")
    tip_c = fork
    for _ in range(4):
        tip_c = maker.submit(c, tip_c)
    check_equal(c.rpc("getblockcount"), height + 2, "C's longer branch")
    tip_a = fork
    for _ in range(3):
        tip_a = maker.submit(a, tip_a)
    check_equal(a.rpc("getblockcount"), height + 1, "A's shorter branch")
    sync_blocks([a, b], timeout=SYNC_TIMEOUT)

    c.stop()
    c.extra_args.append("-connect=127.0.0.1:%d" % b.p2p_port)
    c.start()
    wait_until(lambda: len(c.rpc("getpeerinfo")) == 1, what="C's connection to B")
    tip_c = maker.submit(c, tip_c)
    for node in (b, a):
        wait_until(lambda: node.rpc("getbestblockhash") == tip_c, timeout=SYNC_TIMEOUT,
                   what="node%d switching to C's tip" % node.index)
    check_equal(a.rpc("getblockcount"), height + 3, "the height of C's tip")


def test(env):
    blocks, magic = regtest_chain(env, IMPORTED)
    address = env.non_loopback_address()
    a = start_with_chain(env, blocks, magic, ["-bind=%s" % address] if address else [])
    b = env.add_node(["-connect=127.0.0.1:%d" % a.p2p_port])
    c = env.add_node(["-connect=127.0.0.1:%d" % b.p2p_port])
    nodes = [a, b, c]
    sync_blocks(nodes, timeout=SYNC_TIMEOUT)

    secret = regtest.test_secrets()[0]
    pubkey = regtest.public_key(secret)
    (key_address,) = a.rpc("decodescript", regtest.pay_to_key_script(pubkey).hex())["addresses"]
    maker = BlockMaker(bytes.fromhex(a.rpc("validateaddress", key_address)["scriptPubKey"]))

    # Blocks built here, on A, reach B and C; the first coinbases mature.
    first = maker.submit(a)
    sync_blocks(nodes, timeout=SYNC_TIMEOUT)
    check_equal(c.rpc("getbestblockhash"), first, "C's tip after the first relayed block")
    for _ in range(COINBASE_MATURITY + 3):
        maker.submit(a)
    sync_blocks(nodes, timeout=SYNC_TIMEOUT)

    # A transaction sent to A reaches the pools of B and C.
    coinbase1, coinbase2, coinbase3 = (txid for txid, _ in maker.coinbases[:3])
    tx1 = spend(a, coinbase1, COINBASE_VALUE - FEE, key_address, secret)
    txid1 = a.rpc("sendrawtransaction", tx1)
    for node in (b, c):
        wait_until(lambda: txid1 in node.rpc("getrawmempool"), timeout=SYNC_TIMEOUT,
                   what="the transaction in node%d's pool" % node.index)

    # A child before its parent, from the wire peer.
    parent = spend(a, coinbase2, COINBASE_VALUE - FEE, key_address, secret)
    child = spend(a, regtest.txid_of(bytes.fromhex(parent)), COINBASE_VALUE - 2 * FEE, key_address, secret,
                  maker.pay_script)
    with p2p.Peer(a.p2p_port) as peer:
        peer.handshake()
        peer.send_message("tx", bytes.fromhex(child))
        peer.send_message("tx", bytes.fromhex(parent))
        settle(peer)
    for node in nodes:
        wait_until(lambda: {regtest.txid_of(bytes.fromhex(t)) for t in (parent, child)} <= set(node.rpc("getrawmempool")),
                   timeout=SYNC_TIMEOUT, what="parent and child in node%d's pool" % node.index)
    sync_mempools(nodes, timeout=SYNC_TIMEOUT)

    # Malformed, oversized and out-of-order messages; the three stay in sync meanwhile.
    good = spend(a, coinbase3, COINBASE_VALUE - FEE, key_address, secret)
    script_start = 4 + 1 + 36 + 1
    bad_tx = bytearray(bytes.fromhex(good))
    bad_tx[script_start + 10] ^= 0x01  # inside the signature
    malformed_table(a, maker, bytes(bad_tx).hex())
    maker.submit(a)
    sync_blocks(nodes, timeout=SYNC_TIMEOUT)

    if address is not None:
        test_ban(env, a, b, c, maker, address)
    else:
        print("this host has no IPv4 address outside 127.0.0.0/8: the ban case is left out")

    test_reorganisation(env, a, b, c, maker)
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(test)
