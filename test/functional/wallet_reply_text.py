#!/usr/bin/env python3
"""Every reply of the RPC interface is valid UTF-8, whatever bytes a wallet label came
with, and every account can be named. A dump file's label is percent-encoded and may
decode to any bytes: "%aa" is the lone byte 0xAA, which is no UTF-8. The wallet keeps a
label as text: each ill-formed part of one becomes U+FFFD when it is imported, and when it
is read from a wallet file written before that. So labels that display alike are one
account, listed once and named by what it displays in the account commands, and each
reply parses as strict UTF-8 JSON, single calls and batches alike; a well-formed label
comes out exactly as it went in. Checked after the import, after a restart, and on a
wallet file whose labels hold the imported bytes themselves."""

import json
import os
from decimal import Decimal
from urllib.parse import unquote_to_bytes

from daemon import SkipTest, TestFailure, check, check_equal, main, require_chain
from support.chainholdings import amount
from support.regtest import SECRET_KEY_VERSION, regtest_secret_text, ser_string, test_secrets
from support.walletfile import record_type, rewrite_records, tools_present

BAD_LABEL = "bad\ufffdlabel"
GOOD_LABEL = "caf\u00e9 \u20ac"
# (the label as the dump file writes it, the account it names)
LABELS = [
    ("bad%aalabel", BAD_LABEL),
    # Another byte, displayed alike.
    ("bad%bblabel", BAD_LABEL),
    # The replacement character itself, well-formed.
    ("bad%ef%bf%bdlabel", BAD_LABEL),
    # An encoded surrogate: three bytes, none of which begins a well-formed sequence.
    ("%ed%a0%80", "\ufffd" * 3),
    # A sequence cut short by the end of the label.
    ("%e2%82", "\ufffd"),
    ("caf%c3%a9%20%e2%82%ac", GOOD_LABEL),
]
# The commands that write labels, as keys or as values.
LABEL_COMMANDS = [
    ("listaccounts", [0]),
    ("listreceivedbyaccount", [0, True]),
    ("listreceivedbyaddress", [0, True]),
    ("listaddressgroupings", []),
    ("getaddressesbyaccount", [BAD_LABEL]),
]
COINBASE_MATURITY = 20


def strict_reply(node, body):
    """The reply body, decoded as strict UTF-8 JSON; an object that names a key twice fails."""
    status, _, data = node.connection().request(body)
    check_equal(status, 200, "status of %s" % body[:60])

    def unique_keys(pairs):
        keys = [k for k, _ in pairs]
        duplicates = sorted({k for k in keys if keys.count(k) > 1})
        if duplicates:
            raise TestFailure("a reply names the keys %r more than once: %s" % (duplicates, body[:60]))
        return dict(pairs)
    return json.loads(data.decode("utf-8"), object_pairs_hook=unique_keys)


def strict_call(node, method, params):
    return strict_reply(node, json.dumps({"method": method, "params": params, "id": 1}))["result"]


def check_accounts(node, accounts, what):
    """accounts: {account: (addresses, amount received)}."""
    listed = strict_call(node, "listaccounts", [0])
    for account, (addresses, received) in accounts.items():
        check_equal(amount(listed.get(account)), received, "%s: listaccounts of %r" % (what, account))
        check_equal(amount(strict_call(node, "getbalance", [account])), received,
                    "%s: getbalance of %r" % (what, account))
        check_equal(amount(strict_call(node, "getreceivedbyaccount", [account])), received,
                    "%s: getreceivedbyaccount of %r" % (what, account))
        check_equal(sorted(strict_call(node, "getaddressesbyaccount", [account])), sorted(addresses),
                    "%s: getaddressesbyaccount of %r" % (what, account))
        for address in addresses:
            check_equal(strict_call(node, "getaccount", [address]), account, "%s: getaccount of %s" % (what, address))
            check_equal(strict_call(node, "validateaddress", [address])["account"], account,
                        "%s: validateaddress of %s" % (what, address))
    for method, params in LABEL_COMMANDS:
        strict_call(node, method, params)
    # A batch is written as one text.
    batch = json.dumps([{"method": m, "params": p, "id": i} for i, (m, p) in enumerate(LABEL_COMMANDS)])
    replies = strict_reply(node, batch)
    check_equal([r["error"] for r in replies], [None] * len(LABEL_COMMANDS), "%s: errors of the batch" % what)


def test(env):
    if not tools_present():
        raise SkipTest("db5.3_dump and db5.3_load are needed (db5.3-util)")
    node = env.add_node(["-staking=0"])
    require_chain(node)
    secrets = test_secrets()[:len(LABELS)]
    dump = os.path.join(env.tmpdir, "labels.txt")
    with open(dump, "w", encoding="ascii") as f:
        for secret, (label, _) in zip(secrets, LABELS):
            f.write("%s 2020-01-01T00:00:00Z label=%s\n" % (regtest_secret_text(secret, SECRET_KEY_VERSION), label))
    check(node.rpc("importwallet", dump) is None, "importwallet")
    # Each key's address, in the dump's order.
    by_key = {node.rpc("dumpprivkey", r["address"]): r["address"] for r in node.rpc("listreceivedbyaddress", 0, True)}
    addresses = [by_key[regtest_secret_text(secret, SECRET_KEY_VERSION)] for secret in secrets]

    # Distinct amounts, so that a sum tells which addresses an account counted.
    node.rpc("generate", COINBASE_MATURITY + 10)
    accounts = {}
    for n, (address, (_, account)) in enumerate(zip(addresses, LABELS)):
        node.rpc("sendtoaddress", address, 2 ** n)
        held, received = accounts.get(account, ([], Decimal(0)))
        accounts[account] = (held + [address], received + 2 ** n)
    node.rpc("generate", 1)
    check_equal(len(strict_call(node, "listaccounts", [0])), len(accounts) + 1, "listaccounts: these and \"\"")
    check_accounts(node, accounts, "after the import")

    node.stop()
    node.start()
    check_accounts(node, accounts, "after a restart")

    # A wallet file that an import wrote before labels were kept as text holds the bytes.
    node.stop()
    raw = {address: unquote_to_bytes(label) for address, (label, _) in zip(addresses, LABELS)}

    def raw_label(key, value):
        if record_type(key) != "name":
            return value
        address = key[1 + len("name") + 1:].decode("ascii")
        return ser_string(raw[address]) if address in raw else value
    rewrite_records(node.netdir, raw_label)
    node.start()
    check_accounts(node, accounts, "on a wallet file holding the bytes")
    node.stop()


if __name__ == "__main__":
    main(test)
