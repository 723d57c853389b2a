#!/usr/bin/env python3
"""Zerocoins on real regtest nodes, past the zerocoin start (300) and the public-spend
height (350), the blocks past 250 staked an hour apart: mintzerocoin 16 gives 10, 5 and 1
(all of one txid); once mature the wallet spends 10 publicly to B, which receives it in
the next block; a new wallet given A's seed finds A's mints (searchdzzelq) and A's
zerocoin balance; A's export imported on another node gives the same balance; the raw
public spend and the raw stake of a mature 5 pay 5 and 0, 5, 1, 1, 1, and neither is
relayed; at last the whole mature balance is spent at once. Past the public-spend height a
mint and a spend minting its change are refused before anything is built. Before the
spend, the spend commands' refusals: more than 7 serial hashes, an unknown serial hash, an
empty list, an invalid address, change without an address, an amount above the balance, a
key that is no key and denomination 7 of spendrawzerocoin.
"""

import time
from decimal import Decimal

from daemon import check, check_equal, connect_nodes, main, sync_blocks
from support.mockclock import MockClock

PUBLIC_SPEND_HEIGHT = 350
ZEROCOIN_START_HEIGHT = 300
STAKE_SPACING = 3601


def stake_to(node, clock, height):
    # An hour between blocks keeps every output past the kernel's minimum stake age (the
    # wallet's regtest selection does not wait for it).
    while node.rpc("getblockcount") < height:
        clock.step(STAKE_SPACING)
        node.rpc("generate", 1)


def amount(value):
    return Decimal(str(value))


def run(env):
    a = env.add_node(extra_args=["-keypool=5"])
    b = env.add_node(extra_args=["-keypool=5"])
    # The others join once the clock stops jumping: a jump of an hour looks like a peer gone
    # silent, and the connection would be dropped.
    a.rpc("generate", 250)
    clock = MockClock([a], int(time.time()), STAKE_SPACING)
    clock.step(3700)
    stake_to(a, clock, ZEROCOIN_START_HEIGHT)

    mints = a.rpc("mintzerocoin", 16)
    check_equal(sorted((amount(m["value"]) for m in mints), reverse=True), [10, 5, 1], "the denominations minted")
    check_equal(len({m["txid"] for m in mints}), 1, "one mint transaction")
    times = [m["time"] for m in mints]
    check_equal(times, sorted(times), "the mint times")
    stake_to(a, clock, ZEROCOIN_START_HEIGHT + 5)
    # A later mint of each denomination makes the first ones mature.
    a.rpc("mintzerocoin", 16)
    stake_to(a, clock, PUBLIC_SPEND_HEIGHT + 1)
    balance = a.rpc("getzerocoinbalance")
    check_equal(amount(balance["Total"]), 32, "A's zerocoins")
    # The later mints have no later one of their denomination yet: not spendable, not mature.
    check_equal(amount(balance["Mature"]), 16, "A's mature zerocoins")

    # Past the cut-off no block takes a mint: refused before anything is built or counted.
    count = a.rpc("dzzelqstate")["dzzelq_count"]
    ended = "Error: zZELQ minting has ended: no block from height %d on takes a mint" % PUBLIC_SPEND_HEIGHT
    a.rpc_error(-4, ended, "mintzerocoin", 5)
    a.rpc_error(-4, ended, "spendzerocoin", 7.5, True, True, a.rpc("getnewaddress"))
    check_equal(a.rpc("dzzelqstate")["dzzelq_count"], count, "the mint count after the refusals")
    check_equal([t["txid"] for t in a.rpc("listtransactions", "*", 1000) if t["confirmations"] < 0], [],
                "A's transactions in no block and not in the pool after the refusals")
    check_equal(a.rpc("getrawmempool"), [], "the pool after the refusals")

    address_b = b.rpc("getnewaddress")
    a.rpc_error(-4, "Too many mints included. Maximum zerocoins per spend: 7", "spendzerocoinmints",
                ["00" * 32] * 8)
    a.rpc_error(-4, "Failed to fetch mint associated with serial hash " + "ab" * 32, "spendzerocoinmints",
                ["ab" * 32])
    a.rpc_error(-4, "No zerocoin selected", "spendzerocoinmints", [])
    a.rpc_error(-5, "Invalid ZELQuent address", "spendzerocoin", 10, False, True, "notanaddress")
    a.rpc_error(-4, "Need address because change is not exact", "spendzerocoin", 7.5, False, True)
    a.rpc_error(-4, "You don't have enough Zerocoins in your wallet", "spendzerocoin", 1000, False, True, address_b)
    a.rpc_error(-5, "privkey is not valid", "spendrawzerocoin", "ab", "cd", 10, address_b)
    a.rpc_error(-4, "Value is below the smallest available denomination (= 1) of zZELQ", "spendrawzerocoin",
                "ab", "cd", 7, a.rpc("dumpprivkey", a.rpc("getnewaddress")))

    spend = a.rpc("spendzerocoin", 10, False, True, address_b)
    check_equal(list(spend), ["txid", "bytes", "fee", "duration_millis", "spends", "outputs"], "the reply's keys")
    check_equal(spend["outputs"][-1], {"value": 10, "address": address_b}, "the payment, last")
    check_equal(sum(amount(s["denomination"]) for s in spend["spends"]), 10, "the value spent")
    check_equal(amount(spend["fee"]), 0, "a spend's fee")
    check_equal(len(spend["spends"][0]["acc_checksum"]), 8, "the checksum's digits")
    clock.step(STAKE_SPACING)
    a.rpc("generate", 1)
    check_equal(a.rpc("gettransaction", spend["txid"])["confirmations"], 1, "the spend in A's block")
    clock.nodes.append(b)
    clock.step(0)
    connect_nodes(b, a)
    sync_blocks([a, b], timeout=60)
    check_equal(amount(b.rpc("getreceivedbyaddress", address_b)), 10, "B received the spend")
    check_equal(amount(a.rpc("getzerocoinbalance")["Total"]), 22, "A's zerocoins after the spend")
    check_equal(len(a.rpc("listspentzerocoins")), len(spend["spends"]), "A's spends listed")

    # A new wallet given the seed finds the same mints on the chain.
    c = env.add_node(extra_args=["-keypool=5"])
    clock.nodes.append(c)
    clock.step(0)
    connect_nodes(c, a)
    sync_blocks([a, c], timeout=60)
    c.rpc("setzzelqseed", a.rpc("getzzelqseed")["seed"])
    check_equal(c.rpc("searchdzzelq", 1, 10, 2), "done", "searchdzzelq")
    check_equal(amount(c.rpc("getzerocoinbalance")["Total"]), 22, "the balance found from the seed")

    # The export of A imported on a fourth node.
    exported = a.rpc("exportzerocoins", False)
    check_equal(len(exported), 5, "A's unspent mints exported")
    d = env.add_node(extra_args=["-keypool=5"])
    clock.nodes.append(d)
    clock.step(0)
    connect_nodes(d, a)
    sync_blocks([a, d], timeout=60)
    imported = d.rpc("importzerocoins", exported)
    check_equal((imported["added"], amount(imported["value"])), (5, 22), "the import")
    check_equal(amount(d.rpc("getzerocoinbalance")["Total"]), 22, "the imported balance")
    # The raw commands on a mature 5 of A: built, neither stored nor relayed.
    five = [m for m in a.rpc("listmintedzerocoins", True, True) if m["denomination"] == 5][0]
    raw = a.rpc("createrawzerocoinpublicspend", five["serial hash"], address_b)
    decoded = a.rpc("decoderawtransaction", raw)
    check_equal((len(decoded["vin"]), [amount(o["value"]) for o in decoded["vout"]]), (1, [5]), "the raw spend")
    check_equal(a.rpc("getrawmempool"), [], "the raw spend is not relayed")
    stake = a.rpc("createrawzerocoinstake", five["serial hash"])
    check_equal(list(stake), ["hex", "private-key"], "the raw stake's keys")
    check_equal(len(stake["private-key"]), 64, "the staked mint's key")
    decoded = a.rpc("decoderawtransaction", stake["hex"])
    check_equal((len(decoded["vin"]), [amount(o["value"]) for o in decoded["vout"]]), (1, [0, 5, 1, 1, 1]),
                "the raw stake")
    # Every mint the balance calls mature can be spent, all at once.
    mature = amount(a.rpc("getzerocoinbalance")["Mature"])
    check(mature > 0, "A has mature zerocoins left")
    a.rpc("spendzerocoin", float(mature), False, True, address_b)
    check_equal(amount(a.rpc("getzerocoinbalance")["Mature"]), 0, "A's mature zerocoins after spending them")
    for node in (a, b, c, d):
        node.stop()


if __name__ == "__main__":
    main(run, timeout=290)
