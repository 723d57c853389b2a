#!/usr/bin/env python3
"""Start-up on a damaged spork database, zerocoin database or block file, on a node with a
wallet, stakes, zerocoin mints and a stored spork (304 blocks), stopped cleanly and started
once more so that its databases hold tables as well as logs. Each case damages one copy of
that data directory and starts it. The table names what must follow:
- "start": the node starts by itself (the spork database is moved aside and started empty,
  and the spork is learned again from a peer);
- "reindex": the start ends with status 1 and one error line that names the damaged part
  and -reindex, and a start with -reindex then runs.
Either way the node then holds the chain, the wallet's addresses and balance and its mints
as before (a block file cut short loses the blocks cut off, and with them what they paid)."""

import glob
import os
import shutil
import time

from daemon import check, check_equal, handshaken_peer, main, require_chain, wait_until
from support import regtest
from support.chainholdings import amount, check_wallet_kept
from support.mockclock import MockClock, mint_on_staked_chain, stake_to

ARGS = ["-keypool=20", "-txindex=1"]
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


def flip_table(path):
    tables = glob.glob(os.path.join(path, "*.ldb"))
    check(tables, "%s holds a table" % path)
    for table in tables:
        flip_byte(table, 10)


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
    """(name, relative path, damage, expected outcome, the texts of the error line)."""
    table = []
    for name, damage in (("MANIFEST deleted", delete_manifest), ("CURRENT deleted", delete_current),
                         ("MANIFEST bits flipped", flip_manifest)):
        table.append(("sporks: " + name, "sporks", damage, "start", None))
        table.append(("zerocoin: " + name, "zerocoin", damage, "reindex",
                      ("Error opening the zerocoin database", "-reindex")))
    table.append(("sporks: table bits flipped", "sporks", flip_table, "start", None))
    for name, damage in (("cut in its last block", cut_last_block),
                         ("bits flipped in its last block", flip_last_block)):
        table.append(("blk00000.dat " + name, os.path.join("blocks", "blk00000.dat"), damage, "reindex",
                      ("The block at height %d cannot be read from the block files" % CHAIN, "-reindex")))
    return table


def run_case(node, pristine, before, addresses, name, relative, damage, expected, texts):
    shutil.rmtree(node.netdir)
    shutil.copytree(pristine, node.netdir)
    damage(os.path.join(node.netdir, relative))
    node.extra_args = ARGS
    if expected == "reindex":
        lines = [line for line in node.start_expecting_failure().splitlines() if line.strip()]
        check(len(lines) == 1, "%s: one error line, got %r" % (name, lines))
        for text in texts:
            check(text in lines[0], "%s: %r is not said: %s" % (name, text, lines[0]))
        check("Error opening block database" not in lines[0], "%s: the damage is named: %s" % (name, lines[0]))
        node.extra_args = ARGS + ["-reindex"]
        shown = lines[0]
    node.start()
    require_chain(node)
    if expected == "reindex":
        wait_until(lambda: node.rpc("getblockcount") >= CHAIN - 1 and "Reindexing finished" in node.run_log(),
                   timeout=60, what="the reindex")
    else:
        log = node.run_log()
        check("The spork database %s cannot be read" % os.path.join(node.netdir, "sporks") in log,
              "%s: the spork database is set aside, logged" % name)
        check(glob.glob(os.path.join(node.netdir, "sporks.*.bak")), "%s: the damaged database is kept aside" % name)
        shown = "started, %s moved aside" % relative
        check_equal(node.rpc("spork", "show")[SPORK_NAME], SPORK_DEFAULT, "%s: the spork before a peer sends it" % name)
        send_spork(node)
    check_wallet(node, name, before, addresses, complete=not relative.startswith("blocks"))
    node.stop()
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

    table = cases()
    for case in table:
        run_case(node, pristine, before, addresses, *case)
    print("%d damages" % len(table))


if __name__ == "__main__":
    main(test, timeout=280)
