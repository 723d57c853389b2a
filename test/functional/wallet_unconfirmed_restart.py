#!/usr/bin/env python3
"""Unconfirmed chains of wallet transactions go back into the memory pool at start-up,
whatever the order of their txids. The node has no pool file: at start-up the wallet
offers its unconfirmed transactions again, and a child offered before its parent is
refused for missing inputs. Six chains of three (A pays the wallet, B spends A, C spends
B), each with its own order of the three txids, are made from raw transactions and sent
parents first; after a stop and again after a kill every one of them is in the pool."""

import itertools
from decimal import Decimal

from daemon import check, check_equal, main
from support.regtest import txid_of

FEE = Decimal("0.001")
SATOSHI = Decimal("0.00000001")
CHAIN_LENGTH = 3
# Coinbases mature after 20 blocks: enough blocks for one mature coin per chain.
BLOCKS = 21 + 6


def spend(node, txid, vout, value, address, nudge):
    """The signed hex of a transaction paying value less the fee and nudge satoshis from
    (txid, vout) to address."""
    amount = value - FEE - nudge * SATOSHI
    raw = node.rpc("createrawtransaction", [{"txid": txid, "vout": vout}], {address: float(amount)})
    signed = node.rpc("signrawtransaction", raw)
    check(signed["complete"], "signrawtransaction completes")
    return signed["hex"], amount


def send_chain(node, coin, address, ranks):
    """Sends a chain of raw transactions from coin, parents first, whose txids rank as ranks
    says (ranks[i] is the position of the i-th transaction's txid among the chain's): each
    is ground by its amount until its txid falls where its rank puts it. Returns the txids."""
    chain = []
    txid, vout, value = coin["txid"], coin["vout"], Decimal(str(coin["amount"]))
    for i in range(CHAIN_LENGTH):
        for nudge in itertools.count():
            tx_hex, amount = spend(node, txid, vout, value, address, nudge)
            candidate = txid_of(bytes.fromhex(tx_hex))
            if all((candidate < earlier) == (ranks[i] < ranks[j]) for j, earlier in enumerate(chain)):
                break
        check_equal(node.rpc("sendrawtransaction", tx_hex), candidate, "sendrawtransaction")
        chain.append(candidate)
        txid, vout, value = candidate, 0, amount
    return chain


def check_pool(node, txids, what):
    pool = set(node.rpc("getrawmempool"))
    missing = sorted(t for t in txids if t not in pool)
    check(not missing, "%s: %d of %d wallet transactions are not back in the pool: %s" %
          (what, len(missing), len(txids), missing))


def test(env):
    node = env.add_node(["-staking=0"])
    node.rpc("generate", BLOCKS)
    address = node.rpc("getnewaddress")
    coins = sorted(node.rpc("listunspent"), key=lambda u: (u["txid"], u["vout"]))
    orders = list(itertools.permutations(range(CHAIN_LENGTH)))
    check(len(coins) >= len(orders), "one mature coin per chain")

    txids = []
    for coin, ranks in zip(coins, orders):
        chain = send_chain(node, coin, address, ranks)
        txids += chain
        check_equal([sorted(chain).index(txid) for txid in chain], list(ranks), "the txid order of a chain")
    check_pool(node, txids, "before the restarts")
    for txid in txids:
        check_equal(node.rpc("gettransaction", txid)["confirmations"], 0, "a chain's transaction in the wallet")

    node.stop()
    node.start()
    check_pool(node, txids, "after a stop")

    node.kill()
    node.start()
    check_pool(node, txids, "after a kill")
    node.stop()


if __name__ == "__main__":
    main(test)
