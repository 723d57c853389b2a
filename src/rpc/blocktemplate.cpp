/*
 * Answers a miner's request for block data, or judges a block the miner proposes, as one RPC
 * command. getblocktemplate reads the request under cs_main, releases it while LongPoll sleeps,
 * then takes it again for RefreshTemplate and TemplateReply. Those two share one process-wide
 * cached template, rebuilt when the tip moves or the pool has changed for long enough, so frequent
 * calls stay cheap. RefreshTemplate has to run before TemplateReply under the same hold of
 * cs_main, since the reply dereferences the cache. A proposal skips the cache and is checked
 * directly against the tip.
 */
#include "rpc/blocktemplate.h"

#include "base58.h"
#include "blockchangecondition.h"
#include "blockconnect.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "core_io.h"
#include "initialblockdownload.h"
#include "miner.h"
#include "nodelist.h"
#include "primitives/block.h"
#include "rpc/protocol.h"
#include "rpc/server.h"
#include "rpc/submitblock.h"
#include "rpc/valuehelpers.h"
#include "script/standard.h"
#include "textformat.h"
#include "txmempool.h"
#include "utilstrencodings.h"
#include "utiltime.h"
#include "validationstate.h"

#include <boost/chrono.hpp>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

/**
 * The template cache, for the process: the tip the template was built on (null while no
 * valid template exists), the pool's transactions-updated counter and the time at that
 * build. Guarded by cs_main; owner: this command, which builds and replaces it; the tests
 * between cases empty it (ResetBlockTemplateCache).
 */
struct CTemplateCache {
    // Doubles as the validity mark: RefreshTemplate sets it last, so a non-null value means that
    // ptemplate and transactions belong together.
    const CBlockIndex* pindexPrev = nullptr;
    // Also sent out as the tail of "longpollid", so a returning client is compared with the pool
    // as it stood when its template was built.
    unsigned int nTransactionsUpdatedLast = 0;
    int64_t nStart = 0;
    std::unique_ptr<CNewBlockTemplate> ptemplate;
    // The template's "transactions", which only a rebuild changes.
    UniValue transactions;
};
CTemplateCache templateCache GUARDED_BY(cs_main);

/** The members a miner may change; built once, on first use. */
const UniValue& MutableList()
{
    static const UniValue list = [] {
        UniValue a(UniValue::VARR);
        a.push_back("time");
        a.push_back("transactions");
        a.push_back("prevblock");
        return a;
    }();
    return list;
}

// getblocktemplate calls this with cs_main held, so the lock order is cs_main, then cs_vNodes.
bool HasPeers()
{
    LOCK(cs_vNodes);
    return !vNodes.empty();
}

/** The BIP 22 answer to a proposed block, checked against the tip and never stored. */
UniValue ProposalResult(const UniValue& oparam) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    // find_value gives a null value for an absent key, so the string test below covers a missing
    // "data" as well as one of the wrong type.
    const UniValue& dataval = find_value(oparam, "data");
    if (!dataval.isStr())
        throw JSONRPCError(RPC_TYPE_ERROR, "Missing data String key for proposal");
    CBlock block;
    if (!DecodeHexBlk(block, dataval.get_str()))
        throw JSONRPCError(RPC_DESERIALIZATION_ERROR, "Block decode failed");

    // A block already in the index is answered from its recorded status, without validating it
    // again.
    const CBlockIndex* pindex = LookupBlockIndex(block.GetHash());
    if (pindex != nullptr) {
        // The failure bits are tested first, so a block marked as failed is reported invalid
        // whatever validity level it had reached. One that has neither failed nor got as far as
        // script validation falls through to "duplicate-inconclusive".
        if (pindex->nStatus & BLOCK_FAILED_MASK)
            return "duplicate-invalid";
        if (pindex->IsValid(BLOCK_VALID_SCRIPTS))
            return "duplicate";
        return "duplicate-inconclusive";
    }
    CBlockIndex* const pindexPrev = chainActive.Tip();
    // The check below runs on top of the current tip, so a proposal with any other parent cannot
    // be judged and gets an inconclusive answer rather than a rejection.
    if (pindexPrev == nullptr || block.hashPrevBlock != pindexPrev->GetBlockHash())
        return "inconclusive-not-best-prevblk";
    CValidationState state;
    // The return value is not needed, because the verdict and its reason are read from state.
    TestBlockValidity(state, block, pindexPrev, false, true);
    return ValidationStateToBIP22Result(state);
}

/**
 * Waits, holding no lock, until the tip changes after nChangeCount was read, or the
 * pool's counter differs from nWatchedCount at the one-minute deadline or a later
 * 10-second one, or the RPC layer stops.
 */
void LongPoll(uint64_t nChangeCount, unsigned int nWatchedCount)
{
    // The first pool check waits a full minute, so a busy pool does not end the poll at once; a
    // new tip does.
    auto deadline = boost::chrono::steady_clock::now() + boost::chrono::seconds(60);
    WAIT_LOCK(csBestBlock, lock);
    // Tested under csBestBlock before the first sleep, so a tip change between reading
    // nChangeCount and arriving here ends the wait immediately. A stop of the RPC layer is noticed
    // at the next wake-up, at the latest when the current deadline passes.
    while (nBlockChangeCount == nChangeCount && IsRPCRunning()) {
        // Any wake-up before the deadline, a spurious one included, goes back to the loop
        // condition, which decides whether something really happened.
        if (cvBlockChange.wait_until(lock, deadline) != boost::cv_status::timeout)
            continue;
        // The pool's lock comes before this leaf lock: read the counter without it.
        lock.unlock();
        const bool fPoolChanged = mempool.GetTransactionsUpdated() != nWatchedCount;
        // A tip change while the lock was released is not lost: the loop condition compares the
        // counter again before the next sleep.
        lock.lock();
        if (fPoolChanged)
            break;
        // Counted from the previous deadline, not from now, so the pool is looked at after about
        // 60, 70, 80 seconds and so on.
        deadline += boost::chrono::seconds(10);
    }
}

/** Builds a new template when the tip moved, or the pool changed more than 5 s after the last build. */
void RefreshTemplate() EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    // Leaves the cache valid for the current tip or throws.
    CTemplateCache& cache = templateCache;
    const CBlockIndex* const pindexTip = chainActive.Tip();
    // Read before the build and stored with it, so a pool change that came in during the build
    // would still show as a difference on a later call.
    const unsigned int nUpdated = mempool.GetTransactionsUpdated();
    // With a build at second 100 and a changed pool, a call at 105 still gets the old template and
    // one at 106 builds anew. A moved tip skips this grace period, as the old template then has
    // the wrong parent.
    if (cache.pindexPrev == pindexTip &&
        (nUpdated == cache.nTransactionsUpdatedLast || GetTimeOrMock() - cache.nStart <= 5))
        return;

    // Past the last proof-of-work height every template would fail its own check, which is no
    // lack of memory.
    if (pindexTip->nHeight >= Params().LastProofOfWorkHeight())
        throw JSONRPCError(RPC_MISC_ERROR, FormatToString("No proof-of-work block follows height %d: proof of work "
                                                          "ended at height %d",
                                                          pindexTip->nHeight, Params().LastProofOfWorkHeight()));

    // Null until the build succeeds, so that a failure is retried on the next call.
    cache.pindexPrev = nullptr;
    // Set before the outcome is known. After a failure the null pindexPrev still forces a retry,
    // so the fresh time does not hold the next call back.
    cache.nTransactionsUpdatedLast = nUpdated;
    cache.nStart = GetTimeOrMock();
    // The old template and its transaction list go together, so a failed build leaves nothing of
    // the previous tip behind.
    cache.ptemplate.reset();
    cache.transactions = UniValue(UniValue::VARR);
    // OP_TRUE: the miner replaces the coinbase's script with its own.
    const CScript scriptDummy = CScript() << OP_TRUE;
    cache.ptemplate = CreateNewBlock(scriptDummy, nullptr, false);
    if (!cache.ptemplate)
        throw JSONRPCError(RPC_OUT_OF_MEMORY, "Out of memory");
    // Hex-encoding every transaction is the costly part of a reply, so it is done once per build
    // and reused.
    cache.transactions = BlockTemplateTransactions(*cache.ptemplate);
    // Comes last: if the build or the encoding throws, the cache still counts as empty.
    cache.pindexPrev = pindexTip;
}

// Needs a template in the cache and its parent as pindexPrev, which is what RefreshTemplate leaves
// behind.
UniValue TemplateReply(const CBlockIndex* pindexPrev) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    CNewBlockTemplate& tmpl = *templateCache.ptemplate;
    CBlock& block = tmpl.block;
    // Changes the cached block itself, so a reused template still reports a current time. It has
    // to run before "curtime" and the other header values are read below.
    UpdateTime(&block, pindexPrev);
    block.nNonce = 0;

    uint256 hashTarget;
    // The compact form holds a byte length and the leading digits: 0x1d00ffff stands for 0xffff
    // followed by 26 zero bytes. The reply carries both this expanded target and the compact
    // "bits".
    hashTarget.SetCompact(block.nBits);

    UniValue aCaps(UniValue::VARR);
    aCaps.push_back("proposal");
    UniValue aux(UniValue::VOBJ);
    aux.pushKV("flags", BytesToHex(scriptCoinbaseFlags.begin(), scriptCoinbaseFlags.end()));

    UniValue result(UniValue::VOBJ);
    result.pushKV("capabilities", aCaps);
    result.pushKV("version", block.nVersion);
    result.pushKV("previousblockhash", block.hashPrevBlock.GetHex());
    result.pushKV("transactions", templateCache.transactions);
    result.pushKV("coinbaseaux", aux);
    result.pushKV("coinbasevalue", static_cast<int64_t>(block.vtx[0].GetValueOut()));
    // The tip's hash as 64 hex digits with the pool counter in decimal directly behind it, for
    // example the hash followed by 37. getblocktemplate splits the string at position 64, so both
    // places must change together.
    result.pushKV("longpollid",
                  chainActive.Tip()->GetBlockHash().GetHex() + std::to_string(templateCache.nTransactionsUpdatedLast));
    result.pushKV("target", hashTarget.GetHex());
    // A block's time must be greater than the median time of the blocks before it, hence the plus
    // one.
    result.pushKV("mintime", pindexPrev->GetPastMedianTime() + 1);
    result.pushKV("mutable", MutableList());
    result.pushKV("noncerange", "00000000ffffffff");
    result.pushKV("curtime", static_cast<int64_t>(block.nTime));
    result.pushKV("bits", FormatToString("%08x", block.nBits));
    result.pushKV("height", static_cast<int64_t>(pindexPrev->nHeight + 1));
    result.pushKV("votes", UniValue(UniValue::VARR));

    CDestination payee;
    if (!block.payee.empty() && ExtractDestination(block.payee, payee)) {
        result.pushKV("payee", CBase58Address(payee).ToString());
        // Reads the coinbase's second output, so a block with payee set must have at least two
        // coinbase outputs and pay the payee in the second.
        result.pushKV("payee_amount", static_cast<int64_t>(block.vtx[0].vout[1].nValue));
    } else {
        result.pushKV("payee", "");
        // An empty string rather than 0, so a client meets two types under this key, a number with
        // a payee and a string without.
        result.pushKV("payee_amount", "");
    }
    result.pushKV("masternode_payments", static_cast<int64_t>(block.nTime) > Params().StartMasternodePaymentsTime());
    result.pushKV("enforce_masternode_payments", true);
    return result;
}

} // namespace

// Lists the block's transactions without the coinbase, each with its fee, its sigops and the
// earlier transactions of the block it depends on.
UniValue BlockTemplateTransactions(const CNewBlockTemplate& tmpl)
{
    const CBlock& block = tmpl.block;
    UniValue transactions(UniValue::VARR);
    // Maps a transaction's hash to its position in the block. As it fills while the loop runs, a
    // parent is found only if it stands before its child.
    std::map<uint256, int64_t> setTxIndex;
    int64_t i = 0;
    for (const CTransaction& tx : block.vtx) {
        const uint256 txHash = tx.GetHash();
        // The coinbase takes position 0, although it is not listed, so the first listed
        // transaction has number 1. In a block of coinbase, A and B, where B spends A, the
        // "depends" of B is [1].
        setTxIndex[txHash] = i++;
        if (tx.IsCoinBase())
            continue;

        UniValue deps(UniValue::VARR);
        for (const CTxIn& in : tx.vin) {
            const auto it = setTxIndex.find(in.prevout.hash);
            // A parent outside the block places no condition on the order and is left out. A
            // parent spent by two inputs is listed twice.
            if (it != setTxIndex.end())
                deps.push_back(it->second);
        }
        UniValue entry(UniValue::VOBJ);
        entry.pushKV("data", EncodeHexTx(tx));
        entry.pushKV("hash", txHash.GetHex());
        entry.pushKV("depends", deps);
        // The counter has already moved on, so one is taken off to get this transaction's position
        // in block.vtx, which also indexes the fee and sigop vectors. A position beyond a vector's
        // end is reported as 0.
        const size_t nIndex = static_cast<size_t>(i - 1);
        entry.pushKV("fee", static_cast<int64_t>(nIndex < tmpl.vFeePerTx.size() ? tmpl.vFeePerTx[nIndex] : 0));
        entry.pushKV("sigops", nIndex < tmpl.vSigOpsPerTx.size() ? tmpl.vSigOpsPerTx[nIndex] : 0);
        transactions.push_back(entry);
    }
    return transactions;
}

void ResetBlockTemplateCache()
{
    AssertLockHeld(cs_main);
    // Frees the old template and sets pindexPrev back to null, so the next request builds afresh.
    templateCache = CTemplateCache();
}

UniValue getblocktemplate(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 1)
        throw std::runtime_error(
            "getblocktemplate ( \"jsonrequestobject\" )\n"
            "\nIf the request parameters include a 'mode' key, that is used to explicitly select between the default "
            "'template' request or a 'proposal'.\n"
            "It returns data needed to construct a block to work on.\n"
            "The request and the reply follow BIP 22.\n"
            "\nArguments:\n"
            "1. \"jsonrequestobject\"       (string, optional) A json object of this form\n"
            "     {\n"
            "       \"mode\":\"template\"    (string, optional) This must be set to \"template\" or omitted\n"
            "       \"capabilities\":[       (array, optional) A list of strings\n"
            "           \"support\"           (string) client side supported feature, 'longpoll', 'coinbasetxn', "
            "'coinbasevalue', 'proposal', 'serverlist', 'workid'\n"
            "           ,...\n"
            "         ]\n"
            "     }\n"
            "\n"
            "\nResult:\n"
            "{\n"
            "  \"version\" : n,                    (numeric) The block version\n"
            "  \"previousblockhash\" : \"xxxx\",    (string) The hash of current highest block\n"
            "  \"transactions\" : [                (array) contents of non-coinbase transactions that should be "
            "included in the next block\n"
            "      {\n"
            "         \"data\" : \"xxxx\",          (string) transaction data encoded in hexadecimal (byte-for-byte)\n"
            "         \"hash\" : \"xxxx\",          (string) hash/id encoded in little-endian hexadecimal\n"
            "         \"depends\" : [              (array) array of numbers \n"
            "             n                        (numeric) transactions before this one (by 1-based index in "
            "'transactions' list) that must be present in the final block if this one is\n"
            "             ,...\n"
            "         ],\n"
            "         \"fee\": n,                   (numeric) difference in value between transaction inputs and "
            "outputs (in base units)\n"
            "         \"sigops\" : n,               (numeric) total number of SigOps, as counted for purposes of "
            "block limits\n"
            "         \"required\" : true|false     (boolean) if provided and true, this transaction must be in the "
            "final block\n"
            "      }\n"
            "      ,...\n"
            "  ],\n"
            "  \"coinbaseaux\" : {                  (json object) data that should be included in the coinbase's "
            "scriptSig content\n"
            "      \"flags\" : \"flags\"            (string) \n"
            "  },\n"
            "  \"coinbasevalue\" : n,               (numeric) maximum allowable input to coinbase transaction, "
            "including the generation award and transaction fees (in base units)\n"
            "  \"coinbasetxn\" : { ... },           (json object) information for coinbase transaction\n"
            "  \"target\" : \"xxxx\",               (string) The hash target\n"
            "  \"mintime\" : xxx,                   (numeric) The minimum timestamp appropriate for next block time "
            "in seconds since epoch (Jan 1 1970 GMT)\n"
            "  \"mutable\" : [                      (array of string) list of ways the block template may be changed \n"
            "     \"value\"                         (string) A way the block template may be changed, e.g. 'time', "
            "'transactions', 'prevblock'\n"
            "     ,...\n"
            "  ],\n"
            "  \"noncerange\" : \"00000000ffffffff\",   (string) A range of valid nonces\n"
            "  \"sigoplimit\" : n,                 (numeric) limit of sigops in blocks\n"
            "  \"sizelimit\" : n,                  (numeric) limit of block size\n"
            "  \"curtime\" : ttt,                  (numeric) current timestamp in seconds since epoch (Jan 1 1970 "
            "GMT)\n"
            "  \"bits\" : \"xxx\",                 (string) compressed target of next block\n"
            "  \"height\" : n                      (numeric) The height of the next block\n"
            "  \"payee\" : \"xxx\",                (string) required payee for the next block\n"
            "  \"payee_amount\" : n,               (numeric) required amount to pay\n"
            "  \"votes\" : [\n                     (array) show vote candidates\n"
            "        { ... }                       (json object) vote candidate\n"
            "        ,...\n"
            "  ],\n"
            "  \"masternode_payments\" : true|false,         (boolean) true, if masternode payments are enabled\n"
            "  \"enforce_masternode_payments\" : true|false  (boolean) true, if masternode payments are enforced\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getblocktemplate", "") + HelpExampleRpc("getblocktemplate", ""));

    std::string strMode = "template";
    UniValue lpval = NullUniValue;
    uint64_t nChangeCount = 0;
    unsigned int nWatchedCount = 0;
    bool fWait = false;
    {
        // This scope has to end before LongPoll: with cs_main held during the wait, no new tip
        // could be connected to end it.
        LOCK(cs_main);
        if (params.size() > 0) {
            const UniValue& oparam = params[0].get_obj();
            const UniValue& modeval = find_value(oparam, "mode");
            if (modeval.isStr())
                strMode = modeval.get_str();
            else if (!modeval.isNull())
                throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid mode");
            lpval = find_value(oparam, "longpollid");
            // Answered before the peer and download checks, so a proposal can be tested on a node
            // without connections.
            if (strMode == "proposal")
                return ProposalResult(oparam);
        }
        if (strMode != "template")
            throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid mode");
        if (!HasPeers())
            throw JSONRPCError(RPC_CLIENT_NOT_CONNECTED, "ZELQuent is not connected!");
        if (IsInitialBlockDownload())
            throw JSONRPCError(RPC_CLIENT_IN_INITIAL_DOWNLOAD, "ZELQuent is downloading blocks...");

        if (!lpval.isNull()) {
            uint256 hashWatched;
            if (lpval.isStr()) {
                const std::string& lpstr = lpval.get_str();
                hashWatched.SetHex(lpstr.substr(0, 64));
                // Shorter than a hash: the position error of taking the rest.
                nWatchedCount = static_cast<unsigned int>(StringToInt64(lpstr.substr(64)));
            } else {
                // A "longpollid" that is not a string means waiting from the present state: the
                // hash is the tip's own, so fWait becomes true, and the counter is that of the
                // last build.
                hashWatched = chainActive.Tip()->GetBlockHash();
                nWatchedCount = templateCache.nTransactionsUpdatedLast;
            }
            // Read with the tip, under cs_main: no tip change can fall between the two.
            LOCK(csBestBlock);
            nChangeCount = nBlockChangeCount;
            // If the tip has already moved away from the one the client knew, there is nothing to
            // wait for and a new template is sent at once.
            fWait = chainActive.Tip()->GetBlockHash() == hashWatched;
        }
    }

    if (fWait)
        LongPoll(nChangeCount, nWatchedCount);

    LOCK(cs_main);
    // Limited to long polls, whose wait may have ended because the RPC layer stopped rather than
    // because there is new work.
    if (!lpval.isNull() && !IsRPCRunning())
        throw JSONRPCError(RPC_CLIENT_NOT_CONNECTED, "Shutting down");
    // The tip may have changed during the wait, so nothing read in the first locked scope is used
    // for the template. Holding cs_main from here through the reply keeps the cache from being
    // replaced in between.
    RefreshTemplate();
    return TemplateReply(templateCache.pindexPrev);
}
