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
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "test", "functional"))
import daemon  # noqa: E402
from support import chainfile, regtest  # noqa: E402
from support.options import take_int_option  # noqa: E402

BASE = 200
TXS = 2000
RUNS = 3
SECRET_KEY_VERSION = 193
FEE = 10000


def submit_block(node, txs, extra_nonce, pay_script):
    """A proof-of-work block on the node's tip holding a new coinbase and txs."""
    tip = node.rpc("getblock", node.rpc("getbestblockhash"))
    coinbase = regtest.coinbase_tx(tip["height"] + 1, regtest.COIN, pay_script, extra_nonce)
    block, _ = regtest.block_bytes(tip["hash"], tip["time"] + 60, int(tip["bits"], 16), tip["acc_checkpoint"],
                                   [coinbase] + txs)
    daemon.check_equal(node.rpc("submitblock", block.hex()), None, "submitblock")
    return regtest.txid_of(coinbase)


def fan_out(node, coinbase_txid, pay_script, count, secret_text):
    """The coinbase spent into count equal outputs to pay_script, signed; and each value."""
    each = (regtest.COIN - regtest.COIN // 100) // count
    tx = struct.pack("<i", 1) + regtest.compact_size(1) + bytes.fromhex(coinbase_txid)[::-1] + struct.pack("<I", 0)
    tx += regtest.ser_string(b"") + struct.pack("<I", 0xffffffff) + regtest.compact_size(count)
    tx += (struct.pack("<q", each) + regtest.ser_string(pay_script)) * count + struct.pack("<I", 0)
    signed = node.rpc("signrawtransaction", tx.hex(), None, [secret_text])
    daemon.check(signed["complete"], "the fan-out is signed")
    return bytes.fromhex(signed["hex"]), each


def prepared_spends(node):
    """TXS signed spends of a confirmed fan-out, each paying the payee key; and its secret."""
    funder, payee = regtest.test_secrets()[:2]
    funder_text = regtest.regtest_secret_text(funder, SECRET_KEY_VERSION)
    funder_script = regtest.pay_to_key_script(regtest.public_key(funder))
    (payee_address,) = node.rpc("decodescript", regtest.pay_to_key_script(regtest.public_key(payee)).hex())[
        "addresses"]
    coinbase_txid = submit_block(node, [], 1, funder_script)
    # Matured (proof of work ends at 250: the chain is left well below it).
    for n in range(21):
        submit_block(node, [], 2 + n, funder_script)
    fan, each = fan_out(node, coinbase_txid, funder_script, TXS, funder_text)
    submit_block(node, [fan], 100, funder_script)
    fan_txid = regtest.txid_of(fan)
    conn = node.connection(timeout=60)
    spends = []
    for i in range(TXS):
        raw = conn.call("createrawtransaction", [{"txid": fan_txid, "vout": i}],
                        {payee_address: (each - FEE) / regtest.COIN})
        spends.append(conn.call("signrawtransaction", raw, None, [funder_text])["hex"])
    conn.close()
    return spends, regtest.regtest_secret_text(payee, SECRET_KEY_VERSION)


def accept_all(node, spends):
    """Seconds to send every spend to the node, each accepted into its pool."""
    conn = node.connection(timeout=60)
    started = time.monotonic()
    for t in spends:
        conn.call("sendrawtransaction", t)
    elapsed = time.monotonic() - started
    conn.close()
    daemon.check_equal(len(node.rpc("getrawmempool")), len(spends), "transactions in the pool")
    return elapsed


def bench(env):
    chain, magic = chainfile.regtest_chain(env, BASE)
    node = chainfile.start_with_chain(env, chain, magic)
    spends, payee_text = prepared_spends(node)
    node.stop()
    times = {"with a wallet": [], "without a wallet": []}
    for run in range(RUNS):
        # A wallet of its own each run, holding only the payee key: every spend is new to it.
        node.extra_args = ["-wallet=payee%d.dat" % run]
        node.start()
        node.rpc("importprivkey", payee_text, "", False)
        times["with a wallet"].append(accept_all(node, spends))
        daemon.check_equal(node.rpc("getwalletinfo")["txcount"], len(spends), "transactions in the wallet")
        node.stop()
        node.extra_args = ["-disablewallet"]
        node.start()
        times["without a wallet"].append(accept_all(node, spends))
        node.stop()
    with_wallet = statistics.median(times["with a wallet"])
    without = statistics.median(times["without a wallet"])
    for what, values in times.items():
        print("%d transactions accepted %s: %s s (median %.3f s, %.0f per second)"
              % (len(spends), what, ", ".join("%.3f" % v for v in values), statistics.median(values),
                 len(spends) / statistics.median(values)))
    print("with a wallet / without: %.2fx (goal <= 1.3)" % (with_wallet / without))


if __name__ == "__main__":
    TXS = take_int_option("--txs", TXS)
    RUNS = take_int_option("--runs", RUNS)
    daemon.main(bench, timeout=900)
