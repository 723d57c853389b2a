/*
 * Answers unspent-output queries sent in a URL path or a request body. RestGetUtxos gathers the
 * outpoints and checks their form and number before any lock is taken, so a malformed request
 * never reaches the chain state. QueryOutPoints then reads chain and pool under both locks and
 * returns a self-contained result, which the handler encodes after the locks are released. The
 * result pairs one flag per requested outpoint with one entry per set flag, so a client matches
 * entries to set bits in order.
 */
#include "restutxos.h"

#include "chain.h"
#include "chainstate.h"
#include "coins.h"
#include "coinsviewmempool.h"
#include "core_io.h"
#include "httprequest.h"
#include "rest.h"
#include "rpc/chainready.h"
#include "rpc/valuehelpers.h"
#include "streams.h"
#include "textformat.h"
#include "txmempool.h"
#include "uint256.h"
#include "utilstrencodings.h"
#include "version.h"

#include <univalue.h>

#include <exception>
#include <memory>

namespace {

const char* const EMPTY_REQUEST = "Error: empty request";
const char* const PARSE_ERROR = "Parse error";

// Serves both limits: the count a body announces and the number of outpoints a path really held.
// The false from RestErrorReply is handed on as the handler's own result.
bool TooManyOutpoints(HTTPRequest* req, uint64_t nCount)
{
    return RestErrorReply(req, HTTP_STATUS_INTERNAL_SERVER_ERROR,
                          textformat::FormatToString("Error: max outpoints exceeded (max: %d, tried: %d)",
                                                     MAX_REST_OUTPOINTS, nCount));
}

/** The path's parts after the prefix: "/a/b" gives a and b; "" or "/" gives none. */
std::vector<std::string> PathParts(const std::string& strObject)
{
    std::vector<std::string> vParts;
    if (strObject.size() <= 1)
        return vParts;
    // The first character is skipped unread, as it is taken to be the leading slash.
    size_t nStart = 1;
    while (true) {
        const size_t nSlash = strObject.find('/', nStart);
        // Empty pieces are kept: "/a/" gives "a" and "", and the empty one goes on to
        // ParsePathOutPoint like any other part.
        vParts.push_back(strObject.substr(nStart, nSlash == std::string::npos ? std::string::npos : nSlash - nStart));
        if (nSlash == std::string::npos)
            return vParts;
        nStart = nSlash + 1;
    }
}

/** One "<txid>-<n>" part; n may be negative and wraps to 32 bits unsigned. */
bool ParsePathOutPoint(const std::string& strPart, COutPoint& outpoint)
{
    // The split is at the first dash, so "<txid>--1" leaves "-1" as the index. Without a dash the
    // whole part is the txid and the index text is empty.
    const size_t nDash = strPart.find('-');
    const std::string strTxid = strPart.substr(0, nDash);
    const std::string strIndex = nDash == std::string::npos ? "" : strPart.substr(nDash + 1);
    int32_t nIndex;
    if (!ParseDecimalInt32(strIndex, &nIndex) || !IsHexString(strTxid))
        return false;
    uint256 txid;
    txid.SetHex(strTxid);
    // An index of -1 becomes 4294967295, which fails the range test in QueryOutPoints and is
    // reported as a miss, not as a parse error.
    outpoint = COutPoint(txid, static_cast<uint32_t>(nIndex));
    return true;
}

// vHits has one flag per requested outpoint, in request order and with repeats; vEntries has a
// record only for the set ones, in the same order.
struct UtxoQueryResult {
    int nChainHeight = -1;
    uint256 hashTip;
    std::vector<bool> vHits;
    std::vector<RestUtxoEntry> vEntries;
};

UtxoQueryResult QueryOutPoints(const std::vector<COutPoint>& vOutPoints, bool fCheckMempool)
{
    UtxoQueryResult result;
    // Both locks stay held until the tip has been read, so the hits, the height and the tip hash
    // describe one moment. The order is cs_main, then mempool.cs.
    LOCK2(cs_main, mempool.cs);
    CCoinsViewCache& coinsTip = RequireCoinsTip();
    // The request's own views: nothing it reads is written back.
    std::unique_ptr<CCoinsViewMemPool> viewMempool;
    // view keeps a pointer to its base, so viewMempool is declared before it and is destroyed
    // after it.
    CCoinsView* pbase = &coinsTip;
    if (fCheckMempool) {
        viewMempool.reset(new CCoinsViewMemPool(&coinsTip, mempool));
        pbase = viewMempool.get();
    }
    CCoinsViewCache view(pbase);

    for (const COutPoint& outpoint : vOutPoints) {
        CCoins coins;
        bool fHit = false;
        if (view.GetCoins(outpoint.hash, coins)) {
            // Spent by a pool transaction counts as spent, checkmempool or not.
            mempool.PruneSpent(outpoint.hash, coins);
            // The range test must come first: the index is the client's and would otherwise read
            // past the outputs. The null test relies on PruneSpent having run. Zerocoin mints are
            // reported as misses even when unspent.
            fHit = outpoint.n < coins.vout.size() && !coins.vout[outpoint.n].IsNull() &&
                   !coins.vout[outpoint.n].IsZerocoinMint();
        }
        if (fHit) {
            RestUtxoEntry entry;
            entry.txVersion = static_cast<uint32_t>(coins.nVersion);
            entry.height = static_cast<uint32_t>(coins.nHeight);
            entry.output = coins.vout[outpoint.n];
            result.vEntries.push_back(entry);
        }
        // Misses are recorded too; skipping one would shift the bits of all later outpoints.
        result.vHits.push_back(fHit);
    }
    result.nChainHeight = chainActive.Height();
    // An empty chain has no tip to dereference; the hash then keeps its default.
    if (chainActive.Tip() != nullptr)
        result.hashTip = chainActive.Tip()->GetBlockHash();
    return result;
}

} // namespace

RestUtxoBodyResult ParseRestUtxoBody(const std::vector<unsigned char>& vBody, bool& fCheckMempool,
                                     std::vector<COutPoint>& vOutPoints, uint64_t& nAnnounced)
{
    CDataStream ss(vBody, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    try {
        uint8_t nFlag;
        ss >> nFlag;
        nAnnounced = ReadCompactSize(ss);
        // Tested before the loop, so the client's count cannot drive more than 15 reads. A body
        // for two outpoints has 1 + 1 + 72 = 74 bytes.
        if (nAnnounced > MAX_REST_OUTPOINTS)
            return RestUtxoBodyResult::TOO_MANY;
        fCheckMempool = nFlag != 0;
        for (uint64_t i = 0; i < nAnnounced; i++) {
            COutPoint outpoint;
            ss >> outpoint;
            vOutPoints.push_back(outpoint);
        }
    } catch (const std::exception&) {
        // The stream throws when it runs out of bytes. vOutPoints may then hold the outpoints read
        // before the cut, so the caller must drop it on this result.
        return RestUtxoBodyResult::PARSE_ERROR;
    }
    return RestUtxoBodyResult::OK;
}

std::vector<unsigned char> RestUtxoBitmap(const std::vector<bool>& vHits)
{
    // Rounds up to whole bytes: 9 hits need (9 + 7) / 8 = 2, and hit 8 is bit 0 of the second
    // byte. Unused high bits stay zero, and no hits give no bytes.
    std::vector<unsigned char> vBitmap((vHits.size() + 7) / 8, 0);
    for (size_t i = 0; i < vHits.size(); i++) {
        if (vHits[i])
            vBitmap[i / 8] |= static_cast<unsigned char>(1 << (i % 8));
    }
    return vBitmap;
}

bool RestGetUtxos(HTTPRequest* req, const std::string& strPathPart)
{
    std::string strObject;
    const RestFormat format = ParseRestFormat(strPathPart, strObject);
    const std::vector<std::string> vParts = PathParts(strObject);

    const std::string strBody = req->ReadBody();
    if (strBody.empty() && vParts.empty())
        return RestErrorReply(req, HTTP_STATUS_INTERNAL_SERVER_ERROR, EMPTY_REQUEST);

    bool fCheckMempool = false;
    std::vector<COutPoint> vOutPoints;
    if (!vParts.empty()) {
        size_t nFirst = 0;
        // The word counts only as the first part; further along it would be parsed as an outpoint.
        if (vParts[0] == "checkmempool") {
            fCheckMempool = true;
            nFirst = 1;
        }
        for (size_t i = nFirst; i < vParts.size(); i++) {
            COutPoint outpoint;
            if (!ParsePathOutPoint(vParts[i], outpoint))
                return RestErrorReply(req, HTTP_STATUS_INTERNAL_SERVER_ERROR, PARSE_ERROR);
            vOutPoints.push_back(outpoint);
        }
        // Reached by "/checkmempool" alone, even when a body came with it: the body form carries
        // its own flag and needs a path without parts.
        if (vOutPoints.empty())
            return RestErrorReply(req, HTTP_STATUS_INTERNAL_SERVER_ERROR, EMPTY_REQUEST);
    }
    // Fixed before the body parser can append to the same vector, so it tells where the outpoints
    // came from.
    const bool fPathOutPoints = !vOutPoints.empty();

    // The suffix is judged only now, so an empty request or a bad path part gets its 500 even when
    // the format is unknown as well.
    switch (format) {
    case RestFormat::Hex:
    case RestFormat::Bin: {
        const std::vector<unsigned char> vBody = format == RestFormat::Hex
                                                     ? HexToBytes(strBody)
                                                     : std::vector<unsigned char>(strBody.begin(), strBody.end());
        if (vBody.empty())
            break;
        if (fPathOutPoints)
            return RestErrorReply(req, HTTP_STATUS_INTERNAL_SERVER_ERROR,
                                  "Combination of URI scheme inputs and raw post data is not allowed");
        uint64_t nAnnounced = 0;
        switch (ParseRestUtxoBody(vBody, fCheckMempool, vOutPoints, nAnnounced)) {
        case RestUtxoBodyResult::OK:
            break;
        case RestUtxoBodyResult::TOO_MANY:
            return TooManyOutpoints(req, nAnnounced);
        case RestUtxoBodyResult::PARSE_ERROR:
            return RestErrorReply(req, HTTP_STATUS_INTERNAL_SERVER_ERROR, PARSE_ERROR);
        }
        break;
    }
    // Json takes outpoints from the path only; a body sent beside them is ignored.
    case RestFormat::Json:
        if (!fPathOutPoints)
            return RestErrorReply(req, HTTP_STATUS_INTERNAL_SERVER_ERROR, EMPTY_REQUEST);
        break;
    default:
        return RestErrorReply(req, HTTP_STATUS_NOT_FOUND,
                              "output format not found (available: " + RestFormatList() + ")");
    }

    // Limits the path form, as a body's count was checked while parsing: 15 outpoints pass, 16 are
    // refused.
    if (vOutPoints.size() > MAX_REST_OUTPOINTS)
        return TooManyOutpoints(req, vOutPoints.size());

    const UtxoQueryResult result = QueryOutPoints(vOutPoints, fCheckMempool);

    if (format == RestFormat::Json) {
        UniValue utxos(UniValue::VARR);
        for (const RestUtxoEntry& entry : result.vEntries) {
            UniValue utxo(UniValue::VOBJ);
            // Widened from the unsigned field, so a transaction version of -1 is shown as
            // 4294967295.
            utxo.pushKV("txvers", static_cast<int64_t>(entry.txVersion));
            utxo.pushKV("height", static_cast<int64_t>(entry.height));
            utxo.pushKV("value", ValueFromAmount(entry.output.nValue));
            UniValue scriptPubKey(UniValue::VOBJ);
            ScriptPubKeyFieldsToJSON(entry.output.scriptPubKey, scriptPubKey, true);
            utxo.pushKV("scriptPubKey", scriptPubKey);
            utxos.push_back(utxo);
        }
        // The leftmost character is outpoint 0. Hits on the first and third of three give "101"
        // here and the byte 0x05 in the binary bitmap.
        std::string strBitmap;
        for (bool fHit : result.vHits)
            strBitmap += fHit ? '1' : '0';
        UniValue reply(UniValue::VOBJ);
        reply.pushKV("chainHeight", result.nChainHeight);
        reply.pushKV("chaintipHash", result.hashTip.GetHex());
        reply.pushKV("bitmap", strBitmap);
        reply.pushKV("utxos", utxos);
        RestReplyJson(req, reply.write());
        return true;
    }

    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    // The order of these writes is the reply format. The cast pins the height to four bytes,
    // whatever the width of the source type.
    ss << static_cast<int32_t>(result.nChainHeight) << result.hashTip << RestUtxoBitmap(result.vHits)
       << result.vEntries;
    RestReplyBytes(req, format, std::string(ss.begin(), ss.end()));
    return true;
}
