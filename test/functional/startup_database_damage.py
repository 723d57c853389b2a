#!/usr/bin/env python3
"""Start-up on a damaged spork database, zerocoin database, chain state or block file, or on
files the daemon cannot use, on a node with a wallet, stakes, zerocoin mints and a stored
spork (304 blocks), stopped cleanly and started once more so that its databases hold
tables as well as logs. Each case damages one copy of that data directory and starts it.
The table names what must follow:
- "start": the node starts by itself (the spork database is moved aside, to a numbered
  name where its own is taken, and started empty, and the spork is learned again from a
  peer);
- "reindex": the start ends with status 1 and one error line that names the damaged part
  and -reindex, and a start with -reindex then runs;
- "access": a file or directory of the wrong type, or one the daemon's user may not read
  (the daemon runs as "nobody" when the test runs as root): the start ends with status 1
  and one error line that names the path and the system's reason, and moves nothing aside;
  once the path is as it was, the next start runs.
Either way the node then holds the chain, the wallet's addresses and balance and its mints
as before (a block file cut short loses the blocks cut off, and with them what they paid)."""

import glob
import os
import re
import shutil
import time

from daemon import check, check_equal, handshaken_peer, main, require_chain, wait_until
from support import regtest
from support.chainholdings import amount, check_wallet_kept
from support.mockclock import MockClock, mint_on_staked_chain, stake_to

ARGS = ["-keypool=20", "-txindex=1"]
NOBODY = 65534
ZEROCOIN_START_HEIGHT = 300
CHAIN = 304
SPORK_ID = 10007
SPORK_NAME = "SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT"
SPORK_VALUE = 4000000000
SPORK_DEFAULT = 4070908800
STAKE_SPACING = 3601


def send_spork(node):
    secret = regtest.test_secrets()[1]
    with handshaken_peer(node) as peer:
        peer.send_message("spork", regtest.spork_payload(SPORK_ID, SPORK_VALUE, int(time.time()), secret))
        wait_until(lambda: node.rpc("spork", "show")[SPORK_NAME] == SPORK_VALUE, timeout=10,
                   what="the spork to be accepted")


def state_of(node):
    """What must survive: the tip, the addresses, the balances and the mints."""
    return {
        "tip": node.rpc("getbestblockhash"),
        "balance": amount(node.rpc("getbalance")),
        "zerocoins": amount(node.rpc("getzerocoinbalance")["Total"]),
        "mints": sorted(node.rpc("listmintedzerocoins")),
    }


def check_wallet(node, name, before, addresses, complete=True):
    check_wallet_kept(node, name, addresses)
    if complete:
        check_equal(state_of(node), before, "%s: the chain, the balances and the mints" % name)
    else:
        check_equal(state_of(node)["zerocoins"], before["zerocoins"], "%s: the zerocoin balance" % name)


def manifests(path):
    return glob.glob(os.path.join(path, "MANIFEST-*"))


def flip_byte(path, offset):
    with open(path, "r+b") as f:
        f.seek(offset)
        byte = f.read(1)[0]
        f.seek(offset)
        f.write(bytes([byte ^ 0xff]))


def delete_manifest(path):
    for manifest in manifests(path):
        os.remove(manifest)


def delete_current(path):
    os.remove(os.path.join(path, "CURRENT"))


def flip_manifest(path):
    for manifest in manifests(path):
        flip_byte(manifest, os.path.getsize(manifest) // 2)


def tables(path):
    found = glob.glob(os.path.join(path, "*.ldb"))
    check(found, "%s holds a table" % path)
    return found


def flip_table(path):
    for table in tables(path):
        flip_byte(table, 10)


def cut_table(path):
    for table in tables(path):
        os.truncate(table, os.path.getsize(table) // 2)


def zero_table(path):
    for table in tables(path):
        with open(table, "r+b") as f:
            f.write(bytes(os.path.getsize(table)))


def flip_table_end(path):
    """Bits flipped in the index at a table's end, which every read passes through."""
    for table in tables(path):
        flip_byte(table, os.path.getsize(table) - 60)


def as_directory(relative):
    def damage(path):
        os.remove(os.path.join(path, relative))
        os.mkdir(os.path.join(path, relative))
    return damage


def file_in_place(path):
    shutil.rmtree(path)
    with open(path, "w") as f:
        f.write("not a database")


def unreadable(path):
    os.chmod(path, 0)


def aside_names_taken(path):
    """The spork database damaged, and its move-aside name for the next minute taken."""
    flip_table(path)
    now = int(time.time())
    for second in range(now - 5, now + 60):
        os.makedirs(os.path.join(os.path.dirname(path), "sporks.%d.bak" % second, "taken"))


def last_block_offset(path):
    """Where the last block's header starts: each record is the message start, the size
    (4 bytes, little endian) and the block."""
    with open(path, "rb") as f:
        data = f.read()
    offset = last = 0
    while offset + 8 <= len(data) and data[offset:offset + 4] != b"\0" * 4:
        last = offset + 8
        offset = last + int.from_bytes(data[offset + 4:offset + 8], "little")
    return last


def cut_last_block(path):
    """The file cut in the middle of its last block (the pre-allocated tail goes too)."""
    with open(path, "r+b") as f:
        f.truncate(last_block_offset(path) + 100)


def flip_last_block(path):
    """Bits of the last block's header flipped (its nonce): it reads as another block."""
    flip_byte(path, last_block_offset(path) + 76)


def cases():
    """(name, relative path, damage, expected outcome, the texts of the error line: for
    "access", the path it must name relative to the network directory, and the reason)."""
    table = []
    for name, damage in (("MANIFEST deleted", delete_manifest), ("CURRENT deleted", delete_current),
                         ("MANIFEST bits flipped", flip_manifest)):
        table.append(("sporks: " + name, "sporks", damage, "start", None))
        table.append(("zerocoin: " + name, "zerocoin", damage, "reindex",
                      ("Error opening the zerocoin database", "-reindex")))
    table.append(("sporks: table bits flipped", "sporks", flip_table, "start", None))
    table.append(("sporks: damaged, aside name taken", "sporks", aside_names_taken, "start", None))
    # Damage found where a table is first read: the start-up's load, or the wallet's sync.
    for database, title in (("zerocoin", "zerocoin database"), ("chainstate", "chain state database")):
        for name, damage in (("cut short", cut_table), ("bits flipped", flip_table_end), ("zeroed", zero_table)):
            table.append(("%s: table %s" % (database, name), database, damage, "reindex", (title, "-reindex")))
    for name, damage in (("cut in its last block", cut_last_block),
                         ("bits flipped in its last block", flip_last_block)):
        table.append(("blk00000.dat " + name, os.path.join("blocks", "blk00000.dat"), damage, "reindex",
                      ("The block at height %d cannot be read from the block files" % CHAIN, "-reindex")))
    for database, entry in (("zerocoin", "CURRENT"), ("chainstate", "LOCK"), ("sporks", "LOCK"),
                            (os.path.join("blocks", "index"), "CURRENT")):
        table.append(("%s: %s a directory" % (database, entry), database, as_directory(entry), "access",
                      (os.path.join(database, entry), "(Is a directory)")))
    table.append(("zerocoin: a file in its place", "zerocoin", file_in_place, "access",
                  ("zerocoin", "(Not a directory)")))
    for relative in ("wallet.dat", "zerocoin", os.path.join("blocks", "blk00000.dat"), "sporks",
                     os.path.join("chainstate", "CURRENT")):
        table.append(("%s unreadable" % relative, relative, unreadable, "access", (relative, "(Permission denied)")))
    return table


def run_as_nobody():
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


def nobody_owns(path):
    for directory, names, files in os.walk(path):
        for name in names + files:
            os.lchown(os.path.join(directory, name), NOBODY, NOBODY)
    os.chown(path, NOBODY, NOBODY)


def set_aside(netdir):
    return sorted(name for name in os.listdir(netdir) if name.endswith(".bak") or ".bak." in name)


def one_error_line(node, name):
    lines = [line for line in node.start_expecting_failure().splitlines() if line.strip()]
    check(len(lines) == 1, "%s: one error line, got %r" % (name, lines))
    check("Error opening block database" not in lines[0] and "EXCEPTION" not in lines[0],
          "%s: the failure is named: %s" % (name, lines[0]))
    return lines[0]


def run_case(node, pristine, before, addresses, name, relative, damage, expected, texts):
    shutil.rmtree(node.netdir)
    shutil.copytree(pristine, node.netdir)
    damage(os.path.join(node.netdir, relative))
    node.extra_args = ARGS
    if expected == "access":
        # Modes do not stop root.
        if damage is unreadable and os.geteuid() == 0:
            nobody_owns(node.datadir)
            node.preexec_fn = run_as_nobody
        aside = set_aside(node.netdir)
        shown = one_error_line(node, name)
        for text in (os.path.join(node.netdir, texts[0]) + " " + texts[1], "Check its permissions"):
            check(text in shown, "%s: %r is not said: %s" % (name, text, shown))
        check_equal(set_aside(node.netdir), aside, "%s: what is set aside" % name)
        # The path named as it was in the pristine copy: its type, its content, its modes.
        named, original = os.path.join(node.netdir, texts[0]), os.path.join(pristine, texts[0])
        if os.path.isdir(named) != os.path.isdir(original):
            shutil.rmtree(named) if os.path.isdir(named) else os.remove(named)
            (shutil.copytree if os.path.isdir(original) else shutil.copy2)(original, named)
            if node.preexec_fn is not None:
                nobody_owns(node.datadir)
        os.chmod(named, os.stat(original).st_mode)
    elif expected == "reindex":
        shown = one_error_line(node, name)
        for text in texts:
            check(text in shown, "%s: %r is not said: %s" % (name, text, shown))
        node.extra_args = ARGS + ["-reindex"]
    node.start()
    require_chain(node)
    if expected == "reindex":
        wait_until(lambda: node.rpc("getblockcount") >= CHAIN - 1 and "Reindexing finished" in node.run_log(),
                   timeout=60, what="the reindex")
    elif expected == "start":
        log = node.run_log()
        check("The spork database %s cannot be read" % os.path.join(node.netdir, "sporks") in log,
              "%s: the spork database is set aside, logged" % name)
        aside = r"moved to %s\.\d+%s\.bak" % (re.escape(os.path.join(node.netdir, "sporks")),
                                              r"\.1" if damage is aside_names_taken else "")
        check(re.search(aside, log), "%s: the damaged database is kept aside, logged" % name)
        shown = "started, %s moved aside" % relative
        check_equal(node.rpc("spork", "show")[SPORK_NAME], SPORK_DEFAULT, "%s: the spork before a peer sends it" % name)
        send_spork(node)
    check_wallet(node, name, before, addresses, complete=not relative.startswith("blocks") or expected == "access")
    node.stop()
    node.preexec_fn = None
    print("%-40s %s" % (name, shown[:160]), flush=True)


def test(env):
    node = env.add_node(extra_args=ARGS)
    clock = MockClock([node], int(time.time()) - 80 * STAKE_SPACING, STAKE_SPACING)
    mint_on_staked_chain(node, clock, [(ZEROCOIN_START_HEIGHT, 16), (ZEROCOIN_START_HEIGHT + 2, 5)])
    addresses = [node.rpc("getnewaddress", "label %d" % i) for i in range(5)]
    node.rpc("sendtoaddress", addresses[0], 12)
    stake_to(node, clock, CHAIN)
    send_spork(node)
    before = state_of(node)
    check_equal(before["zerocoins"], amount(21), "the zerocoins minted")
    node.stop()
    # Once more, so that each database holds a table beside its log.
    node.start()
    node.stop()
    pristine = os.path.join(env.tmpdir, "pristine")
    shutil.copytree(node.netdir, pristine)
    # The daemon as "nobody" reaches its data directory.
    os.chmod(env.tmpdir, 0o755)

    table = cases()
    for case in table:
        run_case(node, pristine, before, addresses, *case)
    print("%d damages" % len(table))


if __name__ == "__main__":
    main(test, timeout=280)
