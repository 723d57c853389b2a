"""The wallet through kills and interrupted start-ups: the node is killed (SIGKILL) at a
random moment of wallet work (new addresses, blocks that pay it), started again and stopped
by SIGTERM at a random moment of that start-up, then started a third time. That third start
must load the wallet without salvage, with every address handed out still the wallet's,
every transaction received still in it, and balances equal to what the chain holds for its
keys.

The seed is printed; ZELQ_WALLET_KILL_SEED repeats a run, ZELQ_WALLET_KILL_RUNS sets the
number of cycles (3 by default).
"""

import os
import random
import threading
import time

from daemon import RPCError, TestFailure, check, main
from support.chainholdings import check_wallet_kept

RUNS = int(os.environ.get("ZELQ_WALLET_KILL_RUNS", "3"))
ARGS = ["-keypool=10", "-txindex=1"]
# Regtest's blocks above this height are staked.
LAST_PROOF_OF_WORK_HEIGHT = 250


class WalletWork:
    """Wallet commands on a thread of their own until the node dies; what a command
    answered is what the wallet has handed out."""

    def __init__(self, node, rng):
        self.node = node
        self.rng = random.Random(rng.random())
        self.addresses = []
        self.txids = []
        self.thread = threading.Thread(target=self._run, daemon=True)

    def _run(self):
        try:
            while True:
                if self.rng.random() < 0.5:
                    self.addresses.append(self.node.rpc("getnewaddress"))
                else:
                    for block_hash in self.node.rpc("generate", self.rng.randint(1, 3)):
                        block = self.node.rpc("getblock", block_hash)
                        # A staked block's coinbase pays nothing (one empty output, the same
                        # transaction at that height in every wallet): the coin-stake is the
                        # wallet's.
                        staked = block["height"] > LAST_PROOF_OF_WORK_HEIGHT
                        self.txids.append(block["tx"][1 if staked else 0])
        except (OSError, RPCError, ValueError):
            pass


def start_timed(node):
    started = time.monotonic()
    node.start()
    return time.monotonic() - started


def check_third_start(node, addresses, txids, run):
    log = node.run_log()
    for text in ("salvage", "Salvage", "corrupt"):
        check(text not in log, "run %d: the third start loads the wallet without salvage (%r in its log)" % (run, text))
    for txid in txids:
        try:
            node.rpc("gettransaction", txid)
        except RPCError as e:
            raise TestFailure("run %d: transaction %s is gone from the wallet: %s" % (run, txid, e.message))
    check_wallet_kept(node, "run %d" % run, addresses)


def run(env):
    seed = int(os.environ.get("ZELQ_WALLET_KILL_SEED", str(time.time_ns() % 1000000007)))
    print("seed %d, %d runs" % (seed, RUNS))
    rng = random.Random(seed)
    node = env.add_node(extra_args=ARGS, start=False)
    start_seconds = start_timed(node)
    addresses = []
    txids = []
    for run_index in range(RUNS):
        work = WalletWork(node, rng)
        work.thread.start()
        time.sleep(rng.uniform(0.05, 1.5))
        node.kill()
        work.thread.join(timeout=30)
        addresses += work.addresses
        txids += work.txids

        # Stopped at a random moment of its start-up: before, during or after the wallet load.
        node.start(wait=False)
        time.sleep(rng.uniform(0.0, 1.2 * start_seconds))
        node.terminate(timeout=120)

        start_seconds = start_timed(node)
        check_third_start(node, addresses, txids, run_index)
    node.stop()


if __name__ == "__main__":
    main(run, timeout=int(os.environ.get("ZELQ_WALLET_KILL_TIMEOUT", "280")))
