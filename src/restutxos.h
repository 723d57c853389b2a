#ifndef ZELQUENT_RESTUTXOS_H
#define ZELQUENT_RESTUTXOS_H

#include "primitives/transaction.h"
#include "serialize.h"

#include <cstdint>
#include <string>
#include <vector>

class HTTPRequest;

/**
 * /rest/getutxos: whether up to MAX_REST_OUTPOINTS outpoints are unspent, on the active
 * chain or (checkmempool) on the chain and the memory pool together.
 *
 * Request: in the path, [/checkmempool]/<txid>-<n>/... then the suffix; or (bin, hex) in
 * the body: one flag byte (non-zero: check the pool), a compact-size count, then that
 * many 36-byte outpoints (txid in internal order, n little endian); bytes after them are
 * ignored. Not both.
 *
 * Reply (bin; hex is its hex and "\n"): the chain height (int32 LE), the tip hash (32
 * bytes, internal order), the bitmap as a byte vector (compact-size length; outpoint i is
 * bit i % 8 of byte i / 8), then the unspent outputs as a vector of RestUtxoEntry in
 * request order. json: {"chainHeight", "chaintipHash", "bitmap" ("1"/"0" per outpoint),
 * "utxos": [{"txvers", "height", "value", "scriptPubKey"}]}.
 */

static const size_t MAX_REST_OUTPOINTS = 15;

/** One unspent output of the reply; height is MEMPOOL_HEIGHT for a pool transaction. */
struct RestUtxoEntry {
    uint32_t txVersion = 0;
    uint32_t height = 0;
    CTxOut output;

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(txVersion, height, output);
    }
};

enum class RestUtxoBodyResult {
    OK,
    /** Cut short, a non-canonical or oversized count. */
    PARSE_ERROR,
    /** The count announces more than MAX_REST_OUTPOINTS; no outpoint was read. */
    TOO_MANY,
};

/**
 * Reads the body form. nAnnounced receives the count once it is read: with TOO_MANY it
 * is the number for the error text, read before any outpoint, so a large body is never
 * turned into outpoints.
 */
RestUtxoBodyResult ParseRestUtxoBody(const std::vector<unsigned char>& vBody, bool& fCheckMempool,
                                     std::vector<COutPoint>& vOutPoints, uint64_t& nAnnounced);

/** The bitmap bytes of the hits, in request order. */
std::vector<unsigned char> RestUtxoBitmap(const std::vector<bool>& vHits);

/** The prefix's handler (after the warm-up gate, inside the REST catch). */
bool RestGetUtxos(HTTPRequest* req, const std::string& strPathPart);

#endif // ZELQUENT_RESTUTXOS_H
