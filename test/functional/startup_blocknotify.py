#!/usr/bin/env python3
"""-blocknotify runs its command with the new tip's hash for a block that arrives once the
node runs, and not for the blocks of the start-up import (initial block download).

The block is handed over with submitblock; until the daemon has that command (the node RPC
commands), the test is skipped."""

import os
import re
import struct

from daemon import SkipTest, check_equal, main, regtest_chain_file, wait_until
from support import regtest

CHAIN_LENGTH = 30
COIN = 100000000
OP_TRUE = b"\x51"


def last_header(path):
    """Time, bits and accumulator checkpoint (hex) of the last block of an import file."""
    with open(path, "rb") as f:
        data = f.read()
    pos = last = 0
    while pos < len(data):
        last = pos
        pos += 8 + int.from_bytes(data[pos + 4:pos + 8], "little")
    header = data[last + 8:last + 8 + 112]
    time, bits = struct.unpack("<II", header[68:76])
    return time, bits, header[80:112][::-1].hex()


def test(env):
    chain_path, chain_tip = regtest_chain_file(env, CHAIN_LENGTH)
    notified = os.path.join(env.tmpdir, "notified.txt")
    node = env.add_node(["-loadblock=" + chain_path, "-blocknotify=echo %%s >> %s" % notified])
    if "submitblock" not in re.findall(r"^([a-z]+)", node.rpc("help"), re.M):
        raise SkipTest("the daemon has no submitblock command yet")
    node.wait_for_log("Loaded %d blocks from external file" % CHAIN_LENGTH)

    time, bits, checkpoint = last_header(chain_path)
    coinbase = regtest.coinbase_tx(CHAIN_LENGTH + 1, 100 * COIN, OP_TRUE)
    block, block_hash = regtest.block_bytes(chain_tip, time + 60, bits, checkpoint, [coinbase])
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
