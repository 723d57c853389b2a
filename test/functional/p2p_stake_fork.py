#!/usr/bin/env python3
"""A node switches to a longer proof-of-stake branch whose stakes spend outputs created on
that branch itself. X and Y share 250 mined blocks and then stake apart: X a branch of
BRANCH_X blocks, Y a longer one in which it pays itself, buries the payment under ten
blocks and stakes that very output. X reads Y's blocks while its own branch is still the
better one, so the stake's funding transaction is neither in X's coins nor in its
transaction index: X finds it in Y's branch, takes Y's chain, and its wallet holds what
the chain does (the coin-stakes of its abandoned branch count for nothing). Y, for its
part, reads X's shorter branch without complaint."""

from daemon import RPCError, TestFailure, check, check_equal, connect_nodes, main, sync_blocks
from support.chainholdings import compare_with_chain
from support.mockclock import MockClock

ARGS = ["-keypool=5", "-staking=0"]
POW_BLOCKS = 125  # each, up to 250, the last proof-of-work height
STAKE_SPACING = 120
STAKE_MIN_AGE = 3600
# The wallet stakes outputs ten blocks deep or more.
STAKE_MIN_DEPTH = 10
BRANCH_X = 15
PAYMENT = 100
UNREADABLE_STAKE = "read txPrev failed"
# generate's answers for a time slot without a kernel. The one unlocked output is younger
# than an hour by its transaction's time, which the mintable test counts (the selection
# counts depth at these heights), so the reason names its age until that hour is past.
NO_KERNEL_IN_SLOT = ("Couldn't create new block", "Couldn't create new block: no coin is old enough to stake yet")


class Clock(MockClock):
    def stake(self, node):
        self.step()
        return node.rpc("generate", 1)[0]

    def stake_one_output(self, node, tries=30):
        """A wallet left one output finds a kernel in some time slots only: the clock moves
        on to the next slot until it does."""
        for _ in range(tries):
            try:
                return self.stake(node)
            except RPCError as e:
                if e.message not in NO_KERNEL_IN_SLOT:
                    raise
        raise TestFailure("no kernel for the one output in %d slots" % tries)


def test(env):
    x = env.add_node(ARGS)
    y = env.add_node(ARGS)
    nodes = (x, y)
    genesis_time = x.rpc("getblock", x.rpc("getbestblockhash"))["time"]
    clock = Clock(nodes, genesis_time + 60, STAKE_SPACING)
    connect_nodes(x, y)
    for node in nodes:
        node.rpc("generate", POW_BLOCKS)
        sync_blocks(nodes)
    fork_height = x.rpc("getblockcount")
    # The outputs' hour of stake age passes with the two apart: restarted, they are not
    # connected again until the end.
    for node in nodes:
        node.stop()
        node.start()
    clock.now += STAKE_MIN_AGE + 100
    clock.set()

    for _ in range(BRANCH_X):
        clock.stake(x)

    address = y.rpc("getnewaddress")
    payment = y.rpc("sendtoaddress", address, PAYMENT)
    vout = next(o["n"] for o in y.rpc("getrawtransaction", payment, 1)["vout"]
                if o["scriptPubKey"].get("addresses") == [address])
    # Locked while it is buried: the last burying stake finds it ten blocks deep already and
    # could stake it itself, which left nothing to stake alone.
    buried = [{"txid": payment, "vout": vout}]
    check(y.rpc("lockunspent", False, buried), "lockunspent of the payment")
    clock.stake(y)
    for _ in range(STAKE_MIN_DEPTH):
        clock.stake(y)
    check(y.rpc("lockunspent", True, buried), "unlock of the payment")
    others = [{"txid": u["txid"], "vout": u["vout"]} for u in y.rpc("listunspent")
              if (u["txid"], u["vout"]) != (payment, vout)]
    check(y.rpc("lockunspent", False, others), "lockunspent")
    branch_stake = clock.stake_one_output(y)
    coinstake = y.rpc("getrawtransaction", y.rpc("getblock", branch_stake)["tx"][1], 1)
    check_equal((coinstake["vin"][0]["txid"], coinstake["vin"][0]["vout"]), (payment, vout),
                "the output Y's branch stakes")
    check(y.rpc("lockunspent", True), "unlock")
    while y.rpc("getblockcount") <= fork_height + BRANCH_X + 2:
        clock.stake(y)
    check(x.rpc("getblockcount") < y.rpc("getblockcount"), "Y's branch is the longer one")

    connect_nodes(x, y)
    sync_blocks(nodes, timeout=60)
    for node in nodes:
        check(UNREADABLE_STAKE not in node.debug_log(),
              "node%d could not read a stake's funding transaction" % node.index)
        differences = compare_with_chain(node)
        check(not differences, "node%d's wallet differs from the chain: %s" % (node.index, "; ".join(differences)))
    for node in nodes:
        node.stop()


if __name__ == "__main__":
    main(test, timeout=180)
