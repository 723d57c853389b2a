#!/usr/bin/env python3
"""Computes the coin-set statistics of a coins database dump, independently of the node.

Input (argument 1): one record per line, "<key hex> <value hex>", in the database's key
order. Output: five lines: the serialized-set hash (as uint256 hex, most significant byte
first), the number of coin records, of unspent outputs, the serialized size and the total
amount.

The hash is the double SHA-256 of: the best-block hash (value of key 'B', 32 raw bytes),
then per 'c' record in key order: the txid (32 bytes of the key after 'c'), VarInt
version, one byte 'c' (coinbase) or 'n', VarInt height, for each unspent output i:
VarInt(i + 1), 8-byte little-endian amount, compact-size script length and script; then
VarInt 0.
"""

import hashlib
import struct
import sys

# secp256k1 field prime: an uncompressed key is rebuilt from x and the parity of y.
P = 2**256 - 2**32 - 977


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise ValueError("record ends early")
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def varint(self):
        n = 0
        while True:
            ch = self.take(1)[0]
            n = (n << 7) | (ch & 0x7F)
            if ch & 0x80:
                n += 1
            else:
                return n


def write_varint(n):
    digits = [n & 0x7F]
    while n > 0x7F:
        n = (n >> 7) - 1
        digits.append((n & 0x7F) | 0x80)
    return bytes(reversed(digits))


def compact_size(n):
    if n < 253:
        return bytes([n])
    if n <= 0xFFFF:
        return b"\xfd" + struct.pack("<H", n)
    if n <= 0xFFFFFFFF:
        return b"\xfe" + struct.pack("<I", n)
    return b"\xff" + struct.pack("<Q", n)


def decompress_amount(x):
    if x == 0:
        return 0
    x -= 1
    e = x % 10
    x //= 10
    if e < 9:
        d = x % 9 + 1
        x //= 9
        n = x * 10 + d
    else:
        n = x + 1
    return n * 10**e


def decompress_script(r):
    code = r.varint()
    if code == 0:
        return b"\x76\xa9\x14" + r.take(20) + b"\x88\xac"
    if code == 1:
        return b"\xa9\x14" + r.take(20) + b"\x87"
    if code in (2, 3):
        return b"\x21" + bytes([code]) + r.take(32) + b"\xac"
    if code in (4, 5):
        xb = r.take(32)
        x = int.from_bytes(xb, "big")
        y = pow((pow(x, 3, P) + 7) % P, (P + 1) // 4, P)
        if y % 2 != code - 4:
            y = P - y
        return b"\x41\x04" + xb + y.to_bytes(32, "big") + b"\xac"
    return r.take(code - 6)


def parse_coins(value):
    """(version, coinbase, height, [(index, amount, script)]) of a stored record."""
    r = Reader(value)
    version = r.varint()
    code = r.varint()
    coinbase = bool(code & 1)
    avail = [bool(code & 4), bool(code & 8)]
    mask_code = code // 16 + (0 if code & 12 else 1)
    while mask_code > 0:
        byte = r.take(1)[0]
        avail.extend(bool(byte & (1 << i)) for i in range(8))
        if byte:
            mask_code -= 1
    outputs = []
    for i, present in enumerate(avail):
        if present:
            amount = decompress_amount(r.varint())
            outputs.append((i, amount, decompress_script(r)))
    height = r.varint()
    if r.pos != len(value):
        raise ValueError("trailing bytes in a coins record")
    # The height is a signed 32-bit value stored through its unsigned image.
    if height >= 2**31:
        height -= 2**32
    if version >= 2**31:
        version -= 2**32
    return version, coinbase, height, outputs


def main():
    records = []
    with open(sys.argv[1], encoding="ascii") as f:
        for line in f:
            if line.strip():
                key, value = line.split()
                records.append((bytes.fromhex(key), bytes.fromhex(value)))

    best = next((v for k, v in records if k == b"B"), bytes(32))
    stream = bytearray(best)
    n_tx = n_out = n_size = total = 0
    for key, value in records:
        if key[:1] != b"c":
            continue
        version, coinbase, height, outputs = parse_coins(value)
        stream += key[1:33]
        stream += write_varint(version & 0xFFFFFFFF)
        stream += b"c" if coinbase else b"n"
        stream += write_varint(height & 0xFFFFFFFF)
        n_tx += 1
        for index, amount, script in outputs:
            n_out += 1
            stream += write_varint(index + 1)
            stream += struct.pack("<q", amount) + compact_size(len(script)) + script
            total += amount
        n_size += 32 + len(value)
        stream += write_varint(0)

    digest = hashlib.sha256(hashlib.sha256(bytes(stream)).digest()).digest()
    print(digest[::-1].hex())
    print(n_tx)
    print(n_out)
    print(n_size)
    print(total)


if __name__ == "__main__":
    main()
