#!/usr/bin/env python3
"""Memory-pool acceptance in a daemon with and without a wallet: the same 2,000 signed
transactions, each paying a key of the wallet, sent one by one (sendrawtransaction on one
keep-alive connection) to a node of the same data directory started with a fresh wallet
that holds the key, and started with -disablewallet. Goal: the time with a wallet
<= 1.3 x the time without. Runs alternate; medians.

    ZELQ_MAKE_REGTEST_CHAIN=build/src/test/make_regtest_chain \\
        python3 bench/mempool_wallet.py build/src/zelquentd [--txs 2000] [--runs 3]
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "test", "functional"))
import daemon  # noqa: E402
from support import chainfile, regtest, spends  # noqa: E402
from support.options import take_int_option  # noqa: E402

BASE = 200
TXS = 2000
RUNS = 3


def prepared_spends(node):
    """TXS signed spends of a confirmed fan-out, each paying the payee key; and its secret."""
    payee = regtest.test_secrets()[1]
    (payee_address,) = node.rpc("decodescript", regtest.pay_to_key_script(regtest.public_key(payee)).hex())[
        "addresses"]
    return (spends.confirmed_spends(node, TXS, payee_address),
            regtest.regtest_secret_text(payee, regtest.SECRET_KEY_VERSION))


def accept_all(node, txs):
    """Seconds to send every transaction to the node, each accepted into its pool."""
    conn = node.connection(timeout=60)
    started = time.monotonic()
    for t in txs:
        conn.call("sendrawtransaction", t)
    elapsed = time.monotonic() - started
    conn.close()
    daemon.check_equal(len(node.rpc("getrawmempool")), len(txs), "transactions in the pool")
    return elapsed


def bench(env):
    env.check_wallet_coins = False
    chain, magic = chainfile.regtest_chain(env, BASE)
    node = chainfile.start_with_chain(env, chain, magic)
    txs, payee_text = prepared_spends(node)
    node.stop()
    times = {"with a wallet": [], "without a wallet": []}
    for run in range(RUNS):
        # A wallet of its own each run, holding only the payee key: every spend is new to it.
        node.extra_args = ["-wallet=payee%d.dat" % run]
        node.start()
        node.rpc("importprivkey", payee_text, "", False)
        times["with a wallet"].append(accept_all(node, txs))
        daemon.check_equal(node.rpc("getwalletinfo")["txcount"], len(txs), "transactions in the wallet")
        node.stop()
        node.extra_args = ["-disablewallet"]
        node.start()
        times["without a wallet"].append(accept_all(node, txs))
        node.stop()
    with_wallet = statistics.median(times["with a wallet"])
    without = statistics.median(times["without a wallet"])
    for what, values in times.items():
        print("%d transactions accepted %s: %s s (median %.3f s, %.0f per second)"
              % (len(txs), what, ", ".join("%.3f" % v for v in values), statistics.median(values),
                 len(txs) / statistics.median(values)))
    print("with a wallet / without: %.2fx (goal <= 1.3)" % (with_wallet / without))


if __name__ == "__main__":
    TXS = take_int_option("--txs", TXS)
    RUNS = take_int_option("--runs", RUNS)
    daemon.main(bench, timeout=900)
