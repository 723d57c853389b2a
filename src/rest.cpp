/*
 * Answers HTTP requests under /rest/ for transactions, blocks, headers, and the state of the chain
 * and the pool. StartREST registers the prefixes of a table; a request then passes through
 * RunRestHandler, which turns it away during warmup and catches what a handler throws. The
 * handlers split the path into an object and a format suffix, check them, collect the data and
 * send the reply themselves. Successful block and header answers are built under cs_main and sent
 * after its release.
 */
#include "rest.h"

#include "blockrecords.h"
#include "chain.h"
#include "chainstate.h"
#include "httprequest.h"
#include "httpserver.h"
#include "logging.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "restutxos.h"
#include "rpc/blockchain.h"
#include "rpc/blockchainjson.h"
#include "rpc/txjson.h"
#include "rpc/warmup.h"
#include "serialize.h"
#include "streams.h"
#include "uint256.h"
#include "utilstrencodings.h"
#include "version.h"

#include <univalue.h>

#include <cctype>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Inclusive: a count of 2000 is served, 2001 is refused.
const size_t MAX_REST_HEADERS_RESULTS = 2000;

// Ties a format to its suffix, written without the dot. ParseRestFormat matches against these rows
// and RestFormatList prints them, so a new row changes both the parsing and the error texts.
struct RestFormatRow {
    RestFormat format;
    const char* pszSuffix;
};

// Matched first to last; the error texts list the suffixes in this order.
const RestFormatRow restFormatTable[] = {
    {RestFormat::Undefined, ""},
    {RestFormat::Bin, "bin"},
    {RestFormat::Hex, "hex"},
    {RestFormat::Json, "json"},
};

// For the handlers that have no binary form: a missing suffix gets this text as well as a wrong
// one.
const char* const JSON_ONLY_FORMAT_ERROR = "output format not found (available: json)";

std::string FormatError()
{
    return "output format not found (available: " + RestFormatList() + ")";
}

// The string serves as a byte container: it is built from the stream's iterators, so zero bytes
// inside the data are kept.
template <typename T>
std::string Serialized(const T& obj)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << obj;
    return std::string(ss.begin(), ss.end());
}

/** The bytes (bin, hex) or the JSON text in the format asked for; 404 strFormatError for any other. */
bool ReplyInFormat(HTTPRequest* req, RestFormat format, const std::string& strBytes, const std::string& strJson,
                   const std::string& strFormatError)
{
    switch (format) {
    case RestFormat::Bin:
    case RestFormat::Hex:
        RestReplyBytes(req, format, strBytes);
        return true;
    case RestFormat::Json:
        RestReplyJson(req, strJson);
        return true;
    // The block and header handlers reach this point only after collecting their data, so a bad
    // hash or an unknown block is reported before a bad suffix.
    default:
        return RestErrorReply(req, HTTP_STATUS_NOT_FOUND, strFormatError);
    }
}

bool RestTransaction(HTTPRequest* req, const std::string& strPathPart)
{
    std::string strTxid;
    const RestFormat format = ParseRestFormat(strPathPart, strTxid);
    uint256 hash;
    if (!ParseRestHash(strTxid, hash))
        return RestErrorReply(req, HTTP_STATUS_BAD_REQUEST, "Invalid hash: " + strTxid);

    CTransaction tx;
    uint256 hashBlock;
    if (!GetTransaction(hash, tx, hashBlock, true))
        return RestErrorReply(req, HTTP_STATUS_NOT_FOUND, strTxid + " not found");

    switch (format) {
    case RestFormat::Bin:
    case RestFormat::Hex:
        RestReplyBytes(req, format, Serialized(tx));
        return true;
    case RestFormat::Json: {
        UniValue result(UniValue::VOBJ);
        {
            // The lock covers only the conversion; the text is written out and sent after it is
            // released.
            LOCK(cs_main);
            TxToJSON(tx, hashBlock, result);
        }
        RestReplyJson(req, result.write());
        return true;
    }
    default:
        return RestErrorReply(req, HTTP_STATUS_NOT_FOUND, FormatError());
    }
}

// Serves both block handlers. fTxDetails shapes only the JSON answer; the bin and hex answers are
// the same with either value.
bool RestBlockCommon(HTTPRequest* req, const std::string& strPathPart, bool fTxDetails)
{
    std::string strHash;
    const RestFormat format = ParseRestFormat(strPathPart, strHash);
    uint256 hash;
    if (!ParseRestHash(strHash, hash))
        return RestErrorReply(req, HTTP_STATUS_BAD_REQUEST, "Invalid hash: " + strHash);

    std::string strBytes;
    std::string strJson;
    {
        // Held from the lookup through the read, so that the entry and the status flags tested
        // below still hold when the block is read from disk.
        LOCK(cs_main);
        const CBlockIndex* pindex = LookupBlockIndex(hash);
        if (pindex == nullptr)
            return RestErrorReply(req, HTTP_STATUS_NOT_FOUND, strHash + " not found");
        if ((pindex->nStatus & BLOCK_HAVE_DATA) == 0) {
            // A header alone has no block to read: answered without touching the disk.
            if (pindex->nTx == 0)
                return RestErrorReply(req, HTTP_STATUS_NOT_FOUND, strHash + " not found");
            // A transaction count without block data means that the block was here once and its
            // data has been removed, which the client is told apart from an unknown hash.
            return RestErrorReply(req, HTTP_STATUS_NOT_FOUND, strHash + " not available (pruned data)");
        }
        if (format == RestFormat::Json) {
            CBlock block;
            if (!ReadBlockFromDisk(block, pindex))
                return RestErrorReply(req, HTTP_STATUS_NOT_FOUND, strHash + " not found");
            strJson = BlockToJSON(block, pindex, fTxDetails).write();
        } else {
            // The stored record is the network serialization: passed on without parsing it.
            std::vector<unsigned char> vchBlock;
            if (!ReadRawBlockFromDisk(vchBlock, pindex))
                return RestErrorReply(req, HTTP_STATUS_NOT_FOUND, strHash + " not found");
            // Assigned by pointer and length, since the record may contain zero bytes.
            strBytes.assign(reinterpret_cast<const char*>(vchBlock.data()), vchBlock.size());
        }
    }

    return ReplyInFormat(req, format, strBytes, strJson, FormatError());
}

bool RestBlock(HTTPRequest* req, const std::string& strPathPart)
{
    return RestBlockCommon(req, strPathPart, true);
}

bool RestBlockNoTxDetails(HTTPRequest* req, const std::string& strPathPart)
{
    return RestBlockCommon(req, strPathPart, false);
}

bool RestChainInfo(HTTPRequest* req, const std::string& strPathPart)
{
    std::string strObject;
    // The prefix has no closing slash, so /rest/chaininfo.json leaves ".json" as the path part:
    // the object is empty and only the format counts.
    if (ParseRestFormat(strPathPart, strObject) != RestFormat::Json)
        return RestErrorReply(req, HTTP_STATUS_NOT_FOUND, JSON_ONLY_FORMAT_ERROR);
    // Calls the RPC method directly with an empty parameter list, so both interfaces report the
    // same object.
    RestReplyJson(req, getblockchaininfo(UniValue(UniValue::VARR), false).write());
    return true;
}

bool RestMempoolInfo(HTTPRequest* req, const std::string& strPathPart)
{
    std::string strObject;
    if (ParseRestFormat(strPathPart, strObject) != RestFormat::Json)
        return RestErrorReply(req, HTTP_STATUS_NOT_FOUND, JSON_ONLY_FORMAT_ERROR);
    RestReplyJson(req, MempoolInfoToJSON().write());
    return true;
}

bool RestMempoolContents(HTTPRequest* req, const std::string& strPathPart)
{
    std::string strObject;
    if (ParseRestFormat(strPathPart, strObject) != RestFormat::Json)
        return RestErrorReply(req, HTTP_STATUS_NOT_FOUND, JSON_ONLY_FORMAT_ERROR);
    std::string strJson;
    {
        // The text is complete before the lock is released, so sending it to the client does not
        // hold up other users of cs_main.
        LOCK(cs_main);
        strJson = MempoolToJSON(true).write();
    }
    RestReplyJson(req, strJson);
    return true;
}

/**
 * The count piece as a C library read of a long would take it: leading blanks and a sign,
 * then digits up to the first other character (none: 0). False beyond 32 bits.
 */
bool ParseHeaderCount(const std::string& str, int64_t& nCount)
{
    size_t i = 0;
    while (i < str.size() && std::isspace(static_cast<unsigned char>(str[i])))
        i++;
    bool fNegative = false;
    if (i < str.size() && (str[i] == '+' || str[i] == '-'))
        fNegative = str[i++] == '-';
    // "12abc" reads as 12, while "abc" and an empty piece read as 0, which RestHeaders refuses as
    // below 1.
    int64_t nValue = 0;
    for (; i < str.size() && str[i] >= '0' && str[i] <= '9'; i++) {
        nValue = nValue * 10 + (str[i] - '0');
        // Tested after each digit, so nValue is at most 2147483648 before the next multiplication
        // and cannot overflow 64 bits. That one step above the 32-bit maximum is let through for
        // the sake of -2147483648; without the minus sign the range check at the end refuses it.
        if (nValue > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1)
            return false;
    }
    nCount = fNegative ? -nValue : nValue;
    return nCount >= std::numeric_limits<int32_t>::min() && nCount <= std::numeric_limits<int32_t>::max();
}

bool RestHeaders(HTTPRequest* req, const std::string& strPathPart)
{
    std::string strObject;
    const RestFormat format = ParseRestFormat(strPathPart, strObject);
    std::vector<std::string> vPieces;
    size_t nStart = 0;
    // Splits at every slash and keeps empty pieces: "5/<hash>" gives two, while a slash after the
    // hash gives a third, empty one and so fails the test for two. The suffix was cut off before.
    while (true) {
        const size_t nSlash = strObject.find('/', nStart);
        vPieces.push_back(strObject.substr(nStart, nSlash == std::string::npos ? std::string::npos : nSlash - nStart));
        if (nSlash == std::string::npos)
            break;
        nStart = nSlash + 1;
    }
    if (vPieces.size() != 2)
        return RestErrorReply(req, HTTP_STATUS_BAD_REQUEST,
                              "No header count specified. Use /rest/headers/<count>/<hash>.<ext>.");

    int64_t nCount = 0;
    if (!ParseHeaderCount(vPieces[0], nCount) || nCount < 1 ||
        nCount > static_cast<int64_t>(MAX_REST_HEADERS_RESULTS))
        return RestErrorReply(req, HTTP_STATUS_BAD_REQUEST, "Header count out of range: " + vPieces[0]);

    uint256 hash;
    if (!ParseRestHash(vPieces[1], hash))
        return RestErrorReply(req, HTTP_STATUS_BAD_REQUEST, "Invalid hash: " + vPieces[1]);

    std::string strBytes;
    std::string strJson;
    {
        LOCK(cs_main);
        std::vector<const CBlockIndex*> vHeaders;
        const CBlockIndex* pindex = LookupBlockIndex(hash);
        // An unknown hash or a block off the active chain leaves the list empty, which is answered
        // as a success with no headers, not as an error. The walk goes towards the tip and may end
        // early: a count of 5 starting two blocks below the tip gives three headers.
        while (pindex != nullptr && chainActive.Contains(pindex)) {
            vHeaders.push_back(pindex);
            if (vHeaders.size() == static_cast<size_t>(nCount))
                break;
            pindex = chainActive.Next(pindex);
        }
        if (format == RestFormat::Bin || format == RestFormat::Hex) {
            // The headers are written back to back with no count in front, so a client finds their
            // number from the length of the data.
            CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
            for (const CBlockIndex* pheader : vHeaders)
                ss << pheader->GetBlockHeader();
            strBytes.assign(ss.begin(), ss.end());
        } else if (format == RestFormat::Json) {
            UniValue result(UniValue::VARR);
            for (const CBlockIndex* pheader : vHeaders)
                result.push_back(BlockHeaderToJSON(pheader));
            strJson = result.write();
        }
    }

    // The text names two suffixes although json is served too.
    return ReplyInFormat(req, format, strBytes, strJson, "output format not found (available: .bin, .hex)");
}

// The handlers of this table that are defined above send their own reply in either case; false
// means that the reply was an error.
typedef bool (*RestHandlerFn)(HTTPRequest* req, const std::string& strPathPart);

struct RestHandlerRow {
    const char* pszPrefix;
    RestHandlerFn handler;
};

// The server gives a request to the first prefix it begins with: notxdetails stands
// before the plain block prefix.
const RestHandlerRow restHandlerTable[] = {
    {"/rest/tx/", RestTransaction},
    {"/rest/block/notxdetails/", RestBlockNoTxDetails},
    {"/rest/block/", RestBlock},
    {"/rest/chaininfo", RestChainInfo},
    {"/rest/mempool/info", RestMempoolInfo},
    {"/rest/mempool/contents", RestMempoolContents},
    {"/rest/headers/", RestHeaders},
    {"/rest/getutxos", RestGetUtxos},
};

/** The gate and the catch every handler runs inside. */
bool RunRestHandler(RestHandlerFn handler, HTTPRequest* req, const std::string& strPathPart)
{
    // Keeps whatever a handler throws from reaching the HTTP server. UniValue needs its own catch
    // because RPC code throws it as an error object and it does not derive from std::exception.
    try {
        if (!RestRefuseInWarmup(req))
            return false;
        return handler(req, strPathPart);
    } catch (const std::exception& e) {
        LogFormatted("REST handler for %s failed: %s\n", req->GetURI(), e.what());
    } catch (const UniValue& objError) {
        LogFormatted("REST handler for %s failed: %s\n", req->GetURI(), objError.write());
    } catch (...) {
        LogFormatted("REST handler for %s failed: %s\n", req->GetURI(), "unknown exception");
    }
    // The handler may have replied before it threw; only a request still without an answer gets
    // the 500.
    if (!req->ReplySent())
        RestErrorReply(req, HTTP_STATUS_INTERNAL_SERVER_ERROR, "Internal error");
    return false;
}

} // namespace

// The object ends at the first dot and the suffix at the second, with anything after that ignored:
// "ab.hex.x" gives "ab" and Hex. Without a dot the whole part is the object and the format is
// Undefined. "ab." is Undefined too, through the row with the empty suffix. An unknown suffix is
// no error here; strObject is set in all cases.
RestFormat ParseRestFormat(const std::string& strPathPart, std::string& strObject)
{
    const size_t nPoint = strPathPart.find('.');
    strObject = strPathPart.substr(0, nPoint);
    if (nPoint == std::string::npos)
        return RestFormat::Undefined;
    const size_t nNext = strPathPart.find('.', nPoint + 1);
    const std::string strSuffix =
        strPathPart.substr(nPoint + 1, nNext == std::string::npos ? std::string::npos : nNext - nPoint - 1);
    for (const RestFormatRow& row : restFormatTable) {
        if (strSuffix == row.pszSuffix)
            return row.format;
    }
    return RestFormat::Undefined;
}

std::string RestFormatList()
{
    std::string strList;
    for (const RestFormatRow& row : restFormatTable) {
        if (row.pszSuffix[0] != '\0')
            strList += std::string(".") + row.pszSuffix + ", ";
    }
    // Drops the separator after the last entry, giving ".bin, .hex, .json".
    return strList.substr(0, strList.size() - 2);
}

// The length and the digits are checked first because SetHex reports no failure of its own. On
// false, hash is left as it was.
bool ParseRestHash(const std::string& str, uint256& hash)
{
    if (str.size() != 64 || !IsHexString(str))
        return false;
    hash.SetHex(str);
    return true;
}

// The result is always false, so that a handler can send the error and give up in a single return
// statement.
bool RestErrorReply(HTTPRequest* req, int nStatus, const std::string& strMessage)
{
    req->WriteHeader("Content-Type", "text/plain");
    req->WriteReply(nStatus, strMessage + "\r\n");
    return false;
}

// True means that warmup is over and the handler may go on; false means that the 503 has already
// been sent and the caller must not reply again.
bool RestRefuseInWarmup(HTTPRequest* req)
{
    std::string strText;
    if (!GetRPCWarmupState(&strText))
        return true;
    return RestErrorReply(req, HTTP_STATUS_SERVICE_UNAVAILABLE, "Service temporarily unavailable: " + strText);
}

// Whatever is not Bin is written as hex, so callers pick out the other formats first. The hex text
// ends with a newline; the binary body is exactly the given bytes.
void RestReplyBytes(HTTPRequest* req, RestFormat format, const std::string& strBytes)
{
    if (format == RestFormat::Bin) {
        req->WriteHeader("Content-Type", "application/octet-stream");
        req->WriteReply(HTTP_STATUS_OK, strBytes);
    } else {
        req->WriteHeader("Content-Type", "text/plain");
        req->WriteReply(HTTP_STATUS_OK, BytesToHex(strBytes.begin(), strBytes.end()) + "\n");
    }
}

void RestReplyJson(HTTPRequest* req, const std::string& strJson)
{
    req->WriteHeader("Content-Type", "application/json");
    req->WriteReply(HTTP_STATUS_OK, strJson + "\n");
}

bool StartREST()
{
    // Registers in table order, which the choice between overlapping prefixes depends on. The
    // lambda holds its own copy of the function pointer, as it is called long after this loop has
    // ended.
    for (const RestHandlerRow& row : restHandlerTable) {
        const RestHandlerFn handler = row.handler;
        RegisterHTTPHandler(row.pszPrefix, false, [handler](HTTPRequest* req, const std::string& strPathPart) {
            return RunRestHandler(handler, req, strPathPart);
        });
    }
    return true;
}

// Nothing to do: this code starts no threads of its own.
void InterruptREST()
{
}

void StopREST()
{
    // Goes through the same table with the same flag as StartREST, so that each registration is
    // matched by its removal.
    for (const RestHandlerRow& row : restHandlerTable)
        UnregisterHTTPHandler(row.pszPrefix, false);
}
