"""The deterministic zerocoin wallet on real nodes: start-up attaches it and fills its pool
(dzzelqstate); setzzelqseed refuses texts that are not 1 to 64 hex digits and the zero seed
and reads a short one with leading zeros; a set seed survives a restart and derives the
same mints on a second node; the seed and the mints' secrets stay out of debug.log under
-debug=1; after encryption a locked restart and the anonymize-only unlock refuse the seed
commands, and the full unlock brings back the seed and the pool; export and import of an
empty wallet.
"""

from daemon import check, check_equal, main

SEED = "5eed0fa1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d"
PASSPHRASE = "zerocoin-marker-phrase-3b1d"
LOCKED = "Error: Please enter the wallet passphrase with walletpassphrase first."


def run(env):
    node = env.add_node(extra_args=["-debug=1", "-keypool=5"])
    check_equal(node.rpc("dzzelqstate"), {"dzzelq_count": 1, "mintpool_count": 20},
                "a new wallet's pool after start-up")

    for text in ("", "xyz", "0" * 64, SEED[:63] + "g", "0x" + SEED + "0"):
        message = "Invalid seed: the zero seed is refused" if text == "0" * 64 else \
            "Invalid seed: 1 to 64 hexadecimal digits expected"
        node.rpc_error(-8, message, "setzzelqseed", text)
    check(node.rpc("getzzelqseed")["seed"] != SEED, "a refused seed is not adopted")
    # A shorter text is the number it writes, with leading zeros.
    check_equal(node.rpc("setzzelqseed", "0x" + SEED[3:]), {"success": True}, "setzzelqseed of 61 digits")
    check_equal(node.rpc("getzzelqseed"), {"seed": "000" + SEED[3:]}, "the short seed set")

    check_equal(node.rpc("setzzelqseed", "0x" + SEED), {"success": True}, "setzzelqseed")
    check_equal(node.rpc("getzzelqseed"), {"seed": SEED}, "the seed set")
    mints = node.rpc("generatemintlist", 1, 3)
    check_equal([m["count"] for m in mints], [1, 2, 3], "the counts listed")
    node.rpc_error(-8, "Range cannot be more than 1000", "generatemintlist", 1, 1001)
    node.rpc_error(-8, "Threads cannot be more than 64", "searchdzzelq", 1, 10, 65)
    check_equal(node.rpc("searchdzzelq", 21, 4, 2), "done", "searchdzzelq")
    check_equal(node.rpc("dzzelqstate")["mintpool_count"], 24, "the searched counts pooled")

    # The seed is stored: a restart keeps it; another wallet given it derives the same mints.
    node.stop()
    node.start()
    check_equal(node.rpc("getzzelqseed"), {"seed": SEED}, "the seed after a restart")
    other = env.add_node()
    other.rpc("setzzelqseed", SEED)
    check_equal(other.rpc("generatemintlist", 1, 3), mints, "the same mints on another wallet")
    other.stop()

    check_equal(node.rpc("exportzerocoins", True), [], "nothing to export")
    check_equal(node.rpc("importzerocoins", []), {"added": 0, "value": 0.0}, "nothing imported")
    check_equal(node.rpc("getzerocoinbalance"),
                {"Total": 0.0, "Mature": 0.0, "Unconfirmed": 0.0, "Immature": 0.0}, "no zerocoins")

    node.rpc("encryptwallet", PASSPHRASE)
    node.wait_for_exit()
    node.start()
    for method, params in (("getzzelqseed", ()), ("setzzelqseed", (SEED,)), ("generatemintlist", (1, 1)),
                           ("exportzerocoins", (False,))):
        node.rpc_error(-13, LOCKED, method, *params)
    node.rpc("walletpassphrase", PASSPHRASE, 60, True)
    node.rpc_error(-13, LOCKED, "getzzelqseed")
    node.rpc("walletlock")
    node.rpc("walletpassphrase", PASSPHRASE, 60)
    check_equal(node.rpc("getzzelqseed"), {"seed": SEED}, "the seed after the unlock")
    check(node.rpc("dzzelqstate")["mintpool_count"] >= 20, "the pool after the unlock")
    node.stop()

    log = node.debug_log()
    check(SEED not in log, "the seed in debug.log")
    for mint in mints:
        check(mint["serial"] not in log and mint["randomness"] not in log, "a mint secret in debug.log")


if __name__ == "__main__":
    main(run)
