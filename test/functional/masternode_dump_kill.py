#!/usr/bin/env python3
"""SIGKILL during the shutdown's cache dumps. A node lists masternodes held here and keeps
their payment votes, so that mncache.dat and mnpayments.dat have content; then, run after
run (ZELQ_DUMP_KILL_RUNS, default 24), it is asked to stop and killed: in turns at a random
point of the whole shutdown, or a few milliseconds after its log shows the first dump
starting. Every restart reads each cache file whole (ReadOk: "Loaded info from ...", never
"Error reading ...", nothing moved aside to .bad) with the list and the votes it held, the
file the kill interrupted being the previous one. A start-up that fails before the caches
are read (a tip from the future) leaves both files untouched. The runs' outcomes (files replaced or
kept) are printed: the dumps of a small store take a few milliseconds of a shutdown of
about a second, so the log-triggered kills are what lands inside them."""

import os
import random
import re
import signal
import time

from daemon import check, check_equal, handshaken_peer, main, require_chain, wait_until
from support import masternodes

RUNS = int(os.environ.get("ZELQ_DUMP_KILL_RUNS", "24"))
LISTED = 3
VOTE_HEIGHTS = 19  # getmasternodewinners shows up to the tip + 19
CACHES = ("mncache.dat", "mnpayments.dat")
DUMP_START = "Verifying mncache.dat format..."


def loaded_summaries(node):
    """What this run's log says each cache file loaded: {file: summary line}; fails on a
    refused file."""
    log = node.run_log()
    for name in CACHES:
        check("Error reading %s" % name not in log, "node0 reads %s: %s" % (name, log[-2000:]))
    summaries = {}
    for name in CACHES:
        match = re.search(r"Loaded info from %s +\d+ms\n(?:\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)? *([^\n]*)\n" % re.escape(name), log)
        check(match is not None, "node0 loads %s" % name)
        summaries[name] = match.group(1).strip()
    return summaries


def file_state(node):
    """(size, modification time in ns) of each cache file."""
    state = {}
    for name in CACHES:
        st = os.stat(os.path.join(node.netdir, name))
        state[name] = (st.st_size, st.st_mtime_ns)
    return state


def cache_bytes(node):
    contents = []
    for name in CACHES:
        with open(os.path.join(node.netdir, name), "rb") as f:
            contents.append(f.read())
    return contents


def stray_files(node):
    return sorted(f for f in os.listdir(node.netdir) if f.endswith(".bad"))


def temp_files(node):
    return sorted(f for f in os.listdir(node.netdir)
                  if any(re.fullmatch(re.escape(name) + r"\.[0-9a-f]{4}", f) for name in CACHES))


def test(env):
    a = env.add_node(["-debug=masternode"])
    require_chain(a)
    a.rpc("generate", 101)
    listed = [masternodes.Masternode(a, 51600 + i) for i in range(LISTED)]
    a.rpc("generate", 21)
    signed = a.rpc("getblock", a.rpc("getbestblockhash"))["time"] + 60
    now = signed + 600
    a.rpc("setmocktime", now)
    for mn in listed:
        sent = a.rpc("relaymasternodebroadcast", mn.broadcast(masternodes.ping_block(a), signed).hex())
        check(sent.startswith("Masternode broadcast sent"), "the relay's answer: %r" % sent)
    wait_until(lambda: len(a.rpc("listmasternodes")) == LISTED, what="node0 to list the masternodes")

    # Votes of each masternode for the next heights.
    tip = a.rpc("getblockcount")
    payee = masternodes.pay_to_address_script(listed[0].keys.collateral_address)
    with handshaken_peer(a) as peer:
        for height in range(tip + 1, tip + 1 + VOTE_HEIGHTS):
            for mn in listed:
                peer.send_message("mnw", mn.vote(height, payee))
        wait_until(lambda: sum(e["winner"]["nVotes"] for e in a.rpc("getmasternodewinners")
                               if isinstance(e["winner"], dict)) == LISTED * VOTE_HEIGHTS,
                   what="node0 to store the votes")
    a.stop()
    a.start()
    expected = loaded_summaries(a)
    check(expected["mncache.dat"].startswith("Masternodes: %d," % LISTED), "the list loaded: %r" % expected)
    check_equal(expected["mnpayments.dat"], "Votes: %d, Blocks: %d" % (LISTED * VOTE_HEIGHTS, VOTE_HEIGHTS),
                "the votes loaded")

    rng = random.Random(os.environ.get("ZELQ_DUMP_KILL_SEED"))
    clean_seconds = None
    outcomes = {}
    for run in range(RUNS):
        # The mocked clock keeps the entries' pings current across the restarts.
        a.rpc("setmocktime", now)
        before = file_state(a)
        started = time.monotonic()
        check_equal(a.rpc("stop"), "ZELQuent server stopping", "stop reply")
        if run == 0:
            # The first run stops cleanly: it measures the shutdown the random kills fall into.
            check_equal(a.wait_for_exit(), 0, "node0 exit status")
            clean_seconds = time.monotonic() - started
        elif run % 2:
            time.sleep(rng.uniform(0, clean_seconds))
        else:
            deadline = time.monotonic() + 30
            while DUMP_START not in a.run_log() and a.running() and time.monotonic() < deadline:
                time.sleep(0.0005)
            time.sleep(rng.uniform(0, 0.005))
        if a.running():
            a.process.send_signal(signal.SIGKILL)
        a.wait_for_exit()
        after = file_state(a)
        outcome = tuple("replaced" if after[name] != before[name] else "kept" for name in CACHES)
        outcomes[outcome] = outcomes.get(outcome, 0) + 1

        a.start()
        check_equal(loaded_summaries(a), expected, "run %d: what the caches load" % run)
        check_equal(stray_files(a), [], "run %d: no cache file moved aside" % run)
        check_equal(len(a.rpc("listmasternodes")), LISTED, "run %d: the listed masternodes" % run)
    print("dump kills: clean shutdown %.2f s; %d runs, (mncache.dat, mnpayments.dat) outcomes %s; %d temporary "
          "files left by the kills" % (clean_seconds, RUNS, outcomes, len(temp_files(a))))

    # A start-up that ends before the caches are read (here: a tip three hours ahead of the
    # clock) leaves the files as they were.
    a.rpc("setmocktime", now + 3 * 3600)
    a.rpc("generate", 1)
    a.stop()
    before = cache_bytes(a)
    a.start_expecting_failure()
    check("appears to be from the future" in a.run_log(), "the start-up fails on the tip from the future")
    check(cache_bytes(a) == before, "the cache files after a start-up that failed before reading them")


if __name__ == "__main__":
    main(test, timeout=280)
