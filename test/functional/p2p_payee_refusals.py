#!/usr/bin/env python3
"""Blocks refused for their payee give no work away.

A (holding the spork key) and B are linked; six masternodes held here, listed on both, vote
("mnw") for the next height's payee, and spork 8 enforces it. Then, from fresh wire peers:
- blocks that break a rule which does not rest on the payee view, and that do not pay the
  elected payee either, score as their first failing check: a proof of stake with a made-up
  stake and 72 random bytes as signature ("bad-block-signature", 100), the same signed
  (its stake check, 100), a proof of work with a target other than the chain's
  ("bad-diffbits", 100); a block that breaks no other rule is refused "bad-cb-payee" with
  score 0;
- a filler sends a refused block and 5,000 bare blocks on it; then, for 20 s, a peer on
  another refused branch announces its tip every second, answers "getblocks" with its
  branch and serves what it is asked for, as an honest peer of that branch would: A fetches
  that branch's refused block at most 10 times;
- a new payment vote changes A's payee view: A asks no peer for more than 100 blocks."""

import os
import struct
import time

from daemon import TestFailure, check, check_equal, connect_nodes, handshaken_peer, main, require_chain, sync_blocks
from daemon import wait_until
from support import budgets, masternodes, p2p, regtest
from support.blockflood import STAKE_VALUE, made_up_outpoint
from support.masternodes import votes_at

SPORK_NAME = "SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT"
VOTERS = 6
SYNC_TIMEOUT = 120
SYNC_FINISHED = 999
FILL = 5000
LOOP_SECONDS = 20
MOST_FETCHES = 10
MOST_ASKED = 100


def inv_payload(hashes):
    return regtest.compact_size(len(hashes)) + b"".join(struct.pack("<I", p2p.MSG_BLOCK) +
                                                          bytes.fromhex(h)[::-1] for h in hashes)


def bare_block(parent_hash, nonce):
    """A header on parent_hash and no transaction."""
    header = (struct.pack("<i", 5) + bytes.fromhex(parent_hash)[::-1] + b"\x00" * 32 +
              struct.pack("<III", 0, 0x207fffff, nonce) + b"\x00" * 32)
    return header + b"\x00", regtest.hash256(header)[::-1].hex()


def score_of(node, peer):
    name = "%s:%d" % peer.sock.getsockname()[:2]
    lines = p2p.score_lines(node.run_log(), name)
    return (lines[-1][1], lines[-1][2]) if lines else (0, None)


def test(env):
    a = env.add_node(["-debug=masternode"], start=False)
    regtest.write_spork_key(a.datadir)
    a.start()
    b = env.add_node(["-staking=0"])
    nodes = (a, b)
    for node in nodes:
        require_chain(node)
    voters, signed, now = masternodes.rank_aged_collaterals(
        a, nodes, lambda: [masternodes.Masternode(a, 51800 + i) for i in range(VOTERS)])
    connect_nodes(a, b)
    sync_blocks(nodes)
    for mn in voters:
        sent = a.rpc("relaymasternodebroadcast", mn.broadcast(masternodes.ping_block(a), signed, ping_time=now - 60).hex())
        check(sent.startswith("Masternode broadcast sent"), "the relay's answer: %r" % sent)
    for node in nodes:
        wait_until(lambda: node.rpc("getmasternodecount")["enabled"] == VOTERS,
                   what="node%d to list the six masternodes enabled" % node.index)
        wait_until(lambda: node.rpc("mnsync", "status")["RequestedMasternodeAssets"] == SYNC_FINISHED,
                   timeout=SYNC_TIMEOUT, interval=0.5, what="node%d to finish the masternode sync" % node.index)
    check_equal(a.rpc("spork", SPORK_NAME, now - 3600), "success", "spork 8 on A")
    wait_until(lambda: b.rpc("spork", "show")[SPORK_NAME] == now - 3600, what="B to take spork 8")

    tip = a.rpc("getblock", a.rpc("getbestblockhash"))
    height = tip["height"] + 1
    elected = masternodes.pay_to_address_script(voters[0].keys.collateral_address)
    with handshaken_peer(a) as peer:
        for mn in voters:
            peer.send_message("mnw", mn.vote(height, elected))
        wait_until(lambda: votes_at(a, height).get(voters[0].keys.collateral_address) == VOTERS,
                   what="A to count the six votes")
    template = a.rpc("getblocktemplate")
    check_equal(template["payee"], voters[0].keys.collateral_address, "the template names the elected payee")
    bits = int(tip["bits"], 16)
    miner = budgets.p2pkh_script(a.rpc("getnewaddress"))
    secret = regtest.test_secrets()[0]

    def unpaid_block(nonce, block_bits=bits):
        """A proof of work on the tip paying the whole value to the miner, none to the payee."""
        coinbase = budgets.coinbase_tx(height, [(template["coinbasevalue"], miner)], nonce)
        return regtest.block_bytes(tip["hash"], template["curtime"], block_bits, tip["acc_checkpoint"], [coinbase])

    def made_up_stake(n, signature=None):
        return regtest.stake_block_bytes(tip["hash"], template["curtime"], bits, tip["acc_checkpoint"], height,
                                         made_up_outpoint(n), b"\x00", secret, STAKE_VALUE, signature)

    cases = [
        ("a made-up stake with a random signature", made_up_stake(1, os.urandom(72)), 100, "bad-block-signature"),
        ("a made-up stake, signed", made_up_stake(2), 100, "proof of stake check failed: bad-cs-prevtx-not-found"),
        ("another target", unpaid_block(4, bits - 1), 100, "bad-diffbits"),
        ("only the payee", unpaid_block(1), 0, None),
    ]
    for what, (block, block_hash), score, reason in cases:
        with handshaken_peer(a) as peer:
            peer.send_message("block", block)
            peer.wait_for("reject")
            if score:
                peer.wait_for_disconnect()
            else:
                peer.send_message("ping", b"\x00" * 8)
                peer.wait_for("pong")
            expected = (score, None if reason is None else "invalid block %s: %s" % (block_hash, reason))
            check_equal(score_of(a, peer), expected, "%s: the score" % what)
    refused = cases[-1][1][1]
    check("block %s at height %d refused for its payee" % (refused, height) in a.run_log(),
          "A refused the unpaid block for its payee")

    # The memory filled with bare blocks on a refused one.
    filler = handshaken_peer(a)
    filled, _ = unpaid_block(2)
    filler.send_message("block", filled)
    filler.wait_for("reject")
    parent = regtest.hash256(filled[:112])[::-1].hex()
    filler.send_raw(b"".join(p2p.encode_message("block", bare_block(parent, n)[0]) for n in range(FILL)))
    filler.send_message("ping", b"\x00" * 8)
    filler.wait_for("pong", timeout=60)

    # A peer on another refused branch, as an honest one of that branch would behave.
    branch_block, branch_hash = unpaid_block(3)
    child, child_hash = bare_block(branch_hash, 1)
    grandchild, grandchild_hash = bare_block(child_hash, 2)
    served = {branch_hash: branch_block, child_hash: child, grandchild_hash: grandchild}
    fetches = 0
    with handshaken_peer(a) as honest:
        honest.send_message("block", branch_block)
        deadline = time.monotonic() + LOOP_SECONDS
        next_announcement = 0
        while time.monotonic() < deadline and not honest.closed:
            if time.monotonic() >= next_announcement:
                honest.send_message("inv", inv_payload([grandchild_hash]))
                next_announcement = time.monotonic() + 1
            try:
                command, payload = honest.receive(timeout=0.2)
            except p2p.ConnectionClosed:
                break
            except TestFailure:
                continue
            if command == "getblocks":
                honest.send_message("inv", inv_payload([branch_hash, child_hash, grandchild_hash]))
            elif command == "getdata":
                for wire_hash in p2p.requested(payload, p2p.MSG_BLOCK):
                    block_hash = wire_hash[::-1].hex()
                    fetches += block_hash == branch_hash
                    if block_hash in served:
                        honest.send_message("block", served[block_hash])
        print("the refused block of the honest peer's branch was fetched %d times in %d s" % (fetches, LOOP_SECONDS))
        check(fetches <= MOST_FETCHES, "fetched %d times, at most %d" % (fetches, MOST_FETCHES))

        # A change of the payee view.
        filler.received.clear()
        with handshaken_peer(a) as peer:
            peer.send_message("mnw", voters[1].vote(height + 1, elected))
            wait_until(lambda: votes_at(a, height + 1), what="A to count the new vote")
        time.sleep(10)  # past a recheck's interval
        filler.send_message("ping", b"\x00" * 8)
        filler.wait_for("pong")
        asked = [len(p2p.requested(payload, p2p.MSG_BLOCK)) for command, payload in filler.received
                 if command == "getdata"]
        print("after the view changed the filler was asked for %r blocks" % asked)
        check(sum(asked) <= MOST_ASKED, "the filler was asked for %d blocks, at most %d" % (sum(asked), MOST_ASKED))
    filler.close()
    check_equal(a.rpc("getbestblockhash"), tip["hash"], "A's tip")
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(test, timeout=280)
