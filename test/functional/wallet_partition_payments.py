#!/usr/bin/env python3
"""Every payment a node makes while it is cut off on the losing side of a partition is made
once the partition heals: mined on the winning chain, or shown in conflict (confirmations
-1) with the transaction of that chain that spent its coin.

W and L share a chain in which L mined the last 25 blocks. Cut off, L first spends a coin
whose key W holds too, and W spends that coin itself; then L keeps paying W: small payments
between three blocks of its own and two more, then one that spends nearly all its confirmed
coins, coinbases that matured during the partition among them. W mines a longer chain.
When they meet again L takes W's chain; the reorganisation passes through heights at which
the coinbases that matured on L's side are immature again, yet on W's chain they are
mature, so nothing but the coin W spent keeps a payment out: L mines one block and every
other payment is in the chain."""

from decimal import Decimal

from daemon import check, check_equal, connect_nodes, disconnect_nodes, main, sync_blocks
from support.regtest import txid_of

ARGS = ["-staking=0", "-keypool=5"]
SHARED_BLOCKS = 100
LOSER_BLOCKS = 25
LOSER_BRANCH = 3
WINNER_BRANCH = 6
SMALL = 1
FEE = Decimal("0.001")


def spend_coin(node, coin, address):
    """A raw transaction of node's spending coin to address, sent; its txid."""
    amount = Decimal(str(coin["amount"])) - FEE
    raw = node.rpc("createrawtransaction", [{"txid": coin["txid"], "vout": coin["vout"]}], {address: float(amount)})
    signed = node.rpc("signrawtransaction", raw)
    check(signed["complete"], "signrawtransaction completes")
    txid = node.rpc("sendrawtransaction", signed["hex"])
    check_equal(txid, txid_of(bytes.fromhex(signed["hex"])), "the txid of the raw spend")
    return txid


def test(env):
    w = env.add_node(ARGS)
    l = env.add_node(ARGS)
    connect_nodes(l, w)
    w.rpc("generate", SHARED_BLOCKS)
    sync_blocks([w, l])
    l.rpc("generate", LOSER_BLOCKS)
    sync_blocks([w, l])
    w_address = w.rpc("getnewaddress")

    # A coin of L's that W can spend as well.
    shared = sorted(l.rpc("listunspent"), key=lambda u: u["confirmations"])[-1]
    w.rpc("importprivkey", l.rpc("dumpprivkey", shared["address"]), "shared", False)

    disconnect_nodes(l, w)
    payments = [spend_coin(l, shared, w_address)]
    conflict = spend_coin(w, shared, w_address)
    for _ in range(LOSER_BRANCH):
        payments += [l.rpc("sendtoaddress", w_address, SMALL) for _ in range(2)]
        l.rpc("generate", 1)
    payments += [l.rpc("sendtoaddress", w_address, SMALL) for _ in range(2)]
    confirmed = sum(Decimal(str(u["amount"])) for u in l.rpc("listunspent"))
    payments.append(l.rpc("sendtoaddress", w_address, float(confirmed - 5)))
    pool = set(l.rpc("getrawmempool"))
    check(len(pool) >= 3, "L's pool holds its latest payments at the rejoin: %s" % sorted(pool))
    w.rpc("generate", WINNER_BRANCH)
    check_equal(w.rpc("gettransaction", conflict)["confirmations"], WINNER_BRANCH, "W's spend of the shared coin")

    connect_nodes(l, w)
    sync_blocks([w, l])
    check_equal(l.rpc("getblockcount"), SHARED_BLOCKS + LOSER_BLOCKS + WINNER_BRANCH, "L's height on W's chain")
    l.rpc("generate", 1)
    sync_blocks([w, l])

    lost = []
    for txid in payments:
        details = l.rpc("gettransaction", txid)
        if details["confirmations"] >= 1:
            continue
        if txid == payments[0] and details["confirmations"] == -1 and details["walletconflicts"] == [conflict]:
            continue
        lost.append((txid, details["confirmations"], details["walletconflicts"]))
    check(not lost, "%d of L's %d payments are neither mined nor in conflict with W's spend %s: %s" %
          (len(lost), len(payments), conflict, lost))
    check_equal(l.rpc("gettransaction", conflict)["confirmations"], WINNER_BRANCH + 1,
                "W's spend of the shared coin in L's wallet")
    for node in (w, l):
        node.stop()


if __name__ == "__main__":
    main(test)
