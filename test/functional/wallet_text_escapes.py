#!/usr/bin/env python3
"""Text handed to the wallet through RPC comes back exactly, whether the request writes it
escaped (RFC 8259: "\\uXXXX", a surrogate pair past U+FFFF, as most JSON encoders send it) or
as its UTF-8 bytes (RFC 3629). Each character of the table (every plane of Unicode, the edges
of UTF-8's lengths and of the surrogates) is kept as that character in a label
(getnewaddress, then setaccount), in a send's comment and comment-to, and in a message to
sign: both forms sign alike, and the signature verifies against the raw text. A lone or
mismatched surrogate escape names no character: the request is refused as a parse error and
changes nothing."""

import json

from daemon import check, check_equal, main, require_chain

# One or two characters of every plane, and the edges around them.
CODE_POINTS = [0x41, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF,
               0x10000, 0x1F600, 0x1FFFF, 0x20000, 0x2A6D6, 0x2FFFF, 0x30000, 0x3FFFF] + \
              [plane << 16 for plane in range(4, 17)] + [0xE01EF, 0xFFFFF, 0x10FFFD, 0x10FFFF]
FORMS = [("escaped", True), ("raw", False)]
COINBASE_MATURITY = 20


def call(node, method, params, escaped):
    """The command's reply, the request written with every character past ASCII escaped or raw."""
    body = json.dumps({"method": method, "params": params, "id": 1}, ensure_ascii=escaped).encode("utf-8")
    if escaped:
        check(body.isascii(), "the escaped form of %s" % method)
    status, _, data = node.connection().request(body)
    return status, json.loads(data.decode("utf-8"))


def result(node, method, params, escaped=False):
    status, reply = call(node, method, params, escaped)
    check_equal((status, reply["error"]), (200, None), "%s %r" % (method, params))
    return reply["result"]


def test(env):
    node = env.add_node(["-staking=0"])
    require_chain(node)
    node.rpc("generate", COINBASE_MATURITY + 10)

    for code_point in CODE_POINTS:
        text = "<%s>" % chr(code_point)
        what = "U+%04X" % code_point
        for form, escaped in FORMS:
            address = result(node, "getnewaddress", [text], escaped)
            check_equal(node.rpc("getaccount", address), text, "%s %s: the label of getnewaddress" % (what, form))
            relabelled = "%s %s" % (text, form)
            result(node, "setaccount", [address, relabelled], escaped)
            check_equal(node.rpc("getaccount", address), relabelled, "%s %s: the label of setaccount" % (what, form))
            check_equal(node.rpc("getaddressesbyaccount", relabelled), [address],
                        "%s %s: the account's addresses" % (what, form))
        # Signatures are deterministic (RFC 6979): one text, one signature.
        signatures = [result(node, "signmessage", [address, text], escaped) for _, escaped in FORMS]
        check_equal(signatures[0], signatures[1], "%s: the signatures of both forms" % what)
        check(result(node, "verifymessage", [address, signatures[0], text]),
              "%s: the signature verifies against the raw text" % what)

    # Every character of the table in one comment.
    comment = "".join(chr(c) for c in CODE_POINTS)
    to = comment[::-1]
    destination = node.rpc("getnewaddress")
    for form, escaped in FORMS:
        txid = result(node, "sendtoaddress", [destination, 1, comment, to], escaped)
        transaction = node.rpc("gettransaction", txid)
        check_equal(transaction["comment"], comment, "the %s comment" % form)
        check_equal(transaction["to"], to, "the %s comment-to" % form)

    # Escapes that name no character.
    address = node.rpc("getnewaddress", "before")
    for escape in ["\\ud840", "\\udc00", "\\udc00\\ud840", "\\ud840\\ud840\\udc00", "\\ud840x\\udc00"]:
        body = '{"method":"setaccount","params":["%s","%s"],"id":1}' % (address, escape)
        status, _, data = node.connection().request(body)
        reply = json.loads(data)
        check_equal((status, reply["error"]), (500, {"code": -32700, "message": "Parse error"}), escape)
    check_equal(node.rpc("getaccount", address), "before", "the label after the refused requests")
    node.stop()


if __name__ == "__main__":
    main(test)
