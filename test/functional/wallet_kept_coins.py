#!/usr/bin/env python3
"""The wallet's kept outputs and balances through the events that change them, each read
compared with a full walk by the node itself (-checkwalletcoins, which stops it at a
difference): sends and their blocks, a reorganisation that takes A's last blocks away
(their coinbases and a confirmed payment to A go back to unconfirmed or vanish), a
restart, a restart with -rescan, an import of a key whose coins B holds, and of a
watch-only address. At each step the balances are checked against listunspent."""

from decimal import Decimal

from daemon import check, check_equal, connect_nodes, main, sync_blocks
from support.chainholdings import amount


def read_all(node, what):
    """Every kept answer once (the node compares each with a walk), and the balance checked
    against the listing: the trusted spendable outputs are the balance."""
    for params in ([], ["*"], ["*", 0], ["*", 6], ["*", 1, True], [""], ["", 0], ["", 6, True]):
        node.rpc("getbalance", *params)
    node.rpc("getunconfirmedbalance")
    info = node.rpc("getwalletinfo")
    listed = node.rpc("listunspent", 1, 9999999)
    check_equal(amount(node.rpc("getbalance")), sum((amount(u["amount"]) for u in listed if u["spendable"]),
                                                    Decimal(0)), "%s: getbalance against listunspent" % what)
    node.rpc("listunspent", 0, 9999999, [], 3)
    return info


def run(env):
    a = env.add_node()
    b = env.add_node()
    connect_nodes(b, a)
    a.rpc("generate", 30)
    sync_blocks([a, b])
    read_all(a, "after the first blocks")

    # Sends: spent outputs pending, then confirmed; change unconfirmed, then settled.
    to_b = b.rpc("getnewaddress")
    for value in (1, 1, 1, 15):
        a.rpc("sendtoaddress", to_b, value)
    read_all(a, "four sends in the pool")
    a.rpc("generate", 1)
    sync_blocks([a, b])
    read_all(a, "the sends confirmed")
    read_all(b, "B paid")

    # A reorganisation: B mines a longer branch apart from A; A's last two blocks (their
    # coinbases, and a payment from B) leave the active chain.
    b.stop()
    b_blocks_before = a.rpc("getblockcount")
    to_a = a.rpc("getnewaddress")
    a.rpc("generate", 2)
    balance_before = amount(a.rpc("getbalance"))
    read_all(a, "A alone on two blocks of its own")
    b.start()
    b.rpc("generate", 4)
    b.rpc("sendtoaddress", to_a, 2)
    b.rpc("generate", 1)
    connect_nodes(b, a)
    sync_blocks([a, b])
    check_equal(a.rpc("getblockcount"), b_blocks_before + 5, "A's height after the reorganisation")
    read_all(a, "after the reorganisation")
    check(amount(a.rpc("getbalance")) != balance_before, "the reorganisation changed A's balance")

    # A restart, then one with -rescan.
    a.stop()
    a.start()
    read_all(a, "after a restart")
    kept = amount(a.rpc("getbalance"))
    a.stop()
    a.extra_args = ["-rescan"]
    a.start()
    a.extra_args = []
    read_all(a, "after -rescan")
    check_equal(amount(a.rpc("getbalance")), kept, "the balance after -rescan")

    # A key whose coins B holds, then a watch-only address of B's.
    connect_nodes(b, a)
    paid = b.rpc("getnewaddress")
    watched = b.rpc("getnewaddress")
    b.rpc("sendtoaddress", paid, 3)
    b.rpc("generate", 1)
    b.rpc("sendtoaddress", watched, 4)
    b.rpc("generate", 1)
    sync_blocks([a, b])
    read_all(a, "before the imports")
    before = amount(a.rpc("getbalance"))
    a.rpc("importprivkey", b.rpc("dumpprivkey", paid), "imported", True)
    check_equal(amount(a.rpc("getbalance")), before + 3, "the imported key's coins in A's balance")
    read_all(a, "after importprivkey")
    a.rpc("importaddress", watched, "watched", True)
    read_all(a, "after importaddress")
    check_equal(amount(a.rpc("getbalance", "*", 1, True)) - amount(a.rpc("getbalance", "*", 1)), amount(4),
                "the watch-only address in the balance with watch-only")
    watch_only = [u for u in a.rpc("listunspent", 1, 9999999, [], 2)]
    check_equal([(u["address"], amount(u["amount"]), u["spendable"]) for u in watch_only],
                [(watched, amount(4), False)], "the watch-only listing")
    a.rpc("sendtoaddress", b.rpc("getnewaddress"), 5)
    read_all(a, "a send after the imports")
    a.stop()
    b.stop()


if __name__ == "__main__":
    main(run, timeout=240)
