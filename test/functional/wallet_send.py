#!/usr/bin/env python3
"""Spending between two regtest daemons: A generates 120 blocks and sends 10 to B, blocks and
the transaction reaching B by P2P relay; after one more block both sides' balances,
received amounts and listings match a table. Then on A: sendmany naming an address twice
is -8, move shifts an account balance, locked outputs are not spent, and an encrypted,
locked wallet refuses sends with -13."""

import json
from decimal import Decimal

from daemon import RPCError, TestFailure, check, check_equal, connect_nodes, main, sync_blocks, sync_mempools


def expect_error(node, code, method, *params):
    try:
        node.rpc(method, *params)
    except RPCError as e:
        check_equal(e.code, code, "%s error code (%s)" % (method, e.message))
        return e.message
    raise TestFailure("%s did not fail" % method)


def amount(value):
    return Decimal(str(value))


def run(env):
    a = env.add_node()
    b = env.add_node()
    connect_nodes(b, a)
    a.rpc("generate", 120)
    sync_blocks([a, b])
    check(amount(a.rpc("getbalance")) > 10, "A has mature coins")

    address = b.rpc("getnewaddress", "savings")
    txid = a.rpc("sendtoaddress", address, 10, "for B", "Bob")
    sync_mempools([a, b])
    check_equal(b.rpc("getunconfirmedbalance"), 10, "B's unconfirmed balance")
    a.rpc("generate", 1)
    sync_blocks([a, b])

    fee = -amount(a.rpc("gettransaction", txid)["fee"])
    check(Decimal("0") < fee < Decimal("0.01"), "the fee")
    cases = [
        (b, "getbalance", [], 10),
        (b, "getbalance", ["*"], 10),
        (b, "getbalance", ["*", 2], 0),
        (b, "getbalance", ["savings"], 10),
        (b, "getbalance", [""], 0),
        (b, "getunconfirmedbalance", [], 0),
        (b, "getreceivedbyaddress", [address], 10),
        (b, "getreceivedbyaccount", ["savings"], 10),
    ]
    for node, method, params, expected in cases:
        check_equal(amount(node.rpc(method, *params)), amount(expected), "%s %s" % (method, params))

    received = b.rpc("listreceivedbyaddress")
    check_equal([(r["address"], r["account"], amount(r["amount"]), r["confirmations"], r["txids"]) for r in received],
                [(address, "savings", amount(10), 1, [txid])], "B's listreceivedbyaddress")
    check_equal([(r["account"], amount(r["amount"])) for r in b.rpc("listreceivedbyaccount")],
                [("savings", amount(10))], "B's listreceivedbyaccount")

    b_entries = b.rpc("listtransactions")
    check_equal([(e["category"], amount(e["amount"]), e["txid"]) for e in b_entries],
                [("receive", amount(10), txid)], "B's listtransactions")
    a_sends = [e for e in a.rpc("listtransactions", "*", 1000) if e["category"] == "send"]
    check_equal([(e["address"], amount(e["amount"]), amount(e["fee"])) for e in a_sends],
                [(address, amount(-10), -fee)], "A's send entry")
    details = a.rpc("gettransaction", txid)
    check_equal((amount(details["amount"]), details["comment"], details["to"], details["confirmations"]),
                (amount(-10), "for B", "Bob", 1), "A's gettransaction")
    tip_before = a.rpc("getblockhash", a.rpc("getblockcount") - 1)
    since = b.rpc("listsinceblock", tip_before)
    check_equal([e["txid"] for e in since["transactions"]], [txid], "B's listsinceblock")
    check_equal(since["lastblock"], b.rpc("getbestblockhash"), "lastblock")
    check_equal(b.rpc("listsinceblock", a.rpc("getbestblockhash"))["transactions"], [], "nothing since the tip")

    unspent = b.rpc("listunspent")
    check_equal([(u["txid"], u["address"], u["account"], amount(u["amount"]), u["confirmations"]) for u in unspent],
                [(txid, address, "savings", amount(10), 1)], "B's listunspent")
    check_equal(b.rpc("listunspent", 2), [], "listunspent with minconf 2")
    check_equal(len(b.rpc("listunspent", 1, 9999999, [address])), 1, "listunspent by address")
    # sendmany naming one address twice: the JSON object is written by hand, as a dict
    # cannot hold a key twice.
    other = b.rpc("getnewaddress")
    conn = a.connection()
    try:
        body = '{"method": "sendmany", "params": ["", {"%s": 1, "%s": 2}], "id": 1}' % (address, address)
        _, _, data = conn.request(body)
    finally:
        conn.close()
    check_equal(json.loads(data)["error"], {"code": -8, "message": "Invalid parameter, duplicated address: " + address},
                "sendmany with an address twice")
    many = a.rpc("sendmany", "", {address: 1, other: 2})
    check_equal(len(a.rpc("getrawtransaction", many, 1)["vout"]), 3, "one transaction for both and the change")
    check(a.rpc("move", "", "tabby", 3, 1, "loan"), "move")
    check_equal(amount(a.rpc("getbalance", "tabby")), amount(3), "the moved balance")
    for u in a.rpc("listunspent"):
        a.rpc("lockunspent", False, [{"txid": u["txid"], "vout": u["vout"]}])
    # The balance still counts them: creation finds no coin.
    a.rpc_error(-4, "Insufficient funds.", "sendtoaddress", other, 1)
    a.rpc("lockunspent", True)

    a.rpc("encryptwallet", "correct horse")
    a.wait_for_exit()
    a.start()
    a.rpc_error(-13, "Error: Please enter the wallet passphrase with walletpassphrase first.", "sendtoaddress", other,
                1)
    a.stop()
    b.stop()


if __name__ == "__main__":
    main(run)
