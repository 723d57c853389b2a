#!/usr/bin/env python3
"""A damaged wallet.dat salvaged at start-up, -salvagewallet, and a backup restored with
-rescan, on a wallet with keys, sends to itself and zerocoins (some spent): after each
start, getwalletinfo and getaccountaddress answer (the key pool holds no key the wallet
lost), the balances are what the chain holds for the wallet's keys (a salvage rescans),
the zerocoin balance is as before the damage, and a backup made before a zerocoin spend
shows the spend on its first getzerocoinbalance, restored on its node with -rescan or on a
new node that syncs the chain from a peer.

The damage table: the file cut to half its length, one page of transactions zeroed, bits
flipped in such a page, and the default key's page zeroed with one of transactions (the
salvaged wallet is rescanned all the same, though it then looks like a new one).
"""

import os
import re
import shutil
import time
from decimal import Decimal

from daemon import check, check_equal, connect_nodes, main, sync_blocks
from support.chainholdings import amount, compare_with_chain
from support.mockclock import MockClock, mint_on_staked_chain, stake_to
from support.walletfile import flip_bits, page_size_of, transaction_pages

ZEROCOIN_START_HEIGHT = 300
PUBLIC_SPEND_HEIGHT = 350
# An hour between blocks keeps every output past the kernel's minimum stake age (the
# wallet's regtest selection does not wait for it).
STAKE_SPACING = 3601
ARGS = ["-keypool=20", "-txindex=1"]


def zerocoin_total(node):
    return amount(node.rpc("getzerocoinbalance")["Total"])


def wallet_path(node):
    return os.path.join(node.netdir, "wallet.dat")


def cut_to_half(data):
    size = page_size_of(data)
    return data[:(len(data) // size // 2) * size]


def zero_a_page(data):
    size = page_size_of(data)
    page = transaction_pages(data)[0]
    return data[:page * size] + bytes(size) + data[(page + 1) * size:]


def default_key_lost(data):
    """The page holding the default key zeroed, with a page of transactions: the salvaged
    wallet has no default key, as a new one has none."""
    size = page_size_of(data)
    marker = bytes([len("defaultkey")]) + b"defaultkey"
    # A page that once held the record (freed or split since) may hold it too.
    key_pages = [n for n in range(1, len(data) // size) if marker in data[n * size:(n + 1) * size]]
    check(key_pages, "the default key's page is found")
    damaged = bytearray(data)
    for page in set(key_pages) | {transaction_pages(data)[0]}:
        damaged[page * size:(page + 1) * size] = bytes(size)
    return bytes(damaged)


def setup_wallet(node, clock):
    """Coins, sends to itself, mints, one public zerocoin spend; the backup made before the
    spend."""
    mint_on_staked_chain(node, clock, [(ZEROCOIN_START_HEIGHT, 16), (ZEROCOIN_START_HEIGHT + 5, 16)])
    for _ in range(6):
        node.rpc("sendtoaddress", node.rpc("getnewaddress"), 7)
    stake_to(node, clock, PUBLIC_SPEND_HEIGHT + 1)
    backup = os.path.join(node.datadir, "before-spend.dat")
    node.rpc("backupwallet", backup)
    node.rpc("spendzerocoin", 10, False, True, node.rpc("getnewaddress"))
    stake_to(node, clock, PUBLIC_SPEND_HEIGHT + 3)
    return backup


def start_with(node, clock, data=None, extra=()):
    if data is not None:
        with open(wallet_path(node), "wb") as f:
            f.write(data)
    node.extra_args = ARGS + list(extra)
    node.start()
    clock.set()


def check_wallet(node, what, zerocoins):
    """The key pool usable, the balances the chain's, the zerocoins as given."""
    node.rpc("getwalletinfo")
    node.rpc("getaccountaddress", "")
    check(node.rpc("validateaddress", node.rpc("getnewaddress"))["ismine"], what + ": a new address")
    differences = compare_with_chain(node)
    check(not differences, what + ": the wallet differs from the chain: " + "; ".join(differences))
    check_equal(zerocoin_total(node), zerocoins, what + ": the zerocoin balance")


def run(env):
    node = env.add_node(extra_args=ARGS)
    # Far enough back that the tip never lies in the future of a restarted node's own clock.
    clock = MockClock([node], int(time.time()) - (PUBLIC_SPEND_HEIGHT - 240) * STAKE_SPACING, STAKE_SPACING)
    backup = setup_wallet(node, clock)
    zerocoins = zerocoin_total(node)
    check_equal(zerocoins, Decimal(22), "the zerocoins after the spend")
    node.stop()

    # The backup from before the spend, restored with -rescan: the first answer knows the
    # spend, on the node itself and on a new node that learns the chain from a peer.
    shutil.copyfile(wallet_path(node), os.path.join(node.datadir, "master.dat"))
    with open(backup, "rb") as f:
        start_with(node, clock, f.read(), ["-rescan"])
    check_equal(zerocoin_total(node), zerocoins, "the restored backup's first zerocoin balance")
    restored = env.add_node(extra_args=ARGS + ["-rescan"], start=False)
    os.makedirs(restored.netdir)
    shutil.copyfile(backup, wallet_path(restored))
    restored.start()
    restored.rpc("setmocktime", clock.now)
    connect_nodes(restored, node)
    sync_blocks([node, restored], timeout=60)
    check_equal(zerocoin_total(restored), zerocoins, "the backup restored on a new node: its first zerocoin balance")
    differences = compare_with_chain(restored)
    check(not differences, "the backup restored on a new node differs from the chain: " + "; ".join(differences))
    restored.stop()
    node.stop()

    with open(os.path.join(node.datadir, "master.dat"), "rb") as f:
        master = f.read()
    for name, damage in (("a page zeroed", zero_a_page), ("bits flipped", flip_bits),
                         ("the default key lost", default_key_lost)):
        start_with(node, clock, damage(master))
        check("wallet.dat corrupt, data salvaged" in node.run_log(), name + ": the salvage warning")
        check_wallet(node, name, zerocoins)
        node.stop()
        # The next start rescans no more and loads the salvaged file as it is.
        start_with(node, clock)
        check_wallet(node, name + ", restarted", zerocoins)
        node.stop()

    # Half the file gone: what is left is consistent, and the loss is logged.
    start_with(node, clock, cut_to_half(master))
    log = node.run_log()
    check("wallet.dat corrupt, data salvaged" in log, "cut to half: the salvage warning")
    check(re.search(r"Salvage counts key: read \d+", log) is not None, "cut to half: the counts are logged")
    node.rpc("getwalletinfo")
    node.rpc("getaccountaddress", "")
    differences = compare_with_chain(node)
    check(not differences, "cut to half: the wallet differs from the chain: " + "; ".join(differences))
    node.stop()

    # -salvagewallet keeps the keys, the seed and the mints, and rescans.
    start_with(node, clock, master, ["-salvagewallet"])
    check_wallet(node, "-salvagewallet", zerocoins)
    node.stop()


if __name__ == "__main__":
    main(run, timeout=290)
