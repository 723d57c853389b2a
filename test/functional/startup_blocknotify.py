#!/usr/bin/env python3
"""-blocknotify runs its command with the new tip's hash for a block submitted once the node
runs, and not for the blocks of the start-up import (initial block download)."""

import os
import struct

from daemon import check_equal, main, wait_until
from support import regtest
from support.chainfile import regtest_chain, write_import_file

CHAIN_LENGTH = 30
OP_TRUE = b"\x51"


def test(env):
    blocks, magic = regtest_chain(env, CHAIN_LENGTH)
    chain_path = os.path.join(env.tmpdir, "import.dat")
    write_import_file(chain_path, blocks, magic)
    notified = os.path.join(env.tmpdir, "notified.txt")
    notify = "-blocknotify=echo %%s >> %s" % notified
    node = env.add_node([notify, "-loadblock=" + chain_path, "-stopafterblockimport"], start=False)
    check_equal(node.run_to_exit(), 0, "exit status after the import")
    check_equal(os.path.exists(notified), False, "a command run for an imported block")

    # Started again without an import, the node is out of initial block download.
    node.extra_args = [notify]
    node.start()

    tip = blocks[-1]
    time, bits = struct.unpack("<II", tip.header[68:76])
    checkpoint = tip.header[80:112][::-1].hex()
    coinbase = regtest.coinbase_tx(CHAIN_LENGTH + 1, 100 * regtest.COIN, OP_TRUE)
    block, block_hash = regtest.block_bytes(tip.hash, time + 60, bits, checkpoint, [coinbase])
    check_equal(node.rpc("submitblock", block.hex()), None, "submitblock")

    def lines():
        try:
            with open(notified, encoding="ascii") as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    # The command runs on a thread of its own: wait for it.
    wait_until(lambda: lines(), what="the -blocknotify command")
    check_equal(lines(), [block_hash], "hashes written by -blocknotify")
    node.stop()


if __name__ == "__main__":
    main(test)
