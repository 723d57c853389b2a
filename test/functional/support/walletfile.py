"""wallet.dat read and rewritten with Berkeley DB's own tools (db5.3_dump, db5.3_load)."""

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
