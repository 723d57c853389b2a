#!/usr/bin/env python3
"""The README's staking recipe, followed until the staked tip is more than two hours ahead of
the clock, then a stop and new starts. The mock time is not kept across a restart, so the
first start refuses the chain: it names the tip's time and the time from which the chain
loads, and offers no rebuild (one would find the same tip). Once the clock is past that
time, the node starts on the same chain and stakes on."""

import time

from daemon import check, check_equal, main

PROOF_OF_WORK_BLOCKS = 250
# The recipe: an hour and 100 s past the tip for the stake age, then a minute a block.
FIRST_STEP = 3700
STEP = 60
MAX_AHEAD = 7200
# Time enough for the stop and the refused start before the clock reaches the tip's two hours.
MARGIN = 45


def utc(seconds):
    return time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(seconds))


def tip(node):
    best = node.rpc("getbestblockhash")
    return best, node.rpc("getblock", best)["time"]


def test(env):
    node = env.add_node()
    node.rpc("generate", PROOF_OF_WORK_BLOCKS)
    mock = tip(node)[1] + FIRST_STEP
    node.rpc("setmocktime", mock)
    staked = 0
    while tip(node)[1] <= time.time() + MAX_AHEAD + MARGIN:
        mock += STEP
        node.rpc("setmocktime", mock)
        node.rpc("generate", 1)
        staked += 1
    best, tip_time = tip(node)
    height = node.rpc("getblockcount")
    print("staked %d blocks; the tip is %.0f s ahead of the clock" % (staked, tip_time - time.time()))
    loads_from = tip_time - MAX_AHEAD

    node.stop()
    stderr = node.start_expecting_failure()
    check(time.time() < loads_from, "the refused start ran before the clock reached the tip's two hours")
    check_equal(stderr, "Error: The block database contains a block which appears to be from the future. This may "
                "be due to your computer's date and time being set incorrectly. Only rebuild the block database if "
                "you are sure that your computer's date and time are correct. Its tip was made at %s UTC; the node "
                "starts on this chain once the clock is past %s UTC\n" % (utc(tip_time), utc(loads_from)),
                "standard error of the start with the tip ahead")
    check("Aborted block database rebuild" not in node.run_log(), "no rebuild was offered")

    # The daemon reads whole seconds: past the named second.
    time.sleep(max(0, loads_from + 1 - time.time()))
    node.start()
    check_equal((node.rpc("getblockcount"), node.rpc("getbestblockhash")), (height, best),
                "the chain after the clock caught up")
    node.rpc("setmocktime", mock + STEP)
    node.rpc("generate", 1)
    check_equal(node.rpc("getblockcount"), height + 1, "the height after one more staked block")
    node.stop()


if __name__ == "__main__":
    main(test, timeout=280)
