#!/usr/bin/env python3
"""Independent model of the stake modifier over the synthetic chain of
stakemodifier_tests.cpp (ReferenceChain): prints the modifier and the checksum that
the test pins at a few heights. Run it after changing that chain."""
import hashlib

GENESIS_HEX = "00000bf73459c1203e90c74b5a6ef06ab073dae7302138981edf2e284632ca43"
START_VALUE = int.from_bytes(hashlib.sha256(b"stakemodifier").digest()[:8], "little")
SECTIONS = [3780 // (189 - 2 * n) for n in range(64)]
SELECTION_INTERVAL = sum(SECTIONS)
T0 = 1600000000


def dsha(b):
    return hashlib.sha256(hashlib.sha256(b).digest()).digest()


def as_number(b):
    return int.from_bytes(b, "little")


class Entry:
    pass


def chain(n):
    entries = []
    for i in range(n + 1):
        e = Entry()
        e.height = i
        if i == 0:
            e.hash = bytes.fromhex(GENESIS_HEX)[::-1]
            e.time = T0
            e.pos = False
        else:
            e.hash = hashlib.sha256(b"entry%d" % i).digest()
            # 60-second blocks, then 15-second blocks so that windows hold more than
            # 64 candidates; a little jitter that sometimes goes backwards.
            base = entries[-1].time + (60 if i <= 100 else 15)
            e.time = base + (i * 37 % 11) - 5
            e.pos = i % 3 == 0
        entries.append(e)
    return entries


def compute(entries):
    for i, e in enumerate(entries):
        e.flags = 1 if e.pos else 0
        if i > 0 and e.hash[0] & 1:
            e.flags |= 2
        generated, modifier = next_modifier(entries, i)
        e.modifier = modifier
        if generated:
            e.flags |= 4
        prev = entries[i - 1].checksum.to_bytes(4, "little") if i > 0 else b""
        data = prev + e.flags.to_bytes(4, "little") + bytes(32) + e.modifier.to_bytes(8, "little")
        e.checksum = int.from_bytes(dsha(data)[28:32], "little")


def next_modifier(entries, i):
    if i == 0:
        return True, 0
    prev = entries[i - 1]
    if prev.height == 0:
        return True, START_VALUE
    j = i - 1
    while j > 0 and not entries[j].flags & 4:
        j -= 1
    last_modifier, last_time = entries[j].modifier, entries[j].time
    if last_time // 60 >= prev.time // 60:
        return False, last_modifier
    start = (prev.time // 60) * 60 - SELECTION_INTERVAL
    candidates = []
    j = i - 1
    while j >= 0 and entries[j].time >= start:
        candidates.append(entries[j])
        j -= 1
    candidates.sort(key=lambda e: (e.time, as_number(e.hash)))
    selected = set()
    modifier = 0
    stop = start
    for rnd in range(min(64, len(candidates))):
        stop += SECTIONS[rnd]
        best = None
        best_hash = 0
        for c in candidates:
            if best is not None and c.time > stop:
                break
            if c.height in selected:
                continue
            h = as_number(dsha(c.hash + last_modifier.to_bytes(8, "little")))
            if c.pos:
                h >>= 32
            if best is None or h < best_hash:
                best, best_hash = c, h
        modifier |= (best.hash[0] & 1) << rnd
        selected.add(best.height)
    return True, modifier


entries = chain(300)
compute(entries)
print("start value 0x%016x" % START_VALUE)
for h in (2, 50, 100, 150, 300):
    e = entries[h]
    print("height %d: modifier 0x%016x generated %d checksum 0x%08x" % (h, e.modifier, (e.flags >> 2) & 1, e.checksum))
