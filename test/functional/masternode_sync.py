#!/usr/bin/env python3
"""Masternode synchronisation on regtest with one wire peer: the node asks the peer for its
sporks (three times), the list ("mxeg" with an empty input), then twice for the payment votes
("mnget" with the count of enabled masternodes, 0) and all budgets ("mnvs" with a zero hash);
`mnsync status` then reports asset 999 (set at attempt 6). With no enabled masternode a
later tick starts over; `mnsync reset` gives asset 0; `mnsync` with another mode or two
arguments answers its help text as error -1."""

import struct
import time

from daemon import RPCError, check, check_equal, handshaken_peer, main, network_rpc, require_chain, wait_until

STATUS_KEYS = ["IsBlockchainSynced", "lastMasternodeList", "lastMasternodeWinner", "lastBudgetItem", "lastFailure",
               "nCountFailures", "sumMasternodeList", "sumMasternodeWinner", "sumBudgetItemProp", "sumBudgetItemFin",
               "countMasternodeList", "countMasternodeWinner", "countBudgetItemProp", "countBudgetItemFin",
               "RequestedMasternodeAssets", "RequestedMasternodeAttempt"]
EMPTY_TXIN = bytes(32) + struct.pack("<I", 0xffffffff) + b"\x00" + struct.pack("<I", 0xffffffff)
# Seven working ticks, five seconds apart, and a margin for a busy machine.
SYNC_TIMEOUT = 90


def status(node):
    return network_rpc(node, "mnsync", "status")


def test(env):
    a = env.add_node(["-debug=masternode"])
    require_chain(a)
    first = status(a)
    check_equal(list(first.keys()), STATUS_KEYS, "the status keys in order")
    check(first["IsBlockchainSynced"], "the regtest chain counts as synced")
    check(first["RequestedMasternodeAssets"] in (0, 1), "no peer yet: at most the sporks asset")

    with handshaken_peer(a) as peer:
        peer.wait_for("getsporks", timeout=SYNC_TIMEOUT)
        check_equal(peer.wait_for("mxeg", timeout=SYNC_TIMEOUT), EMPTY_TXIN, "the list is asked for whole")
        sporks = [command for command, _ in peer.received].count("getsporks")
        check(sporks >= 3, "three spork requests before the list (%d)" % sporks)
        for _ in range(2):
            check_equal(peer.wait_for("mnget", timeout=SYNC_TIMEOUT), struct.pack("<i", 0),
                        "the votes of as many blocks as masternodes are enabled")
            check_equal(peer.wait_for("mnvs", timeout=SYNC_TIMEOUT), bytes(32), "all budgets")

        finished = {}

        def reached_finish():
            finished.update(status(a))
            return finished["RequestedMasternodeAssets"] == 999

        wait_until(reached_finish, timeout=SYNC_TIMEOUT, interval=0.2, what="mnsync status to reach 999")
        check_equal(finished["RequestedMasternodeAttempt"], 7, "finished at attempt 6 (counted on to 7)")

        # Finished without an enabled masternode: a later tick starts over and asks again.
        wait_until(lambda: status(a)["RequestedMasternodeAssets"] == 1, timeout=SYNC_TIMEOUT, interval=0.2,
                   what="the sync to start over")
        peer.wait_for("getsporks", timeout=SYNC_TIMEOUT)

    # A tick may land between the two calls: the reset is seen as 0 on one of a few tries.
    for _ in range(5):
        check_equal(a.rpc("mnsync", "reset"), "success", "mnsync reset")
        after = status(a)
        if after["RequestedMasternodeAssets"] == 0:
            break
        time.sleep(0.5)
    check_equal(after["RequestedMasternodeAssets"], 0, "the asset after a reset")
    check_equal(after["RequestedMasternodeAttempt"], 0, "the attempt after a reset")

    for params in (("Status",), ("status", "reset")):
        try:
            a.rpc("mnsync", *params)
            check(False, "mnsync %s answers an error" % (params,))
        except RPCError as e:
            check_equal(e.code, -1, "mnsync %s: the error code" % (params,))
            check(e.message.startswith('mnsync "status|reset"'), "mnsync %s: the help text" % (params,))

    a.stop()


if __name__ == "__main__":
    main(test)
