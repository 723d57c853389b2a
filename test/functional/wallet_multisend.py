#!/usr/bin/env python3
"""Multisend and dust combining on a staking regtest daemon: past the proof-of-work blocks,
with mock time stepped, multisend of 10 % to an address B forwards a stake's reward once,
at 21 confirmations; the settings survive a restart (with -reservebalance read at
start-up); autocombinerewards at 10 then merges outputs of 1, 2, 3 and 9 on one address
after the next block; -precompute creates precomputes.dat."""

import hashlib
import os
import time
from decimal import Decimal

from daemon import check, check_equal, main, wait_until
from support.regtest import base58check, unbase58check


def p2pkh_hex(address):
    return "76a914" + unbase58check(address)[1:].hex() + "88ac"


class Staker:
    """Stakes one block per call with the mock clock 61 s on."""

    def __init__(self, node):
        self.node = node
        self.time = int(time.time()) + 3700

    def set_clock(self):
        self.node.rpc("setmocktime", self.time)

    def stake(self, count=1):
        for _ in range(count):
            self.time += 61
            self.set_clock()
            self.node.rpc("generate", 1)


def sends_to(node, address):
    entries = node.rpc("listtransactions", "*", 10000)
    return [e for e in entries if e["category"] == "send" and e.get("address") == address]


def decoded(node, txid):
    return node.rpc("decoderawtransaction", node.rpc("gettransaction", txid)["hex"])


def stake_reward(node, txid):
    stake = decoded(node, txid)
    spent = stake["vin"][0]
    value_in = Decimal(str(decoded(node, spent["txid"])["vout"][spent["vout"]]["value"]))
    return sum(Decimal(str(o["value"])) for o in stake["vout"]) - value_in


def check_multisend(a, staker, address_b):
    report = a.rpc("multisend", address_b, "10")
    check_equal(report[-1], {"Address 0": address_b, "Percent": 10}, "the multisend entry")
    a.rpc("multisend", "enablestake")

    staker.stake()
    first = a.rpc("getblock", a.rpc("getbestblockhash"))["tx"][1]
    check(a.rpc("getblock", a.rpc("getbestblockhash"))["height"] > 250, "a staked block")
    staker.stake(19)
    check_equal(a.rpc("gettransaction", first)["confirmations"], 20, "the first stake's depth")
    check_equal(sends_to(a, address_b), [], "nothing forwarded at 20 confirmations")

    staker.stake()
    sends = sends_to(a, address_b)
    check_equal(len(sends), 1, "one forward at 21 confirmations")
    forward = decoded(a, sends[0]["txid"])
    check_equal([(i["txid"]) for i in forward["vin"]], [first], "the forward spends the matured stake")
    reward = stake_reward(a, first)
    sent = -Decimal(str(sends[0]["amount"]))
    check(reward / 10 - Decimal("0.01") < sent < reward / 10, "10 %% of %s less the fee: %s" % (reward, sent))

    # The next block matures the next stake: again one forward, of that stake only.
    staker.stake()
    sends = sends_to(a, address_b)
    check_equal(len(sends), 2, "one forward per matured stake")
    check_equal(len({decoded(a, s["txid"])["vin"][0]["txid"] for s in sends}), 2, "no stake forwarded twice")
    a.rpc("multisend", "disable")


def make_dust(a, staker):
    """Outputs of 1, 2, 3 and 9 on one new address, in that order in one transaction."""
    target = a.rpc("getnewaddress")
    others = [a.rpc("getnewaddress") for _ in range(3)]
    change = a.rpc("getnewaddress")
    coin = next(u for u in a.rpc("listunspent") if Decimal(str(u["amount"])) > 20)
    outputs = {target: 1, others[0]: 2, others[1]: 3, others[2]: 9,
               change: float(Decimal(str(coin["amount"])) - 15 - Decimal("0.001"))}
    raw = a.rpc("createrawtransaction", [{"txid": coin["txid"], "vout": coin["vout"]}], outputs)
    for other in others:
        raw = raw.replace(p2pkh_hex(other), p2pkh_hex(target))
    signed = a.rpc("signrawtransaction", raw)
    check(signed["complete"], "the dust transaction is signed")
    txid = a.rpc("sendrawtransaction", signed["hex"])
    staker.stake()
    check_equal(a.rpc("gettransaction", txid)["confirmations"], 1, "the dust is confirmed")
    return txid, target


def combined_from(a, txid):
    for mempool_txid in a.rpc("getrawmempool"):
        tx = decoded(a, mempool_txid)
        if any(i["txid"] == txid for i in tx["vin"]):
            return tx
    return None


def run(env):
    a = env.add_node(["-precompute=1"])
    a.wait_for_log("Precomputer started")
    wait_until(lambda: os.path.exists(os.path.join(a.netdir, "precomputes.dat")), what="-precompute's store")
    a.rpc("generate", 250)
    staker = Staker(a)

    # An address of nobody: the version byte of one of A's, another key hash.
    version = unbase58check(a.rpc("getnewaddress"))[:1]
    address_b = base58check(version + hashlib.sha256(b"B").digest()[:20])
    check_multisend(a, staker, address_b)

    dust_txid, target = make_dust(a, staker)
    a.rpc("autocombinerewards", True, 10)
    a.rpc("setstakesplitthreshold", 3000)
    a.stop()
    a.extra_args.append("-reservebalance=5")
    a.start()
    staker.set_clock()
    check_equal(a.rpc("reservebalance"), {"reserve": True, "amount": 5}, "-reservebalance at start-up")
    check_equal(a.rpc("getstakesplitthreshold"), 3000, "the split threshold after the restart")
    report = a.rpc("multisend", "print")
    check_equal(report[0], {"MultiSendStake Activated?": False, "MultiSendMasternode Activated?": False},
                "the switches after the restart")
    check_equal(report[-1], {"Address 0": address_b, "Percent": 10}, "the entry after the restart")

    # The combining switch and threshold came back too: the next block merges the dust.
    staker.stake()
    wait_until(lambda: combined_from(a, dust_txid) is not None, what="the combining transaction")
    combined = combined_from(a, dust_txid)
    check_equal(sorted(i["vout"] for i in combined["vin"] if i["txid"] == dust_txid), [0, 1, 2, 3],
                "all four outputs combined")
    check_equal(len(combined["vin"]), 4, "only the dust")
    check_equal(len(combined["vout"]), 1, "one output")
    check_equal(combined["vout"][0]["scriptPubKey"]["addresses"], [target], "back to the same address")
    check(Decimal("14.99") < Decimal(str(combined["vout"][0]["value"])) < 15, "15 less the fee")
    a.stop()


if __name__ == "__main__":
    main(run, timeout=280)
