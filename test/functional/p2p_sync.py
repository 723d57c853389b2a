#!/usr/bin/env python3
"""Block sync across three daemons over loopback: A imports the chain tool's 1,500-block
zerocoin chain (staked past height 250, zerocoin mints and spends above it); B, with
-connect to A only, reaches A's exact tip through "getblocks", "inv", "getdata" and
"block", batch after batch of 500 (the last batch announces the tip and its parent too);
C, with -connect to B only and started later, reaches it through B. All three restart on
that same tip."""

import time

from daemon import check_equal, main, sync_blocks
from support.chainfile import regtest_chain, start_with_chain

LENGTH = 1500
SYNC_TIMEOUT = 120


def connect_only(env, peer):
    return env.add_node(["-connect=127.0.0.1:%d" % peer.p2p_port])


def test(env):
    blocks, magic = regtest_chain(env, LENGTH, zerocoin=True)
    a = start_with_chain(env, blocks, magic)
    tip = blocks[-1].hash
    check_equal((a.rpc("getbestblockhash"), a.rpc("getblockcount")), (tip, LENGTH), "A's tip after the import")

    started = time.monotonic()
    b = connect_only(env, a)
    sync_blocks([a, b], timeout=SYNC_TIMEOUT)
    print("B synced %d blocks in %.2f s (start-up included)" % (LENGTH, time.monotonic() - started))
    c = connect_only(env, b)
    sync_blocks([a, b, c], timeout=SYNC_TIMEOUT)
    for node in (b, c):
        check_equal((node.rpc("getbestblockhash"), node.rpc("getblockcount")), (tip, LENGTH),
                    "node%d's tip" % node.index)

    for node in (a, b, c):
        node.stop()
    for node in (a, b, c):
        node.start()
    for node in (a, b, c):
        check_equal((node.rpc("getbestblockhash"), node.rpc("getblockcount")), (tip, LENGTH),
                    "node%d's tip after the restart" % node.index)
    for node in (a, b, c):
        node.stop()


if __name__ == "__main__":
    # Room for both syncs' bounds, the import and the restarts, within CTest's 300 s.
    main(test, timeout=290)
