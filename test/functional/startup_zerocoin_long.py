#!/usr/bin/env python3
"""Daemon test: the chain tool's 10,000-block chain, with its zerocoin traffic, imports;
a node killed (SIGKILL) while -reindexzerocoin runs rebuilds the zerocoin records again at
its next start, without the option, and keeps every block's zerocoin supply."""

import os
import signal

from daemon import check, check_equal, main
from support.chainfile import regtest_chain, write_import_file

CHAIN_LENGTH = 10000
# The zerocoin part of the chain and a stretch past it.
SAMPLED = list(range(295, 400)) + [5000, CHAIN_LENGTH]


def supplies(node):
    return [node.rpc("getblock", node.rpc("getblockhash", h))["zZELQsupply"] for h in SAMPLED]


def test(env):
    blocks, magic = regtest_chain(env, CHAIN_LENGTH, zerocoin=True)
    path = os.path.join(env.tmpdir, "long.dat")
    write_import_file(path, blocks, magic)
    node = env.add_node(["-loadblock=" + path, "-stopafterblockimport", "-checkblockindex=0"], start=False)
    check_equal(node.run_to_exit(timeout=560), 0, "exit status after the import")

    node.extra_args = ["-checkblockindex=0"]
    node.start()
    check_equal(node.rpc("getbestblockhash"), blocks[-1].hash, "tip after the import")
    imported = supplies(node)
    node.stop()

    node.extra_args = ["-reindexzerocoin", "-checkblockindex=0"]
    node.start(wait=False)
    node.wait_for_log("init message: Reindexing zerocoin database...")
    node.process.send_signal(signal.SIGKILL)
    node.wait_for_exit()
    killed_early = "init message: Done loading" not in node.run_log()
    check(killed_early, "the kill landed during the rebuild")

    node.extra_args = ["-checkblockindex=0"]
    node.start()
    check("init message: Reindexing zerocoin database..." in node.run_log(), "the cut-short rebuild runs again")
    check_equal(supplies(node), imported, "zerocoin supply after the rebuild")
    node.stop()
    node.start()
    check("Reindexing zerocoin database..." not in node.run_log(), "a finished rebuild does not run again")
    node.stop()


if __name__ == "__main__":
    main(test, timeout=590)
