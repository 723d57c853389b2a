#!/usr/bin/env python3
"""The wallet file around the background flush, which writes the wallet's changes to
wallet.dat soon after the wallet goes quiet and leaves the file tied to the environment's
logs: a node killed after a flush and more wallet writes starts again with every address it
handed out and every transaction it held, three times over; a clean stop removes the log
directory, and wallet.dat alone holds the whole wallet."""

import os

from daemon import check, check_equal, main

ARGS = ["-debug=db", "-keypool=5"]


def listed(node):
    """The wallet's transactions that are in the chain or the pool."""
    return set(entry["txid"] for entry in node.rpc("listtransactions", "*", 100000, 0, True))


def check_kept(node, addresses, txids, what):
    """The chain after a kill may be shorter; the wallet's record of its keys and of what it
    sent and received is not."""
    for address in addresses:
        check(node.rpc("validateaddress", address)["ismine"], "%s: %s is the wallet's" % (what, address))
    for txid in txids:
        check_equal(node.rpc("gettransaction", txid)["txid"], txid, "%s: a transaction kept" % what)


def run(env):
    node = env.add_node(ARGS)
    handed = []
    txids = set()
    for cycle in range(3):
        # Coins to send, whatever the kill left of the chain; writes, the flush after them,
        # then writes that only the logs hold.
        node.rpc("generate", 25)
        handed += [node.rpc("getnewaddress") for _ in range(3)]
        node.rpc("sendtoaddress", handed[-1], 1)
        node.rpc("generate", 1)
        node.wait_for_log("Flushed wallet.dat ", timeout=30, what="a flush after the writes")
        handed += [node.rpc("getnewaddress") for _ in range(3)]
        node.rpc("sendtoaddress", handed[-1], 2)
        txids |= listed(node)
        node.kill()
        node.start()
        check("Salvage" not in node.run_log(), "cycle %d: the start salvaged nothing" % cycle)
        check_kept(node, handed, txids, "cycle %d after the kill" % cycle)

    # A clean stop detaches the file and removes the logs: the file alone holds the wallet.
    node.stop()
    check(not os.path.exists(os.path.join(node.netdir, "database")), "no log directory after a clean stop")
    node.start()
    check_kept(node, handed, txids, "the file alone after a clean stop")
    node.stop()


if __name__ == "__main__":
    main(run, timeout=240)
