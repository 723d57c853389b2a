#!/usr/bin/env python3
"""A partition across a budget's superblock where the heavier side holds the budget, four
daemons on regtest (cycle 144) linked A1-A2-B1-B2, the clock mocked. Ten masternodes held
here vote from A1; a proposal paying from 144 passes on all four and sporks 13 and 9 are on.
At 132 the A2-B1 link goes. On side A a finalized budget's fee is mined at 133, the budget
goes out as "fbs" and gets the ten votes, A's 144 pays the proposal and A goes on to 150.
Side B never sees the budget: its 144 pays no budget and it stops at 146, heavier than A's
branch below its superblock. Once the link is back, all four are on A's branch within a
minute: side B asks its new peer for the budgets again, keeps the finalized budget whose
fee only A's stored branch confirms, and takes A's superblock, with no operator step."""

from daemon import check_equal, disconnect_nodes, main, sync_blocks, wait_until
from support import budgetcycle
from support.budgetcycle import COUNT, CYCLE, generate_to

# A1 reaches B's branch only through A2.
PAIRS = ((0, 1), (1, 2), (2, 3))
PARTITION = CYCLE - 12
A_END = CYCLE + 6
B_END = CYCLE + 2


def test(env):
    nodes, payments, now = budgetcycle.passed_budget(env, 4, PAIRS, 3)
    a1, a2, b1, b2 = nodes
    side_a, side_b = nodes[:2], nodes[2:]
    generate_to(a1, PARTITION)
    sync_blocks(nodes)

    disconnect_nodes(a2, b1)

    budget_fee = budgetcycle.pay_budget_fee(a1, side_a, payments)
    budget_hash = budgetcycle.finalize(side_a, payments, budget_fee)
    generate_to(a1, A_END)
    sync_blocks(side_a)
    tip_a = a1.rpc("getbestblockhash")

    generate_to(b1, B_END)
    sync_blocks(side_b)
    for node in side_b:
        check_equal(budgetcycle.finalized(node), {}, "node%d holds no finalized budget" % node.index)

    budgetcycle.rejoin(nodes, a2, b1, now, tip_a, "the four to take A's branch, up to %d" % A_END)
    for node in nodes:
        wait_until(lambda: budgetcycle.finalized(node) == {"main": (budget_hash, COUNT, True)},
                   what="node%d to hold A's finalized budget with its ten votes" % node.index)
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(test, timeout=280)
