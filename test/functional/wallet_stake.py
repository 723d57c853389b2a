#!/usr/bin/env python3
"""Staking from the wallet on regtest: after 250 mined blocks and the clock an hour and
more ahead, `generate` stakes. Each staked block's coin-stake spends a wallet output and
pays the wallet, listtransactions shows it as generated, and the key pool keeps its size
(a staked block's coinbase pays nothing, so no key is reserved for it). getstakingstatus
reports the preconditions; a reserve balance above the balance stops staking; an
encrypted wallet unlocked for staking only stakes while sends answer -13.

The staking thread itself needs a connected peer and finished masternode synchronisation,
which on regtest needs an announced masternode: wallet_stake_thread.py tests it so."""

from decimal import Decimal

from daemon import check, check_equal, main
from support.mockclock import MockClock

LAST_POW_HEIGHT = 250
# Staked blocks this far apart never wait for regtest's one-second pacing.
STAKE_SPACING = 61


def stake_one(node, clock):
    """One staked block at the next spacing; its hash."""
    clock.step()
    hashes = node.rpc("generate", 1)
    check_equal(len(hashes), 1, "one block staked")
    return hashes[0]


def check_staked_block(node, block_hash):
    block = node.rpc("getblock", block_hash)
    check(len(block["tx"]) >= 2, "a coinbase and a coin-stake")
    coinstake = node.rpc("getrawtransaction", block["tx"][1], 1)
    check_equal(coinstake["vout"][0]["value"], 0, "the coin-stake's empty marker output")
    # The stake spends one of the wallet's outputs and comes back with the reward.
    spent = coinstake["vin"][0]
    funding = node.rpc("gettransaction", spent["txid"])
    check(funding["confirmations"] > 0, "the staked output's transaction is the wallet's")
    stake_in = Decimal(str(node.rpc("getrawtransaction", spent["txid"], 1)["vout"][spent["vout"]]["value"]))
    paid = Decimal(0)
    for out in coinstake["vout"][1:]:
        for address in out["scriptPubKey"]["addresses"]:
            check(node.rpc("validateaddress", address)["ismine"], "the coin-stake pays the wallet")
        paid += Decimal(str(out["value"]))
    check(paid > stake_in, "the coin-stake pays the stake back with the reward")
    return coinstake["txid"]


def run(env):
    node = env.add_node()
    node.rpc("generate", LAST_POW_HEIGHT)
    check_equal(node.rpc("getblockcount"), LAST_POW_HEIGHT, "mined up to the switch")
    keypool_before = node.rpc("getwalletinfo")["keypoolsize"]
    tip_time = node.rpc("getblock", node.rpc("getbestblockhash"))["time"]
    clock = MockClock([node], tip_time + 3700, STAKE_SPACING)

    staked = [stake_one(node, clock) for _ in range(20)]
    check_equal(node.rpc("getblockcount"), LAST_POW_HEIGHT + 20, "twenty staked blocks")
    coinstakes = [check_staked_block(node, h) for h in staked]
    entries = node.rpc("listtransactions", "*", 1000)
    for txid in coinstakes:
        mine = [e for e in entries if e["txid"] == txid]
        check(mine, "listtransactions lists the coin-stake %s" % txid)
        check(all(e.get("generated") is True for e in mine), "a coin-stake is generated")
    check_equal(node.rpc("getwalletinfo")["keypoolsize"], keypool_before, "the key pool did not shrink")

    status = node.rpc("getstakingstatus")
    check_equal(list(status.keys()), ["validtime", "haveconnections", "walletunlocked", "mintablecoins",
                                      "enoughcoins", "mnsync", "staking status"], "getstakingstatus keys")
    # Without a peer the masternode sync never finishes: "generate" stakes anyway, the thread would wait.
    check_equal((status["haveconnections"], status["walletunlocked"], status["mintablecoins"],
                 status["enoughcoins"], status["mnsync"]), (False, True, True, True, False),
                "the staking preconditions")

    # A reserve above the balance: nothing stakes, and at once.
    balance = Decimal(str(node.rpc("getbalance")))
    node.stop()
    node.extra_args = ["-reservebalance=%s" % (balance + 1)]
    node.start()
    clock = MockClock([node], clock.now, STAKE_SPACING)
    check_equal(node.rpc("getstakingstatus")["enoughcoins"], False, "the reserve is above the balance")
    clock.step()
    node.rpc_error(-32603, "Couldn't create new block: the balance is not above the reserve balance", "generate", 1)
    check_equal(node.rpc("getblockcount"), LAST_POW_HEIGHT + 20, "nothing staked under the reserve")
    node.stop()
    node.extra_args = []
    node.start()
    clock = MockClock([node], clock.now, STAKE_SPACING)

    # Encrypted and unlocked for staking only: it stakes, and sends are refused.
    node.rpc("encryptwallet", "staking pass")
    node.wait_for_exit()
    node.start()
    clock = MockClock([node], clock.now, STAKE_SPACING)
    other = node.rpc("getnewaddress")
    clock.step()
    node.rpc_error(-32603, "Couldn't create new block: the wallet is locked", "generate", 1)
    node.rpc("walletpassphrase", "staking pass", 0, True)
    check_equal(node.rpc("getstakingstatus")["walletunlocked"], True, "unlocked for staking")
    check_staked_block(node, stake_one(node, clock))
    check_equal(node.rpc("getblockcount"), LAST_POW_HEIGHT + 21, "staked while unlocked for staking only")
    node.rpc_error(-13, "Error: Please enter the wallet passphrase with walletpassphrase first.", "sendtoaddress",
                   other, 1)
    node.stop()


if __name__ == "__main__":
    main(run)
