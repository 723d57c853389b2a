#!/usr/bin/env python3
"""Commands that need no chain: createrawtransaction and decoderawtransaction, decodescript,
createmultisig and validateaddress round trips, verifymessage of signatures made here with
the test keys, the refusal of a 1 MiB address, setmocktime moving the node's clock, and safe
mode refusing the commands not marked safe."""

import base64
import re
import time

from daemon import check, check_equal, main, wait_until
from support import regtest

PUBKEY_ADDRESS_VERSION = 65  # the regression-test network's key-hash prefix


def key_address(node, pubkey):
    """The node's key-hash address of a public key, read off a pay-to-key script."""
    decoded = node.rpc("decodescript", regtest.pay_to_key_script(pubkey).hex())
    check_equal(decoded["type"], "pubkey", "type of a pay-to-key script")
    (address,) = decoded["addresses"]
    payload = regtest.unbase58check(address)
    check_equal(payload[0], PUBKEY_ADDRESS_VERSION, "version byte of a key address")
    check_equal(len(payload), 21, "payload length of a key address")
    return address


def addresses_and_multisig(node, pubkeys):
    addresses = [key_address(node, k) for k in pubkeys]

    # validateaddress of a key address: its script pays the key hash of the address.
    for address in addresses:
        described = node.rpc("validateaddress", address)
        key_hash = regtest.unbase58check(address)[1:]
        check_equal(described, {"isvalid": True, "address": address,
                                "scriptPubKey": "76a914" + key_hash.hex() + "88ac",
                                "ismine": False, "iswatchonly": False, "isscript": False}, "validateaddress")
    check_equal(node.rpc("validateaddress", "notanaddress"), {"isvalid": False}, "validateaddress of junk")

    # createmultisig -> decodescript -> validateaddress.
    made = node.rpc("createmultisig", 2, [k.hex() for k in pubkeys])
    redeem = bytes.fromhex(made["redeemScript"])
    expected_redeem = b"\x52" + b"".join(bytes([len(k)]) + k for k in pubkeys) + b"\x53\xae"
    check_equal(redeem, expected_redeem, "2-of-3 redeem script")
    decoded = node.rpc("decodescript", made["redeemScript"])
    check_equal(list(decoded), ["asm", "reqSigs", "type", "addresses", "p2sh"], "decodescript keys")
    check_equal(decoded["type"], "multisig", "decodescript type")
    check_equal(decoded["reqSigs"], 2, "decodescript reqSigs")
    check_equal(decoded["addresses"], addresses, "decodescript addresses, in key order")
    check_equal(decoded["p2sh"], made["address"], "decodescript p2sh")
    described = node.rpc("validateaddress", made["address"])
    script_hash = regtest.unbase58check(made["address"])[1:]
    check_equal(described["scriptPubKey"], "a914" + script_hash.hex() + "87", "script address's script")
    check_equal(described["isscript"], True, "isscript")
    check_equal((described["script"], described["hex"], described["addresses"]), ("nonstandard", "", []),
                "no redeem script known without a wallet")
    node.rpc_error(-1, "a multisignature address must require at least one key to redeem", "createmultisig", 0,
                   [pubkeys[0].hex()])
    return addresses, made


def create_and_decode(node, addresses, multisig):
    txid = "ab" * 32
    outputs = {addresses[0]: 12.5, multisig["address"]: 0.0001}
    hex_tx = node.rpc("createrawtransaction", [{"txid": txid, "vout": 3}, {"txid": txid, "vout": 0, "sequence": 7}],
                      outputs, 77)
    decoded = node.rpc("decoderawtransaction", hex_tx)
    check_equal(list(decoded), ["txid", "version", "size", "locktime", "vin", "vout", "hex"], "decoded keys")
    check_equal(decoded["txid"], regtest.txid_of(bytes.fromhex(hex_tx)), "txid")
    check_equal(decoded["size"], len(hex_tx) // 2, "size")
    check_equal(decoded["locktime"], 77, "locktime")
    check_equal([(i["txid"], i["vout"], i["sequence"], i["scriptSig"]) for i in decoded["vin"]],
                [(txid, 3, 4294967294, {"asm": "", "hex": ""}), (txid, 0, 7, {"asm": "", "hex": ""})], "inputs")
    check_equal([(o["value"], o["n"], o["scriptPubKey"]["type"], o["scriptPubKey"]["addresses"]) for o in decoded["vout"]],
                [(12.5, 0, "pubkeyhash", [addresses[0]]), (0.0001, 1, "scripthash", [multisig["address"]])],
                "outputs")
    node.rpc_error(-22, "TX decode failed", "decoderawtransaction", hex_tx[:-2])

    # A coinbase as the chain tests build it: the node reads it as this module does.
    pay_script = bytes.fromhex(node.rpc("validateaddress", addresses[0])["scriptPubKey"])
    coinbase = regtest.coinbase_tx(300, 5 * regtest.COIN, pay_script, 7)
    decoded = node.rpc("decoderawtransaction", coinbase.hex())
    check_equal(decoded["txid"], regtest.txid_of(coinbase), "coinbase txid")
    check_equal(decoded["vin"], [{"coinbase": "022c0157", "sequence": 4294967295}], "coinbase input")
    check_equal((decoded["vout"][0]["value"], decoded["vout"][0]["scriptPubKey"]["addresses"]), (5.0, [addresses[0]]),
                "coinbase output")


def duplicate_address(node, address):
    """An outputs object naming one address twice (JSON allows it; a Python dict does not)."""
    conn = node.connection()
    try:
        body = '{"method":"createrawtransaction","params":[[],{"%s":1,"%s":2}],"id":1}' % (address, address)
        _, _, data = conn.request(body)
    finally:
        conn.close()
    check(b"Invalid parameter, duplicated address: " + address.encode() in data, "duplicated address refused")


def verify_messages(node, secrets):
    for secret in secrets:
        for compressed in (True, False):
            pubkey = regtest.public_key(secret, compressed)
            address = key_address(node, pubkey)
            message = "zelquent test message \u00e9 %d" % compressed
            signature = regtest.sign_compact(secret, regtest.message_digest(message), compressed)
            text = base64.b64encode(signature).decode()
            check_equal(node.rpc("verifymessage", address, text, message), True, "good signature")
            check_equal(node.rpc("verifymessage", address, text, message + "."), False, "other message")
            check_equal(node.rpc("verifymessage", address, base64.b64encode(signature[1:]).decode(), message), False,
                        "64-byte signature")
    node.rpc_error(-5, "Malformed base64 encoding", "verifymessage", address, "AAA=A", "m")


def huge_address(node):
    """A 1 MiB address is refused at once, not decoded (which would take minutes)."""
    huge = "2" * (1 << 20)
    started = time.monotonic()
    check_equal(node.rpc("validateaddress", huge), {"isvalid": False}, "validateaddress of 1 MiB")
    node.rpc_error(-3, "Invalid address", "verifymessage", huge, "", "m")
    node.rpc_error(-5, "Invalid ZELQuent address: " + huge, "createrawtransaction", [], {huge: 1})
    elapsed = time.monotonic() - started
    check(elapsed < 10, "three 1 MiB addresses took %.1f s" % elapsed)


def mock_time(node):
    """The node's clock follows setmocktime: its log lines carry the mocked time."""
    node.rpc("setmocktime", 1234567890)
    node.rpc("help", "setmocktime")
    wait_until(lambda: "2009-02-13 23:31:30 ThreadRPCServer method=help" in node.debug_log(),
               what="a log line at the mocked time")
    node.rpc("setmocktime", 0)
    node.rpc("help", "stop")
    year = time.gmtime().tm_year
    wait_until(lambda: re.search(r"\n%d-\d\d-\d\d \d\d:\d\d:\d\d ThreadRPCServer method=help" % year,
                                 node.debug_log().split("2009-02-13 23:31:30 ThreadRPCServer method=help", 1)[1])
               is not None, what="log lines on the system clock again")
    node.rpc_error(-3, "Expected type number, got string", "setmocktime", "1")


def safe_mode(env):
    """In safe mode the commands not marked safe are refused before they run."""
    node = env.add_node(extra_args=["-testsafemode"])
    node.rpc_error(-2, "Safe mode: testsafemode enabled", "signrawtransaction", "00")
    check_equal(node.rpc("validateaddress", "notanaddress"), {"isvalid": False}, "a safe command")
    node.stop()
    node = env.add_node(extra_args=["-testsafemode", "-disablesafemode"])
    node.rpc_error(-8, "argument 1 must be hexadecimal string (not '')", "signrawtransaction", "")
    node.stop()


def test(env):
    safe_mode(env)
    node = env.add_node(extra_args=["-debug=rpc"])
    secrets = regtest.test_secrets()
    check(len(secrets) >= 3, "at least three test keys")
    pubkeys = [regtest.public_key(s) for s in secrets[:3]]
    addresses, multisig = addresses_and_multisig(node, pubkeys)
    create_and_decode(node, addresses, multisig)
    duplicate_address(node, addresses[0])
    verify_messages(node, secrets[:2])
    huge_address(node)
    mock_time(node)
    node.stop()


if __name__ == "__main__":
    main(test)
