#ifndef ZELQUENT_RPC_PROTOCOL_H
#define ZELQUENT_RPC_PROTOCOL_H

#include <univalue.h>

#include <string>

/**
 * The JSON-RPC envelope. Replies are in the 1.0 style: exactly "result", "error" and
 * "id", in that order, and no version member is read or written.
 *
 * Error objects are JSON objects {"code": n, "message": text} thrown as UniValue values
 * themselves (not wrapped in an exception class); catchers tell them from runtime errors
 * by type.
 */

/** Codes of the RPC layer and the command handlers; a handler picks the code and the text. */
enum RPCErrorCode {
    // The request itself.
    RPC_INVALID_REQUEST = -32600,
    RPC_METHOD_NOT_FOUND = -32601,
    RPC_INTERNAL_ERROR = -32603,
    RPC_PARSE_ERROR = -32700,

    // The command.
    RPC_MISC_ERROR = -1,
    RPC_FORBIDDEN_BY_SAFE_MODE = -2,
    RPC_TYPE_ERROR = -3,
    RPC_WALLET_ERROR = -4,
    RPC_INVALID_ADDRESS_OR_KEY = -5,
    RPC_OUT_OF_MEMORY = -7,
    RPC_INVALID_PARAMETER = -8,
    // Also "Shutting down": a long command stopped for the node's shutdown.
    RPC_CLIENT_NOT_CONNECTED = -9,
    RPC_CLIENT_IN_INITIAL_DOWNLOAD = -10,
    RPC_DATABASE_ERROR = -20,
    RPC_DESERIALIZATION_ERROR = -22,
    // The network commands: the added-node list, bans and peers.
    RPC_CLIENT_NODE_ALREADY_ADDED = -23,
    RPC_CLIENT_NODE_NOT_ADDED = -24,
    RPC_TRANSACTION_ERROR = -25,
    RPC_TRANSACTION_REJECTED = -26,
    RPC_TRANSACTION_ALREADY_IN_CHAIN = -27,
    // The node is still starting: the command's state is not loaded yet.
    RPC_IN_WARMUP = -28,
    RPC_CLIENT_NODE_NOT_CONNECTED = -29,

    // The wallet commands.
    RPC_WALLET_INSUFFICIENT_FUNDS = -6,
    RPC_WALLET_INVALID_ACCOUNT_NAME = -11,
    RPC_WALLET_KEYPOOL_RAN_OUT = -12,
    RPC_WALLET_UNLOCK_NEEDED = -13,
    RPC_WALLET_PASSPHRASE_INCORRECT = -14,
    RPC_WALLET_WRONG_ENC_STATE = -15,
    RPC_WALLET_ENCRYPTION_FAILED = -16,
    RPC_WALLET_ALREADY_UNLOCKED = -17,
};

/** One parsed request. A fresh one has a null id, an empty method and null parameters. */
class JSONRequest
{
public:
    UniValue id;
    std::string method;
    UniValue params;

    JSONRequest() : id(NullUniValue), params(NullUniValue) {}

    /**
     * Fills the request from a request value; the id is copied first, so every later
     * failure still carries it. Throws a -32600 error object on a malformed request.
     */
    void parse(const UniValue& valRequest);
};

/**
 * Overwrites with zeros every text and number of the value, its members and elements, in
 * place: the parameters of a request (pass phrases, private keys) are not left in freed
 * memory once it has run. The value's shape stays; its contents are gone.
 */
void WipeJSONValue(const UniValue& value);

/** {"code": nCode, "message": strMessage}. */
UniValue JSONRPCError(int nCode, const std::string& strMessage);

/** {"result", "error", "id"}; "result" is null whenever the error is not. */
UniValue MakeJSONRPCReply(const UniValue& result, const UniValue& error, const UniValue& id);

/** A reply (an object or a batch's array) as compact JSON followed by "\n", in valid
 *  UTF-8: bytes of its texts that are not are replaced (ReplaceInvalidUTF8). */
std::string WriteJSONRPCText(const UniValue& value);

/** The reply object so written. */
std::string WriteJSONRPCReply(const UniValue& result, const UniValue& error, const UniValue& id);

#endif // ZELQUENT_RPC_PROTOCOL_H
