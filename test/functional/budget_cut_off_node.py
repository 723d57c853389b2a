#!/usr/bin/env python3
"""One node cut off across a budget's superblock, four daemons on regtest (cycle 144) linked
A-B-C-D, the clock mocked. Ten masternodes held here vote from A; a proposal paying from 144
passes on all four and sporks 13 and 9 are on. At 130 D loses its only link. Meanwhile a
finalized budget's fee is mined, the budget goes out as "fbs" and gets the ten votes, and A's
144 pays it; the others go on to 147. Once D is linked again it may fetch the blocks before
the budget and its votes, and then refuses 144 for what it pays; it asks its new peer for the
budgets and their votes, and within a minute it holds the finalized budget with its ten votes
and is on 147, with no operator step."""

from daemon import check_equal, connect_nodes, disconnect_nodes, main, sync_blocks, wait_until
from support import budgetcycle
from support.budgetcycle import COUNT, CYCLE, REJOIN_SECONDS, generate_to
from support.masternodes import set_mock_time

PAIRS = ((0, 1), (1, 2), (2, 3))
CUT = CYCLE - 14
END = CYCLE + 3


def test(env):
    nodes, payments, now = budgetcycle.passed_budget(env, 4, PAIRS, 2)
    a, b, c, d = nodes
    generate_to(a, CUT)
    sync_blocks(nodes)

    disconnect_nodes(c, d)
    others = nodes[:3]
    budget_fee = budgetcycle.pay_budget_fee(a, others, payments)
    budget_hash = budgetcycle.finalize(others, payments, budget_fee)
    generate_to(a, END)
    sync_blocks(others)
    tip = a.rpc("getbestblockhash")
    check_equal(d.rpc("getblockcount"), CUT, "D's height")
    check_equal(budgetcycle.finalized(d), {}, "D holds no finalized budget")

    now += REJOIN_SECONDS
    set_mock_time(nodes, now)
    connect_nodes(c, d)
    wait_until(lambda: d.rpc("getbestblockhash") == tip, timeout=REJOIN_SECONDS,
               what="D to take the superblock and reach %d within a minute" % END)
    check_equal(budgetcycle.finalized(d), {"main": (budget_hash, COUNT, True)}, "D's finalized budget")
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(test)
