#!/usr/bin/env python3
"""A masternode and a budget the operator's way, across daemons A (the controlling wallet,
-budgetvotemode=suggest, the spork key), B (the masternode: -masternode, its key from A's
createmasternodekey, -masternodeaddr) and C, with no message made here: A's wallet pays the
5,000 ZELQ collateral, masternode.conf names it, and `startmasternode alias false mn1` on A
starts B. Once the clocks pass the ping interval, B's own ping makes it ENABLED on all three,
and A's blocks pay B the masternode share of the block value. A proposal prepared and
submitted by A is voted yes by B (`mnbudgetvote local`), A finalizes the budget by itself in
the finalization window, B votes the finalized budget (`checkbudgets` runs its automatic
check), and with the superblock sporks signed by A the superblock pays the proposal on all
three. A's restart shows the loading of each cache; at the end a wire peer asks A twice for
the sporks, the list and the budgets, as the regtest sync does, and is answered twice."""

import os
import struct
import time
from decimal import Decimal

from daemon import (RPCError, check, check_equal, connect_nodes, handshaken_peer, main, require_chain, sync_blocks,
                    wait_until)
from support import regtest
from support.masternodes import ser_txin, set_mock_time

REGTEST_PORT = 51476
CYCLE = 144
FINALIZATION_WINDOW = 8
FEE_CONFIRMATIONS = 3
ESTABLISHMENT_SECONDS = 300
PING_INTERVAL = 600  # a ping this long after the broadcast enables the entry
MASTERNODE_SHARE = 0.6
SPORKS = ("SPORK_13_ENABLE_SUPERBLOCKS", "SPORK_9_MASTERNODE_BUDGET_ENFORCEMENT")
ARGS = ["-txindex=1", "-debug=masternode", "-debug=mnbudget"]
# The regtest masternode sync finishes on its seventh working tick, five seconds apart.
SYNC_TIMEOUT = 90


def tip_time(node):
    return node.rpc("getblock", node.rpc("getbestblockhash"))["time"]


def local_status(node):
    """The local masternode's status code, or None while it is not listed."""
    try:
        return node.rpc("getmasternodestatus")["status"]
    except RPCError:
        return None


def statuses(node):
    return [e["status"] for e in node.rpc("listmasternodes")]


def coinbase_outputs(node, height):
    """(value in base units, address) of each output of the coinbase at height."""
    block = node.rpc("getblock", node.rpc("getblockhash", height))
    tx = node.rpc("getrawtransaction", block["tx"][0], 1)
    return [(int(Decimal(str(out["value"])) * regtest.COIN), out["scriptPubKey"].get("addresses", [""])[0])
            for out in tx["vout"]]


def link(nodes):
    a, b, c = nodes
    connect_nodes(a, b)
    connect_nodes(b, c)
    connect_nodes(c, a)


def test(env):
    a = env.add_node(ARGS + ["-budgetvotemode=suggest"])
    require_chain(a)
    mn_key = a.rpc("createmasternodekey")
    b = env.add_node(ARGS + ["-masternode=1", "-masternodeprivkey=" + mn_key,
                             "-masternodeaddr=127.0.0.1:%d" % REGTEST_PORT])
    c = env.add_node(ARGS)
    nodes = (a, b, c)
    for node in nodes:
        require_chain(node)
    now = int(time.time())
    set_mock_time(nodes, now)
    link(nodes)

    # The collateral: 5,000 ZELQ to an address of A's wallet, 20 confirmations.
    a.rpc("generate", 101)
    collateral_address = a.rpc("getnewaddress")
    a.rpc("sendtoaddress", collateral_address, 5000)
    a.rpc("generate", 21)
    sync_blocks(nodes)
    (output,) = a.rpc("getmasternodeoutputs")

    # masternode.conf is read at start-up; the sporks are A's to sign.
    a.stop()
    with open(os.path.join(a.netdir, "masternode.conf"), "w", encoding="utf-8") as conf:
        conf.write("mn1 127.0.0.1:%d %s %s %d\n" % (REGTEST_PORT, mn_key, output["txhash"], output["outputidx"]))
    regtest.write_spork_key(a.datadir)
    a.start()
    require_chain(a)
    log = a.run_log()
    for text in ("Loading masternode cache...", "Loading budget cache...", "Loading masternode payment cache..."):
        check("init message: " + text in log, "A shows %r" % text)
    # The broadcast is signed after its collateral's 20th confirmation, whose time a burst of
    # blocks put ahead of the clock.
    now = max(now, tip_time(a)) + 60
    set_mock_time(nodes, now)
    connect_nodes(a, b)
    connect_nodes(c, a)

    started = a.rpc("startmasternode", "alias", "false", "mn1")
    check_equal(started["overall"], "Successfully started 1 masternodes, failed to start 0, total 1",
                "startmasternode alias: %r" % started)
    wait_until(lambda: local_status(b) == 4, what="B to run as the masternode")
    for node in nodes:
        wait_until(lambda: len(statuses(node)) == 1, what="node%d to list B" % node.index)

    # Past the ping interval B's next tick pings; the ping enables B everywhere.
    now += PING_INTERVAL
    set_mock_time(nodes, now)
    for node in nodes:
        wait_until(lambda: statuses(node) == ["ENABLED"], what="node%d to list B enabled" % node.index)
        entry = node.rpc("listmasternodes")[0]
        check_equal((entry["txhash"], entry["outidx"], entry["addr"]),
                    (output["txhash"], output["outputidx"], collateral_address), "node%d's entry" % node.index)

    # A's blocks pay B its share of the block value.
    a.rpc("generate", 2)
    sync_blocks(nodes)
    height = a.rpc("getblockcount")
    for h in (height - 1, height):
        outputs = coinbase_outputs(c, h)
        value = sum(v for v, _ in outputs)
        check_equal(outputs[1], (int(value * MASTERNODE_SHARE), collateral_address),
                    "the masternode payment of block %d" % h)

    # The proposal, paid by the superblock of the first cycle with room for the fee's
    # confirmations before the finalization window.
    start = height - height % CYCLE + CYCLE
    if start - FINALIZATION_WINDOW - height <= FEE_CONFIRMATIONS + 1:
        start += CYCLE
    payee = c.rpc("getnewaddress")
    params = ["dev-fund", "https://example.org/dev-fund", 1, start, payee, 100]
    fee_txid = a.rpc("preparebudget", *params)
    a.rpc("generate", FEE_CONFIRMATIONS)
    sync_blocks(nodes)
    proposal_hash = a.rpc("submitbudget", *(params + [fee_txid]))
    check_equal(len(proposal_hash), 64, "submitbudget's answer: %r" % proposal_hash)
    for node in nodes:
        wait_until(lambda: [p["Hash"] for p in node.rpc("getbudgetinfo")] == [proposal_hash],
                   what="node%d to hold the proposal" % node.index)
    now += ESTABLISHMENT_SECONDS + 60
    set_mock_time(nodes, now)
    voted = b.rpc("mnbudgetvote", "local", proposal_hash, "yes")
    check_equal(voted["overall"], "Voted successfully 1 time(s) and failed 0 time(s).", "B's vote: %r" % voted)
    for node in nodes:
        wait_until(lambda: node.rpc("getbudgetinfo")[0]["Yeas"] == 1, what="node%d to count B's vote" % node.index)
        wait_until(lambda: node.rpc("mnsync", "status")["RequestedMasternodeAssets"] == 999, timeout=SYNC_TIMEOUT,
                   interval=0.5, what="node%d's masternode sync to finish" % node.index)

    # In the window A pays the fee of its finalized budget and submits the budget once the
    # fee is four blocks deep, trying at each block (a block whose upkeep found the chain
    # busy tries at the next); B votes it in its automatic check, which runs one time in four.
    a.rpc("generate", start - FINALIZATION_WINDOW - a.rpc("getblockcount"))

    def submitted():
        if "main" in a.rpc("mnfinalbudget", "show"):
            return True
        check(a.rpc("getblockcount") < start - 1, "A finalizes the budget inside the window")
        a.rpc("generate", 1)
        return False

    wait_until(submitted, interval=0.2, what="A to finalize the budget")
    sync_blocks(nodes)
    for node in nodes:
        wait_until(lambda: "main" in node.rpc("mnfinalbudget", "show"), what="node%d to hold A's finalized budget"
                   % node.index)
    shown = a.rpc("mnfinalbudget", "show")["main"]
    check_equal((shown["BlockStart"], shown["Proposals"]), (start, "dev-fund"), "A's finalized budget")

    def b_voted():
        b.rpc("checkbudgets")
        return b.rpc("mnfinalbudget", "show")["main"]["VoteCount"] == 1

    wait_until(b_voted, interval=0.2, what="B to vote the finalized budget")
    for node in nodes:
        wait_until(lambda: node.rpc("mnfinalbudget", "show")["main"]["VoteCount"] == 1,
                   what="node%d to count B's finalized-budget vote" % node.index)

    for name in SPORKS:
        check_equal(a.rpc("spork", name, now - 60), "success", "%s on A" % name)
    for node in nodes:
        wait_until(lambda: all(node.rpc("spork", "show")[name] == now - 60 for name in SPORKS),
                   what="node%d to take the sporks" % node.index)
    a.rpc("generate", start - 1 - a.rpc("getblockcount"))
    sync_blocks(nodes)
    for node in nodes:
        check_equal(node.rpc("getnextsuperblock"), start, "node%d's next superblock" % node.index)
    a.rpc("generate", 1)
    sync_blocks(nodes)
    for node in nodes:
        check_equal(node.rpc("getblockcount"), start, "node%d takes the superblock" % node.index)
        check_equal(coinbase_outputs(node, start)[-1], (100 * regtest.COIN, payee),
                    "node%d: the superblock pays the proposal" % node.index)
    # The regtest sync asks for the sporks, the list and the budgets more than once: every
    # list and budget request is answered; the sporks are sent a link once each.
    with handshaken_peer(a) as peer:
        for ask in range(2):
            peer.send_message("getsporks")
            peer.send_message("mxeg", ser_txin("00" * 32, 0xffffffff))
            peer.send_message("mnvs", bytes(32))
            counts = [struct.unpack("<ii", peer.wait_for("ssc")) for _ in range(3)]
            check_equal(counts, [(2, 1), (10, 2), (11, 2)], "the list's and the budgets' counts")
            sporks = [command for command, _ in peer.received].count("spork")
            check_equal(sporks, len(SPORKS), "the sporks sent after %d requests" % (ask + 1))
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(test)
