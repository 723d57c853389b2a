#!/usr/bin/env python3
"""Writes pow_cases.h: expected difficulty targets, block proofs and block trusts.

The values are computed here with Python's unbounded integers, straight from the
written rules, independently of the C++ code that the table then checks:

    python3 src/test/data/gen_pow_cases.py > src/test/data/pow_cases.h

Standard library only; the cases are fixed (a seeded generator), so the output is the
same on every run.
"""

import random

M = 1 << 256  # every target operation is modulo 2^256
U32 = 1 << 32

# Network parameters: network id, proof-of-work limit, target spacing, last
# proof-of-work height.
NETWORKS = {
    "MAIN": (0, (M - 1) >> 20, 180, 10000),
    "TESTNET": (1, (M - 1) >> 20, 180, 200),
    "REGTEST": (2, (M - 1) >> 1, 60, 250),
}


def set_compact(c):
    """uint256::SetCompact: (value, negative, overflow)."""
    size = c >> 24
    word = c & 0x007FFFFF
    if size <= 3:
        word >>= 8 * (3 - size)
        value = word
    else:
        value = (word << (8 * (size - 3))) % M
    negative = word != 0 and (c & 0x00800000) != 0
    overflow = word != 0 and (size > 34 or (word > 0xFF and size > 33) or (word > 0xFFFF and size > 32))
    return value, negative, overflow


def get_compact(value, negative=False):
    """uint256::GetCompact."""
    size = (value.bit_length() + 7) // 8
    if size <= 3:
        mantissa = (value & 0xFFFFFFFF) << (8 * (3 - size))
    else:
        mantissa = (value >> (8 * (size - 3))) & 0xFFFFFFFF
    if mantissa & 0x00800000:
        mantissa >>= 8
        size += 1
    assert mantissa & ~0x007FFFFF == 0 and size < 256
    compact = mantissa | (size << 24)
    if negative and (mantissa & 0x007FFFFF):
        compact |= 0x00800000
    return compact


def next_work_required(network, height, entries):
    """entries: (nTime, nBits) from the previous block back; height: the previous
    block's height, or None for no previous block."""
    net_id, limit, spacing, last_pow_height = NETWORKS[network]
    if network == "REGTEST" and height is not None:
        return entries[0][1]
    if height is None or height < 24:
        return get_compact(limit)

    if height > last_pow_height:
        # Proof of stake: target * (2340 + 2 * S) / 2460, S the spacing to the parent
        # (negative counts as 1), the factor a 32-bit number; 0 or above the cap -> cap.
        cap = (M - 1) >> 24
        s = entries[0][0] - entries[1][0]
        if s < 0:
            s = 1
        factor = (2340 + 2 * s) % U32
        new = (set_compact(entries[0][1])[0] * factor) % M // 2460
        if new == 0 or new > cap:
            new = cap
        return get_compact(new)

    # Proof of work: the running average of up to 24 targets, heights above 0.
    average = 0
    actual = 0
    k = 0
    previous_time = None
    for i, (ntime, nbits) in enumerate(entries):
        if k == 24 or height - i <= 0:
            break
        k += 1
        target = set_compact(nbits)[0]
        if k == 1:
            average = target
        else:
            average = ((average * k) % M + target) % M // (k + 1)
        if previous_time is not None:
            actual += previous_time - ntime
        previous_time = ntime
    target_timespan = k * spacing
    actual = max(actual, target_timespan // 3)  # positive, so floor is truncation
    actual = min(actual, 3 * target_timespan)
    new = (average * (actual % U32)) % M // target_timespan
    if new > limit:
        new = limit
    return get_compact(new)


def block_proof(nbits):
    target, negative, overflow = set_compact(nbits)
    if negative or overflow or target == 0:
        return 0
    return M // (target + 1)


def block_trust(nbits, proof_of_stake):
    target = set_compact(nbits)[0]
    if target == 0:
        return 0
    if proof_of_stake:
        return M // (target + 1)
    trust = ((M - 1) >> 20) // (target + 1)
    return 1 if trust <= 1 else trust


def random_compact(rng, low_size=0x1a, high_size=0x1e):
    """A positive compact target with a normal mantissa."""
    return (rng.randint(low_size, high_size) << 24) | rng.randint(0x008000, 0x7FFFFF)


def pow_chain(rng, n, first_time, spacing_fn, bits_fn):
    """n entries from the newest back: times decreasing by spacing_fn()."""
    entries = []
    t = first_time
    for i in range(n):
        entries.append((t % U32, bits_fn(i)))
        t -= spacing_fn(i)
    return entries


def cases():
    rng = random.Random(20240615)
    out = []

    def add(comment, network, height, entries):
        out.append((comment, network, height, entries, next_work_required(network, height, entries)))

    t0 = 1623089845
    limit_bits = get_compact(NETWORKS["MAIN"][1])

    add("no previous block: the limit", "MAIN", None, [])
    add("height 23: the limit", "MAIN", 23, [(t0, 0x1b0404cb)])
    add("regtest keeps the previous target", "REGTEST", 500, [(t0, 0x1d00ffff), (t0 - 5000, 0x1c123456)])
    add("regtest below height 24 keeps it too", "REGTEST", 3, [(t0, 0x207fffff)])

    same = lambda i: 0x1c0ffff0
    add("height 24, exact spacing, one target", "MAIN", 24, pow_chain(rng, 24, t0, lambda i: 180, same))
    add("equal times: timespan clamped up to T/3", "MAIN", 5000, pow_chain(rng, 24, t0, lambda i: 0, same))
    add("fast blocks below T/3", "MAIN", 5000, pow_chain(rng, 24, t0, lambda i: 10, same))
    add("slow blocks above 3T", "MAIN", 5000, pow_chain(rng, 24, t0, lambda i: 2000, same))
    add("times going backwards", "MAIN", 5000, pow_chain(rng, 24, t0, lambda i: -30, same))
    add("slow blocks at the limit stay at the limit", "MAIN", 700, pow_chain(rng, 24, t0, lambda i: 600, lambda i: limit_bits))
    add("last proof-of-work height uses the average", "MAIN", 10000,
        pow_chain(rng, 24, t0, lambda i: 170, lambda i: 0x1b00f000 + i * 0x100))
    add("huge targets: the average wraps modulo 2^256", "MAIN", 3000,
        pow_chain(rng, 24, t0, lambda i: 180, lambda i: 0x207fffff if i % 2 else 0x2100ffff))
    add("negative and overflowing compacts read as magnitudes", "MAIN", 3000,
        pow_chain(rng, 24, t0, lambda i: 200, lambda i: [0x1c8fffff, 0x23012345, 0x1d00ffff][i % 3]))
    add("testnet proof of work at its last height", "TESTNET", 200,
        pow_chain(rng, 24, t0, lambda i: 150, lambda i: random_compact(rng)))
    for n in range(16):
        spacing = rng.choice([1, 60, 179, 180, 181, 400, 900])
        add("random proof-of-work window %d" % n, "MAIN", rng.randint(24, 10000),
            pow_chain(rng, 24, t0 + n * 1000, lambda i: max(0, spacing + rng.randint(-spacing, spacing)),
                      lambda i: random_compact(rng)))

    def pos(comment, network, height, spacing, nbits, t=t0):
        add(comment, network, height, [(t % U32, nbits), ((t - spacing) % U32, 0x1c00ffff)])

    pos("first proof-of-stake height, exactly 60 s: target kept", "MAIN", 10001, 60, 0x1c0ffff0)
    pos("120 s: raised by 2580/2460", "MAIN", 10001, 120, 0x1c0ffff0)
    pos("equal times: lowered by 2340/2460", "MAIN", 20000, 0, 0x1c0ffff0)
    pos("parent later: counts as one second", "MAIN", 20000, -77, 0x1c0ffff0)
    pos("tiny target rounds to 0: the cap", "MAIN", 20000, 60, 0x01010000)
    pos("above the cap: the cap", "MAIN", 20000, 600, 0x1e00ffff)
    pos("factor wraps at 32 bits", "MAIN", 20000, 0xFFFFFFFF, 0x1c0ffff0, t=0xFFFFFFFF)
    pos("negative compact read as its magnitude", "MAIN", 20000, 45, 0x1c8ffff0)
    pos("testnet proof of stake above height 200", "TESTNET", 201, 30, 0x1b0fffff)
    for n in range(10):
        pos("random proof-of-stake step %d" % n, "MAIN", rng.randint(10001, 2000000),
            rng.randint(-100, 100000), random_compact(rng, 0x18, 0x1d), t=t0 + n)
    return out


def proof_cases():
    rng = random.Random(7)
    bits = [
        0x00000000, 0x01003456, 0x01123456, 0x02008000, 0x03000001, 0x04923456, 0x05009234,
        0x1d00ffff, 0x1e0fffff, 0x1e100000, 0x1f00ffff, 0x207fffff, 0x2100ffff, 0x22000100,
        0x220000ff, 0xff123456, 0x1c8fffff, 0x1a0bad00,
    ]
    bits += [random_compact(rng, 0x03, 0x20) for _ in range(12)]
    return [(b, block_proof(b), block_trust(b, False), block_trust(b, True)) for b in bits]


def main():
    print("// Generated by src/test/data/gen_pow_cases.py; do not edit.")
    print("#ifndef ZELQUENT_TEST_DATA_POW_CASES_H")
    print("#define ZELQUENT_TEST_DATA_POW_CASES_H")
    print()
    print("#include <cstdint>")
    print()
    print("struct NextWorkCase {")
    print("    const char* comment;")
    print("    int nNetwork;         // CBaseChainParams::Network")
    print("    int nHeight;          // of the previous block; -1: no previous block")
    print("    int nEntries;         // entries given, from the previous block back")
    print("    uint32_t nTime[24];")
    print("    uint32_t nBits[24];")
    print("    uint32_t nExpected;")
    print("};")
    print()
    print("static const NextWorkCase nextWorkCases[] = {")
    for comment, network, height, entries, expected in cases():
        times = ", ".join("%uu" % t for t, _ in entries) or "0"
        bits = ", ".join("0x%08xu" % b for _, b in entries) or "0"
        print('    {"%s", %d, %d, %d,' % (comment, NETWORKS[network][0], -1 if height is None else height, len(entries)))
        print("     {%s}," % times)
        print("     {%s}," % bits)
        print("     0x%08xu}," % expected)
    print("};")
    print()
    print("struct BlockProofCase {")
    print("    uint32_t nBits;")
    print("    const char* proof;      // hex, most significant first")
    print("    const char* trustWork;  // proof-of-work block")
    print("    const char* trustStake; // proof-of-stake block")
    print("};")
    print()
    print("static const BlockProofCase blockProofCases[] = {")
    for b, proof, trust_work, trust_stake in proof_cases():
        print('    {0x%08xu, "%064x", "%064x", "%064x"},' % (b, proof, trust_work, trust_stake))
    print("};")
    print()
    print("#endif // ZELQUENT_TEST_DATA_POW_CASES_H")


if __name__ == "__main__":
    main()
