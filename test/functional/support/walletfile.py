"""wallet.dat read and rewritten with Berkeley DB's own tools (db5.3_dump, db5.3_load), and
damaged page by page for the salvage tests."""

import os
import shutil
import subprocess


def tools_present():
    return shutil.which("db5.3_dump") is not None and shutil.which("db5.3_load") is not None


def records(netdir):
    """The records of wallet.dat as (key bytes, value bytes), in key order."""
    out = subprocess.run(["db5.3_dump", os.path.join(netdir, "wallet.dat")], capture_output=True,
                         check=True).stdout.decode()
    lines = out.splitlines()
    body = lines[lines.index("HEADER=END") + 1:]
    body = body[:body.index("DATA=END")]
    return [(bytes.fromhex(body[i].strip()), bytes.fromhex(body[i + 1].strip())) for i in range(0, len(body), 2)]


def record_type(key):
    """The type string a record key starts with."""
    return key[1:1 + key[0]].decode("latin-1")


def rewrite_records(netdir, edit):
    """Replaces wallet.dat by a file of the records edit(key, value) keeps (None drops);
    the node must be stopped, and its log directory goes with the old file."""
    kept = []
    for key, value in records(netdir):
        value = edit(key, value)
        if value is not None:
            kept += [" " + key.hex(), " " + value.hex()]
    path = os.path.join(netdir, "wallet.dat")
    os.remove(path)
    text = "VERSION=3\nformat=bytevalue\ndatabase=main\ntype=btree\nHEADER=END\n" + "\n".join(kept) + "\nDATA=END\n"
    subprocess.run(["db5.3_load", path], input=text.encode(), check=True)
    shutil.rmtree(os.path.join(netdir, "database"), ignore_errors=True)


# --- Damage by page (the file's bytes; page size at offset 20, page type at 25) ----------

def page_size_of(data):
    return int.from_bytes(data[20:24], "little")


def transaction_pages(data):
    """Leaf pages holding "tx" records and none of the records a salvage must keep whole."""
    size = page_size_of(data)
    kept = [bytes([len(t)]) + t.encode() for t in ("key", "keymeta", "pool", "dzzelq", "mintpool", "dzs",
                                                    "seedhash", "dzc", "bestblock")]
    pages = []
    for n in range(1, len(data) // size):
        page = data[n * size:(n + 1) * size]
        if page[25] == 5 and b"\x02tx" in page and not any(k in page for k in kept):
            pages.append(n)
    return pages


def flip_bits(data):
    """Bits flipped in the last page of transactions only: the file fails verification and
    a salvage reads back everything else."""
    size = page_size_of(data)
    page = transaction_pages(data)[-1]
    damaged = bytearray(data)
    for offset in (26, 27, 300, 1000, 2000, 3000):
        damaged[page * size + offset] ^= 0x5a
    return bytes(damaged)
