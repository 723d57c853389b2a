#!/usr/bin/env python3
"""A block creating more than its value early in a budget cycle, refused under the
synchronised rules, is judged again under them only, and its maker's variants are not stored.

A and B are linked, one masternode held here keeps their masternode synchronisation finished.
A wire peer P sends a block X on the tip at height 151 (151 mod 144 is within the first 100
blocks of a cycle) whose coinbase pays one ZELQ more than the block may create: A and B
refuse it when connecting it, without a score. P then sends 200 variants of X (each with
another 90-KB coinbase output): A's block files grow by less than 2 MB, or P is cut off.
Then A's masternode synchronisation starts again (mnsync reset), and later the masternode's
collateral is spent so that no masternode is enabled and both nodes' synchronisation starts
again and again: under the rules of an unsynchronised node X would pass, but it was refused
under the synchronised ones, and neither node ever takes it: one tip on both, which mints
no more than its value."""

import glob
import os
import time

from daemon import check, check_equal, connect_nodes, handshaken_peer, main, network_rpc, require_chain, wait_until
from support import budgets, masternodes, p2p, regtest
from support.masternodes import Masternode, set_mock_time

HEIGHT = 151
VARIANTS = 200
VARIANT_PAD = 90 * 1000
MAX_GROWTH = 2 * 1000 * 1000
SYNC_TIMEOUT = 90
WATCH_SECONDS = 30
SYNC_FINISHED = 999


def block_files_size(node):
    return sum(os.path.getsize(path) for path in glob.glob(os.path.join(node.netdir, "blocks", "blk*.dat")))


def sync_asset(node):
    return network_rpc(node, "mnsync", "status")["RequestedMasternodeAssets"]


def test(env):
    a = env.add_node(["-staking=0", "-debug=masternode"])
    b = env.add_node(["-staking=0"])
    nodes = (a, b)
    for node in nodes:
        require_chain(node)
    now = int(time.time()) - 3600
    set_mock_time(nodes, now)
    connect_nodes(a, b)
    a.rpc("generate", 101)
    mn = Masternode(a, 51700)
    a.rpc("generate", 20)
    now = masternodes.announce_enabled(nodes, [mn], now)
    for node in nodes:
        wait_until(lambda: sync_asset(node) == SYNC_FINISHED, timeout=SYNC_TIMEOUT, interval=0.2,
                   what="node%d's masternode sync to finish" % node.index)
    a.rpc("generate", HEIGHT - 1 - a.rpc("getblockcount"))
    wait_until(lambda: b.rpc("getblockcount") == HEIGHT - 1, what="B to reach %d" % (HEIGHT - 1))
    tip = a.rpc("getbestblockhash")

    template = a.rpc("getblocktemplate")
    check_equal(template["height"], HEIGHT, "the template's height")
    parent = a.rpc("getblock", tip)
    miner = budgets.p2pkh_script(a.rpc("getnewaddress"))

    def excess_block(nonce, outputs=()):
        coinbase = budgets.coinbase_tx(HEIGHT, [(template["coinbasevalue"] + regtest.COIN, miner)] + list(outputs), nonce)
        return regtest.block_bytes(tip, template["curtime"], int(template["bits"], 16), parent["acc_checkpoint"],
                                   [coinbase])

    excess, excess_hash = excess_block(1)
    for node in nodes:
        with handshaken_peer(node) as peer:
            peer.send_message("block", excess)
            check_equal(p2p.parse_reject(peer.wait_for("reject")), ("block", 16, "bad-cb-amount"),
                        "node%d's reject of X" % node.index)
        check("creates more than its value by what a budget could pay, refused without a score" in node.run_log(),
              "node%d refused X when connecting it" % node.index)

    # The maker's variants, each with a large output of its own.
    size_before = block_files_size(a)
    with handshaken_peer(a) as maker:
        maker.send_message("block", excess)
        for i in range(VARIANTS):
            data = i.to_bytes(4, "little") + bytes(VARIANT_PAD)
            pad = b"\x6a\x4e" + len(data).to_bytes(4, "little") + data  # OP_RETURN OP_PUSHDATA4
            variant, _ = excess_block(2 + i, [(0, pad)])
            maker.send_message("block", variant)
        maker.send_message("ping", b"\x00" * 8)
        maker.wait_for("pong", timeout=120)
        cut_off = maker.closed
    growth = block_files_size(a) - size_before
    print("%d variants: block files grew by %d bytes%s" % (VARIANTS, growth, ", the maker cut off" if cut_off else ""))
    check(growth < MAX_GROWTH or cut_off, "the block files grew by %d bytes, under %d expected" % (growth, MAX_GROWTH))

    def one_tip():
        for node in nodes:
            check_equal(node.rpc("getbestblockhash"), tip, "node%d's tip" % node.index)

    # The synchronisation started again by hand.
    network_rpc(a, "mnsync", "reset")
    wait_until(lambda: sync_asset(a) != SYNC_FINISHED, interval=0.1, what="A's sync to start again")
    while sync_asset(a) != SYNC_FINISHED:
        one_tip()
        time.sleep(1)
    time.sleep(10)  # a recheck of the new view under the synchronised rules
    one_tip()

    # No masternode enabled: the spent collateral ends it, and the syncs start again on their own.
    a.rpc("importprivkey", regtest.regtest_secret_text(mn.keys.collateral_secret, regtest.SECRET_KEY_VERSION), "", False)
    spend = a.rpc("createrawtransaction", [{"txid": mn.txid, "vout": mn.index}],
                  {a.rpc("getnewaddress"): float(masternodes.COLLATERAL // regtest.COIN) - 0.01})
    signed = a.rpc("signrawtransaction", spend)
    check(signed["complete"], "the collateral's spend is signed")
    a.rpc("sendrawtransaction", signed["hex"])
    wait_until(lambda: len(b.rpc("getrawmempool")) == 1, what="B to hold the spend")
    set_mock_time(nodes, now + 60)  # the masternodes are checked again once their check interval has passed
    for node in nodes:
        wait_until(lambda: node.rpc("getmasternodecount")["enabled"] == 0, timeout=SYNC_TIMEOUT,
                   what="node%d to list no masternode enabled" % node.index)
    restarted = set()
    deadline = time.monotonic() + WATCH_SECONDS
    while time.monotonic() < deadline:
        one_tip()
        restarted.update(node.index for node in nodes if sync_asset(node) != SYNC_FINISHED)
        time.sleep(1)
    check_equal(restarted, {a.index, b.index}, "the nodes whose sync started again")
    one_tip()
    check_equal(a.rpc("getblock", tip)["height"], HEIGHT - 1, "the tip's height")
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(test, timeout=280)
