#!/usr/bin/env python3
"""Independent checks of the wallet storage, written from the record layouts and public
standards rather than from the code:

- the pass-phrase derivation (EVP_BytesToKey over SHA-512) against a hashlib model;
- AES-256-CBC encryption against `openssl enc`;
- the bytes of every record kind against `db5.3_dump -p` of a file the code wrote;
- salvage of sample wallets with flipped bytes in transaction pages, ten seeds, both
  modes: the logged counts add up, match a count of `db5.3_dump -r` and `-R` of the same
  file per record type, and no key record is lost.

    walletdb_models.py <walletdb_tool>

Prints "N passed, N failed" and exits non-zero on a failure.
"""

import hashlib
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile

TOOL = sys.argv[1] if len(sys.argv) > 1 else None
RESULTS = {"passed": 0, "failed": 0}


def check(what, cond, detail=""):
    if cond:
        RESULTS["passed"] += 1
    else:
        RESULTS["failed"] += 1
        print("FAIL: %s %s" % (what, detail))


def tool(*args):
    out = subprocess.run([TOOL] + [str(a) for a in args], capture_output=True)
    if out.returncode:
        sys.stderr.write(out.stderr.decode(errors="replace")[-4000:])
        out.check_returncode()
    return out.stdout.decode()


# --- serialization, from the layouts -----------------------------------------------------

def compact(n):
    if n < 253:
        return bytes([n])
    if n <= 0xFFFF:
        return b"\xfd" + struct.pack("<H", n)
    if n <= 0xFFFFFFFF:
        return b"\xfe" + struct.pack("<I", n)
    return b"\xff" + struct.pack("<Q", n)


def ser_bytes(b):
    return compact(len(b)) + b


def ser_str(s):
    return ser_bytes(s.encode() if isinstance(s, str) else s)


def i32(n):
    return struct.pack("<i", n)


def u32(n):
    return struct.pack("<I", n)


def i64(n):
    return struct.pack("<q", n)


def u64(n):
    return struct.pack("<Q", n)


def sha256d(b):
    return hashlib.sha256(hashlib.sha256(b).digest()).digest()


def hash160(b):
    return hashlib.new("ripemd160", hashlib.sha256(b).digest()).digest()


def bignum(n):
    """Little-endian magnitude, the sign in the top bit of the last byte (one more byte when
    that bit is taken); zero is empty."""
    if n == 0:
        return ser_bytes(b"")
    mag = abs(n).to_bytes((abs(n).bit_length() + 7) // 8, "little")
    if mag[-1] & 0x80:
        mag += b"\x80" if n < 0 else b"\x00"
    elif n < 0:
        mag = mag[:-1] + bytes([mag[-1] | 0x80])
    return ser_bytes(mag)


def fixed_hash(ch):
    return bytes((ch + i) & 0xFF for i in range(32))


def string_map(m):
    out = compact(len(m))
    for k in sorted(m):
        out += ser_str(k) + ser_str(m[k])
    return out


B58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"


def b58decode_check(s):
    n = 0
    for c in s:
        n = n * 58 + B58.index(c)
    raw = n.to_bytes((n.bit_length() + 7) // 8, "big")
    raw = b"\x00" * (len(s) - len(s.lstrip("1"))) + raw
    payload, checksum = raw[:-4], raw[-4:]
    return payload if sha256d(payload)[:4] == checksum else None


# --- the derivation and the cipher ---------------------------------------------------------

def evp_bytes_to_key_sha512(passphrase, salt, rounds):
    digest = hashlib.sha512(passphrase + salt).digest()
    for _ in range(rounds - 1):
        digest = hashlib.sha512(digest).digest()
    return digest[:32], digest[32:48]


def check_derivation():
    rng = random.Random(7)
    for passphrase, rounds in ((b"correct horse battery staple", 25000), (b"", 1), (b"\xc3\xa9t\xc3\xa9", 3)):
        salt = bytes(rng.randrange(256) for _ in range(8))
        key, iv = evp_bytes_to_key_sha512(passphrase, salt, rounds)
        got = tool("derive", passphrase.decode(), salt.hex(), rounds).split()
        check("derivation %r %d" % (passphrase, rounds), got == [key.hex(), iv.hex()], str(got))


def check_cipher():
    rng = random.Random(11)
    for length in (0, 1, 15, 16, 31, 32, 33, 100):
        key = bytes(rng.randrange(256) for _ in range(32))
        iv = bytes(rng.randrange(256) for _ in range(16))
        plain = bytes(rng.randrange(256) for _ in range(length))
        expected = subprocess.run(["openssl", "enc", "-aes-256-cbc", "-K", key.hex(), "-iv", iv.hex()],
                                  input=plain, capture_output=True, check=True).stdout
        got = tool("encrypt", key.hex(), iv.hex(), plain.hex() or "").strip()
        check("aes-256-cbc of %d bytes" % length, got == expected.hex(), got)
        check("ciphertext length of %d bytes" % length, len(expected) == (length // 16 + 1) * 16)


# --- record bytes --------------------------------------------------------------------------

def parse_printable(line):
    """A line of db_dump -p: printable bytes as they are, a backslash doubled, others as
    a backslash and two hex digits."""
    out = bytearray()
    i = 0
    while i < len(line):
        if line[i] == "\\":
            if line[i + 1] == "\\":
                out.append(0x5C)
                i += 2
            else:
                out.append(int(line[i + 1:i + 3], 16))
                i += 3
        else:
            out.append(ord(line[i]))
            i += 1
    return bytes(out)


def dump_records(path, flags):
    """Records of db5.3_dump with the flags, every section."""
    out = subprocess.run(["db5.3_dump"] + flags + [path], capture_output=True).stdout.decode("latin-1")
    records = []
    in_data = False
    pending = None
    for line in out.split("\n"):
        if not in_data:
            if line == "HEADER=END":
                in_data = True
            continue
        if line == "DATA=END":
            in_data = False
            pending = None
            continue
        if pending is None:
            pending = line
        else:
            if "-p" in flags:
                records.append((parse_printable(pending[1:]), parse_printable(line[1:])))
            else:
                records.append((bytes.fromhex(pending.strip()), bytes.fromhex(line.strip())))
            pending = None
    return records


def expected_records():
    g = bytes.fromhex("0279be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798")
    pub = ser_bytes(g)
    script = bytes([0x51, 0x75])
    version = i32(1000000)
    recs = {}

    def rec(key, value):
        recs[key] = value

    rec(ser_str("version"), version)
    rec(ser_str("name") + ser_str("ZAddress1"), ser_str("label one"))
    rec(ser_str("purpose") + ser_str("ZAddress1"), ser_str("receive"))
    rec(ser_str("destdata") + ser_str("ZAddress1") + ser_str("rr0"), ser_str("data"))
    rec(ser_str("keymeta") + pub, i32(1) + i64(1600000000))
    rec(ser_str("ckey") + pub, ser_bytes(b"\xc1" * 48))
    rec(ser_str("mkey") + u32(1), ser_bytes(b"\xd2" * 48) + ser_bytes(b"\xe3" * 8) + u32(0) + u32(54321) + b"\x00")
    rec(ser_str("cscript") + hash160(script), ser_bytes(script))
    rec(ser_str("watchs") + ser_bytes(script), b"1")
    rec(ser_str("multisig") + ser_bytes(script), b"1")
    rec(ser_str("pool") + i64(5), version + i64(1600000005) + pub)
    rec(ser_str("defaultkey"), pub)
    rec(ser_str("bestblock"), version + compact(2) + fixed_hash(1) + fixed_hash(33))
    rec(ser_str("minversion"), i32(60000))
    rec(ser_str("orderposnext"), i64(77))
    rec(ser_str("acc") + ser_str("savings"), version + pub)
    tail = b"\x00" + string_map({"n": "5"})
    rec(ser_str("acentry") + ser_str("savings") + u64(9),
        version + i64(-250) + i64(1600000100) + ser_str("spending") + ser_str(b"rent" + tail))
    rec(ser_str("multisend") + u32(0), ser_str("ZMulti0") + i32(10))
    rec(ser_str("multisend") + u32(1), ser_str("ZMulti1") + i32(20))
    rec(ser_str("mdisabled") + u32(0), ser_str("ZDisabled0"))
    rec(ser_str("msettingsv2"), b"\x01\x00" + i32(1234))
    rec(ser_str("stakeSplitThreshold"), u64(2000))
    rec(ser_str("autocombinesettings"), b"\x01" + i64(500000000))
    rec(ser_str("zerocoin") + sha256d(bignum(123456789)),
        b"\x01" + bignum(1000) + bignum(-2000) + bignum(123456789) + i32(50) + i32(99) + fixed_hash(7) + b"\x02" +
        ser_bytes(b"\x4b" * 3))
    rec(ser_str("dzzelq") + fixed_hash(30),
        b"\x02" + u32(3) + fixed_hash(10) + fixed_hash(20) + fixed_hash(40) + fixed_hash(30) + fixed_hash(50) +
        i32(77) + i32(5) + b"\x00")
    rec(ser_str("mintpool") + fixed_hash(70), fixed_hash(60) + u32(4))
    rec(ser_str("dzs") + fixed_hash(80), ser_bytes(b"\x5e" * 32))
    rec(ser_str("seedhash"), fixed_hash(80))
    rec(ser_str("dzc"), u32(12))
    # The sample transaction: one input spending output 6 of the null hash, one output of 6.
    tx = (i32(1) + compact(1) + b"\x00" * 32 + u32(6) + compact(0) + u32(0xFFFFFFFF) + compact(1) + i64(6) +
          ser_bytes(b"\x51") + u32(0))
    value_map = {"comment": "cccc", "fromaccount": "savings", "n": "6", "timesmart": "1600000200"}
    rec(ser_str("tx") + sha256d(tx),
        tx + b"\x00" * 32 + compact(0) + i32(-1) + compact(0) + string_map(value_map) + compact(0) + u32(0) +
        u32(1600000006) + b"\x00" + b"\x00")
    return recs, hash160(g)


def check_records(tmp):
    datadir = os.path.join(tmp, "records")
    os.mkdir(datadir)
    tool("records", datadir)
    dumped = dict(dump_records(os.path.join(datadir, "records.dat"), ["-p"]))
    expected, keyid = expected_records()
    automint = [k for k in dumped if k.startswith(ser_str("automint"))]
    check("one automint record", len(automint) == 1)
    if automint:
        key = automint[0]
        check("automint key is the key id", key == ser_str("automint") + keyid, key.hex())
        text = dumped.pop(key)
        payload = b58decode_check(text[1:].decode()) if text[0] == len(text) - 1 else None
        check("automint value is the address of the key id", payload is not None and payload[-20:] == keyid)
    for key, value in expected.items():
        check("record %s" % key[:24], dumped.get(key) == value,
              "got %s expected %s" % (dumped.get(key, b"").hex(), value.hex()))
    extra = set(dumped) - set(expected)
    check("no other records", not extra, " ".join(k.hex() for k in extra))


# --- salvage counts ------------------------------------------------------------------------

KNOWN_TYPES = {"name", "purpose", "destdata", "tx", "acentry", "acc", "key", "wkey", "ckey", "keymeta", "mkey",
               "cscript", "watchs", "multisig", "pool", "defaultkey", "bestblock", "minversion", "version",
               "orderposnext", "stakeSplitThreshold", "multisend", "mdisabled", "msettingsv2",
               "autocombinesettings", "zerocoin", "zco", "dzzelq", "dzco", "zcserial", "mintpool", "dzs",
               "seedhash", "dzc", "automint"}


def record_type(key):
    """The type string a record key begins with, as the salvage groups its counts."""
    if not key:
        return "(no type)"
    first = key[0]
    if first < 253:
        length, pos = first, 1
    elif first == 253 and len(key) >= 3:
        length, pos = struct.unpack("<H", key[1:3])[0], 3
        if length < 253:
            return "(no type)"
    elif first == 254 and len(key) >= 5:
        length, pos = struct.unpack("<I", key[1:5])[0], 5
        if length < 0x10000:
            return "(no type)"
    else:
        return "(no type)"
    if length > 0x02000000 or pos + length > len(key):
        return "(no type)"
    name = key[pos:pos + length].decode("latin-1")
    return name if name in KNOWN_TYPES else "(unknown type)"


def count_types(records):
    counts = {}
    for key, _ in records:
        t = record_type(key)
        counts[t] = counts.get(t, 0) + 1
    return counts


# What a key-only salvage keeps: the keys and what the wallet cannot rebuild without them.
KEY_ONLY_TYPES = ("key", "keymeta", "cscript", "dzs", "seedhash", "dzc", "zerocoin", "zco", "dzzelq", "dzco",
                  "mintpool")


def tx_only_leaf_pages(data):
    page_size = struct.unpack("<I", data[20:24])[0]
    others = [ser_str(t) for t in KEY_ONLY_TYPES]
    pages = []
    for n in range(1, len(data) // page_size):
        page = data[n * page_size:(n + 1) * page_size]
        if page[25] == 5 and ser_str("tx") in page and not any(o in page for o in others):
            pages.append(n)
    return page_size, pages


COUNT_LINE = re.compile(r"Salvage counts (.+?): read (\d+) \(ordinary (\d+), aggressive (\d+)\), written (\d+), "
                        r"repeated (\d+) \((\d+) with differing values\), undecodable (\d+), left out (\d+)")


def check_salvage(tmp):
    for seed in range(10):
        rng = random.Random(seed)
        base = os.path.join(tmp, "salvage%d" % seed)
        os.mkdir(base)
        keys = [line.split()[1] for line in tool("sample", base, 25, 250).splitlines() if line.startswith("key ")]
        path = os.path.join(base, "wallet.dat")
        data = bytearray(open(path, "rb").read())
        page_size, pages = tx_only_leaf_pages(data)
        check("seed %d has pages of transactions only" % seed, len(pages) >= 2)
        for page in rng.sample(pages, min(2, len(pages))):
            for _ in range(rng.randrange(1, 12)):
                # Header bytes (page number, counts, type) or anywhere in the page.
                offset = rng.choice([rng.randrange(8, 26), rng.randrange(26, page_size)])
                data[page * page_size + offset] ^= 1 << rng.randrange(8)
        damaged = bytes(data)
        for mode in ("full", "keys"):
            workdir = os.path.join(base, mode)
            os.mkdir(workdir)
            open(os.path.join(workdir, "wallet.dat"), "wb").write(damaged)
            os.chmod(os.path.join(workdir, "wallet.dat"), 0o600)
            out = tool("salvage", workdir, "wallet.dat", mode)
            what = "seed %d %s" % (seed, mode)
            check(what + " succeeds", "result 1" in out, out[-300:])
            logged = {}
            for m in COUNT_LINE.finditer(out):
                c = [int(x) for x in m.groups()[1:]]
                logged[m.group(1)] = c
                check(what + " %s read = ordinary + aggressive" % m.group(1), c[0] == c[1] + c[2])
                check(what + " %s read = written + repeated + undecodable + left out" % m.group(1),
                      c[0] == c[3] + c[4] + c[6] + c[7], str(c))
            aside = [f for f in os.listdir(workdir) if re.match(r"wallet\.\d+\.bak$", f)]
            check(what + " leaves one aside file", len(aside) == 1, str(os.listdir(workdir)))
            if not aside:
                continue
            aside_path = os.path.join(workdir, aside[0])
            for flag, index in (("-r", 1), ("-R", 2)):
                counted = count_types(dump_records(aside_path, [flag]))
                ours = {t: c[index] for t, c in logged.items() if c[index]}
                check(what + " counts match db5.3_dump %s" % flag, ours == counted,
                      "logged %s, dump %s" % (sorted(ours.items()), sorted(counted.items())))
            salvaged = [line.split()[0] for line in tool("list", workdir, "wallet.dat").splitlines()]
            key_records = {k for k in salvaged if k.startswith(ser_str("key").hex())}
            check(what + " keeps every key", all((ser_str("key") + ser_bytes(bytes.fromhex(k))).hex() in key_records
                                                 for k in keys), "%d of %d" % (len(key_records), len(keys)))
            if mode == "keys":
                kinds = {record_type(bytes.fromhex(k)) for k in salvaged}
                check(what + " keeps key records only", kinds <= set(KEY_ONLY_TYPES), str(kinds))
                check(what + " keeps the seed", {"dzs", "seedhash", "dzc"} <= kinds, str(kinds))


def main():
    if not TOOL or shutil.which("db5.3_dump") is None or shutil.which("openssl") is None:
        print("walletdb_tool, db5.3_dump (db5.3-util) and openssl are needed")
        return 2
    tmp = tempfile.mkdtemp(prefix="zelq-walletdb-models-")
    try:
        check_derivation()
        check_cipher()
        check_records(tmp)
        check_salvage(tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print("%d passed, %d failed" % (RESULTS["passed"], RESULTS["failed"]))
    return 1 if RESULTS["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
