#!/usr/bin/env python3
"""Daemon test: zerocoin mints that a raw peer relays, on the chain tool's zerocoin chain
(fixed coins minted at 300-349; from the public-spend height 350 on no block holds a mint).

- A imports the chain to 320. A mint of a chain coin the chain mints later (its mint
  script taken from the tool's block) enters the pool; a second transaction minting the
  same coin, and one minting it twice, are refused with a reject and no score, and the
  peer stays connected. The next staked block holds the one copy: the zerocoin supply
  grows by the coin once.
- B imports the chain to 349, so its next block is at the public-spend height: the same
  well-formed mint is refused with a reject and no score (a node that took it before the
  height relays it in good faith), and the peer stays connected.

The copies inside one block are refused by block connection; a daemon cannot be made to
stake such a block, so the unit tests (zzelq_chain_tests) cover that case."""

import struct

from daemon import check, check_equal, main
from support import p2p
from support.chainfile import outputs_and_spends, regtest_chain, start_with_chain
from support.regtest import (COIN, SECRET_KEY_VERSION, compact_size, regtest_secret_text, ser_string,
                             test_secrets, txid_of)

LENGTH = 360
IMPORTED_A = 320
IMPORTED_B = 349
OP_ZEROCOINMINT = 0xc1
MINT_FEE = COIN // 100
STAKE_SPACING = 3601


def last_mint(blocks):
    """(height, value, script) of the last mint output of the blocks."""
    found = None
    for height, block in enumerate(blocks, 1):
        for tx in block.txs:
            for value, script in outputs_and_spends(tx)[1]:
                if script and script[0] == OP_ZEROCOINMINT:
                    found = (height, value, script)
    return found


def funding_outputs(node, blocks, count):
    """Output 0 of the third transaction of mined blocks (a spend's single output) where
    the node has it unspent: (txid, value in base units, script)."""
    found = []
    for block in blocks[199:250]:
        if len(block.txs) < 3:
            continue
        txid = block.txids[2]
        out = node.rpc("gettxout", txid, 0)
        if out is not None:
            value, script = outputs_and_spends(block.txs[2])[1][0]
            found.append((txid, value, script))
        if len(found) == count:
            return found
    raise AssertionError("only %d unspent funding outputs" % len(found))


def signed_mint(node, funding, mint_value, mint_script, mints, change_script):
    """A transaction spending the funding output into the mint output (mints times) and
    the change, signed by the node with the test keys."""
    txid, value, script = funding
    tx = struct.pack("<i", 1) + compact_size(1)
    tx += bytes.fromhex(txid)[::-1] + struct.pack("<I", 0) + ser_string(b"") + struct.pack("<I", 0xffffffff)
    tx += compact_size(mints + 1)
    tx += (struct.pack("<q", mint_value) + ser_string(mint_script)) * mints
    tx += struct.pack("<q", value - mints * (mint_value + MINT_FEE)) + ser_string(change_script)
    tx += struct.pack("<I", 0)
    keys = [regtest_secret_text(secret, SECRET_KEY_VERSION) for secret in test_secrets()]
    signed = node.rpc("signrawtransaction", tx.hex(), [{"txid": txid, "vout": 0, "scriptPubKey": script.hex()}], keys)
    check(signed["complete"], "the mint transaction is signed")
    return bytes.fromhex(signed["hex"])


def relay(node, txs):
    """Sends the transactions from one raw peer; the rejects it got, after the node has
    answered a ping (the peer is still connected then) and its ban score."""
    with p2p.Peer(node.p2p_port) as peer:
        peer.handshake()
        for tx in txs:
            peer.send_message("tx", tx)
        peer.send_message("ping", struct.pack("<Q", 71))
        peer.wait_for("pong", timeout=30)
        name = "%s:%d" % peer.sock.getsockname()[:2]
        (info,) = [p for p in node.rpc("getpeerinfo") if p["addr"] == name]
        rejects = p2p.rejects(peer)
        return rejects, info["banscore"]


def test(env):
    blocks, magic = regtest_chain(env, LENGTH, zerocoin=True)
    mint_height, mint_value, mint_script = last_mint(blocks)
    check(IMPORTED_A < mint_height < IMPORTED_B, "the chain's last mint (at %d) lies between the imports" % mint_height)
    denomination = str(mint_value // COIN)

    a = start_with_chain(env, blocks[:IMPORTED_A], magic, ["-staking=0"])
    fundings = funding_outputs(a, blocks, 3)
    change = fundings[0][2]
    first, copy, twice = (signed_mint(a, f, mint_value, mint_script, n, change) for f, n in zip(fundings, (1, 1, 2)))

    rejects, score = relay(a, [twice, first, copy])
    check_equal(a.rpc("getrawmempool"), [txid_of(first)], "A's pool holds the first copy only")
    check_equal(rejects, [("tx", 0, ""), ("tx", 0, "")], "A's rejects of the double mint and the second copy")
    check_equal(score, 0, "the peer's ban score on A")
    log = a.run_log()
    check("is already minted by tx %s in the pool" % txid_of(first) in log, "A logged the copy in its pool")
    check("is minted twice in tx %s" % txid_of(twice) in log, "A logged the double mint")

    secrets = test_secrets()
    for n, secret in enumerate(secrets):
        a.rpc("importprivkey", regtest_secret_text(secret, SECRET_KEY_VERSION), "test key %d" % n,
              n == len(secrets) - 1)
    tip = a.rpc("getblock", a.rpc("getbestblockhash"))
    a.rpc("setmocktime", tip["time"] + STAKE_SPACING)
    (staked,) = a.rpc("generate", 1)
    block = a.rpc("getblock", staked)
    check(txid_of(first) in block["tx"], "the staked block holds the mint")
    check_equal(a.rpc("getrawmempool"), [], "A's pool after the block")
    supply_before, supply_after = tip["zZELQsupply"], block["zZELQsupply"]
    check_equal(supply_after[denomination] - supply_before[denomination], mint_value // COIN,
                "the supply of %s grew by the coin once" % denomination)
    check_equal(supply_after["total"] - supply_before["total"], mint_value // COIN, "the total supply")
    a.stop()

    b = start_with_chain(env, blocks[:IMPORTED_B], magic, ["-staking=0"])
    late = signed_mint(b, funding_outputs(b, blocks, 1)[0], mint_value, mint_script, 1, change)
    rejects, score = relay(b, [late])
    check_equal(rejects, [("tx", 0, "")], "B's reject of the mint at the public-spend height")
    check_equal(score, 0, "the peer's ban score on B")
    check_equal(b.rpc("getrawmempool"), [], "B's pool")
    check("zerocoin mints are disabled at height %d" % (IMPORTED_B + 1) in b.run_log(), "B logged the refusal")
    b.stop()


if __name__ == "__main__":
    main(test, timeout=240)
