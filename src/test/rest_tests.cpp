// The REST interface on a regression-test node's chain state, through the HTTP server
// on a loopback port: the suffix and hash rules, the handlers' answers and errors, the
// headers walk and the unspent-output query in both request forms.

#include "rest.h"
#include "restutxos.h"

#include "headeraccept.h"
#include "chainstate.h"
#include "coins.h"
#include "compat/stopsignal.h"
#include "httpserver.h"
#include "mempoolaccept.h"
#include "rpc/blockchainjson.h"
#include "rpc/txjson.h"
#include "rpc/valuehelpers.h"
#include "rpc/warmup.h"
#include "streams.h"
#include "txmempool.h"
#include "uint256.h"
#include "utilstrencodings.h"
#include "version.h"

#include "test/util/regtestchainsetup.h"
#include "test/httptestclient.h"
#include "test/rpccalls.h"

#include <univalue.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The path is split at its dots: the first piece is the object, the second picks the format, in
// lower case only. The object is set even when the format is undefined, which lets a handler
// report an unknown hash before a bad suffix.
TEST(RestFormatTest, SuffixAndHashRules)
{
    struct Case {
        const char* pszPath;
        RestFormat format;
        const char* pszObject;
    };
    const Case cases[] = {
        {"abc.bin", RestFormat::Bin, "abc"},
        {"abc.hex", RestFormat::Hex, "abc"},
        {"abc.json", RestFormat::Json, "abc"},
        {"abc.json.x", RestFormat::Json, "abc"}, // later pieces are ignored
        {"abc..json", RestFormat::Undefined, "abc"}, // the second piece is empty
        {"abc.", RestFormat::Undefined, "abc"},
        {"abc", RestFormat::Undefined, "abc"},
        {"abc.JSON", RestFormat::Undefined, "abc"},
        {"abc.json?x=1", RestFormat::Undefined, "abc"}, // the query is part of the path
        {".bin", RestFormat::Bin, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszPath);
        std::string strObject;
        EXPECT_EQ(ParseRestFormat(c.pszPath, strObject), c.format);
        EXPECT_EQ(strObject, c.pszObject);
    }
    EXPECT_EQ(RestFormatList(), ".bin, .hex, .json");

    const std::string strHash = "00000000000000000000000000000000000000000000000000000000000000ab";
    uint256 hash;
    ASSERT_TRUE(ParseRestHash(strHash, hash));
    EXPECT_EQ(hash, uint256(0xab));
    // Upper-case digits are accepted too. The refused strings below have 63 digits, 65 digits, 64
    // characters with one that is no hex digit, and none at all.
    EXPECT_TRUE(ParseRestHash(std::string(64, 'F'), hash));
    for (const std::string& strBad : {strHash.substr(1), strHash + "0", strHash.substr(1) + "g", std::string()}) {
        SCOPED_TRACE(strBad);
        EXPECT_FALSE(ParseRestHash(strBad, hash));
    }
}

TEST(RestUtxoBodyTest, CountIsCheckedBeforeAnyOutpoint)
{
    // A body is one flag byte, a compact-size count and then 36 bytes per outpoint.
    struct Case {
        std::string strHex;
        RestUtxoBodyResult result;
        // The count as read from the body, against the number of outpoints really decoded below.
        // They part when the body is cut short: a count of 2 followed by one outpoint gives 2 and
        // 1.
        uint64_t nAnnounced;
        size_t nOutPoints;
    };
    // 32 hash bytes, then the index in little-endian order: 02000000 is 2.
    const std::string strOutPoint = std::string(64, '1') + "02000000";
    // The prefix fd announces a 16-bit count, and 0f00 after it is 15, which fits in a single
    // byte; the stream refuses such a longer form. A plain 0f is within the limit, so that row
    // gets as far as the missing outpoints.
    const Case cases[] = {
        {"0000", RestUtxoBodyResult::OK, 0, 0},
        {"0101" + strOutPoint + "ffff", RestUtxoBodyResult::OK, 1, 1}, // trailing bytes ignored
        {"0102" + strOutPoint, RestUtxoBodyResult::PARSE_ERROR, 2, 1},  // announces more than it holds
        {"00", RestUtxoBodyResult::PARSE_ERROR, 0, 0},                  // no count
        {"00fd0f00", RestUtxoBodyResult::PARSE_ERROR, 0, 0},            // non-canonical count
        {"000f", RestUtxoBodyResult::PARSE_ERROR, 15, 0},
        // 16 and the stream's largest count: refused on the count alone, no outpoint read.
        {"0010", RestUtxoBodyResult::TOO_MANY, 16, 0},
        {"00fe00000002", RestUtxoBodyResult::TOO_MANY, 0x02000000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strHex);
        bool fCheckMempool = false;
        std::vector<COutPoint> vOutPoints;
        uint64_t nAnnounced = 0;
        EXPECT_EQ(ParseRestUtxoBody(HexToBytes(c.strHex), fCheckMempool, vOutPoints, nAnnounced), c.result);
        EXPECT_EQ(nAnnounced, c.nAnnounced);
        EXPECT_EQ(vOutPoints.size(), c.nOutPoints);
    }

    bool fCheckMempool = false;
    std::vector<COutPoint> vOutPoints;
    uint64_t nAnnounced = 0;
    // The flag byte here is 7, which counts as true just as 1 does.
    ASSERT_EQ(ParseRestUtxoBody(HexToBytes("0701" + strOutPoint), fCheckMempool, vOutPoints, nAnnounced),
              RestUtxoBodyResult::OK);
    EXPECT_TRUE(fCheckMempool);
    EXPECT_EQ(vOutPoints[0].n, 2u);
    // All hash bytes are equal, so the reversed order in which a hash is printed does not show
    // here.
    EXPECT_EQ(vOutPoints[0].hash.GetHex(), std::string(64, '1'));
}

TEST(RestUtxoBodyTest, NineOutpointsGiveTwoBitmapBytes)
{
    std::vector<bool> vHits(9, false);
    // Bits fill each byte from the lowest up: hits 0 and 3 give 1 + 8 = 0x09, and hit 8 is the
    // lowest bit of the second byte, 0x01.
    vHits[0] = vHits[3] = vHits[8] = true;
    EXPECT_EQ(RestUtxoBitmap(vHits), (std::vector<unsigned char>{0x09, 0x01}));
    EXPECT_TRUE(RestUtxoBitmap({}).empty());
}

// Puts a real HTTP server with the REST handlers on top of the chain that ActivationTest builds.
// Tests grow the chain, query it through Get, Body or ExpectError, and compare the bytes with what
// the node's own serialization and JSON functions give for the same objects.
class RestTest : public ActivationTest
{
protected:
    // Picked once per fixture object, because the node's arguments and each test client must name
    // the same port.
    const int nPort = FreeLoopbackPort();

    std::vector<std::string> ExtraArgs() const override
    {
        return {"-debug=coindb", "-debug=zero", "-rpcport=" + std::to_string(nPort)};
    }

    // The order matters: the chain state exists before any handler can read it, the HTTP server is
    // initialized before StartREST registers with it, and requests are served only after that.
    // Warm-up ends last, since until then the handlers answer 503.
    void SetUp() override
    {
        ActivationTest::SetUp();
        SetMempoolTxSource(&ProcessMemPoolTxSource());
        // Writing to a connection the other side has closed raises a signal that by default ends
        // the whole process.
        IgnoreBrokenPipeSignal();
        ASSERT_TRUE(InitHTTPServer());
        ASSERT_TRUE(StartREST());
        ASSERT_TRUE(StartHTTPServer());
        SetRPCWarmupFinished();
    }

    // Requests are cut off and the server is stopped before the base class takes down the chain
    // state the handlers read. The warm-up state and the transaction source are process-wide, so
    // both are reset for the next fixture.
    void TearDown() override
    {
        InterruptHTTPServer();
        InterruptREST();
        StopREST();
        StopHTTPServer();
        ResetRPCWarmup();
        SetMempoolTxSource(nullptr);
        ActivationTest::TearDown();
    }

    // Opens a new connection for each request. A failed send or read is recorded but does not stop
    // the test; the reply is then returned as far as it was filled.
    HTTPTestClient::Reply Get(const std::string& strPath, const std::string& strBody = "",
                              const std::string& strMethod = "GET")
    {
        HTTPTestClient client(nPort);
        HTTPTestClient::Reply reply;
        EXPECT_TRUE(client.SendRaw(HTTPTestClient::Request(strMethod, strPath, strBody)));
        EXPECT_TRUE(client.ReadReply(reply)) << strPath;
        return reply;
    }

    /** The reply must be an error: status, "text/plain" and the text with "\r\n". */
    void ExpectError(const std::string& strPath, int nStatus, const std::string& strText,
                     const std::string& strBody = "")
    {
        SCOPED_TRACE(strPath);
        // The body decides the method: without one it is a GET, with one a POST. Another method
        // has to go through Get directly.
        HTTPTestClient::Reply reply = Get(strPath, strBody, strBody.empty() ? "GET" : "POST");
        EXPECT_EQ(reply.nStatus, nStatus);
        EXPECT_EQ(reply.mapHeaders["content-type"], "text/plain");
        EXPECT_EQ(reply.strBody, strText + "\r\n");
    }

    /** A 200 reply of that content type; its body. */
    std::string Body(const std::string& strPath, const std::string& strContentType, const std::string& strBody = "")
    {
        SCOPED_TRACE(strPath);
        HTTPTestClient::Reply reply = Get(strPath, strBody, strBody.empty() ? "GET" : "POST");
        EXPECT_EQ(reply.nStatus, 200) << reply.strBody;
        EXPECT_EQ(reply.mapHeaders["content-type"], strContentType);
        return reply.strBody;
    }

    template <typename T>
    static std::string Serialized(const T& obj)
    {
        // Stream type and version must match those the handlers write with, as the results are
        // compared byte for byte.
        CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        ss << obj;
        return std::string(ss.begin(), ss.end());
    }

    static std::string Hex(const std::string& str) { return BytesToHex(str.begin(), str.end()); }

    // nHeight must be on the active chain: the index entry is passed on to ReadBlock unchecked.
    // The lock covers only the lookup, not the read of the block.
    CTransaction CoinbaseAt(int nHeight)
    {
        const CBlockIndex* pindex;
        {
            LOCK(cs_main);
            pindex = chainActive[nHeight];
        }
        return ReadBlock(pindex).vtx[0];
    }

    /** A signed spend of output 0 of the coinbase at nHeight, in two outputs. */
    CTransaction SpendCoinbase(int nHeight)
    {
        const CTransaction coinbase = CoinbaseAt(nHeight);
        // Leaves a fee of 10000, plus 1 when the rest is odd: a value of 30001 gives two outputs
        // of 10000 and a fee of 10001.
        const CAmount nHalf = (coinbase.vout[0].nValue - 10000) / 2;
        return SignSpend(keystore, {{coinbase, 0}},
                         {CTxOut(nHalf, RegtestCoinScript(1)), CTxOut(nHalf, RegtestCoinScript(2))});
    }

    // The pool refuses the spend of an immature coinbase, so tests that pool one extend the chain
    // by 22 blocks first. A failed ASSERT here leaves only this helper; the calling test runs on.
    void AcceptToPool(const CTransaction& tx)
    {
        LOCK(cs_main);
        CValidationState state;
        bool fMissingInputs = false;
        ASSERT_TRUE(AcceptToMemoryPool(mempool, state, tx, false, &fMissingInputs)) << state.GetRejectReason();
    }

    // The leading slash lets several outpoints be joined by plain concatenation. The index is
    // signed so that a test can ask for -1.
    static std::string OutPointPath(const uint256& txid, int n) { return "/" + txid.GetHex() + "-" + std::to_string(n); }
};

TEST_F(RestTest, WarmupAnswersFirst)
{
    // Puts the running server back into warm-up; SetUp had already ended it.
    ResetRPCWarmup();
    SetRPCWarmupText("Loading block index...");
    // Before any other check: a bad hash, a bad suffix and an empty query alike.
    for (const char* pszPath : {"/rest/tx/00.json", "/rest/block/x", "/rest/headers/0/x.bin", "/rest/getutxos",
                                "/rest/chaininfo.json"})
        ExpectError(pszPath, 503, "Service temporarily unavailable: Loading block index...");
    SetRPCWarmupFinished();
    EXPECT_EQ(Get("/rest/chaininfo.json").nStatus, 200);
}

TEST_F(RestTest, BlocksInEachFormat)
{
    Extend(3);
    const CBlockIndex* ptip = Tip();
    const CBlock block = ReadBlock(ptip);
    const std::string strHash = ptip->GetBlockHash().GetHex();

    EXPECT_EQ(Body("/rest/block/" + strHash + ".bin", "application/octet-stream"), Serialized(block));
    EXPECT_EQ(Body("/rest/block/" + strHash + ".hex", "text/plain"), Hex(Serialized(block)) + "\n");
    // The JSON forms are getblock's, transactions in full or as txids; each one line.
    const std::string strFull = Body("/rest/block/" + strHash + ".json", "application/json");
    const std::string strIds = Body("/rest/block/notxdetails/" + strHash + ".json", "application/json");
    {
        LOCK(cs_main);
        EXPECT_EQ(strFull, BlockToJSON(block, ptip, true).write() + "\n");
        EXPECT_EQ(strIds, BlockToJSON(block, ptip, false).write() + "\n");
    }
    // Leaving out the details affects the JSON form alone; the binary form still holds the whole
    // block.
    EXPECT_EQ(Body("/rest/block/notxdetails/" + strHash + ".bin", "application/octet-stream"), Serialized(block));
    // Any method the server lets through is answered alike.
    EXPECT_EQ(Get("/rest/block/" + strHash + ".bin", "", "PUT").strBody, Serialized(block));

    ExpectError("/rest/block/" + strHash, 404, "output format not found (available: .bin, .hex, .json)");
    ExpectError("/rest/block/" + strHash + ".json?x=1", 404, "output format not found (available: .bin, .hex, .json)");
    // One digit short, so it fails as a hash with 400 before any lookup, and the text is repeated
    // in the answer.
    ExpectError("/rest/block/" + strHash.substr(1) + ".json", 400, "Invalid hash: " + strHash.substr(1));
    // The lookup comes before the format.
    const std::string strUnknown = uint256(0xbad).GetHex();
    ExpectError("/rest/block/" + strUnknown + ".txt", 404, strUnknown + " not found");
}

TEST_F(RestTest, BlocksWithoutData)
{
    Extend(2);
    // A header alone: not found, without a read of the block files.
    const CBlock child = MineRegtestChildBlock(Tip());
    CBlockIndex* pheader = nullptr;
    {
        LOCK(cs_main);
        CValidationState state;
        ASSERT_TRUE(AcceptBlockHeader(child, state, &pheader));
        // No transactions counted means the block never arrived. This is what separates "not
        // found" from the "pruned data" answer further down, where the count is still set.
        ASSERT_EQ(pheader->nTx, 0u);
    }
    const std::string strHeader = child.GetHash().GetHex();
    ExpectError("/rest/block/" + strHeader + ".bin", 404, strHeader + " not found");

    // A block whose data is gone but whose transactions were counted.
    CBlockIndex* ptip = Tip();
    const std::string strTip = ptip->GetBlockHash().GetHex();
    {
        LOCK(cs_main);
        // Imitates pruning by clearing the status bit alone: the block stays on disk and its
        // transaction count stays in the index.
        ptip->nStatus &= ~BLOCK_HAVE_DATA;
    }
    ExpectError("/rest/block/" + strTip + ".json", 404, strTip + " not available (pruned data)");
    {
        LOCK(cs_main);
        // Put back so that the index again agrees with the block files.
        ptip->nStatus |= BLOCK_HAVE_DATA;
    }
}

TEST_F(RestTest, TransactionsFromChainAndPool)
{
    Extend(22);
    const CTransaction coinbase = CoinbaseAt(3);
    const std::string strCoinbase = coinbase.GetHash().GetHex();
    EXPECT_EQ(Body("/rest/tx/" + strCoinbase + ".bin", "application/octet-stream"), Serialized(coinbase));
    EXPECT_EQ(Body("/rest/tx/" + strCoinbase + ".hex", "text/plain"), Hex(Serialized(coinbase)) + "\n");
    UniValue expected(UniValue::VOBJ);
    {
        LOCK(cs_main);
        TxToJSON(coinbase, chainActive[3]->GetBlockHash(), expected);
    }
    EXPECT_EQ(Body("/rest/tx/" + strCoinbase + ".json", "application/json"), expected.write() + "\n");

    const CTransaction spend = SpendCoinbase(1);
    AcceptToPool(spend);
    const UniValue pooled = Params(Body("/rest/tx/" + spend.GetHash().GetHex() + ".json", "application/json"));
    EXPECT_EQ(pooled["txid"].get_str(), spend.GetHash().GetHex());
    // A transaction still in the pool belongs to no block, so the field is left out and not sent
    // empty.
    EXPECT_FALSE(pooled.exists("blockhash"));

    ExpectError("/rest/tx/" + strCoinbase, 404, "output format not found (available: .bin, .hex, .json)");
    const std::string strUnknown = uint256(0xbad).GetHex();
    ExpectError("/rest/tx/" + strUnknown + ".bin", 404, strUnknown + " not found");
    ExpectError("/rest/tx/xyz.bin", 400, "Invalid hash: xyz");
}

TEST_F(RestTest, JsonOnlyHandlers)
{
    Extend(22);
    // Gives the pool an entry, or the contents query would be compared on an empty pool only.
    AcceptToPool(SpendCoinbase(1));
    EXPECT_EQ(Body("/rest/chaininfo.json", "application/json"), CallRPC("getblockchaininfo").write() + "\n");
    // The object text is not looked at.
    EXPECT_EQ(Body("/rest/chaininfo/x.json", "application/json"), CallRPC("getblockchaininfo").write() + "\n");
    EXPECT_EQ(Body("/rest/mempool/info.json", "application/json"), MempoolInfoToJSON().write() + "\n");
    EXPECT_EQ(Body("/rest/mempool/contents.json", "application/json"),
              CallRPC("getrawmempool", {true}).write() + "\n");
    // These handlers name the one suffix without its dot, unlike the list printed for blocks and
    // transactions.
    for (const char* pszPath : {"/rest/chaininfo.bin", "/rest/chaininfo", "/rest/mempool/info.hex",
                                "/rest/mempool/contents"})
        ExpectError(pszPath, 404, "output format not found (available: json)");
}

TEST_F(RestTest, HeadersAlongTheActiveChain)
{
    Extend(5);
    std::vector<const CBlockIndex*> vChain;
    {
        LOCK(cs_main);
        for (int i = 0; i <= chainActive.Height(); i++)
            vChain.push_back(chainActive[i]);
    }
    // Builds the expected body: headers one after another with no count in front, ending at the
    // tip when fewer remain than were asked for.
    const auto headersFrom = [&](int nHeight, size_t nCount) {
        std::string str;
        for (size_t i = nHeight; i < vChain.size() && i < nHeight + nCount; i++)
            str += Serialized(vChain[i]->GetBlockHeader());
        return str;
    };
    const std::string strGenesis = vChain[0]->GetBlockHash().GetHex();

    struct Case {
        std::string strCount;
        int nFrom;
        size_t nHeaders;
    };
    // With the tip at height 5, ten headers from height 0 are the six there are, and ten from
    // height 5 just one. The count is read leniently: "10abc" is 10, and " +2" from height 3 gives
    // heights 3 and 4. 2000 is the highest count accepted.
    const Case cases[] = {
        {"1", 0, 1}, {"10", 0, 6}, {"2000", 0, 6}, {"10abc", 0, 6}, {" +2", 3, 2}, {"10", 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strCount);
        const std::string strPath = "/rest/headers/" + c.strCount + "/" + vChain[c.nFrom]->GetBlockHash().GetHex();
        EXPECT_EQ(Body(strPath + ".bin", "application/octet-stream"), headersFrom(c.nFrom, c.nHeaders));
    }
    EXPECT_EQ(Body("/rest/headers/3/" + strGenesis + ".hex", "text/plain"), Hex(headersFrom(0, 3)) + "\n");
    UniValue expected(UniValue::VARR);
    {
        LOCK(cs_main);
        for (int i = 4; i <= 5; i++)
            expected.push_back(BlockHeaderToJSON(vChain[i]));
    }
    // Served as json although the format error names only two suffixes.
    EXPECT_EQ(Body("/rest/headers/2/" + vChain[4]->GetBlockHash().GetHex() + ".json", "application/json"),
              expected.write() + "\n");
    ExpectError("/rest/headers/2/" + strGenesis, 404, "output format not found (available: .bin, .hex)");

    // An unknown hash and a block off the active chain: nothing, in every format.
    const CBlock sibling = MineRegtestChildBlock(vChain[4], {}, 1);
    // The sibling shares height 5 and equal work with the tip, so it is stored but does not become
    // active.
    ASSERT_TRUE(Process(sibling));
    for (const std::string& strHash : {uint256(0xbad).GetHex(), sibling.GetHash().GetHex()}) {
        // Finding nothing is still a 200 reply. Only the binary form is truly empty: hex keeps its
        // newline and JSON sends an empty array.
        EXPECT_EQ(Body("/rest/headers/5/" + strHash + ".bin", "application/octet-stream"), "");
        EXPECT_EQ(Body("/rest/headers/5/" + strHash + ".hex", "text/plain"), "\n");
        EXPECT_EQ(Body("/rest/headers/5/" + strHash + ".json", "application/json"), "[]\n");
    }

    // 4294967297 is 2^32 + 1 and would pass as 1 if it were cut to 32 bits before the range check.
    // The answer repeats the count as it was sent, even an empty one.
    for (const char* pszCount : {"0", "2001", "-1", "abc", "4294967297", ""})
        ExpectError(std::string("/rest/headers/") + pszCount + "/" + strGenesis + ".bin", 400,
                    std::string("Header count out of range: ") + pszCount);
    // Exactly two parts are expected after the prefix; one or three get the usage text, before
    // count or hash is judged.
    for (const std::string& strPath : {"/rest/headers/" + strGenesis + ".bin", "/rest/headers/1/2/" + strGenesis + ".bin"})
        ExpectError(strPath, 400, "No header count specified. Use /rest/headers/<count>/<hash>.<ext>.");
    ExpectError("/rest/headers/1/" + strGenesis.substr(2) + ".bin", 400, "Invalid hash: " + strGenesis.substr(2));
}

TEST_F(RestTest, UnspentOutputsInPathAndBody)
{
    Extend(22);
    const CTransaction spend = SpendCoinbase(1);
    AcceptToPool(spend);
    const uint256 cb1 = CoinbaseAt(1).GetHash();
    const uint256 cb2 = CoinbaseAt(2).GetHash();
    const uint256 txPool = spend.GetHash();
    std::string strTip;
    int nHeight;
    {
        LOCK(cs_main);
        strTip = chainActive.Tip()->GetBlockHash().GetHex();
        nHeight = chainActive.Height();
    }

    // Chain only: the pool's spend hides coinbase 1 even so; the pool's outputs are unknown.
    const std::string strPath =
        OutPointPath(cb2, 0) + OutPointPath(cb1, 0) + OutPointPath(txPool, 1) + OutPointPath(cb2, 1) + OutPointPath(cb2, 0);
    // Results follow the order of the request, and a repeated outpoint is answered each time.
    // Coinbase 2 has a hit for output 0 at both ends and none for output 1, so the bitmap is 10001
    // with two entries.
    UniValue reply = Params(Body("/rest/getutxos" + strPath + ".json", "application/json"));
    EXPECT_EQ(reply.getKeys(), (std::vector<std::string>{"chainHeight", "chaintipHash", "bitmap", "utxos"}));
    EXPECT_EQ(reply["chainHeight"].get_int(), nHeight);
    EXPECT_EQ(reply["chaintipHash"].get_str(), strTip);
    EXPECT_EQ(reply["bitmap"].get_str(), "10001");
    ASSERT_EQ(reply["utxos"].size(), 2u);
    const UniValue& utxo = reply["utxos"][0];
    EXPECT_EQ(utxo.getKeys(), (std::vector<std::string>{"txvers", "height", "value", "scriptPubKey"}));
    EXPECT_EQ(utxo["height"].get_int(), 2);
    EXPECT_EQ(utxo["value"].write(), ValueFromAmount(CoinbaseAt(2).vout[0].nValue).write());
    const CScript scriptPayout = RegtestCoinScript(0);
    EXPECT_EQ(utxo["scriptPubKey"]["hex"].get_str(), BytesToHex(scriptPayout.begin(), scriptPayout.end()));

    // With the pool: its transaction's outputs at the pool height.
    reply = Params(Body("/rest/getutxos/checkmempool" + strPath + ".json", "application/json"));
    // Only the third position changes: the pool's output is now found, while coinbase 1 stays
    // hidden because the pool spends it.
    EXPECT_EQ(reply["bitmap"].get_str(), "10101");
    // The value of MEMPOOL_HEIGHT, given in place of a block height; the binary reply below is
    // checked against the constant.
    EXPECT_EQ(reply["utxos"][1]["height"].get_int64(), 2147483647);
    EXPECT_EQ(reply["utxos"][1]["txvers"].get_int(), spend.nVersion);

    // The same query in the body, bin and hex, against the bin form of the path's answer.
    std::string strBody;
    // The flag byte, set: it does in the body what checkmempool does in the path. The count of
    // five follows.
    strBody += '\x01';
    strBody += '\x05';
    for (const COutPoint& outpoint :
         {COutPoint(cb2, 0), COutPoint(cb1, 0), COutPoint(txPool, 1), COutPoint(cb2, 1), COutPoint(cb2, 0)})
        strBody += Serialized(outpoint);
    const std::string strBin = Body("/rest/getutxos/checkmempool" + strPath + ".bin", "application/octet-stream");
    EXPECT_EQ(Body("/rest/getutxos.bin", "application/octet-stream", strBody), strBin);
    // For the hex suffix the request body is hex text as well, not raw bytes.
    EXPECT_EQ(Body("/rest/getutxos.hex", "text/plain", Hex(strBody)), Hex(strBin) + "\n");
    CDataStream ss(strBin.data(), strBin.data() + strBin.size(), SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    int32_t nReplyHeight;
    uint256 hashReplyTip;
    std::vector<unsigned char> vBitmap;
    std::vector<RestUtxoEntry> vEntries;
    // The reading order is the wire order. Entries are sent for hits only, so the bitmap is needed
    // to match them to the outpoints asked for.
    ss >> nReplyHeight >> hashReplyTip >> vBitmap >> vEntries;
    EXPECT_EQ(nReplyHeight, nHeight);
    EXPECT_EQ(hashReplyTip.GetHex(), strTip);
    // Bits 0, 2 and 4 are 1 + 4 + 16 = 0x15, the same hits that JSON writes as 10101 with the
    // first outpoint on the left.
    EXPECT_EQ(vBitmap, std::vector<unsigned char>{0x15});
    ASSERT_EQ(vEntries.size(), 3u);
    EXPECT_EQ(vEntries[1].height, MEMPOOL_HEIGHT);
    EXPECT_EQ(vEntries[1].output, spend.vout[1]);
    EXPECT_TRUE(ss.empty());

    // No outpoint: the empty answer, 38 bytes.
    const std::string strEmpty = Body("/rest/getutxos.bin", "application/octet-stream", std::string("\0\0", 2));
    // 4 bytes of height, 32 of tip hash, and one zero length each for the bitmap and the entries.
    EXPECT_EQ(strEmpty.size(), 38u);
    // Text that decodes to no bytes is answered like a query without outpoints.
    EXPECT_EQ(Body("/rest/getutxos.hex", "text/plain", "zz"), Hex(strEmpty) + "\n");
}

TEST_F(RestTest, UnspentOutputLimitsAndErrors)
{
    Extend(2);
    const uint256 cb1 = CoinbaseAt(1).GetHash();
    std::string strPath15;
    // Flag 0 and count 15. The explicit length is needed because the literal begins with a zero
    // byte, which would otherwise end it.
    std::string strBody15 = std::string("\0\x0f", 2);
    for (int i = 0; i < 15; i++) {
        strPath15 += OutPointPath(cb1, 0);
        strBody15 += Serialized(COutPoint(cb1, 0));
    }
    EXPECT_EQ(Params(Body("/rest/getutxos" + strPath15 + ".json", "application/json"))["bitmap"].get_str(),
              std::string(15, '1'));
    // 15 hits: two bitmap bytes, the last bit clear.
    const std::string strBin = Body("/rest/getutxos.bin", "application/octet-stream", strBody15);
    // Skips the height and tip hash, 4 + 32 bytes. Then come the bitmap's length of 2, eight hits
    // as ff and the other seven as 7f.
    EXPECT_EQ(strBin.substr(36, 3), std::string("\x02\xff\x7f", 3));

    const std::string strTooMany = "Error: max outpoints exceeded (max: 15, tried: 16)";
    ExpectError("/rest/getutxos" + strPath15 + OutPointPath(cb1, 0) + ".json", 500, strTooMany);
    std::string strBody16 = strBody15 + Serialized(COutPoint(cb1, 0));
    // Byte 1 holds the count, so it is raised to 16 to agree with the outpoint just appended.
    strBody16[1] = '\x10';
    ExpectError("/rest/getutxos.bin", 500, strTooMany, strBody16);
    // Refused on the count, whatever follows it.
    ExpectError("/rest/getutxos.bin", 500, "Error: max outpoints exceeded (max: 15, tried: 33554432)",
                std::string("\0\xfe\0\0\0\x02", 6));
    // Just the flag and the count: the limit is applied before the outpoints are missed, otherwise
    // this would be a parse error.
    ExpectError("/rest/getutxos.hex", 500, strTooMany, Hex(strBody16.substr(0, 2)));

    const std::string strOne = OutPointPath(cb1, 0);
    struct Case {
        std::string strPath;
        // Left empty, the request goes out as a GET.
        std::string strBody;
        int nStatus;
        std::string strText;
    };
    // JSON takes its outpoints from the path alone, so a body sent to the bare .json path still
    // counts as an empty request. For .bin, outpoints in both places are refused.
    const Case cases[] = {
        {"/rest/getutxos.bin", "", 500, "Error: empty request"},
        {"/rest/getutxos/checkmempool.json", "", 500, "Error: empty request"},
        {"/rest/getutxos/checkmempool.bin", "\x01\x00", 500, "Error: empty request"},
        {"/rest/getutxos.json", std::string("\0\0", 2), 500, "Error: empty request"},
        {"/rest/getutxos" + strOne + ".bin", std::string("\0\0", 2), 500,
         "Combination of URI scheme inputs and raw post data is not allowed"},
        {"/rest/getutxos.bin", std::string("\0\x02", 2) + Serialized(COutPoint(cb1, 0)), 500, "Parse error"},
        {"/rest/getutxos.bin", std::string("\0", 1), 500, "Parse error"},
        {"/rest/getutxos/" + cb1.GetHex() + "-x.json", "", 500, "Parse error"},
        {"/rest/getutxos/" + cb1.GetHex() + ".json", "", 500, "Parse error"},
        {"/rest/getutxos/abc-0.json", "", 500, "Parse error"},
        // A bad outpoint answers before a bad suffix; the suffix before the count.
        {"/rest/getutxos/abc-0.txt", "", 500, "Parse error"},
        {"/rest/getutxos" + strPath15 + strOne + ".txt", "", 404,
         "output format not found (available: .bin, .hex, .json)"},
        {"/rest/getutxos" + strOne, "", 404, "output format not found (available: .bin, .hex, .json)"},
    };
    for (const Case& c : cases)
        ExpectError(c.strPath, c.nStatus, c.strText, c.strBody);

    // With json the body is ignored; a negative index wraps and finds nothing.
    EXPECT_EQ(Params(Body("/rest/getutxos" + strOne + OutPointPath(cb1, -1) + ".json", "application/json", "junk"))
                  ["bitmap"].get_str(),
              "10");
}

TEST_F(RestTest, FailingHandlerAnswers500)
{
    Extend(1);
    const std::string strPath = "/rest/getutxos" + OutPointPath(CoinbaseAt(1).GetHash(), 0) + ".json";
    // Without the coins cache the query throws the warm-up error: it must not reach the server.
    CCoinsViewCache* pcoinsSaved;
    {
        // The lock is released before the request is sent: a server thread answers it, and a
        // handler wanting cs_main would wait for a test that is itself waiting for the reply.
        LOCK(cs_main);
        pcoinsSaved = pcoinsTip;
        pcoinsTip = nullptr;
    }
    ExpectError(strPath, 500, "Internal error");
    {
        LOCK(cs_main);
        // Must be back before the next request and before TearDown.
        pcoinsTip = pcoinsSaved;
    }
    // Shows that the server outlived the exception and serves the same path again.
    EXPECT_EQ(Get(strPath).nStatus, 200);
}

TEST_F(RestTest, StopUnregistersEveryPrefix)
{
    // Only the handlers go away; the HTTP server keeps running, so the 404 comes from a path
    // nobody has registered.
    StopREST();
    for (const char* pszPath : {"/rest/chaininfo.json", "/rest/getutxos", "/rest/block/notxdetails/x"})
        EXPECT_EQ(Get(pszPath).nStatus, 404) << pszPath;
    // Registers the handlers again, so that TearDown finds the state SetUp left.
    ASSERT_TRUE(StartREST());
}

} // namespace
