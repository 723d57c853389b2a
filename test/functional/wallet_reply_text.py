#!/usr/bin/env python3
"""Every reply of the RPC interface is valid UTF-8, whatever bytes a wallet label holds. A
dump file's label is percent-encoded and may decode to any bytes: "%aa" is the lone byte
0xAA, which is no UTF-8. Imported so, and read back from wallet.dat after a restart, such a
label reaches every command that shows labels: each reply must still parse as strict
UTF-8 JSON (a byte that cannot be written comes out as U+FFFD), single calls and batches
alike, and a well-formed label comes out exactly as it went in."""

import json
import os

from daemon import check, check_equal, main, require_chain
from support.regtest import SECRET_KEY_VERSION, regtest_secret_text, test_secrets

BAD_LABEL = "bad\ufffdlabel"
GOOD_LABEL = "caf\u00e9 \u20ac"
# The commands that write labels, as keys or as values.
LABEL_COMMANDS = [
    ("listaccounts", [0]),
    ("listreceivedbyaccount", [0, True]),
    ("listreceivedbyaddress", [0, True]),
    ("listaddressgroupings", []),
    ("getaddressesbyaccount", [BAD_LABEL]),
]


def strict_call(node, method, params):
    """The reply body of one call, decoded as strict UTF-8 JSON; its result."""
    body = json.dumps({"method": method, "params": params, "id": 1})
    status, _, data = node.connection().request(body)
    check_equal(status, 200, "status of %s" % method)
    return json.loads(data.decode("utf-8"))["result"]


def check_replies(node, bad_address, good_address):
    accounts = strict_call(node, "listaccounts", [0])
    check(BAD_LABEL in accounts and GOOD_LABEL in accounts, "listaccounts names both labels: %r" % accounts)
    for method, params in LABEL_COMMANDS:
        strict_call(node, method, params)
    check_equal(strict_call(node, "getaccount", [bad_address]), BAD_LABEL, "the bad label as written")
    check_equal(strict_call(node, "getaccount", [good_address]), GOOD_LABEL, "the good label, unchanged")
    check_equal(strict_call(node, "validateaddress", [bad_address])["account"], BAD_LABEL, "validateaddress")
    # A batch is written as one text.
    batch = json.dumps([{"method": m, "params": p, "id": i} for i, (m, p) in enumerate(LABEL_COMMANDS)])
    status, _, data = node.connection().request(batch)
    check_equal(status, 200, "status of the batch")
    replies = json.loads(data.decode("utf-8"))
    check_equal([r["error"] for r in replies], [None] * len(LABEL_COMMANDS), "errors of the batch")


def test(env):
    node = env.add_node()
    require_chain(node)
    secrets = test_secrets()[:2]
    dump = os.path.join(env.tmpdir, "labels.txt")
    with open(dump, "w", encoding="ascii") as f:
        f.write("%s 2020-01-01T00:00:00Z label=bad%%aalabel\n" % regtest_secret_text(secrets[0], SECRET_KEY_VERSION))
        f.write("%s 2020-01-01T00:00:00Z label=caf%%c3%%a9%%20%%e2%%82%%ac\n" %
                regtest_secret_text(secrets[1], SECRET_KEY_VERSION))
    check(node.rpc("importwallet", dump) is None, "importwallet")
    by_label = {}
    for entry in strict_call(node, "listreceivedbyaddress", [0, True]):
        by_label[entry["account"]] = entry["address"]
    bad_address, good_address = by_label[BAD_LABEL], by_label[GOOD_LABEL]
    check_replies(node, bad_address, good_address)

    # Read back from wallet.dat: the stored label still holds the byte 0xAA.
    node.stop()
    node.start()
    check_replies(node, bad_address, good_address)
    node.stop()


if __name__ == "__main__":
    main(test)
