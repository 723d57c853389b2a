"""The wallet commands killed by SIGKILL at random points. During encryptwallet: every
restart finds either the plain wallet or the fully encrypted one (never a mix), with every
address handed out before. During keypoolrefill 20000: no address handed out before the
kill is missing afterwards, and none is handed out again.

Records are read with db5.3_dump (db5.3-util).
"""

import os
import random
import shutil
import time

from daemon import SkipTest, check, main
from support.background import call_in_background
from support.walletfile import record_type, records, tools_present

RUNS = 20
PASSPHRASE = "crash test phrase"


def key_record_types(netdir):
    types = [record_type(key) for key, _ in records(netdir)]
    return types.count("key"), types.count("ckey"), types.count("mkey")


def plain_wallet_node(env, template):
    """A node started on a copy of the template's data directory, whose wallet is plain and
    past its first start: that start (the zerocoin mint pool) would otherwise take most of
    each run on a busy machine."""
    node = env.add_node(extra_args=["-keypool=200"], start=False)
    shutil.copytree(template.netdir, node.netdir)
    return node.start()


def run(env):
    if not tools_present():
        raise SkipTest("db5.3_dump is needed (db5.3-util)")
    rng = random.Random(int(os.environ.get("ZELQ_CRASH_SEED", str(time.time_ns()))))

    # encryptwallet: all or nothing.
    template = env.add_node(extra_args=["-keypool=200"])
    template.stop()
    encrypted_runs = 0
    for run_index in range(RUNS):
        node = plain_wallet_node(env, template)
        addresses = [node.rpc("getnewaddress", "a%d" % i) for i in range(5)]
        thread = call_in_background(node, "encryptwallet", PASSPHRASE)
        time.sleep(rng.uniform(0.0, 1.5))
        node.kill()
        thread.join()
        # The restart recovers the database from its log; then the file is read.
        node.start()
        for address in addresses:
            check(node.rpc("validateaddress", address)["ismine"], "run %d: %s is still the wallet's"
                  % (run_index, address))
        encrypted = "unlocked_until" in node.rpc("getwalletinfo")
        encrypted_runs += 1 if encrypted else 0
        node.stop()
        plain, crypted, masters = key_record_types(node.netdir)
        if encrypted:
            check(plain == 0 and crypted > 0 and masters == 1,
                  "run %d: an encrypted wallet with %d plain keys, %d master keys" % (run_index, plain, masters))
        else:
            check(plain > 0 and crypted == 0 and masters == 0,
                  "run %d: a plain wallet with %d encrypted keys, %d master keys" % (run_index, crypted, masters))

    print("encryptwallet: %d of %d killed runs found the wallet encrypted" % (encrypted_runs, RUNS))

    # keypoolrefill 20000: what was handed out stays, and is never handed out again.
    node = env.add_node(extra_args=["-keypool=10"])
    handed_out = []
    for run_index in range(RUNS):
        handed_out += [node.rpc("getnewaddress") for _ in range(3)]
        thread = call_in_background(node, "keypoolrefill", 20000)
        time.sleep(rng.uniform(0.0, 2.0))
        node.kill()
        thread.join()
        node.start()
        for address in handed_out:
            check(node.rpc("validateaddress", address)["ismine"], "run %d: %s is still the wallet's"
                  % (run_index, address))
        fresh = [node.rpc("getnewaddress") for _ in range(3)]
        for address in fresh:
            check(address not in handed_out, "run %d: %s handed out again" % (run_index, address))
        handed_out += fresh
    node.stop()


if __name__ == "__main__":
    main(run, timeout=290)
