/*
 * Answers read-only queries about the active chain, single blocks and the tips of the block tree.
 * Each handler first throws its usage text on a help request or a wrong parameter count, then
 * takes cs_main and keeps it until the result is built, since chainActive, mapBlockIndex and the
 * entries they point to are shared. A block query turns its text into a hash, looks up the index
 * entry and returns either network-serialized hex or the JSON form from blockchainjson. The tip
 * list and the softfork counts are worked out here by walking the index.
 */
#include "rpc/blockchain.h"

#include "blockrecords.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "checkpoints.h"
#include "primitives/block.h"
#include "rpc/blockchainjson.h"
#include "rpc/chainready.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "serialize.h"
#include "streams.h"
#include "utilstrencodings.h"
#include "version.h"

#include <functional>
#include <set>
#include <stdexcept>
#include <string>

namespace {

// Does no check of its own beyond get_str, which throws when the parameter is not a JSON string.
// Whether the hash names a block is settled by the lookup that follows, so callers must pass the
// result through RequireBlockIndex.
uint256 HashFromParam(const UniValue& param)
{
    uint256 hash;
    hash.SetHex(param.get_str());
    return hash;
}

// Serves both a full block and a bare header; T needs a stream serialization. The type and version
// are the ones BlockToJSON measures "size" with, so the hex of a block is twice as long as its
// "size": 1000 bytes give 2000 digits.
template <typename T>
std::string SerializedHex(const T& obj)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << obj;
    return BytesToHex(ss.begin(), ss.end());
}

/** Entries by height, highest first; equal heights by address, lower first. */
struct CompareBlocksByHeight {
    // Used by std::set for lookup as well as for order: two entries count as the same when neither
    // sorts before the other. Comparing heights alone would merge two tips of equal height into
    // one and let an erase remove the wrong entry.
    bool operator()(const CBlockIndex* a, const CBlockIndex* b) const
    {
        // Reversed on purpose of the order: 120 sorts before 118, so iteration starts at the
        // highest entry.
        if (a->nHeight != b->nHeight)
            return a->nHeight > b->nHeight;
        // std::less gives a total order even for pointers to unrelated objects, which the built-in
        // < does not promise. The order among equal heights can differ between runs.
        return std::less<const CBlockIndex*>()(a, b);
    }
};

// The tests go from the most decisive to the weakest and the first match wins, so their order is
// part of the result. pindex must not be null.
std::string TipStatus(const CBlockIndex* pindex) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    if (chainActive.Contains(pindex))
        return "active";
    // Tested before the data and validity checks, so a branch known to be bad reads "invalid" even
    // when some of its blocks were not received.
    if (pindex->nStatus & BLOCK_FAILED_MASK)
        return "invalid";
    // nChainTx stays zero until the transactions of the block and of its ancestors are there, so
    // zero means that some block of the branch is missing.
    if (pindex->nChainTx == 0)
        return "headers-only";
    // Script validity is the higher level and includes tree validity. Tested the other way round,
    // a fully validated fork would be reported as "valid-headers".
    if (pindex->IsValid(BLOCK_VALID_SCRIPTS))
        return "valid-fork";
    if (pindex->IsValid(BLOCK_VALID_TREE))
        return "valid-headers";
    // Reached by an entry with its data present, no failure flag and not even tree validity.
    return "unknown";
}

/** Counts the blocks of version 5 or more over the majority window ending at pindex. */
UniValue MajorityStatusToJSON(const CBlockIndex* pindex, int nRequired) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    // The window comes from the chain parameters, so it differs by network as they do.
    const int nWindow = Params().ToCheckBlockUpgradeMajority();
    int nFound = 0;
    const CBlockIndex* pstart = pindex;
    // Stops early at the genesis block, whose pprev is null. On a chain of 4 blocks with a window
    // of 10, four blocks are looked at and "found" is at most 4, while "window" still reports 10.
    for (int i = 0; i < nWindow && pstart != nullptr; i++) {
        // Greater than 4 rather than equal to 5, so blocks of later versions count as upgraded
        // too.
        if (pstart->nVersion > 4)
            ++nFound;
        pstart = pstart->pprev;
    }
    UniValue result(UniValue::VOBJ);
    // Reaching the threshold is enough: with 750 required, 750 found gives true and 749 gives
    // false.
    result.pushKV("status", nFound >= nRequired);
    result.pushKV("found", nFound);
    result.pushKV("required", nRequired);
    result.pushKV("window", nWindow);
    return result;
}

} // namespace

UniValue getblockcount(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "getblockcount\n"
            "\nReturns the number of blocks in the longest block chain.\n"
            "\nResult:\n"
            "n    (numeric) The current block count\n"
            "\nExamples:\n" +
            HelpExampleCli("getblockcount", "") + HelpExampleRpc("getblockcount", ""));

    LOCK(cs_main);
    // The height of the tip, which is one less than the number of blocks because the genesis block
    // has height 0: a chain of 1001 blocks gives 1000. No tip is required, so an empty chain gives
    // -1 rather than an error.
    return chainActive.Height();
}

UniValue getbestblockhash(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "getbestblockhash\n"
            "\nReturns the hash of the best (tip) block in the longest block chain.\n"
            "\nResult\n"
            "\"hex\"      (string) the block hash hex encoded\n"
            "\nExamples\n" +
            HelpExampleCli("getbestblockhash", "") + HelpExampleRpc("getbestblockhash", ""));

    LOCK(cs_main);
    // The tip is dereferenced at once, which relies on RequireChainTip not returning when there is
    // none. The lock must cover both the lookup and the read of the hash.
    return RequireChainTip()->GetBlockHash().GetHex();
}

UniValue getdifficulty(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "getdifficulty\n"
            "\nReturns the proof-of-work difficulty as a multiple of the minimum difficulty.\n"
            "\nResult:\n"
            "n.nnn       (numeric) the proof-of-work difficulty as a multiple of the minimum difficulty.\n"
            "\nExamples:\n" +
            HelpExampleCli("getdifficulty", "") + HelpExampleRpc("getdifficulty", ""));

    LOCK(cs_main);
    // Called without an entry, which selects the tip; with no tip the answer is 1.0, so this query
    // works before a chain is loaded. GetBlockDifficulty asserts that cs_main is held.
    return GetBlockDifficulty();
}

UniValue getblockhash(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "getblockhash index\n"
            "\nReturns hash of block in best-block-chain at index provided.\n"
            "\nArguments:\n"
            "1. index         (numeric, required) The block index\n"
            "\nResult:\n"
            "\"hash\"         (string) The block hash\n"
            "\nExamples:\n" +
            HelpExampleCli("getblockhash", "1000") + HelpExampleRpc("getblockhash", "1000"));

    LOCK(cs_main);
    // Read under the same lock as the range test and the lookup, so the chain cannot shrink
    // between them.
    const int nHeight = params[0].get_int();
    // Both ends are inclusive: with a tip at 1000, heights 0 to 1000 pass and -1 and 1001 are
    // refused. An empty chain has height -1, so even 0 is refused. The lookup below dereferences
    // its result and depends on this test.
    if (nHeight < 0 || nHeight > chainActive.Height())
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Block height out of range");
    return chainActive[nHeight]->GetBlockHash().GetHex();
}

// Finds the entry, reads the block from disk and then picks the form. Blocks off the active chain
// are served as well; their JSON shows -1 confirmations.
UniValue getblock(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 2)
        throw std::runtime_error(
            "getblock \"hash\" ( verbose )\n"
            "\nIf verbose is false, returns a string that is serialized, hex-encoded data for block 'hash'.\n"
            "If verbose is true, returns an Object with information about block <hash>.\n"
            "\nArguments:\n"
            "1. \"hash\"          (string, required) The block hash\n"
            "2. verbose           (boolean, optional, default=true) true for a json object, false for the hex "
            "encoded data\n"
            "\nResult (for verbose = true):\n"
            "{\n"
            "  \"hash\" : \"hash\",     (string) the block hash (same as provided)\n"
            "  \"confirmations\" : n,   (numeric) The number of confirmations, or -1 if the block is not on the "
            "main chain\n"
            "  \"size\" : n,            (numeric) The block size\n"
            "  \"height\" : n,          (numeric) The block height or index\n"
            "  \"version\" : n,         (numeric) The block version\n"
            "  \"merkleroot\" : \"xxxx\", (string) The merkle root\n"
            "  \"acc_checkpoint\" : \"xxxx\", (string) The accumulator checkpoint (zeros when the block has none)\n"
            "  \"tx\" : [               (array of string) The transaction ids\n"
            "     \"transactionid\"     (string) The transaction id\n"
            "     ,...\n"
            "  ],\n"
            "  \"time\" : ttt,          (numeric) The block time in seconds since epoch (Jan 1 1970 GMT)\n"
            "  \"mediantime\" : ttt,    (numeric) The median time of the block and the ten before it\n"
            "  \"nonce\" : n,           (numeric) The nonce\n"
            "  \"bits\" : \"1d00ffff\", (string) The bits\n"
            "  \"difficulty\" : x.xxx,  (numeric) The difficulty\n"
            "  \"chainwork\" : \"xxxx\",  (string) The total work of the chain up to this block\n"
            "  \"previousblockhash\" : \"hash\",  (string) The hash of the previous block\n"
            "  \"nextblockhash\" : \"hash\",      (string) The hash of the next block on the main chain\n"
            "  \"modifier\" : \"xxxx\",   (string) The stake modifier\n"
            "  \"moneysupply\" : x.xxx, (numeric) The coin supply after this block\n"
            "  \"zZELQsupply\" : {      (object) The zerocoin supply after this block, by denomination\n"
            "     \"1\" : x.xxx, ... \"5000\" : x.xxx,\n"
            "     \"total\" : x.xxx\n"
            "  }\n"
            "}\n"
            "\nResult (for verbose=false):\n"
            "\"data\"             (string) A string that is serialized, hex-encoded data for block 'hash'.\n"
            "\nExamples:\n" +
            HelpExampleCli("getblock", "\"blockhash\"") +
            HelpExampleRpc("getblock", "\"blockhash\""));

    LOCK(cs_main);
    const uint256 hash = HashFromParam(params[0]);
    // Must be a JSON boolean when given: get_bool throws on 0 or 1 instead of converting them.
    const bool fVerbose = params.size() > 1 ? params[1].get_bool() : true;
    // Used below without a null test, so an unknown hash has to end inside RequireBlockIndex.
    const CBlockIndex* pindex = RequireBlockIndex(hash);

    CBlock block;
    // An entry may exist without its block, as when only the header has arrived, so a hash that
    // was found can still fail here. Both forms need the block, hence the read comes before the
    // choice.
    if (!ReadBlockFromDisk(block, pindex))
        throw JSONRPCError(RPC_INTERNAL_ERROR, "Can't read block from disk");

    if (!fVerbose)
        return SerializedHex(block);
    // Leaves txDetails at its default, so "tx" holds transaction ids and not whole transactions.
    return BlockToJSON(block, pindex);
}

// Works from the index entry in both forms, so it also answers for blocks known by header alone,
// where getblock has nothing to read.
UniValue getblockheader(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 1 || params.size() > 2)
        throw std::runtime_error(
            "getblockheader \"hash\" ( verbose )\n"
            "\nIf verbose is false, returns a string that is serialized, hex-encoded data for block 'hash' header.\n"
            "If verbose is true, returns an Object with information about block <hash> header.\n"
            "\nArguments:\n"
            "1. \"hash\"          (string, required) The block hash\n"
            "2. verbose           (boolean, optional, default=true) true for a json object, false for the hex "
            "encoded data\n"
            "\nResult (for verbose = true):\n"
            "{\n"
            "  \"hash\" : \"hash\",     (string) the block hash (same as provided)\n"
            "  \"confirmations\" : n,   (numeric) The number of confirmations, or -1 if the block is not on the "
            "main chain\n"
            "  \"height\" : n,          (numeric) The block height or index\n"
            "  \"version\" : n,         (numeric) The block version\n"
            "  \"merkleroot\" : \"xxxx\", (string) The merkle root\n"
            "  \"time\" : ttt,          (numeric) The block time in seconds since epoch (Jan 1 1970 GMT)\n"
            "  \"mediantime\" : ttt,    (numeric) The median time of the block and the ten before it\n"
            "  \"nonce\" : n,           (numeric) The nonce\n"
            "  \"bits\" : \"1d00ffff\", (string) The bits\n"
            "  \"difficulty\" : x.xxx,  (numeric) The difficulty\n"
            "  \"chainwork\" : \"xxxx\",  (string) The total work of the chain up to this block\n"
            "  \"acc_checkpoint\" : \"xxxx\", (string) The accumulator checkpoint\n"
            "  \"previousblockhash\" : \"hash\",  (string) The hash of the previous block\n"
            "  \"nextblockhash\" : \"hash\"       (string) The hash of the next block on the main chain\n"
            "}\n"
            "\nResult (for verbose=false):\n"
            "\"data\"             (string) A string that is serialized, hex-encoded data for block 'hash' header.\n"
            "\nExamples:\n" +
            HelpExampleCli("getblockheader", "\"blockhash\"") +
            HelpExampleRpc("getblockheader", "\"blockhash\""));

    LOCK(cs_main);
    const uint256 hash = HashFromParam(params[0]);
    // Absent means true, as in getblock; a value that is not a JSON boolean throws.
    const bool fVerbose = params.size() > 1 ? params[1].get_bool() : true;
    const CBlockIndex* pindex = RequireBlockIndex(hash);

    if (!fVerbose) {
        // Rebuilt from the entry alone: the block file is not read.
        return SerializedHex(pindex->GetBlockHeader());
    }
    return BlockHeaderToJSON(pindex);
}

// A tip is an entry that no other entry names as its parent. The handler collects all entries,
// removes the parents, puts the active tip back and describes what is left, highest first; the
// active tip is therefore not necessarily the first element.
UniValue getchaintips(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "getchaintips\n"
            "Return information about all known tips in the block tree,"
            " including the main chain as well as orphaned branches.\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"height\": xxxx,         (numeric) height of the chain tip\n"
            "    \"hash\": \"xxxx\",         (string) block hash of the tip\n"
            "    \"branchlen\": 0          (numeric) zero for main chain\n"
            "    \"status\": \"active\"      (string) \"active\" for the main chain\n"
            "  },\n"
            "  {\n"
            "    \"height\": xxxx,\n"
            "    \"hash\": \"xxxx\",\n"
            "    \"branchlen\": 1          (numeric) length of branch connecting the tip to the main chain\n"
            "    \"status\": \"xxxx\"        (string) status of the chain (active, valid-fork, valid-headers, "
            "headers-only, invalid)\n"
            "  }\n"
            "]\n"
            "Possible values for status:\n"
            "1.  \"invalid\"               This branch contains at least one invalid block\n"
            "2.  \"headers-only\"          Not all blocks for this branch are available, but the headers are valid\n"
            "3.  \"valid-headers\"         All blocks are available for this branch, but they were never fully "
            "validated\n"
            "4.  \"valid-fork\"            This branch is not part of the active chain, but is fully validated\n"
            "5.  \"active\"                This is the tip of the active main chain, which is certainly valid\n"
            "\nExamples:\n" +
            HelpExampleCli("getchaintips", "") + HelpExampleRpc("getchaintips", ""));

    LOCK(cs_main);
    CBlockIndex* pindexTip = RequireChainTip();

    // Every entry, less those that another entry builds on.
    std::set<const CBlockIndex*, CompareBlocksByHeight> setTips;
    // A pass of its own, since the map is not ordered by height: were inserting and erasing done
    // in one loop, a parent visited after its child would be added again. The set holds plain
    // pointers, valid while cs_main keeps the index unchanged.
    for (const auto& item : mapBlockIndex)
        setTips.insert(item.second);
    // For A-B-C with D also built on B, this removes A once and B twice, the second time without
    // effect, and leaves C and D. The genesis block has no parent and is skipped.
    for (const auto& item : mapBlockIndex) {
        if (item.second->pprev != nullptr)
            setTips.erase(item.second->pprev);
    }
    // The active tip is erased above when a header or an invalid block already builds on it. With
    // the tip at 100 and a bare header at 101, both are listed: 101 as "headers-only" with length
    // 1, 100 as "active". If the tip is still in the set, the insert does nothing.
    setTips.insert(pindexTip);

    UniValue result(UniValue::VARR);
    for (const CBlockIndex* pindex : setTips) {
        UniValue obj(UniValue::VOBJ);
        obj.pushKV("height", pindex->nHeight);
        obj.pushKV("hash", pindex->GetBlockHash().GetHex());
        // The last block the branch shares with the active chain; for the active tip that is the
        // tip itself, which gives length 0.
        const CBlockIndex* pfork = chainActive.FindFork(pindex);
        // A tip at 105 that forks at 102 has length 3. With no common block, -1 stands for the
        // fork height, so that every block is counted: a tip at 5 gives 6, for heights 0 to 5.
        obj.pushKV("branchlen", pindex->nHeight - (pfork != nullptr ? pfork->nHeight : -1));
        obj.pushKV("status", TipStatus(pindex));
        result.push_back(obj);
    }
    return result;
}

// Takes every field under one hold of cs_main, so height, hash, difficulty and work describe the
// same tip.
UniValue getblockchaininfo(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(
            "getblockchaininfo\n"
            "Returns an object containing various state info regarding block chain processing.\n"
            "\nResult:\n"
            "{\n"
            "  \"chain\": \"xxxx\",        (string) current network name (main, test, regtest)\n"
            "  \"blocks\": xxxxxx,         (numeric) the current number of blocks processed in the server\n"
            "  \"headers\": xxxxxx,        (numeric) the current number of headers we have validated\n"
            "  \"bestblockhash\": \"...\", (string) the hash of the currently best block\n"
            "  \"difficulty\": xxxxxx,     (numeric) the current difficulty\n"
            "  \"verificationprogress\": xxxx, (numeric) estimate of verification progress [0..1]\n"
            "  \"chainwork\": \"xxxx\"     (string) total amount of work in active chain, in hexadecimal\n"
            "  \"softforks\": [            (array) status of softforks in progress\n"
            "     {\n"
            "        \"id\": \"xxxx\",        (string) name of softfork\n"
            "        \"version\": xx,         (numeric) block version\n"
            "        \"enforce\": {           (object) progress toward enforcing the softfork rules for new-version "
            "blocks\n"
            "           \"status\": xx,       (boolean) true if threshold reached\n"
            "           \"found\": xx,        (numeric) number of blocks with the new version found\n"
            "           \"required\": xx,     (numeric) number of blocks required to trigger\n"
            "           \"window\": xx,       (numeric) maximum size of examined window of recent blocks\n"
            "        },\n"
            "        \"reject\": { ... }      (object) progress toward rejecting pre-softfork blocks (same fields as "
            "\"enforce\")\n"
            "     }, ...\n"
            "  ]\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getblockchaininfo", "") + HelpExampleRpc("getblockchaininfo", ""));

    LOCK(cs_main);
    CBlockIndex* pindexTip = RequireChainTip();
    const CChainParams& chainparams = Params();

    UniValue result(UniValue::VOBJ);
    result.pushKV("chain", chainparams.NetworkIDString());
    result.pushKV("blocks", chainActive.Height());
    // The best header can be ahead of the active chain while blocks are still being fetched, so
    // "headers" may exceed "blocks". -1 means that no best header is set.
    result.pushKV("headers", pindexBestHeader != nullptr ? pindexBestHeader->nHeight : -1);
    result.pushKV("bestblockhash", pindexTip->GetBlockHash().GetHex());
    result.pushKV("difficulty", GetBlockDifficulty(pindexTip));
    result.pushKV("verificationprogress", GuessVerificationProgress(pindexTip, true));
    result.pushKV("chainwork", pindexTip->nChainWork.GetHex());

    UniValue softfork(UniValue::VOBJ);
    softfork.pushKV("id", "bip65");
    // Has to agree with the version test in MajorityStatusToJSON, which counts blocks above
    // version 4.
    softfork.pushKV("version", 5);
    // Both calls walk the same window from the same tip, so "found" and "window" are equal in the
    // two objects; "required", and with it "status", is what can differ. With 800 found,
    // thresholds of 750 and 950 would give true and false.
    softfork.pushKV("enforce", MajorityStatusToJSON(pindexTip, chainparams.EnforceBlockUpgradeMajority()));
    softfork.pushKV("reject", MajorityStatusToJSON(pindexTip, chainparams.RejectBlockOutdatedMajority()));
    // An array even with a single entry, so a client can loop over it.
    UniValue softforks(UniValue::VARR);
    softforks.push_back(softfork);
    result.pushKV("softforks", softforks);
    return result;
}
