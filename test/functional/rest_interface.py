#!/usr/bin/env python3
"""REST on a node with an imported regression-test chain: 404 without -rest, 503 during
start-up, every handler's bin, hex and json answers equal to the JSON-RPC commands'
forms, the error replies, a 9 KiB URI, a peer outside the access list, and the warning
when -rpcallowip reaches beyond this host."""

import http.client
import json
import time

from daemon import check, check_equal, main
from support.chainfile import regtest_chain, start_with_chain, write_import_file

IMPORTED = 100


def get(node, path, host="127.0.0.1", method="GET", body=None):
    """(status, content type, body bytes) of one request without credentials."""
    conn = http.client.HTTPConnection(host, node.rpc_port, timeout=30)
    try:
        conn.request(method, path, body=body)
        response = conn.getresponse()
        return response.status, response.getheader("Content-Type"), response.read()
    finally:
        conn.close()


def warm_up(env, chain, magic):
    """The first answers of a starting node are 503, with the start-up text."""
    path = env.tmpdir + "/warmup.dat"
    write_import_file(path, chain, magic)
    node = env.add_node(["-rest", "-loadblock=" + path], start=False)
    node.start(wait=False)
    answers = []
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        try:
            status, content_type, body = get(node, "/rest/chaininfo.json")
        except (OSError, http.client.HTTPException):
            time.sleep(0.02)
            continue
        answers.append((status, content_type, body))
        if status == 200:
            break
    check(answers and answers[0][0] == 503, "the first answer is 503: %r" % answers[:1])
    check_equal(answers[0][1], "text/plain", "content type in warm-up")
    check(answers[0][2].startswith(b"Service temporarily unavailable: ") and answers[0][2].endswith(b"\r\n"),
          "warm-up text: %r" % answers[0][2])
    check_equal(answers[-1][0], 200, "answered once start-up is done")
    node.wait_for_log("init message: Done loading")
    node.stop()


def answers(node, chain):
    tip = node.rpc("getbestblockhash")
    block = chain[IMPORTED - 1]
    check_equal(block.hash, tip, "the tip is the chain's last imported block")
    txid = block.txids[1]
    spend_tx = chain[IMPORTED].txs[1]
    pooled = node.rpc("sendrawtransaction", spend_tx.hex())
    txout = node.rpc("gettxout", txid, 0)
    header_hex = node.rpc("getblockheader", tip, False)

    def js(value):
        return json.dumps(value, separators=(",", ":")).encode() + b"\n"

    octet, plain, appjson = "application/octet-stream", "text/plain", "application/json"
    rows = [
        ("/rest/block/%s.bin" % tip, 200, octet, block.raw),
        ("/rest/block/%s.hex" % tip, 200, plain, block.hex().encode() + b"\n"),
        ("/rest/block/notxdetails/%s.json" % tip, 200, appjson, None),
        ("/rest/tx/%s.bin" % txid, 200, octet, block.txs[1]),
        ("/rest/tx/%s.hex" % txid, 200, plain, node.rpc("getrawtransaction", txid).encode() + b"\n"),
        ("/rest/headers/1/%s.bin" % tip, 200, octet, bytes.fromhex(header_hex)),
        ("/rest/headers/1/%s.hex" % tip, 200, plain, header_hex.encode() + b"\n"),
        ("/rest/headers/2001/%s.bin" % tip, 400, plain, b"Header count out of range: 2001\r\n"),
        ("/rest/block/%s" % tip, 404, plain, b"output format not found (available: .bin, .hex, .json)\r\n"),
        ("/rest/block/%s.json" % tip[1:], 400, plain, ("Invalid hash: %s\r\n" % tip[1:]).encode()),
        ("/rest/chaininfo.bin", 404, plain, b"output format not found (available: json)\r\n"),
        ("/rest/getutxos.json", 500, plain, b"Error: empty request\r\n"),
    ]
    for path, status, content_type, body in rows:
        got = get(node, path)
        check_equal(got[:2], (status, content_type), "status and content type of %s" % path)
        if body is not None:
            check_equal(got[2], body, "body of %s" % path)

    # The JSON forms are the commands' own.
    json_rows = [
        ("/rest/block/notxdetails/%s.json" % tip, node.rpc("getblock", tip)),
        ("/rest/tx/%s.json" % txid, node.rpc("getrawtransaction", txid, 1)),
        ("/rest/headers/1/%s.json" % tip, [node.rpc("getblockheader", tip)]),
        ("/rest/mempool/contents.json", node.rpc("getrawmempool", True)),
        ("/rest/mempool/info.json", {"size": 1, "bytes": len(spend_tx)}),
        ("/rest/chaininfo.json", node.rpc("getblockchaininfo")),
    ]
    for path, expected in json_rows:
        status, content_type, body = get(node, path)
        check_equal((status, content_type), (200, "application/json"), "status of %s" % path)
        check(body.endswith(b"}\n") or body.endswith(b"]\n"), "one line and a newline: %s" % path)
        check_equal(json.loads(body), expected, "json of %s" % path)
    check(pooled in json.loads(get(node, "/rest/mempool/contents.json")[2]), "the pool holds the sent spend")

    full = json.loads(get(node, "/rest/block/%s.json" % tip)[2])
    check_equal([t["txid"] for t in full["tx"]], block.txids, "full transactions in the block form")
    check_equal(full["tx"][1]["hex"], block.txs[1].hex(), "a transaction's own form")

    utxos = json.loads(get(node, "/rest/getutxos/%s-0.json" % txid)[2])
    check_equal((utxos["bitmap"], utxos["chainHeight"], utxos["chaintipHash"]), ("1", IMPORTED, tip), "getutxos")
    check_equal((utxos["utxos"][0]["value"], utxos["utxos"][0]["scriptPubKey"]),
                (txout["value"], txout["scriptPubKey"]), "getutxos against gettxout")
    # The pool's spend hides the output it spends, with checkmempool or not.
    spent = chain[IMPORTED].txs[1]
    spent_prevout = spent[5:37][::-1].hex() + "-%d" % int.from_bytes(spent[37:41], "little")
    check_equal(json.loads(get(node, "/rest/getutxos/%s.json" % spent_prevout)[2])["bitmap"], "0", "spent by the pool")

    # A URI beyond the server's header limit.
    status, _, _ = get(node, "/rest/tx/" + "a" * 9216 + ".json")
    check_equal(status, 400, "a 9 KiB URI")


def access_list(env):
    # Listening on loopback only, but admitting a range beyond this host: warned about.
    node = env.add_node(["-rest", "-rpcbind=127.0.0.1", "-rpcallowip=192.0.2.0/24"])
    check_equal(get(node, "/rest/chaininfo.json")[0], 200, "REST from loopback")
    address = env.non_loopback_address()
    node.stop()
    check("-rest is on and -rpcallowip=192.0.2.0/24 admits other hosts" in node.run_log(), "the warning")
    if address is None or address.startswith("192.0.2."):
        print("rest_interface: no usable address outside 127.0.0.0/8 on this host; the 403 case is skipped")
        return
    node = env.add_node(["-rest", "-rpcbind=%s" % address, "-rpcbind=127.0.0.1", "-rpcallowip=192.0.2.0/24"])
    check_equal(get(node, "/rest/chaininfo.json", host=address)[0], 403, "REST from %s" % address)
    node.stop()


def test(env):
    chain, magic = regtest_chain(env, IMPORTED + 1)
    node = env.add_node()
    check_equal(get(node, "/rest/chaininfo.json")[0], 404, "REST without -rest")
    node.stop()
    warm_up(env, chain[:IMPORTED], magic)
    node = start_with_chain(env, chain[:IMPORTED], magic, ["-rest", "-txindex"])
    answers(node, chain)
    check("admits other hosts" not in node.run_log(), "no warning for the loopback defaults")
    node.stop()
    access_list(env)


if __name__ == "__main__":
    main(test)
