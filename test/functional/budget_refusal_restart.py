#!/usr/bin/env python3
"""A superblock refused for lack of its budget stays refused for that reason, and only that,
across a kill, a stop and the refusal window, four daemons on regtest (cycle 144) linked
V-R1, V-R2, V-R3, the clock mocked.

Ten masternodes held here vote from V; a proposal paying from 144 passes on all four, sporks
13 and 9 are on, and the finalized budget's 5-ZELQ fee is mined while all are linked. Then
the R nodes are cut off while V alone holds the finalized budget and its ten votes; V's 144
pays the proposal and V goes on to 150. Linked again, each R refuses V's 144 when connecting
it: it creates more than its value by what a budget could pay. Then R1 is killed, R2 stopped
and the clocks move past the 4,500 s the refusal was once kept; R1 and R2 start again and R3
has its masternode synchronisation started again. Every R learns the budget from V, judges
144 again under it, and takes V's branch (V makes one more block meanwhile); no R scores V
above 1 at any point."""

import time

from daemon import check, check_equal, connect_nodes, disconnect_nodes, handshaken_peer, main, network_rpc
from daemon import require_chain, sync_blocks, wait_until
from support import budgetcycle, masternodes, p2p
from support.budgetcycle import ARGS, CYCLE, generate_to, link
from support.masternodes import set_mock_time

PAIRS = ((0, 1), (0, 2), (0, 3))
V_END = CYCLE + 6
WINDOW_SECONDS = 4500
REFUSED = "creates more than its value by what a budget could pay, refused without a score"
CATCH_UP_SECONDS = 120


def part(v, rs):
    for r in rs:
        disconnect_nodes(v, r)


def test(env):
    nodes = [env.add_node(ARGS + ["-staking=0"]) for _ in range(4)]
    v, r1, r2, r3 = nodes
    rs = nodes[1:]
    for node in nodes:
        require_chain(node)
    now = int(time.time()) - 1800
    link(nodes, now, PAIRS)
    mns, now = budgetcycle.make_voter(nodes, now, PAIRS)
    proposal_hash, payee, amount, _, now = budgetcycle.pass_proposal(nodes, now, r1.rpc("getnewaddress"))
    budgetcycle.enable_superblocks(nodes, now)
    payments = [(payee, amount, proposal_hash)]
    budget_fee = budgetcycle.pay_budget_fee(v, nodes, payments)

    part(v, rs)
    budgetcycle.finalize([v], payments, budget_fee)
    generate_to(v, V_END)
    superblock = v.rpc("getblockhash", CYCLE)
    for r in rs:
        connect_nodes(r, v)
        r.wait_for_log(REFUSED, what="node%d to refuse V's %d" % (r.index, CYCLE))
        check(superblock in r.run_log(), "node%d refused V's %d" % (r.index, CYCLE))
        check_equal(r.rpc("getblockcount"), CYCLE - 1, "node%d's height" % r.index)

    r1.kill()
    r2.stop()
    now += WINDOW_SECONDS + 100
    set_mock_time([v, r3], now)
    # Pings at the new time: the masternodes' old ones would be too old to take.
    block = masternodes.ping_block(v)
    with handshaken_peer(v) as peer:
        for mn in mns:
            peer.send_message("mnp", mn.ping(block, now))
        wait_until(lambda: all(e["lastseen"] == now for e in v.rpc("listmasternodes")), what="V to take the pings")
    for r in (r1, r2):
        r.start()
        require_chain(r)
        r.rpc("setmocktime", now)
    for r in rs:
        if not any(p["addr"] == "127.0.0.1:%d" % v.p2p_port for p in r.rpc("getpeerinfo")):
            connect_nodes(r, v)
    network_rpc(r3, "mnsync", "reset")
    v.rpc("generate", 1)
    tip = v.rpc("getbestblockhash")
    wait_until(lambda: all(r.rpc("getbestblockhash") == tip for r in rs), timeout=CATCH_UP_SECONDS,
               what="the R nodes to take V's branch")

    for r in rs:
        scores = [int(m.group(3)) for m in p2p.SCORE_LINE.finditer(r.debug_log())]
        check(not scores or max(scores) <= 1, "node%d's scores of its peers: %r" % (r.index, scores))
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(test, timeout=280)
