#!/usr/bin/env python3
"""A full file system: the node's network directory is a small tmpfs that the test fills.
A node that a full disk stops (at its own stop, on a flush of the chain state, after
wallet writes that failed) ends with an exit status other than 0, the stop forced by the
storage error being no normal shutdown, and says "Error: Disk space is low!" with one
"Error: "; the next start with the space back loads the wallet from its file and logs,
without a salvage, with every address and the balance. A damaged wallet.dat on a full disk
ends start-up with a message that its salvage needs free space and is kept as it was, and
once there is space the next start salvages it with every address and the balance. A new
data directory with too little space for its first block file ends start-up with that
message alone, without offering to rebuild the block database. A zerocoin mint that the
full disk keeps out of the wallet file is refused with the write named, and with space
back the wallet holds what it held and mints.

Mounting needs root (CI runs as root); elsewhere the test is skipped."""

import os
import subprocess
import time

from daemon import RPCError, SkipTest, check, check_equal, main
from support.chainholdings import amount, check_wallet_kept
from support.mockclock import MockClock, mint_on_staked_chain, stake_to
from support.walletfile import flip_bits

TMPFS_MIB = 96
ZEROCOIN_START_HEIGHT = 300
STAKE_SPACING = 3601
ARGS = ["-keypool=20", "-txindex=1"]
LOW = "Error: Disk space is low!"


def mount_tmpfs(path, mib):
    os.makedirs(path, exist_ok=True)
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dm,mode=0700" % mib, "tmpfs", path],
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise SkipTest("cannot mount a tmpfs at %s: %s" % (path, (result.stderr or result.stdout).strip()))


def unmount(path):
    """Unmounts; the debug log is kept where it was, for the report of a failure."""
    log = None
    try:
        with open(os.path.join(path, "debug.log"), "rb") as f:
            log = f.read()
    except OSError:
        pass
    subprocess.run(["umount", path], capture_output=True)
    if log is not None:
        with open(os.path.join(path, "debug.log"), "wb") as f:
            f.write(log)


def fill(directory):
    """Writes a file until the file system is full."""
    path = os.path.join(directory, "filler")
    chunk = b"\0" * 65536
    # Unbuffered: nothing is left to write when the file is closed.
    with open(path, "ab", buffering=0) as f:
        try:
            while True:
                f.write(chunk)
        except OSError:
            pass
    return path


def stderr_since(node, offset):
    with open(node.stderr_path, encoding="utf-8", errors="replace") as f:
        f.seek(offset)
        return f.read()


def stop_by_rpc(node):
    node.rpc("stop")


def flush(node):
    # The statistics of the coins flush the chain state first; the node may stop before
    # it answers.
    try:
        node.rpc("gettxoutsetinfo")
    except Exception:
        pass


def failing_wallet_writes(node):
    for _ in range(5):
        try:
            node.rpc("getnewaddress")
        except Exception:
            break
    node.rpc("stop")


def check_wallet(node, name, addresses, balance):
    log = node.run_log()
    for text in ("salvage", "Salvage", "corrupt"):
        check(text not in log, "%s: the next start loads the wallet without salvage (%r in its log)" % (name, text))
    check_wallet_kept(node, name, addresses, balance)


def run_case(node, name, action, addresses):
    """Fills the disk, runs action and waits for the node's end; then the space comes back."""
    node.start()
    # Handed out before the disk fills: the next start must still know them.
    addresses += [node.rpc("getnewaddress") for _ in range(3)]
    balance = amount(node.rpc("getbalance"))
    offset = os.path.getsize(node.stderr_path)
    filler = fill(node.netdir)
    action(node)
    status = node.wait_for_exit(timeout=60)
    os.remove(filler)
    shown = stderr_since(node, offset)
    check(status != 0, "%s: exit status %d after a stop that the full disk forced" % (name, status))
    check(LOW in shown and "Error: Error:" not in shown, "%s: the message, once captioned: %r" % (name, shown))

    node.start()
    check_wallet(node, name, addresses, balance)
    node.stop()
    print("%-32s exit %d, %s" % (name, status, shown.strip().splitlines()[0]), flush=True)


def salvage_on_a_full_disk(node, addresses, balance):
    """A damaged wallet.dat on a full disk: the start says the salvage needs space and
    keeps the file as it was; with space back the next start salvages it whole."""
    path = os.path.join(node.netdir, "wallet.dat")
    with open(path, "rb") as f:
        damaged = flip_bits(f.read())
    with open(path, "wb") as f:
        f.write(damaged)
    filler = fill(node.netdir)
    try:
        shown = node.start_expecting_failure()
    finally:
        os.remove(filler)
    lines = [line for line in shown.splitlines() if line.strip()]
    check(len(lines) == 1 and "its salvage needs more free space" in lines[0] and "No space left" in lines[0],
          "a salvage on a full disk: the message, %r" % lines)
    with open(path, "rb") as f:
        check(f.read() == damaged, "a salvage on a full disk keeps wallet.dat as it was")
    check(not [name for name in os.listdir(node.netdir) if name.startswith("wallet.") and name.endswith(".bak")],
          "a salvage on a full disk sets nothing aside")
    node.start()
    check("wallet.dat corrupt, data salvaged" in node.run_log(), "with space back the salvage runs")
    check_wallet_kept(node, "salvaged once space was back", addresses, balance)
    node.stop()
    print("%-32s %s" % ("a salvage on a full disk", lines[0][:120]), flush=True)


def mint_on_a_full_disk(env):
    """A zerocoin mint that the full disk keeps out of the wallet file: the reply names the
    write failure, and with space back the wallet holds what it held and mints."""
    node = env.add_node(extra_args=ARGS, start=False)
    mount_tmpfs(node.netdir, TMPFS_MIB)
    try:
        node.start()
        clock = MockClock([node], int(time.time()) - 80 * STAKE_SPACING, STAKE_SPACING)
        mint_on_staked_chain(node, clock, [(ZEROCOIN_START_HEIGHT, 5)])
        stake_to(node, clock, ZEROCOIN_START_HEIGHT + 2)
        held = (amount(node.rpc("getbalance")), node.rpc("getzerocoinbalance")["Total"])
        filler = fill(node.netdir)
        # The log may still take a write or two in space it holds already.
        refusal = None
        for _ in range(5):
            try:
                node.rpc("mintzerocoin", 1)
            except RPCError as e:
                refusal = e.message
                break
        os.remove(filler)
        check(refusal is not None and "could not be written to the wallet file" in refusal and
              "already spent" not in refusal, "a mint on a full disk: the refusal names the write, %r" % refusal)
        if node.running():
            node.stop()
        else:
            node.wait_for_exit()
        node.start()
        clock.set()
        held_after = (amount(node.rpc("getbalance")), node.rpc("getzerocoinbalance")["Total"])
        check(held_after[0] <= held[0] and held_after[1] >= held[1],
              "a mint on a full disk: the wallet holds what it held, %r then %r" % (held, held_after))
        node.rpc("mintzerocoin", 1)
        node.stop()
        print("%-32s %s" % ("a mint on a full disk", refusal[:120]), flush=True)
    finally:
        node.kill()
        unmount(node.netdir)


def fresh_data_directory_low_on_space(env):
    """A new data directory with the checks' minimum free and a little more, not enough for
    the first block file: the one message, no rebuild question."""
    node = env.add_node(start=False)
    mount_tmpfs(node.netdir, 64)
    try:
        shown = node.start_expecting_failure()
        check_equal([line for line in shown.splitlines() if line.strip()], [LOW],
                    "a new data directory with 14 MiB above the minimum free")
    finally:
        unmount(node.netdir)


def test(env):
    node = env.add_node(extra_args=ARGS, start=False)
    mount_tmpfs(node.netdir, TMPFS_MIB)
    try:
        node.start()
        node.rpc("generate", 30)
        addresses = [node.rpc("getnewaddress", "label %d" % i) for i in range(3)]
        for i, address in enumerate(addresses):
            node.rpc("sendtoaddress", address, 5 + i)
        node.rpc("generate", 1)
        node.stop()
        for name, action in (("stop on a full disk", stop_by_rpc), ("a flush on a full disk", flush),
                             ("wallet writes on a full disk", failing_wallet_writes)):
            run_case(node, name, action, addresses)
        node.start()
        balance = amount(node.rpc("getbalance"))
        node.stop()
        salvage_on_a_full_disk(node, addresses, balance)
    finally:
        node.kill()
        unmount(node.netdir)
    mint_on_a_full_disk(env)
    fresh_data_directory_low_on_space(env)


if __name__ == "__main__":
    main(test, timeout=280)
