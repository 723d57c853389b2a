#!/usr/bin/env python3
"""A copy of a budget object that only its fee transaction id tells apart keeps nothing
away: across daemons A-B-C, a wire peer hands B a proposal and a finalized budget with the
genuine public fields and a fee id no transaction has, before the genuine ones arrive (the
proposal submitted on A, the finalized budget sent to A by a second wire peer). B refuses the
copies, and all three then hold the genuine proposal and finalized budget."""

import secrets
import time

from daemon import check_equal, connect_nodes, handshaken_peer, main, require_chain, sync_blocks, wait_until
from support import budgets, masternodes, regtest

CYCLE = 144
FEE_CONFIRMATIONS = 3


def test(env):
    nodes = [env.add_node(["-debug=mnbudget"]) for _ in range(3)]
    a, b, c = nodes
    for node in nodes:
        require_chain(node)
    connect_nodes(a, b)
    connect_nodes(b, c)
    now = int(time.time())
    masternodes.set_mock_time(nodes, now)
    a.rpc("generate", 120)
    sync_blocks(nodes)

    payee_address = c.rpc("getnewaddress")
    payee = budgets.p2pkh_script(payee_address)
    amount = 100 * regtest.COIN
    params = ["dev-fund", "https://example.org/dev-fund", 1, CYCLE, payee_address, 100]
    end = budgets.proposal_end(CYCLE, 1, CYCLE)
    proposal_hash = budgets.proposal_hash(params[0], params[1], CYCLE, end, amount, payee)
    fee_txid = a.rpc("preparebudget", *params)
    payments = [(payee, amount, proposal_hash)]
    budget_hash = budgets.finalized_budget_hash("main", CYCLE, payments)
    budget_fee = budgets.pay_fee(a, budget_hash, budgets.BUDGET_FEE)
    a.rpc("generate", FEE_CONFIRMATIONS)
    sync_blocks(nodes)

    forged_fees = [secrets.token_bytes(32).hex() for _ in range(2)]
    with handshaken_peer(b) as peer:
        peer.send_message("mprop", budgets.proposal_broadcast(params[0], params[1], now, CYCLE, end, amount, payee,
                                                              forged_fees[0]))
        peer.send_message("fbs", budgets.finalized_budget_broadcast("main", CYCLE, payments, forged_fees[1]))
        for fee in forged_fees:
            wait_until(lambda: "FeeTX is not valid - %s" % fee in b.run_log(), what="B to refuse the copy")

    check_equal(a.rpc("submitbudget", *(params + [fee_txid])), proposal_hash, "submitbudget's answer")
    with handshaken_peer(a) as peer:
        peer.send_message("fbs", budgets.finalized_budget_broadcast("main", CYCLE, payments, budget_fee))
        for node in nodes:
            wait_until(lambda: [p["Hash"] for p in node.rpc("getbudgetinfo")] == [proposal_hash],
                       what="node%d to hold the genuine proposal" % node.index)
            wait_until(lambda: node.rpc("mnfinalbudget", "show").get("main", {}).get("Hash") == budget_hash,
                       what="node%d to hold the genuine finalized budget" % node.index)
    for node in nodes:
        check_equal(node.rpc("getbudgetinfo")[0]["FeeHash"], fee_txid, "node%d's proposal fee" % node.index)
        check_equal(node.rpc("mnfinalbudget", "show")["main"]["FeeTX"], budget_fee,
                    "node%d's finalized budget fee" % node.index)
        node.stop()


if __name__ == "__main__":
    main(test)
