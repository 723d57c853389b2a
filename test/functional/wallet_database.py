"""The wallet database at start-up: a corrupt wallet.dat is salvaged with a warning, a
failed salvage stops start-up and leaves the file as it was, a rewrite's or salvage's file
left without the wallet file stops start-up, -salvagewallet keeps the keys, the seed and the
mints, a log directory that fails to open is moved aside and the open retried, and every
wallet file is the owner's alone.

The sample wallet files come from walletdb_tool (ZELQ_WALLETDB_TOOL); without it the test
is skipped.
"""

import os
import re
import stat
import subprocess

from daemon import SkipTest, check, check_equal, main

TOOL = os.environ.get("ZELQ_WALLETDB_TOOL")


def tool(*args):
    return subprocess.run([TOOL] + [str(a) for a in args], capture_output=True, check=True).stdout.decode()


def sample_wallet(netdir, keys=10, transactions=120):
    """A wallet.dat in the node's network directory: its public keys and seed hash."""
    os.makedirs(netdir, exist_ok=True)
    out = tool("sample", netdir, keys, transactions)
    pubkeys = [line.split()[1] for line in out.splitlines() if line.startswith("key ")]
    seedhash = [line.split()[1] for line in out.splitlines() if line.startswith("seedhash ")][0]
    return pubkeys, seedhash


def record_types(netdir):
    types = {}
    for line in tool("list", netdir, "wallet.dat").splitlines():
        key = bytes.fromhex(line.split()[0])
        name = key[1:1 + key[0]].decode("latin-1")
        types[name] = types.get(name, 0) + 1
    return types


def damage_leaf(path):
    """Breaks the page type of the last b-tree leaf page of the file."""
    with open(path, "r+b") as f:
        data = f.read()
        page_size = int.from_bytes(data[20:24], "little")
        leaves = [n for n in range(1, len(data) // page_size) if data[n * page_size + 25] == 5]
        f.seek(leaves[-1] * page_size + 25)
        f.write(b"\x77")


def check_private(netdir):
    """Wallet files 0600, their directories 0700."""
    for name in os.listdir(netdir):
        path = os.path.join(netdir, name)
        mode = stat.S_IMODE(os.lstat(path).st_mode)
        if name in ("wallet.dat", "db.log") or re.match(r"wallet\.\d+\.bak$", name):
            check_equal(oct(mode), oct(0o600), name + " mode")
        if name in ("database", "backups"):
            check_equal(oct(mode), oct(0o700), name + " mode")
            for inner in os.listdir(path):
                inner_mode = stat.S_IMODE(os.lstat(os.path.join(path, inner)).st_mode)
                check_equal(oct(inner_mode), oct(0o600), name + "/" + inner + " mode")


def run(env):
    if not TOOL:
        raise SkipTest("walletdb_tool not given (ZELQ_WALLETDB_TOOL)")

    # The sample has no default key, so each start below is a wallet's first run: with
    # -keypool=0 it takes the default key from the pool, or makes one key when the pool
    # is gone, and adds nothing else.
    # A corrupt wallet file is salvaged and start-up goes on with a warning.
    node = env.add_node(extra_args=["-keypool=0"], start=False)
    pubkeys, _ = sample_wallet(node.netdir)
    damage_leaf(os.path.join(node.netdir, "wallet.dat"))
    node.start()
    log = node.run_log()
    check("Warning: wallet.dat corrupt, data salvaged!" in log, "the salvage warning is logged")
    check(any(re.match(r"wallet\.\d+\.bak$", n) for n in os.listdir(node.netdir)), "the original is kept aside")
    node.stop()
    check(record_types(node.netdir).get("key") in (len(pubkeys), len(pubkeys) + 1), "keys after the salvage")
    check_private(node.netdir)

    # Nothing readable: start-up stops and the file stays as it was.
    node = env.add_node(start=False)
    os.makedirs(node.netdir)
    path = os.path.join(node.netdir, "wallet.dat")
    with open(path, "wb") as f:
        f.write(b"\x00" * 8192)
    stderr = node.start_expecting_failure()
    check("wallet.dat corrupt, salvage failed" in stderr + node.run_log(), "the salvage failure is reported")
    with open(path, "rb") as f:
        check_equal(f.read(), b"\x00" * 8192, "wallet.dat after the failed salvage")
    check(not any(re.match(r"wallet\.\d+\.bak$", n) for n in os.listdir(node.netdir)), "no aside file is left")

    # A rewrite's or salvage's new file found without the wallet file may be its only copy.
    node = env.add_node(start=False)
    sample_wallet(node.netdir, keys=1, transactions=1)
    os.rename(os.path.join(node.netdir, "wallet.dat"), os.path.join(node.netdir, "wallet.dat.salvage"))
    stderr = node.start_expecting_failure()
    check("wallet.dat.salvage" in stderr and "left over from an interrupted rewrite or salvage" in stderr,
          "start-up refuses the leftover: " + stderr[-300:])
    check(not os.path.exists(os.path.join(node.netdir, "wallet.dat")), "no new wallet file is made")

    # -salvagewallet keeps the keys, their metadata, the seed and the mints, and nothing else.
    node = env.add_node(extra_args=["-salvagewallet", "-keypool=0"], start=False)
    pubkeys, seedhash = sample_wallet(node.netdir)
    node.start()
    node.stop()
    types = record_types(node.netdir)
    # The salvage dropped the pool: the first run made one key for the default address.
    check_equal(types.get("key"), len(pubkeys) + 1, "keys after -salvagewallet")
    check_equal(types.get("keymeta"), len(pubkeys) + 1, "key metadata after -salvagewallet")
    for kind in ("dzs", "seedhash", "dzc"):
        check_equal(types.get(kind), 1, kind + " after -salvagewallet")
    # The sample's mints are on no chain: the tracker archives them (records "dzco").
    check_equal(types.get("dzzelq", 0) + types.get("dzco", 0), 2, "mints after -salvagewallet")
    check(types.get("mintpool", 0) >= 4, "the mint pool after -salvagewallet")
    check("tx" not in types and "pool" not in types, "only key records are kept")
    check_equal(types.get("name"), 1, "names after -salvagewallet (the new default address)")
    listing = tool("list", node.netdir, "wallet.dat")
    check(bytes.fromhex(seedhash)[::-1].hex() in listing, "the seed hash is the sample's")
    check_private(node.netdir)

    # A log directory the library cannot open is moved aside and the open retried.
    node = env.add_node(extra_args=["-keypool=0"], start=False)
    sample_wallet(node.netdir, keys=2, transactions=2)
    database = os.path.join(node.netdir, "database")
    os.makedirs(database, exist_ok=True)
    with open(os.path.join(database, "log.0000000001"), "wb") as f:
        f.write(b"not a log file" * 1000)
    node.start()
    log = node.run_log()
    check(re.search(r"Moved old \S+database to \S+database\.\d+\.bak\. Retrying\.", log) is not None,
          "the log directory is moved aside")
    node.stop()
    check_equal(record_types(node.netdir).get("key"), 2, "keys after the retried open")


if __name__ == "__main__":
    main(run)
