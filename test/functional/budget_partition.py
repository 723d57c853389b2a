#!/usr/bin/env python3
"""A partition across a budget's superblock, four daemons on regtest (cycle 144) linked
A1-A2-B1-B2, the clock mocked. Ten masternodes held here vote from A1; a proposal paying
from 144 passes on all four and sporks 13 and 9 are on. At 132 the A2-B1 link goes. On side
A a finalized budget's 5-ZELQ fee is mined (at 133, on that side only), the budget goes out
as "fbs" and gets the ten votes, and A's 144 pays the proposal (A ends at 145). Side B holds
no finalized budget: its 144 pays no budget and its branch is longer (150). After the link is
back and the clocks have moved a minute, all four are on B's branch within a minute: side A
judges B's 144 by what B's branch holds, where the budget's fee is not, instead of by its own
view. B's 144 was fetched a handful of times only, and the losing branch's budget is invalid
(or unknown) on every node."""

import time

from daemon import check, check_equal, disconnect_nodes, main, require_chain, sync_blocks
from support import budgetcycle
from support.budgetcycle import ARGS, CYCLE, generate_to, link

# A1 reaches B's branch only through A2.
PAIRS = ((0, 1), (1, 2), (2, 3))
A_END = CYCLE + 1
B_END = CYCLE + 6
PARTITION = CYCLE - 12
MOST_FETCHES = 20


def received_count(node, block_hash):
    return node.debug_log().count("received block %s " % block_hash)


def test(env):
    nodes = [env.add_node(ARGS + ["-debug=net"]) for _ in range(4)]
    a1, a2, b1, b2 = nodes
    side_a, side_b = nodes[:2], nodes[2:]
    for node in nodes:
        require_chain(node)
    now = int(time.time()) - 1800
    link(nodes, now, PAIRS)
    _, now = budgetcycle.make_voter(nodes, now, PAIRS)
    proposal_hash, payee, amount, _, now = budgetcycle.pass_proposal(nodes, now, b2.rpc("getnewaddress"))
    budgetcycle.enable_superblocks(nodes, now)
    generate_to(a1, PARTITION)
    sync_blocks(nodes)

    # A2 dialled B1; each side keeps its inner link.
    check_equal(len(a2.rpc("getpeerinfo")), 2, "A2's peers")
    disconnect_nodes(a2, b1)

    payments = [(payee, amount, proposal_hash)]
    budget_fee = budgetcycle.pay_budget_fee(a1, side_a, payments)
    check_equal(a1.rpc("getrawtransaction", budget_fee, 1)["confirmations"], CYCLE - 8 - PARTITION,
                "the budget's fee, mined on side A")
    budget_hash = budgetcycle.finalize(side_a, payments, budget_fee)
    generate_to(a1, CYCLE)
    superblock_a = a1.rpc("getblock", a1.rpc("getbestblockhash"))
    paid = [(round(out["value"] * 1e8), out["scriptPubKey"]["hex"])
            for out in a1.rpc("getrawtransaction", superblock_a["tx"][0], 1)["vout"]]
    check((amount, payee.hex()) in paid, "A's 144 pays the proposal: %r" % paid)
    generate_to(a1, A_END)
    sync_blocks(side_a)

    generate_to(b1, B_END)
    sync_blocks(side_b)
    superblock_b = b1.rpc("getblockhash", CYCLE)
    check("main" not in b1.rpc("mnfinalbudget", "show"), "side B holds no finalized budget")
    tip_b = b1.rpc("getbestblockhash")

    budgetcycle.rejoin(nodes, a2, b1, now, tip_b, "the four to take B's branch, up to %d" % B_END)
    for node in side_a:
        fetches = received_count(node, superblock_b)
        check(1 <= fetches <= MOST_FETCHES, "node%d received B's 144 %d times" % (node.index, fetches))
    for node in nodes:
        shown = node.rpc("mnfinalbudget", "show")
        check("main" not in shown or not shown["main"]["IsValid"],
              "node%d holds the losing branch's budget %s as valid: %r" % (node.index, budget_hash, shown))
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(test, timeout=240)
