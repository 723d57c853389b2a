#!/usr/bin/env python3
"""Sends in a loop on one daemon, killed by SIGKILL at random moments. After every restart:
every coin the wallet had is unspent or spent by a transaction that the wallet holds and
the memory pool (or the chain) has; the spendable total at the start equals the total now
plus every fee paid plus every amount sent away; every change output pays a key of the
wallet. No block is made during the loop, so the totals move only by the sends.

ZELQ_WALLET_SPEND_CRASH_RUNS sets the number of kills (default 30)."""

import os
import random
import threading
import time
from decimal import Decimal

from daemon import check, check_equal, main

FOREIGN = "foreign"


def spendable(node):
    """Every unspent output the wallet lists, confirmed or not: outpoint -> amount."""
    return {(u["txid"], u["vout"]): Decimal(str(u["amount"])) for u in node.rpc("listunspent", 0, 9999999)}


def send_loop(node, address, stop):
    while not stop.is_set():
        try:
            node.rpc("sendtoaddress", address, float(random.randint(1, 300)) / 100)
        except Exception:
            return


def check_state(node, coins_start, total_start, foreign):
    unspent = spendable(node)
    sends = [e for e in node.rpc("listtransactions", "*", 100000) if e["category"] == "send"]
    sent = sum((-Decimal(str(e["amount"])) for e in sends), Decimal(0))
    txids = {e["txid"] for e in sends}
    # Coins that matured since the start (a new block) count on top.
    total_start += sum((v for (t, n), v in unspent.items() if (t, n) not in coins_start and t not in txids), Decimal(0))
    fees = sum((-Decimal(str(node.rpc("gettransaction", t)["fee"])) for t in txids), Decimal(0))
    check_equal(sum(unspent.values(), Decimal(0)) + sent + fees, total_start, "total + sent + fees")
    check(all(e["address"] == foreign for e in sends), "only the foreign address is paid")

    pool = set(node.rpc("getrawmempool"))
    spent_by = {}
    for txid in txids:
        check(txid in pool or node.rpc("gettransaction", txid)["confirmations"] > 0,
              "send %s is in the pool or the chain" % txid)
        raw = node.rpc("getrawtransaction", txid, 1)
        for vin in raw["vin"]:
            spent_by[(vin["txid"], vin["vout"])] = txid
        for vout in raw["vout"]:
            address = vout["scriptPubKey"]["addresses"][0]
            if address != foreign:
                check(node.rpc("validateaddress", address)["ismine"], "change key %s is the wallet's" % address)
    for outpoint in coins_start:
        check(outpoint in unspent or outpoint in spent_by, "coin %s:%d unspent or spent" % outpoint)


def run(env):
    runs = int(os.environ.get("ZELQ_WALLET_SPEND_CRASH_RUNS", "30"))
    node = env.add_node(extra_args=["-keypool=5"])
    node.rpc("generate", 110)
    foreign = env.add_node(extra_args=["-keypool=1"])
    address = foreign.rpc("getnewaddress")
    foreign.stop()
    # A clean restart writes the chain state: the kills below are to test the wallet, not
    # the chain's recovery.
    node.stop()
    node.start()
    coins_start = spendable(node)
    total_start = sum(coins_start.values(), Decimal(0))
    check(total_start > 0, "mature coins to spend")

    for _ in range(runs):
        stop = threading.Event()
        thread = threading.Thread(target=send_loop, args=(node, address, stop), daemon=True)
        thread.start()
        time.sleep(random.uniform(0.02, 0.4))
        node.kill()
        stop.set()
        thread.join(timeout=10)
        node.start()
        check_state(node, coins_start, total_start, address)

    # The chain takes every send.
    node.rpc("generate", 1)
    check_equal(node.rpc("getrawmempool"), [], "the pool after a block")
    check_state(node, coins_start, total_start, address)
    node.stop()


if __name__ == "__main__":
    main(run, timeout=280)
