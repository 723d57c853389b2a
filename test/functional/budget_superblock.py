#!/usr/bin/env python3
"""A budget cycle across three daemons A-B-C on regtest (cycle 144), the clock mocked. Ten
masternodes held here, their operating keys in A's masternode.conf, are listed on all three.
A proposal's 50-ZELQ fee transaction is built here (the OP_RETURN of the proposal hash
computed here), signed by A's wallet with signrawtransaction and sent; submitbudget takes it
after three confirmations and answers that hash. Past the establishment time, `mnbudgetvote
many` on A makes it pass: getbudgetinfo and getbudgetprojection agree on all three. In the
finalization window (136-143) a finalized budget with its 5-ZELQ fee goes out as "fbs" from a
wire peer and gets `mnfinalbudget vote-many`. With sporks 13 and 9 signed by the spork key,
getnextsuperblock is 144 and A's template for it pays the proposal; a block built from it is
accepted by all three, one paying another script is refused "bad-cb-payee" and one minting
more than the value plus the payment "bad-cb-amount". Restarted, the daemons keep the
proposal, the finalized budget and their votes from budget.dat."""

import os
import time

from daemon import (check_equal, connect_nodes, handshaken_peer, main, network_rpc, require_chain, sync_blocks,
                    wait_until)
from support import budgets, masternodes, regtest
from support.masternodes import Masternode, set_mock_time

CYCLE = 144
COUNT = 10
SPORKS = ("SPORK_13_ENABLE_SUPERBLOCKS", "SPORK_9_MASTERNODE_BUDGET_ENFORCEMENT")
ESTABLISHMENT_SECONDS = 300
ARGS = ["-txindex=1", "-debug=mnbudget", "-debug=masternode"]
# The regtest sync finishes on its seventh tick, five seconds apart; a margin for a busy machine.
SYNC_TIMEOUT = 90


def generate_to(node, height):
    node.rpc("generate", height - node.rpc("getblockcount"))


def same_on_all(nodes, method, *params):
    """The answer of every node once they agree (votes and budgets travel A -> B -> C)."""
    answers = []

    def agree():
        answers[:] = [node.rpc(method, *params) for node in nodes]
        return all(answer == answers[0] for answer in answers)

    wait_until(agree, what="the three to agree on %s %s" % (method, params))
    return answers[0]


def link(nodes, now, pairs=((0, 1), (1, 2))):
    set_mock_time(nodes, now)
    for i, j in pairs:
        connect_nodes(nodes[i], nodes[j])


def restart(nodes, now):
    """Stopped and started again, not linked: what they hold comes from their own files."""
    for node in nodes:
        node.stop()
    for node in nodes:
        node.start()
        require_chain(node)
    set_mock_time(nodes, now)


def test(env):
    nodes = [env.add_node(ARGS) for _ in range(3)]
    a, b, c = nodes
    for node in nodes:
        require_chain(node)
    # Near the real clock, a little behind it: after the restart the entries and votes are
    # minutes old, not years.
    now = int(time.time()) - 1800
    link(nodes, now)

    a.rpc("generate", 90)  # 70 mature coinbases of 1,000 ZELQ
    mns = [Masternode(a, 51500 + i) for i in range(COUNT)]
    a.rpc("generate", 1)
    sync_blocks(nodes)

    # A votes for the ten (masternode.conf is read at start-up) and signs sporks.
    a.stop()
    with open(os.path.join(a.netdir, "masternode.conf"), "w", encoding="utf-8") as conf:
        for i, mn in enumerate(mns):
            conf.write("mn%d 127.0.0.1:%d %s %s %d\n" % (i, mn.port, regtest.regtest_secret_text(
                mn.keys.operator_secret, regtest.SECRET_KEY_VERSION), mn.txid, mn.index))
    with open(os.path.join(a.datadir, "zelquent.conf"), "a", encoding="utf-8") as conf:
        spork_key = regtest.base58check(bytes([regtest.SECRET_KEY_VERSION]) + regtest.test_secrets()[1])
        conf.write("sporkkey=%s\n" % spork_key)
    a.start()
    require_chain(a)
    link(nodes, now, [(0, 1)])
    check_equal(len(a.rpc("listmasternodeconf")), COUNT, "A's masternode.conf")

    a.rpc("generate", 19)  # the collaterals' 20th confirmation
    sync_blocks(nodes)
    now = masternodes.announce_enabled(nodes, mns, now)

    # The proposal: two payments of 100 ZELQ from 144, its fee built and committed here.
    payee_address = c.rpc("getnewaddress")
    payee = budgets.p2pkh_script(payee_address)
    amount = 100 * regtest.COIN
    params = ["dev-fund", "https://example.org/dev-fund", 2, CYCLE, payee_address, 100]
    proposal_hash = budgets.proposal_hash(params[0], params[1], CYCLE, budgets.proposal_end(CYCLE, 2, CYCLE), amount,
                                          payee)
    fee_txid = budgets.pay_fee(a, proposal_hash, budgets.PROPOSAL_FEE)
    a.rpc("generate", 3)
    sync_blocks(nodes)
    check_equal(a.rpc("submitbudget", *params, fee_txid), proposal_hash,
                "submitbudget's answer: the hash computed here")

    now += ESTABLISHMENT_SECONDS + 60
    set_mock_time(nodes, now)
    same_on_all(nodes, "getbudgetinfo")
    voted = a.rpc("mnbudgetvote", "many", proposal_hash, "yes")
    check_equal(voted["overall"], "Voted successfully %d time(s) and failed 0 time(s)." % COUNT,
                "mnbudgetvote many: %r" % voted)
    wait_until(lambda: all(len(node.rpc("getbudgetvotes", "dev-fund")) == COUNT for node in nodes),
               what="the three to hold the ten votes")
    (info,) = same_on_all(nodes, "getbudgetinfo")
    check_equal((info["Hash"], info["FeeHash"], info["BlockStart"], info["Yeas"], info["IsEstablished"],
                 info["IsValid"]), (proposal_hash, fee_txid, CYCLE, COUNT, True, True), "getbudgetinfo")
    projection = same_on_all(nodes, "getbudgetprojection")
    check_equal([(p["Hash"], p["Alloted"]) for p in projection], [(proposal_hash, 100)], "getbudgetprojection")

    # The finalized budget, inside the window: its fee three blocks deep by 136.
    payments = [(payee, amount, proposal_hash)]
    budget_hash = budgets.finalized_budget_hash("main", CYCLE, payments)
    generate_to(a, CYCLE - 11)
    budget_fee = budgets.pay_fee(a, budget_hash, budgets.BUDGET_FEE)
    generate_to(a, CYCLE - 8)
    sync_blocks(nodes)
    with handshaken_peer(a) as peer:
        peer.send_message("fbs", budgets.finalized_budget_broadcast("main", CYCLE, payments, budget_fee))
        wait_until(lambda: all("main" in node.rpc("mnfinalbudget", "show") for node in nodes),
                   what="the three to hold the finalized budget")
    shown = same_on_all(nodes, "mnfinalbudget", "show")["main"]
    check_equal((shown["Hash"], shown["FeeTX"], shown["BlockStart"], shown["Proposals"], shown["IsValid"]),
                (budget_hash, budget_fee, CYCLE, "dev-fund", True), "mnfinalbudget show")
    voted = a.rpc("mnfinalbudget", "vote-many", budget_hash)
    check_equal(voted["overall"], "Voted successfully %d time(s) and failed 0 time(s)." % COUNT,
                "mnfinalbudget vote-many: %r" % voted)
    wait_until(lambda: all(node.rpc("mnfinalbudget", "show")["main"]["VoteCount"] == COUNT for node in nodes),
               what="the three to hold the ten budget votes")

    for name in SPORKS:
        check_equal(a.rpc("spork", name, now - 60), "success", "%s on A" % name)
    for node in nodes:
        wait_until(lambda: all(network_rpc(node, "spork", "show")[name] == now - 60 for name in SPORKS),
                   what="node%d to take the sporks" % node.index)
        wait_until(lambda: network_rpc(node, "mnsync", "status")["RequestedMasternodeAssets"] == 999,
                   timeout=SYNC_TIMEOUT, interval=0.2, what="node%d's masternode sync to finish" % node.index)
    generate_to(a, CYCLE - 1)
    sync_blocks(nodes)
    for node in nodes:
        check_equal(node.rpc("getnextsuperblock"), CYCLE, "node%d's next superblock" % node.index)

    template = network_rpc(a, "getblocktemplate")
    check_equal((template["height"], template["payee"], template["payee_amount"]), (CYCLE, payee_address, amount),
                "the template of the superblock pays the proposal")
    parent = a.rpc("getblock", template["previousblockhash"])
    miner = budgets.p2pkh_script(a.rpc("getnewaddress"))
    value = template["coinbasevalue"] - amount
    txs = [bytes.fromhex(tx["data"]) for tx in template["transactions"]]

    def superblock(outputs, nonce):
        coinbase = budgets.coinbase_tx(CYCLE, outputs, nonce)
        return regtest.block_bytes(template["previousblockhash"], template["curtime"], int(template["bits"], 16),
                                   parent["acc_checkpoint"], [coinbase] + txs)

    other = budgets.p2pkh_script(b.rpc("getnewaddress"))
    for outputs, nonce, reason in (([(value, miner), (amount, other)], 1, "bad-cb-payee"),
                                   ([(value + 1, miner), (amount, payee)], 2, "bad-cb-amount")):
        refused, _ = superblock(outputs, nonce)
        check_equal(a.rpc("submitblock", refused.hex()), reason, "a superblock refused")
    accepted, accepted_hash = superblock([(value, miner), (amount, payee)], 3)
    check_equal(a.rpc("submitblock", accepted.hex()), None, "the superblock built from the template")
    sync_blocks(nodes)
    check_equal(c.rpc("getbestblockhash"), accepted_hash, "the superblock is the tip of all three")

    kept = {node.index: (node.rpc("getbudgetinfo"), node.rpc("getbudgetvotes", "dev-fund"),
                         node.rpc("mnfinalbudget", "show"), node.rpc("mnfinalbudget", "getvotes", budget_hash))
            for node in nodes}
    check_equal((len(kept[0][1]), kept[0][2]["main"]["VoteCount"]), (COUNT, COUNT),
                "the votes held past the superblock")
    restart(nodes, now)
    for node in nodes:
        check_equal((node.rpc("getbudgetinfo"), node.rpc("getbudgetvotes", "dev-fund"),
                     node.rpc("mnfinalbudget", "show"), node.rpc("mnfinalbudget", "getvotes", budget_hash)),
                    kept[node.index], "node%d's budgets after a restart" % node.index)
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(test)
