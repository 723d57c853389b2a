#!/usr/bin/env python3
"""Daemon test: the zerocoin parameter sets are derived on first use, once per process.

Every derivation logs "Zerocoin parameter sets derived in %dms"; this test counts those
lines per run. A node that never meets zerocoin (no wallet, a chain below the zerocoin
height) derives none in its import and its restart; the first zerocoin request derives
them once, a second one not again. A new wallet's first start derives them for its mint
pool; its next start finds the pool stored and derives none."""

import os

from daemon import RPCError, check_equal, main
from support.chainfile import regtest_chain, write_import_file

CHAIN_LENGTH = 30
DERIVED = "Zerocoin parameter sets derived in "


def derivations(node):
    return node.run_log().count(DERIVED)


def test(env):
    blocks, magic = regtest_chain(env, CHAIN_LENGTH)
    path = os.path.join(env.tmpdir, "import.dat")
    write_import_file(path, blocks, magic)

    node = env.add_node(["-disablewallet", "-loadblock=" + path, "-stopafterblockimport"], start=False)
    check_equal(node.run_to_exit(), 0, "exit status after the import")
    check_equal(derivations(node), 0, "derivations in the import")

    node.extra_args = ["-disablewallet"]
    node.start()
    check_equal(node.rpc("getblockcount"), CHAIN_LENGTH, "height after the restart")
    check_equal(derivations(node), 0, "derivations in a start without zerocoin")
    # Not a coin of this chain: the answer is an error, but the parameters are needed first.
    for _ in range(2):
        try:
            node.rpc("getaccumulatorwitness", "%x" % 12345, 1)
        except RPCError:
            pass
    check_equal(derivations(node), 1, "derivations after two zerocoin requests")
    node.stop()

    wallet = env.add_node(start=False)
    wallet.start()
    check_equal(derivations(wallet), 1, "derivations in a new wallet's first start")
    wallet.stop()
    wallet.start()
    check_equal(derivations(wallet), 0, "derivations in the wallet's next start")
    wallet.stop()


if __name__ == "__main__":
    main(test, timeout=240)
