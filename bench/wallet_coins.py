#!/usr/bin/env python3
"""The wallet's commands on a daemon as an exchange calls them, over keep-alive RPC, each
beside its floor or its small case on the same node and in the same run (rounds taken in
turn; medians of every call of each):

  (every output of the wallet in a transaction of its own, of a value of its own)
  sendtoaddress of 0.01 from 10,000 outputs 11 blocks deep         <= 3 x the floor
  sendtoaddress of 0.01 from 10,000 outputs 1 or 2 blocks deep      <= 3 x the floor
  sendtoaddress of 0.01 from 100,000 outputs 11 blocks deep         <= 4 x the floor
    the floor: sendrawtransaction of a presigned one-input spend, plus one synced wallet
    commit (setstakesplitthreshold, one record written and synced, less the round trip
    of getblockcount, which its call adds)
  getbalance at 100,000 outputs                                      <= 1.5 x at 1,000
    (and of "*" and of the account "coins" that the outputs pay, also each right after a
    getnewaddress, which changes the address book)
  listunspent: microseconds per output listed (compare builds)
  32 clients calling getbalance, getnewaddress, sendtoaddress and listtransactions "*" 100
  in turn: the calls per second on a wallet of 15,000 transactions >= 0.5 x on 1,000; and
  the same with getbalance "*"
  getnewaddress and sendtoaddress on the wallet of 100,000 outputs, spaced so that the
  background flush after each write falls before, during or after the next call: the
  longest of each at most 50 ms over its median

    python3 bench/wallet_coins.py build/src/zelquentd --client build/bench/bench_rpc_keepalive \\
        [--outputs 10000] [--large 100000] [--txs 15000] [--rounds 5] [--seconds 3] \\
        [--flush-calls 30] [--parts deep,shallow,large,balance,flush,mix]
"""

import json
import os
import re
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "test", "functional"))
import daemon  # noqa: E402
from support import regtest, spends  # noqa: E402
from support.options import take_int_option, take_text_option  # noqa: E402

OUTPUTS = 10000
LARGE = 100000
TXS = 15000
SMALL_TXS = 1000
ROUNDS = 5
RUNS_PER_ROUND = 20
SECONDS = 3
CLIENT = None
PARTS = "deep,shallow,large,balance,flush,mix"
FLUSH_CALLS = 30
# Regression-test nodes check the pool's consistency at every transaction by default, which
# is no part of what is measured; the work queue takes every client's call; the flushes are
# logged with their times.
ARGS = ["-checkmempool=0", "-checkblockindex=0", "-blockmaxsize=1999000", "-rpcthreads=8", "-rpcworkqueue=64",
        "-debug=db"]
PER_FAN = 2000
MATURITY = 21


def mature_coinbases(node, count):
    """count coinbases of the wallet that can be spent now: (txid, value in satoshis, the
    secret of the key it pays)."""
    hashes = node.rpc("generate", count + MATURITY)
    coinbases = []
    for block_hash in hashes[:count]:
        txid = node.rpc("getblock", block_hash)["tx"][0]
        out = node.rpc("decoderawtransaction", node.rpc("gettransaction", txid)["hex"])["vout"][0]
        secret = node.rpc("dumpprivkey", out["scriptPubKey"]["addresses"][0])
        coinbases.append((txid, round(out["value"] * regtest.COIN), secret))
    return coinbases


def foreign_key(node, n):
    """The n-th test key, which the node's wallet does not hold: its secret's text, its
    script and its address."""
    secret = regtest.test_secrets()[n]
    script = regtest.pay_to_key_script(regtest.public_key(secret))
    (address,) = node.rpc("decodescript", script.hex())["addresses"]
    return regtest.regtest_secret_text(secret, regtest.SECRET_KEY_VERSION), script, address


def fan_outs(node, coinbases, outputs, pay_script):
    """Sends fan-outs of the coinbases paying outputs outputs in all to pay_script; their ids
    and the value of each output."""
    fans = []
    left = outputs
    for (txid, value, secret_text) in coinbases:
        if left <= 0:
            break
        count = min(PER_FAN, left)
        fan, each = spends.fan_out(node, txid, value, pay_script, count, secret_text)
        fans.append((node.rpc("sendrawtransaction", fan), count, each))
        left -= count
    daemon.check(left <= 0, "coinbases enough for the fan-outs")
    return fans


def mine_pool(node):
    while node.rpc("getmempoolinfo")["size"] > 0:
        node.rpc("generate", 1)


def pay_wallet(node, outpoints, address, foreign_text, first):
    """Sends a transaction for each foreign outpoint (fan-out id, index, value), paying
    address one output of a value of its own (the fee grows by a satoshi each)."""
    conn = node.connection(timeout=120)
    for n, (fan, i, each) in enumerate(outpoints):
        value = each - spends.FEE - first - n
        raw = conn.call("createrawtransaction", [{"txid": fan, "vout": i}], {address: value / regtest.COIN})
        conn.call("sendrawtransaction", conn.call("signrawtransaction", raw, None, [foreign_text])["hex"])
    conn.close()


def funded_node(env, outputs, depths):
    """A node whose wallet holds outputs outputs, one transaction each of a value of its
    own, mined in len(depths) parts that end depths[i] blocks deep, and a supply of
    presigned spends of foreign outputs (for the floor)."""
    node = env.add_node(ARGS)
    parts = len(depths)
    floor_runs = ROUNDS * RUNS_PER_ROUND + 10
    coinbases = mature_coinbases(node, -(-(outputs + floor_runs) // PER_FAN) + 1)
    foreign_text, foreign_script, foreign_address = foreign_key(node, 0)
    (floor_fan, _, floor_each), = fan_outs(node, coinbases[:1], floor_runs, foreign_script)
    fans = fan_outs(node, coinbases[1:], outputs, foreign_script)
    mine_pool(node)
    address = node.rpc("getnewaddress", "coins")
    outpoints = [(fan, i, each) for (fan, count, each) in fans for i in range(count)]
    per_part = -(-outputs // parts)
    for part in range(parts):
        first = part * per_part
        pay_wallet(node, outpoints[first:first + per_part], address, foreign_text, first)
        mine_pool(node)
        # Each part ends its depth deep once the last part is mined: the blocks between.
        gap = depths[part] - (depths[part + 1] if part + 1 < parts else 1)
        if gap > 0:
            node.rpc("generate", gap)
    floor_txs = spends.spends_of_outputs(node, floor_fan, floor_runs, floor_each, foreign_address, foreign_text)
    return node, floor_txs


def timed(conn, method, *params):
    started = time.perf_counter()
    conn.call(method, *params)
    return (time.perf_counter() - started) * 1000


def send_beside_floor(env, what, outputs, depths, goal):
    node, floor_txs = funded_node(env, outputs, depths)
    conn = node.connection(timeout=120)
    _, _, to = foreign_key(node, 2)
    unspent = len(conn.call("listunspent", 1, 9999999))
    daemon.check(unspent >= outputs, "%d outputs listed, %d funded" % (unspent, outputs))
    runs = {"sendrawtransaction": [], "setstakesplitthreshold": [], "getblockcount": [], "sendtoaddress": []}
    # What the first call of each opens.
    timed(conn, "sendtoaddress", to, 0.01)
    timed(conn, "sendrawtransaction", floor_txs.pop())
    for _ in range(ROUNDS):
        for _ in range(RUNS_PER_ROUND):
            runs["sendrawtransaction"].append(timed(conn, "sendrawtransaction", floor_txs.pop()))
            runs["setstakesplitthreshold"].append(timed(conn, "setstakesplitthreshold", 2000))
            runs["getblockcount"].append(timed(conn, "getblockcount"))
        for _ in range(RUNS_PER_ROUND):
            runs["sendtoaddress"].append(timed(conn, "sendtoaddress", to, 0.01))
    conn.close()
    medians = {k: statistics.median(v) for k, v in runs.items()}
    floor = medians["sendrawtransaction"] + medians["setstakesplitthreshold"] - medians["getblockcount"]
    print("%s: sendtoaddress %.3f ms; floor %.3f ms (sendrawtransaction %.3f + setstakesplitthreshold %.3f - "
          "getblockcount %.3f); ratio %.2f (goal <= %s)" % (
              what, medians["sendtoaddress"], floor, medians["sendrawtransaction"], medians["setstakesplitthreshold"],
              medians["getblockcount"], medians["sendtoaddress"] / floor, goal))
    return node


def call_medians(nodes, calls, before=None):
    """The median milliseconds of each (method, params) on each node, in rounds taken in turn
    (call by call, node by node); each call after the call before (method, params), not
    timed, where given. A list of one dictionary per node."""
    conns = [node.connection(timeout=120) for node in nodes]
    runs = [{name: [] for name, _ in calls} for _ in nodes]

    def run(conn, method, params):
        if before is not None:
            conn.call(before[0], *before[1])
        return timed(conn, method, *params)

    for conn in conns:
        for name, (method, params) in calls:
            run(conn, method, params)
    for _ in range(ROUNDS):
        for name, (method, params) in calls:
            for conn, node_runs in zip(conns, runs):
                for _ in range(RUNS_PER_ROUND):
                    node_runs[name].append(run(conn, method, params))
    for conn in conns:
        conn.close()
    return [{name: statistics.median(v) for name, v in node_runs.items()} for node_runs in runs]


def received_node(env, txs):
    """A node whose wallet holds txs transactions, each paying it one output of a foreign
    fan-out, all confirmed."""
    node = env.add_node(ARGS)
    coinbases = mature_coinbases(node, -(-txs // PER_FAN) + 1)
    foreign_text, foreign_script, _ = foreign_key(node, 0)
    fans = fan_outs(node, coinbases, txs, foreign_script)
    mine_pool(node)
    address = node.rpc("getnewaddress", "received")
    conn = node.connection(timeout=120)
    for (fan, count, each) in fans:
        for raw in spends.spends_of_outputs(node, fan, count, each, address, foreign_text):
            conn.call("sendrawtransaction", raw)
    conn.close()
    mine_pool(node)
    node.rpc("generate", 1)
    return node


def mixed_calls(node, balance_params):
    _, _, to = foreign_key(node, 2)
    bodies = [json.dumps({"method": m, "params": p, "id": 1}) for m, p in
              (("getbalance", balance_params), ("getnewaddress", []), ("sendtoaddress", [to, 0.001]),
               ("listtransactions", ["*", 100]))]
    args = [CLIENT, "--port", str(node.rpc_port), "--auth", node.auth(), "--clients", "32", "--seconds",
            str(SECONDS)]
    for body in bodies:
        args += ["--body", body]
    out = subprocess.run(args, check=True, capture_output=True, text=True, timeout=300)
    return json.loads(out.stdout)


def bench(env):
    env.check_wallet_coins = False
    with open("/proc/loadavg") as f:
        print("load average at the start: %s" % " ".join(f.read().split()[:3]))
    if "deep" in PARTS:
        node = send_beside_floor(env, "%d outputs 11 blocks deep" % OUTPUTS, OUTPUTS, [11], 3)
        listed = call_medians([node], [("listunspent", ("listunspent", []))])[0]["listunspent"]
        print("listunspent of %d outputs: %.3f ms, %.3f us per output" % (OUTPUTS, listed, listed * 1000 / OUTPUTS))
        node.stop()
    if "shallow" in PARTS:
        send_beside_floor(env, "%d outputs 1 or 2 blocks deep" % OUTPUTS, OUTPUTS, [2, 1], 3).stop()
    if "large" in PARTS:
        large = send_beside_floor(env, "%d outputs 11 blocks deep" % LARGE, LARGE, [11], 4)
        if "balance" in PARTS:
            balances(env, large)
        if "flush" in PARTS:
            calls_around_flushes(large)
        large.stop()
    if "mix" in PARTS:
        mix(env)
    with open("/proc/loadavg") as f:
        print("load average at the end: %s" % " ".join(f.read().split()[:3]))


def balances(env, large):
    small, _ = funded_node(env, 1000, [11])
    # The sends confirmed: on both nodes every transaction settled, as the large one's
    # unconfirmed sends would be asked one by one.
    large.rpc("generate", 1)
    small.rpc("generate", 1)
    balance_calls = [("getbalance", ("getbalance", [])), ('getbalance "*"', ("getbalance", ["*"])),
                     ('getbalance "coins"', ("getbalance", ["coins"]))]
    new_address = ("getnewaddress", [])
    for before, what in ((None, ""), (new_address, " right after getnewaddress")):
        on_small, on_large = call_medians([small, large], balance_calls, before)
        for name, _ in balance_calls:
            print("%s%s: %.3f ms at 1,000 outputs, %.3f ms at %d; ratio %.2f (goal <= 1.5)" % (
                name, what, on_small[name], on_large[name], LARGE, on_large[name] / on_small[name]))
    small.stop()


def calls_around_flushes(node):
    """getnewaddress and sendtoaddress in turn, 1.5 to 4 s apart: the flush after each write
    (two quiet seconds, on a pass of half a second) falls before, during or after the next."""
    conn = node.connection(timeout=120)
    _, _, to = foreign_key(node, 2)
    log_before = len(node.run_log())
    runs = {"getnewaddress": [], "sendtoaddress": []}
    for i in range(FLUSH_CALLS):
        time.sleep(1.5 + 0.25 * (i % 11))
        if i % 2 == 0:
            runs["getnewaddress"].append(timed(conn, "getnewaddress"))
        else:
            runs["sendtoaddress"].append(timed(conn, "sendtoaddress", to, 0.01))
    conn.close()
    flushes = [int(ms) for ms in re.findall(r"Flushed wallet.dat (\d+)ms", node.run_log()[log_before:])]
    print("%d flushes of the wallet of %d outputs meanwhile: longest %d ms, median %s ms" % (
        len(flushes), LARGE, max(flushes, default=0), statistics.median(flushes) if flushes else "-"))
    for method, times in runs.items():
        median = statistics.median(times)
        print("%s around the flushes: median %.3f ms, longest %.3f ms: %.3f ms over the median (goal <= 50)" % (
            method, median, max(times), max(times) - median))


def mix(env):
    """The mix with plain getbalance, then on the same nodes with getbalance "*"."""
    mixes = (("getbalance", []), ('getbalance "*"', ["*"]))
    rates = {}
    for txs in (SMALL_TXS, TXS):
        node = received_node(env, txs)
        for name, balance_params in mixes:
            count = node.rpc("getwalletinfo")["txcount"]
            r = mixed_calls(node, balance_params)
            rates[(name, txs)] = r["ok_per_second"]
            print("32 clients with %s on a wallet of %d transactions: %.0f calls/s answered, %.0f/s in all, "
                  "p50 %.3f ms, p99 %.3f ms, %d not 200" % (name, count, r["ok_per_second"], r["requests_per_second"],
                                                           r["p50_ms"], r["p99_ms"], r["not_200"]))
        node.stop()
    for name, _ in mixes:
        print("with %s: calls/s at %d transactions / at %d: %.2f (goal >= 0.5)" % (
            name, TXS, SMALL_TXS, rates[(name, TXS)] / rates[(name, SMALL_TXS)]))


if __name__ == "__main__":
    OUTPUTS = take_int_option("--outputs", OUTPUTS)
    LARGE = take_int_option("--large", LARGE)
    TXS = take_int_option("--txs", TXS)
    ROUNDS = take_int_option("--rounds", ROUNDS)
    FLUSH_CALLS = take_int_option("--flush-calls", FLUSH_CALLS)
    SECONDS = float(take_text_option("--seconds", str(SECONDS)))
    PARTS = take_text_option("--parts", PARTS).split(",")
    CLIENT = take_text_option("--client", None)
    if CLIENT is None:
        print("wallet_coins: --client is required", file=sys.stderr)
        sys.exit(2)
    CLIENT = os.path.abspath(CLIENT)
    daemon.main(bench, timeout=3600)
