#!/usr/bin/env python3
"""Daemon test: a public zerocoin spend of a branch that loses a reorganisation stays out
of the memory pool, at the reorganisation and at every restart after it. On the chain
tool's zerocoin chain imported to 355, with the test keys in the wallet (chain coin 3's
public spend at 353 pays one of them), the node stakes a heavier branch from 352; the
blocks 353 to 355 are valid again but lose. Across two restarts the pool stays empty and
getbalance "*" 0 stays what it was, while the serial counts as unspent."""

from daemon import check, check_equal, main
from support.chainfile import regtest_chain, start_with_chain
from support.regtest import SECRET_KEY_VERSION, regtest_secret_text, test_secrets

LENGTH = 355
SPEND_HEIGHT = 353
STAKE_SPACING = 3601


def block_time(block):
    return int.from_bytes(block.header[68:72], "little")


def check_pool_and_balance(node, balance, what):
    check_equal(node.rpc("getrawmempool"), [], "the pool " + what)
    check_equal(node.rpc("getbalance", "*", 0), balance, "getbalance \"*\" 0 " + what)


def test(env):
    blocks, magic = regtest_chain(env, LENGTH, zerocoin=True)
    spend = blocks[SPEND_HEIGHT - 1]
    # The public spend: the block's last transaction (after its coin-stake).
    txid = spend.txids[-1]
    node = start_with_chain(env, blocks, magic, ["-staking=0"])
    secrets = test_secrets()
    for n, secret in enumerate(secrets):
        node.rpc("importprivkey", regtest_secret_text(secret, SECRET_KEY_VERSION), "test key %d" % n,
                 n == len(secrets) - 1)
    check_equal(node.rpc("gettransaction", txid)["confirmations"], LENGTH - SPEND_HEIGHT + 1,
                "the public spend in the wallet")
    (serial,) = node.rpc("getserials", SPEND_HEIGHT, 1)
    check_equal(node.rpc("findserial", serial)["success"], True, "the serial spent at %d" % SPEND_HEIGHT)

    # A heavier branch from 352, staked by the node an hour apart.
    now = block_time(blocks[-1])
    node.rpc("invalidateblock", spend.hash)
    check_equal(node.rpc("getblockcount"), SPEND_HEIGHT - 1, "the tip after invalidating 353")
    check_equal(node.rpc("getrawmempool"), [], "the pool after the disconnect")
    while node.rpc("getblockcount") < LENGTH + 1:
        now += STAKE_SPACING
        node.rpc("setmocktime", now)
        node.rpc("generate", 1)
    branch_tip = node.rpc("getbestblockhash")
    node.rpc("reconsiderblock", spend.hash)
    check_equal(node.rpc("getbestblockhash"), branch_tip, "the tip after the losing branch is valid again")
    check(node.rpc("gettransaction", txid)["confirmations"] <= 0, "the spend is in no block of the active chain")
    check_equal(node.rpc("findserial", serial)["success"], False, "the serial after the reorganisation")
    balance = node.rpc("getbalance", "*", 0)
    check_pool_and_balance(node, balance, "after the reorganisation")

    for restart in (1, 2):
        node.stop()
        node.start()
        node.rpc("setmocktime", now)
        check_pool_and_balance(node, balance, "after restart %d" % restart)
        check(node.run_log().count("zZELQ spend tx %s already in block %d" % (txid, SPEND_HEIGHT)) > 0,
              "the pool refused the wallet's offer of the spend at restart %d" % restart)
    node.stop()


if __name__ == "__main__":
    main(test, timeout=240)
