#!/usr/bin/env python3
"""Daemon test: the chain tool's zerocoin chain (fixed coins minted at 300-349, private
spends at 320-349, public spends from 350) imports, and each start-up repair (-reindex,
-reindexzerocoin, -reindexaccumulators, -reindexmoneysupply) leaves every block's
"zZELQsupply" and "acc_checkpoint" as the import made them. getaccumulatorwitness
answers for a chain coin with the witness the checkpoint model computes."""

import os

from daemon import check, check_equal, main
from support.chainfile import regtest_chain, write_import_file
from support.zerocoinmodel import checkpoint_model

CHAIN_LENGTH = 360


def check_witnesses(node):
    """Coins 0 and 7 at the tip's last checkpoint but two (350: the mints below 340)."""
    model = checkpoint_model()
    coins = model.coins()
    for index in (0, 7):
        denomination, value = coins[index]
        answer = node.rpc("getaccumulatorwitness", "%x" % value, denomination)
        witness, mints = model.witness(index, 340)
        check_equal(answer["Witness Value"], "%x" % witness, "witness of coin %d" % index)
        check_equal(answer["Mints added"], mints, "mints added for coin %d" % index)
        check_equal(answer["Denomination"], denomination, "denomination of coin %d" % index)


def zerocoin_fields(node):
    """(acc_checkpoint, zZELQsupply) of every block of the node's active chain."""
    fields = []
    for height in range(CHAIN_LENGTH + 1):
        block = node.rpc("getblock", node.rpc("getblockhash", height))
        fields.append((block["acc_checkpoint"], block["zZELQsupply"]))
    return fields


def test(env):
    blocks, magic = regtest_chain(env, CHAIN_LENGTH, zerocoin=True)
    path = os.path.join(env.tmpdir, "zerocoin.dat")
    write_import_file(path, blocks, magic)
    node = env.add_node(["-loadblock=" + path, "-stopafterblockimport"], start=False)
    check_equal(node.run_to_exit(), 0, "exit status after the import")

    node.extra_args = []
    node.start()
    check_equal(node.rpc("getbestblockhash"), blocks[-1].hash, "tip after the import")
    imported = zerocoin_fields(node)
    check_equal(imported[300][0], "0" * 64, "checkpoint at 300")
    check_equal(imported[310][0], "0" * 64, "checkpoint at 310")
    check(imported[320][0] != "0" * 64, "checkpoint at 320 holds the first mints")
    check_equal(imported[CHAIN_LENGTH][1]["total"], 32, "zerocoin supply at the tip")
    check_witnesses(node)
    node.stop()

    for option in ["-reindex", "-reindexzerocoin", "-reindexaccumulators", "-reindexmoneysupply"]:
        if option == "-reindex":
            node.extra_args = [option, "-stopafterblockimport"]
            check_equal(node.run_to_exit(), 0, "exit status of the reindex")
            node.extra_args = []
        else:
            node.extra_args = [option]
        node.start()
        check_equal(node.rpc("getbestblockhash"), blocks[-1].hash, "tip after %s" % option)
        check_equal(zerocoin_fields(node), imported, "zerocoin fields after %s" % option)
        node.stop()


if __name__ == "__main__":
    main(test, timeout=280)
