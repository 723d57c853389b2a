"""The wallet killed by SIGKILL at random points: during the first top-up of a 20,000-key
pool, and during generate. Every restart loads; in the end every "pool" record names a
key the wallet holds, no key stands in two pool records, and a rescan finds a wallet
transaction for every block of the chain (each pays a key of the wallet).

Records are read with db5.3_dump (db5.3-util).
"""

import os
import random
import re
import threading
import time

from daemon import SkipTest, check, check_equal, main
from support.walletfile import record_type, records, tools_present

RUNS = 20


def pubkey_after(data, offset):
    """The compact-size-prefixed public key at offset."""
    return data[offset + 1:offset + 1 + data[offset]]


def wallet_keys(recs):
    return {pubkey_after(key, 1 + key[0]) for key, _ in recs if record_type(key) in ("key", "ckey")}


def check_pool(netdir):
    recs = records(netdir)
    keys = wallet_keys(recs)
    pooled = []
    for key, value in recs:
        if record_type(key) == "pool":
            # Value: stream version (4), time (8), public key.
            pooled.append(pubkey_after(value, 12))
    for pubkey in pooled:
        check(pubkey in keys, "pool key %s has its key record" % pubkey.hex())
    check_equal(len(set(pooled)), len(pooled), "pool keys each once")
    return len(pooled)


def loaded(node):
    log = node.run_log()
    sizes = re.findall(r"mapWallet\.size\(\) = (\d+)", log)
    return int(sizes[-1]) if sizes else None


def run(env):
    if not tools_present():
        raise SkipTest("db5.3_dump is needed (db5.3-util)")
    rng = random.Random(int(os.environ.get("ZELQ_CRASH_SEED", str(time.time_ns()))))

    # Killed at random while the pool is filled.
    node = env.add_node(extra_args=["-keypool=20000"], start=False)
    for _ in range(RUNS):
        node.start(wait=False)
        node.wait_for_rpc()
        time.sleep(rng.uniform(0.0, 2.5))
        node.kill()
    # The rest of the fill happens in this start-up: on a loaded machine it takes longer than
    # an ordinary start may.
    node.start(wait=False)
    node.wait_for_rpc()
    node.wait_for_log("init message: Done loading", timeout=150, what="the end of the pool fill")
    node.stop()
    check_equal(check_pool(node.netdir), 20000, "pool records once filled")

    # Killed at random during generate.
    node = env.add_node(extra_args=["-keypool=50", "-txindex=1"], start=False)
    for _ in range(RUNS):
        node.start()
        thread = threading.Thread(target=lambda: _generate_quietly(node), daemon=True)
        thread.start()
        time.sleep(rng.uniform(0.0, 0.3))
        node.kill()
        thread.join()
    node.extra_args.append("-rescan")
    node.start()
    height = node.rpc("getblockcount")
    check(height > 0, "blocks were produced")
    # Blocks lost with the chain state leave their transactions in the wallet, unconfirmed.
    check(loaded(node) >= height, "a wallet transaction for every block")
    paid = set()
    for h in range(1, height + 1):
        coinbase = node.rpc("getblock", node.rpc("getblockhash", h))["tx"][0]
        script = bytes.fromhex(node.rpc("getrawtransaction", coinbase, 1)["vout"][0]["scriptPubKey"]["hex"])
        paid.add(pubkey_after(script, 0))
    node.stop()
    check_pool(node.netdir)
    keys = wallet_keys(records(node.netdir))
    for pubkey in paid:
        check(pubkey in keys, "the key %s a block pays is the wallet's" % pubkey.hex())


def _generate_quietly(node):
    try:
        node.rpc("generate", 200)
    except Exception:
        pass


if __name__ == "__main__":
    main(run, timeout=280)
