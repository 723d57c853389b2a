#!/usr/bin/env python3
"""Fees the memory pool refuses as absurd (above 10,000 times the relay fee for the size)
fail with their reason. After settxfee 0.5 (so at least 0.5 ZELQ per transaction, far
above the limit of a small one) sendtoaddress and sendmany answer one error that names
the fee and the limit, and leave no transaction behind: none listed, none in the pool, the
balance unchanged, also after a restart. With the fee set back they send. A raw
transaction with an absurd fee is refused by sendrawtransaction with -25 naming the reason
and allowhighfees, which then sends it."""

from decimal import Decimal

from daemon import RPCError, check, check_equal, main, require_chain

MATURE_BLOCKS = 30
ABSURD_RAW_FEE = Decimal("5")


def wallet_state(node):
    return (len(node.rpc("listtransactions", "*", 1000)), node.rpc("getbalance"), node.rpc("getrawmempool"))


def expect_fee_refusal(node, code, method, *params):
    try:
        node.rpc(method, *params)
    except RPCError as e:
        check_equal(e.code, code, "%s error code" % method)
        check("above the memory pool's limit" in e.message and "settxfee" in e.message,
              "%s names the fee limit: %s" % (method, e.message))
        return
    raise AssertionError("%s with an absurd fee succeeded" % method)


def test(env):
    node = env.add_node()
    require_chain(node)
    node.rpc("generate", MATURE_BLOCKS)
    before = wallet_state(node)
    address = node.rpc("getnewaddress")

    check(node.rpc("settxfee", 0.5), "settxfee")
    # Each with the code of its failed creation.
    expect_fee_refusal(node, -4, "sendtoaddress", address, 1)
    expect_fee_refusal(node, -6, "sendmany", "", {address: 1, node.rpc("getnewaddress"): 2})
    check_equal(wallet_state(node), before, "transactions, balance and pool after the refused sends")
    node.stop()
    node.start()
    check_equal(wallet_state(node), before, "the same after a restart")

    check(node.rpc("settxfee", 0), "settxfee back")
    txid = node.rpc("sendtoaddress", address, 1)
    check_equal(node.rpc("getrawmempool"), [txid], "the send at the normal fee is in the pool")

    coin = next(u for u in node.rpc("listunspent") if u["txid"] != txid and Decimal(str(u["amount"])) > 10)
    value = Decimal(str(coin["amount"])) - ABSURD_RAW_FEE
    raw = node.rpc("createrawtransaction", [{"txid": coin["txid"], "vout": coin["vout"]}], {address: float(value)})
    signed = node.rpc("signrawtransaction", raw)
    check(signed["complete"], "signed")
    try:
        node.rpc("sendrawtransaction", signed["hex"])
        raise AssertionError("sendrawtransaction of an absurd fee succeeded")
    except RPCError as e:
        check_equal(e.code, -25, "sendrawtransaction error code")
        check(e.message.startswith("absurdly-high-fee") and "allowhighfees" in e.message,
              "sendrawtransaction names the reason: %r" % e.message)
    raw_txid = node.rpc("sendrawtransaction", signed["hex"], True)
    check(raw_txid in node.rpc("getrawmempool"), "allowhighfees sends it")
    node.stop()


if __name__ == "__main__":
    main(test)
