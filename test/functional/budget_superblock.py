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

import time

from daemon import check_equal, main, network_rpc, require_chain, sync_blocks
from support import budgetcycle, budgets, regtest
from support.budgetcycle import ARGS, CYCLE, COUNT, generate_to, link, same_on_all
from support.masternodes import set_mock_time

PAIRS = ((0, 1), (1, 2))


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
    link(nodes, now, PAIRS)
    _, now = budgetcycle.make_voter(nodes, now, PAIRS)

    # The proposal: two payments of 100 ZELQ from 144, its fee built and committed here.
    payee_address = c.rpc("getnewaddress")
    proposal_hash, payee, amount, fee_txid, now = budgetcycle.pass_proposal(nodes, now, payee_address)
    (info,) = same_on_all(nodes, "getbudgetinfo")
    check_equal((info["Hash"], info["FeeHash"], info["BlockStart"], info["Yeas"], info["IsEstablished"],
                 info["IsValid"]), (proposal_hash, fee_txid, CYCLE, COUNT, True, True), "getbudgetinfo")
    projection = same_on_all(nodes, "getbudgetprojection")
    check_equal([(p["Hash"], p["Alloted"]) for p in projection], [(proposal_hash, 100)], "getbudgetprojection")

    # The finalized budget, inside the window: its fee three blocks deep by 136.
    payments = [(payee, amount, proposal_hash)]
    generate_to(a, CYCLE - 11)
    budget_fee = budgetcycle.pay_budget_fee(a, nodes, payments)
    budget_hash = budgetcycle.finalize(nodes, payments, budget_fee)
    shown = same_on_all(nodes, "mnfinalbudget", "show")["main"]
    check_equal((shown["Hash"], shown["FeeTX"], shown["BlockStart"], shown["Proposals"], shown["IsValid"]),
                (budget_hash, budget_fee, CYCLE, "dev-fund", True), "mnfinalbudget show")

    budgetcycle.enable_superblocks(nodes, now)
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
