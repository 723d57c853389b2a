#ifndef ZELQUENT_REST_H
#define ZELQUENT_REST_H

#include <string>

class HTTPRequest;
class uint256;

/**
 * The REST interface: read-only, unauthenticated requests on the RPC port (same access
 * list, same workers), switched on with -rest. Eight prefixes, each with one handler:
 *
 *   /rest/tx/<txid>.<ext>                     bin, hex, json
 *   /rest/block/notxdetails/<hash>.<ext>      bin, hex, json (transactions as txids)
 *   /rest/block/<hash>.<ext>                  bin, hex, json
 *   /rest/chaininfo.json
 *   /rest/mempool/info.json
 *   /rest/mempool/contents.json
 *   /rest/headers/<count>/<hash>.<ext>        bin, hex, json
 *   /rest/getutxos[/checkmempool]/<txid>-<n>/....<ext>, or the query in the body (restutxos.h)
 *
 * bin is the network serialization, hex the same bytes as hex and "\n", json the JSON
 * form of the RPC commands and "\n". Errors are "text/plain", the message and "\r\n".
 * During start-up every request is answered 503 before anything else is looked at; no
 * handler lets an exception reach the HTTP server (500).
 */

/** The encoding of a reply, chosen by the suffix. */
enum class RestFormat {
    Undefined = 0,
    Bin = 1,
    Hex = 2,
    Json = 3,
};

/**
 * The path part split at its points: the first piece is the object text (returned in
 * strObject), the second chooses the format; further pieces are ignored. No point, or a
 * second piece that is no suffix (an empty one too), gives Undefined.
 */
RestFormat ParseRestFormat(const std::string& strPathPart, std::string& strObject);

/** ".bin, .hex, .json": the suffixes the error texts list. */
std::string RestFormatList();

/** Exactly 64 hex digits, most significant first, into hash; false otherwise. */
bool ParseRestHash(const std::string& str, uint256& hash);

/** Replies nStatus, "text/plain", strMessage and "\r\n"; always false. */
bool RestErrorReply(HTTPRequest* req, int nStatus, const std::string& strMessage);

/** While start-up runs: replies 503 with the warm-up text and returns false. */
bool RestRefuseInWarmup(HTTPRequest* req);

/** Replies 200 with the bytes in the format's encoding; Json takes strJson (no "\n"). */
void RestReplyBytes(HTTPRequest* req, RestFormat format, const std::string& strBytes);
void RestReplyJson(HTTPRequest* req, const std::string& strJson);

/** Registers the eight prefixes, in table order (the block prefix after notxdetails). */
bool StartREST();
/** Nothing to interrupt: handlers finish on their own. */
void InterruptREST();
/** Unregisters the prefixes. */
void StopREST();

#endif // ZELQUENT_REST_H
