"""A budget cycle on regtest (cycle 144) as the budget daemon tests run it, the clock mocked:
ten masternodes held by the test, funded from the voter's coins, their operating keys in the
voter's masternode.conf and the regression-test spork key in its zelquent.conf; a proposal
whose fee is built here, submitted, established and voted by the ten; a finalized budget sent
as "fbs" by a wire peer and voted by the ten; the superblock sporks signed and every node's
masternode synchronisation finished."""

import os
import time

from daemon import check_equal, connect_nodes, handshaken_peer, network_rpc, require_chain, sync_blocks, wait_until
from support import budgets, masternodes, regtest
from support.masternodes import Masternode, set_mock_time

CYCLE = 144
COUNT = 10
SPORKS = ("SPORK_13_ENABLE_SUPERBLOCKS", "SPORK_9_MASTERNODE_BUDGET_ENFORCEMENT")
ESTABLISHMENT_SECONDS = 300
ARGS = ["-txindex=1", "-debug=mnbudget", "-debug=masternode"]
# The regtest sync finishes on its seventh tick, five seconds apart; a margin for a busy machine.
SYNC_TIMEOUT = 90
# A healed partition settles within a minute, on the clock and on the wall.
REJOIN_SECONDS = 60
VOTED_ALL = "Voted successfully %d time(s) and failed 0 time(s)." % COUNT


def generate_to(node, height):
    node.rpc("generate", height - node.rpc("getblockcount"))


def same_on_all(nodes, method, *params):
    """The answer of every node once they agree (votes and budgets travel from node to node)."""
    answers = []

    def agree():
        answers[:] = [node.rpc(method, *params) for node in nodes]
        return all(answer == answers[0] for answer in answers)

    wait_until(agree, what="the %d nodes to agree on %s %s" % (len(nodes), method, params))
    return answers[0]


def link(nodes, now, pairs):
    """The clocks set to now, then each pair (i, j) of nodes connected from i to j."""
    set_mock_time(nodes, now)
    for i, j in pairs:
        connect_nodes(nodes[i], nodes[j])


def make_voter(nodes, now, pairs):
    """Ten masternodes funded from the first node's coins, their collaterals 20 deep and
    listed enabled on every node; the first node restarted with their operating keys in its
    masternode.conf and the spork key, and linked again by the pairs that include it. The
    masternodes and the new time."""
    voter = nodes[0]
    voter.rpc("generate", 90)  # 70 mature coinbases of 1,000 ZELQ
    mns = [Masternode(voter, 51500 + i) for i in range(COUNT)]
    voter.rpc("generate", 1)
    sync_blocks(nodes)

    voter.stop()
    with open(os.path.join(voter.netdir, "masternode.conf"), "w", encoding="utf-8") as conf:
        for i, mn in enumerate(mns):
            conf.write("mn%d 127.0.0.1:%d %s %s %d\n" % (i, mn.port, regtest.regtest_secret_text(
                mn.keys.operator_secret, regtest.SECRET_KEY_VERSION), mn.txid, mn.index))
    regtest.write_spork_key(voter.datadir)
    voter.start()
    require_chain(voter)
    link(nodes, now, [pair for pair in pairs if 0 in pair])
    check_equal(len(voter.rpc("listmasternodeconf")), COUNT, "the voter's masternode.conf")

    voter.rpc("generate", 19)  # the collaterals' 20th confirmation
    sync_blocks(nodes)
    return mns, masternodes.announce_enabled(nodes, mns, now)


def pass_proposal(nodes, now, payee_address, name="dev-fund"):
    """A proposal of two payments of 100 ZELQ from the cycle's superblock, its fee built
    here, paid by the first node and three deep, submitted there, established, and voted yes
    by the ten; returns once every node holds the ten votes. (proposal hash, payee script,
    amount in base units, fee txid, new time)."""
    voter = nodes[0]
    payee = budgets.p2pkh_script(payee_address)
    amount = 100 * regtest.COIN
    params = [name, "https://example.org/" + name, 2, CYCLE, payee_address, 100]
    proposal_hash = budgets.proposal_hash(params[0], params[1], CYCLE, budgets.proposal_end(CYCLE, 2, CYCLE), amount,
                                          payee)
    fee_txid = budgets.pay_fee(voter, proposal_hash, budgets.PROPOSAL_FEE)
    voter.rpc("generate", 3)
    sync_blocks(nodes)
    check_equal(voter.rpc("submitbudget", *params, fee_txid), proposal_hash,
                "submitbudget's answer: the hash computed here")

    now += ESTABLISHMENT_SECONDS + 60
    set_mock_time(nodes, now)
    same_on_all(nodes, "getbudgetinfo")
    voted = voter.rpc("mnbudgetvote", "many", proposal_hash, "yes")
    check_equal(voted["overall"], VOTED_ALL, "mnbudgetvote many: %r" % voted)
    wait_until(lambda: all(len(node.rpc("getbudgetvotes", name)) == COUNT for node in nodes),
               what="the nodes to hold the ten votes")
    return proposal_hash, payee, amount, fee_txid, now


def pay_budget_fee(node, nodes, payments, name="main"):
    """The fee of the cycle's finalized budget paying payments, paid by node, which makes
    the blocks to height CYCLE - 8 that confirm it; nodes synced to them. Its txid."""
    fee_txid = budgets.pay_fee(node, budgets.finalized_budget_hash(name, CYCLE, payments), budgets.BUDGET_FEE)
    generate_to(node, CYCLE - 8)
    sync_blocks(nodes)
    return fee_txid


def finalize(nodes, payments, fee_txid, name="main"):
    """The finalized budget of the cycle paying payments (payee script, amount, proposal
    hash), its fee fee_txid, sent to the first node as "fbs" by a wire peer and voted by the
    ten; returns its hash once every node holds the ten votes."""
    voter = nodes[0]
    with handshaken_peer(voter) as peer:
        peer.send_message("fbs", budgets.finalized_budget_broadcast(name, CYCLE, payments, fee_txid))
        wait_until(lambda: all(name in node.rpc("mnfinalbudget", "show") for node in nodes),
                   what="the nodes to hold the finalized budget")
    budget_hash = budgets.finalized_budget_hash(name, CYCLE, payments)
    voted = voter.rpc("mnfinalbudget", "vote-many", budget_hash)
    check_equal(voted["overall"], VOTED_ALL, "mnfinalbudget vote-many: %r" % voted)
    wait_until(lambda: all(node.rpc("mnfinalbudget", "show")[name]["VoteCount"] == COUNT for node in nodes),
               what="the nodes to hold the ten budget votes")
    return budget_hash


def enable_superblocks(nodes, now):
    """Sporks 13 and 9 signed by the first node, taken by every node, and every node's
    masternode synchronisation finished."""
    for name in SPORKS:
        check_equal(nodes[0].rpc("spork", name, now - 60), "success", "%s on the voter" % name)
    for node in nodes:
        wait_until(lambda: all(network_rpc(node, "spork", "show")[name] == now - 60 for name in SPORKS),
                   what="node%d to take the sporks" % node.index)
        wait_until(lambda: network_rpc(node, "mnsync", "status")["RequestedMasternodeAssets"] == 999,
                   timeout=SYNC_TIMEOUT, interval=0.2, what="node%d's masternode sync to finish" % node.index)


def passed_budget(env, count, pairs, payee_index, args=ARGS):
    """count daemons, the clock mocked half an hour back, linked by pairs; ten masternodes
    voting from the first (make_voter), a proposal paying a new address of node payee_index
    passed (pass_proposal), the superblock sporks on and every sync finished. (the nodes, the
    proposal's payments as finalize takes them, the new time)."""
    nodes = [env.add_node(args) for _ in range(count)]
    for node in nodes:
        require_chain(node)
    now = int(time.time()) - 1800
    link(nodes, now, pairs)
    _, now = make_voter(nodes, now, pairs)
    proposal_hash, payee, amount, _, now = pass_proposal(nodes, now, nodes[payee_index].rpc("getnewaddress"))
    enable_superblocks(nodes, now)
    return nodes, [(payee, amount, proposal_hash)], now


def finalized(node):
    """The node's finalized budgets: {name: (hash, votes, valid)}."""
    return {name: (b["Hash"], b["VoteCount"], b["IsValid"]) for name, b in node.rpc("mnfinalbudget", "show").items()}


def rejoin(nodes, node, peer, now, tip, what):
    """Links node to peer again, moves every clock on a minute and waits a minute for every
    node to reach tip; the new time."""
    connect_nodes(node, peer)
    now += REJOIN_SECONDS
    set_mock_time(nodes, now)
    wait_until(lambda: all(n.rpc("getbestblockhash") == tip for n in nodes), timeout=REJOIN_SECONDS,
               what="%s within a minute" % what)
    return now
