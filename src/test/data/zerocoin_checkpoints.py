#!/usr/bin/env python3
"""The accumulator checkpoints of the zerocoin regression-test chain, computed from the
fixed chain coins (zerocoin_chain_coins.h) and the rules alone, with Python's integers
and hashlib:

- coin i is minted at height 300 + 3i (test/regtestchainfile.h);
- below height 300 a block's checkpoint is zero; off multiples of 10 it is the previous
  block's; at a multiple of 10, H, the mints of blocks H-20 to H-11 are added to the
  accumulators of the previous checkpoint (each accumulator starts at the base 31^2 mod N
  and is raised to every coin value of its denomination), and the checkpoint stays the
  previous one when that window holds no mint;
- the checkpoint is eight 32-bit checksums, denomination 1 in the most significant word
  to 5000 in the least; the checksum of a value is the first four bytes, little endian,
  of the double SHA-256 of its compact-size length and its little-endian magnitude bytes
  (with a zero byte added when the top bit is set).

    python3 zerocoin_checkpoints.py [LAST]         prints "height checkpoint" lines
    python3 zerocoin_checkpoints.py --header LAST  writes zerocoin_chain_checkpoints.h
    python3 zerocoin_checkpoints.py --check FILE   exit 0 when FILE is what --header (or
                                                   --witnesses) writes
    python3 zerocoin_checkpoints.py --witnesses    writes zerocoin_chain_witnesses.h

A coin's witness at a stop height is the base raised to every other coin of its
denomination minted below that height (the accumulator of the checkpoint ten blocks
higher, the coin left out).
"""

import hashlib
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DENOMINATIONS = [1, 5, 10, 50, 100, 500, 1000, 5000]
START_HEIGHT = 300
V2_HEIGHT = 300
DEFAULT_LAST = 360


def modulus():
    text = open(os.path.join(HERE, "..", "..", "chainparams.cpp")).read()
    body = text[text.index("ZEROCOIN_MODULUS ="):]
    body = body[:body.index(";")]
    return int("".join(re.findall(r'"(\d+)"', body)))


def coins():
    text = open(os.path.join(HERE, "zerocoin_chain_coins.h")).read()
    entries = re.findall(r'\{(\d+), "([0-9a-f]+)",\s*"([0-9a-f]+)",\s*"([0-9a-f]+)",\s*"([0-9a-f]+)"\}', text)
    return [(int(d), int(value, 16)) for d, _secret, _serial, _randomness, value in entries]


def compact_size(n):
    if n < 253:
        return bytes([n])
    if n <= 0xffff:
        return b"\xfd" + n.to_bytes(2, "little")
    return b"\xfe" + n.to_bytes(4, "little")


def stream_form(value):
    if value == 0:
        return compact_size(0)
    magnitude = value.to_bytes((value.bit_length() + 7) // 8, "little")
    if magnitude[-1] & 0x80:
        magnitude += b"\x00"
    return compact_size(len(magnitude)) + magnitude


def checksum(value):
    digest = hashlib.sha256(hashlib.sha256(stream_form(value)).digest()).digest()
    return int.from_bytes(digest[:4], "little")


def checkpoints(last):
    n = modulus()
    base = pow(31, 2, n)
    mints = {}
    for i, (denomination, value) in enumerate(coins()):
        mints.setdefault(START_HEIGHT + 3 * i, []).append((denomination, value))
    accumulators = {d: base for d in DENOMINATIONS}
    result = {}
    checkpoint = 0
    for height in range(1, last + 1):
        if height < V2_HEIGHT:
            checkpoint = 0
        elif height % 10 == 0:
            window = [m for h in range(height - 20, height - 10) if h >= START_HEIGHT for m in mints.get(h, [])]
            for denomination, value in window:
                accumulators[denomination] = pow(accumulators[denomination], value, n)
            if window:
                checkpoint = 0
                for d in DENOMINATIONS:
                    checkpoint = (checkpoint << 32) | checksum(accumulators[d])
        result[height] = checkpoint
    return result


WITNESS_CASES = [(coin, stop) for coin in (0, 1, 4, 7, 9) for stop in (310, 330, 340)]


def witness(index, stop):
    n = modulus()
    value = pow(31, 2, n)
    mints = 0
    all_coins = coins()
    for i, (denomination, coin) in enumerate(all_coins):
        if i != index and denomination == all_coins[index][0] and START_HEIGHT + 3 * i < stop:
            value = pow(value, coin, n)
            mints += 1
    return value, mints


def witness_header():
    lines = ["// Witnesses of the zerocoin regression-test chain's coins at stop heights, written by",
             "// zerocoin_checkpoints.py --witnesses from the chain coins and the rules.",
             "",
             "#ifndef ZELQUENT_TEST_DATA_ZEROCOIN_CHAIN_WITNESSES_H",
             "#define ZELQUENT_TEST_DATA_ZEROCOIN_CHAIN_WITNESSES_H",
             "",
             "struct ZerocoinChainWitness {",
             "    int nCoin;",
             "    int nHeightStop;",
             "    int nMints;",
             "    const char* pszWitness;",
             "};",
             "",
             "static const ZerocoinChainWitness ZEROCOIN_CHAIN_WITNESSES[] = {"]
    for index, stop in WITNESS_CASES:
        value, mints = witness(index, stop)
        lines.append('    {%d, %d, %d, "%x"},' % (index, stop, mints, value))
    lines += ["};", "", "#endif // ZELQUENT_TEST_DATA_ZEROCOIN_CHAIN_WITNESSES_H", ""]
    return "\n".join(lines)


def header(last):
    lines = ["// The accumulator checkpoints of the zerocoin regression-test chain, heights 280 to %d," % last,
             "// written by zerocoin_checkpoints.py --header %d from the chain coins and the rules." % last,
             "",
             "#ifndef ZELQUENT_TEST_DATA_ZEROCOIN_CHAIN_CHECKPOINTS_H",
             "#define ZELQUENT_TEST_DATA_ZEROCOIN_CHAIN_CHECKPOINTS_H",
             "",
             "struct ZerocoinChainCheckpoint {",
             "    int nHeight;",
             "    const char* pszCheckpoint;",
             "};",
             "",
             "static const ZerocoinChainCheckpoint ZEROCOIN_CHAIN_CHECKPOINTS[] = {"]
    for height, checkpoint in sorted(checkpoints(last).items()):
        if height >= 280:
            lines.append('    {%d, "%064x"},' % (height, checkpoint))
    lines += ["};", "", "#endif // ZELQUENT_TEST_DATA_ZEROCOIN_CHAIN_CHECKPOINTS_H", ""]
    return "\n".join(lines)


def main(argv):
    if len(argv) >= 2 and argv[1] == "--header":
        sys.stdout.write(header(int(argv[2]) if len(argv) > 2 else DEFAULT_LAST))
        return 0
    if len(argv) == 2 and argv[1] == "--witnesses":
        sys.stdout.write(witness_header())
        return 0
    if len(argv) == 3 and argv[1] == "--check":
        text = open(argv[2]).read()
        match = re.search(r"heights 280 to (\d+)", text)
        expected = witness_header() if "ZEROCOIN_CHAIN_WITNESSES" in text else match and header(int(match.group(1)))
        if expected != text:
            print("%s is not what the rules give" % argv[2])
            return 1
        print("checkpoints match")
        return 0
    last = int(argv[1]) if len(argv) > 1 else DEFAULT_LAST
    for height, checkpoint in sorted(checkpoints(last).items()):
        if height >= 280:
            print("%d %064x" % (height, checkpoint))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
