/*
 * Adds up transaction counts, sizes, fees and zerocoin denominations over a span of active-chain
 * heights for two RPC commands. getblockindexstats checks the span through ReadHeightRange, then
 * WalkActiveRange hands its callback one index entry after another. The callback reads the block
 * from disk and passes its transactions to AddTransaction, which adds to a RangeStats local to
 * that call. The reply totals are written after the walk, so a failed read throws and no partial
 * sums go out. getfeeinfo does no counting itself: it turns a number of blocks into a span and
 * calls getblockindexstats in fee-only mode.
 */
#include "rpc/blockstats.h"

#include "amount.h"
#include "blockrecords.h"
#include "chain.h"
#include "chainstate.h"
#include "diskblockpos.h"
#include "feerate.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "rpc/activechainwalk.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "serialize.h"
#include "textformat.h"
#include "utilmoneystr.h"
#include "version.h"
#include "zerocoin/denominations.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using textformat::FormatToString;

namespace {

typedef std::map<ZerocoinDenomination, int64_t> DenominationCounts;

// Gives every listed denomination a key with count 0. CountDenomination takes a missing key to
// mean "not listed", and CountsToJSON reads with at(), which throws on a missing key, so both
// depend on counters starting from here.
DenominationCounts ZeroCounts()
{
    DenominationCounts counts;
    for (ZerocoinDenomination denomination : zerocoinDenomList)
        counts[denomination] = 0;
    return counts;
}

/** Counts one for a listed denomination; a value outside the list counts nowhere. */
void CountDenomination(DenominationCounts& counts, ZerocoinDenomination denomination)
{
    const auto it = counts.find(denomination);
    if (it != counts.end())
        ++it->second;
}

// Iterates the denomination list rather than the map, so the members follow the list's order and a
// denomination that never occurred still appears with 0.
UniValue CountsToJSON(const DenominationCounts& counts)
{
    UniValue result(UniValue::VOBJ);
    for (ZerocoinDenomination denomination : zerocoinDenomList)
        result.pushKV(FormatToString("denom_%d", ZerocoinDenominationToInt(denomination)), counts.at(denomination));
    return result;
}

// The running totals of one call. nFees and nBytes must cover the same transactions, because their
// quotient becomes "feeperkb"; AddTransaction therefore adds to both or to neither.
struct RangeStats {
    int64_t nTxCount = 0;
    int64_t nTxCountAll = 0;
    int64_t nBytes = 0;
    CAmount nFees = 0;
    // Also includes the fees of transactions that mint zerocoins, which nFees leaves out.
    CAmount nFeesAll = 0;
    DenominationCounts mints = ZeroCounts();
    DenominationCounts spends = ZeroCounts();
    DenominationCounts publicSpends = ZeroCounts();
};

/** The value of the output an ordinary input spends; -20 when it cannot be found. */
CAmount SpentValue(const COutPoint& prevout)
{
    CTransaction txPrev;
    uint256 hashBlock;
    // The index check comes second because txPrev holds outputs only once GetTransaction has
    // succeeded. Throwing here abandons the whole command instead of counting a wrong fee.
    if (!GetTransaction(prevout.hash, txPrev, hashBlock, true) || prevout.n >= txPrev.vout.size())
        throw JSONRPCError(RPC_DATABASE_ERROR, "failed to read tx from disk");
    return txPrev.vout[prevout.n].nValue;
}

// Adds one transaction in stages, each early return leaving out the later totals: spends are
// tallied first, then nFeesAll, then nFees together with nBytes.
void AddTransaction(const CTransaction& tx, bool fFeeOnly, RangeStats& stats)
{
    // A coinstake with zerocoin spend inputs passes this test so that its spends are counted; the
    // second return below then keeps it out of the fee totals.
    if (tx.IsCoinBase() || (tx.IsCoinStake() && !tx.HasZerocoinSpendInputs()))
        return;

    CAmount nValueIn = 0;
    for (const CTxIn& txin : tx.vin) {
        if (txin.IsZerocoinSpend()) {
            // For zerocoin inputs the denomination is read from nSequence. In fee-only mode the
            // tally is skipped, but the branch is still taken, so such an input never reaches
            // SpentValue.
            if (!fFeeOnly)
                CountDenomination(stats.spends, ZerocoinDenominationFromInt(txin.nSequence));
        } else if (txin.IsZerocoinPublicSpend()) {
            if (!fFeeOnly)
                CountDenomination(stats.publicSpends, ZerocoinDenominationFromInt(txin.nSequence));
        } else {
            // Needs one lookup of the previous transaction per ordinary input, which makes up much
            // of the work on long ranges.
            nValueIn += SpentValue(txin.prevout);
        }
    }
    // Zerocoin spends pay no fee that could be measured here.
    if (tx.HasZerocoinSpendInputs())
        return;

    // Inputs of 10 and 5 with outputs of 14 give a fee of 1. A mint's fee stops at nFeesAll, while
    // an ordinary transaction's goes into both sums.
    const CAmount nFee = nValueIn - tx.GetValueOut();
    stats.nFeesAll += nFee;
    if (tx.HasZerocoinMintOutputs())
        return;
    stats.nFees += nFee;
    stats.nBytes += static_cast<int64_t>(::GetSerializeSize(tx, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION));
}

} // namespace

// The results come back through the two references. heightStart is written before the end is
// checked, so after an exception neither value may be used.
void validaterange(const UniValue& params, int& heightStart, int& heightEnd, int nMinHeightStart)
{
    if (params.size() < 2)
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Not enough parameters in validaterange");

    int nBestHeight;
    {
        // The height is a snapshot, as the lock is released right after the read. The chain may
        // change before the caller walks the range, so the walk has to cope with a height that no
        // longer exists.
        LOCK(cs_main);
        nBestHeight = chainActive.Height();
    }

    const int nStart = params[0].get_int();
    if (nStart > nBestHeight)
        throw JSONRPCError(RPC_INVALID_PARAMETER, FormatToString("Invalid starting block (%d). Out of range.", nStart));

    const int nRange = params[1].get_int();
    if (nRange <= 0)
        throw JSONRPCError(RPC_INVALID_PARAMETER, "Invalid block range. Must be strictly positive.");

    // Both inputs are 32-bit; their sum is not.
    const int64_t nEnd = static_cast<int64_t>(nStart) + nRange - 1;
    heightStart = nStart;
    // The end was computed from the requested start, so raising the start shortens the range:
    // start 0, range 10 and minimum 1 give heights 1 to 9, nine blocks instead of ten.
    if (heightStart < nMinHeightStart && nEnd >= nMinHeightStart)
        heightStart = nMinHeightStart;

    // Compared in 64 bits before narrowing. Start 100 with range 2147483647 gives 2147483746,
    // which is rejected here instead of wrapping to a negative height.
    if (nEnd > nBestHeight)
        throw JSONRPCError(RPC_INVALID_PARAMETER, FormatToString("Invalid ending block (%d). Out of range.", nEnd));
    // The cast keeps the value, since nEnd is now no larger than an int height.
    heightEnd = static_cast<int>(nEnd);
}

CHeightRange ReadHeightRange(const UniValue& params, int nMinHeightStart)
{
    CHeightRange range;
    validaterange(params, range.nStart, range.nEnd, nMinHeightStart);
    return range;
}

UniValue CHeightRange::ResultObject() const
{
    UniValue result(UniValue::VOBJ);
    result.pushKV("Starting block", nStart);
    result.pushKV("Ending block", nEnd);
    return result;
}

UniValue getblockindexstats(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 2 || params.size() > 3)
        throw std::runtime_error(
            "getblockindexstats height range ( fFeeOnly )\n"
            "\nReturns aggregated BlockIndex data for blocks "
            "\n[height, height+1, height+2, ..., height+range-1]\n"
            "\nArguments:\n"
            "1. height             (numeric, required) block height where the search starts.\n"
            "2. range              (numeric, required) number of blocks to include.\n"
            "3. fFeeOnly           (boolean, optional, default=False) return only fee info.\n"
            "\nResult:\n"
            "{\n"
            "  \"Starting block\": \"x\"     (integer) Starting block for the search\n"
            "  \"Ending block\": \"x\"       (integer) Ending block for the search\n"
            "  \"txcount\": xxxxx           (numeric) tx count (excluding coinbase/coinstake)\n"
            "  \"txcount_all\": xxxxx       (numeric) tx count (including coinbase/coinstake)\n"
            "  \"mintcount\": {             [if fFeeOnly=False]\n"
            "        \"denom_1\": xxxx      (numeric) number of mints of denom_1 occurred over the block range\n"
            "        \"denom_5\": xxxx      (numeric) number of mints of denom_5 occurred over the block range\n"
            "         ...                    ... number of mints of other denominations: ..., 10, 50, 100, 500, "
            "1000, 5000\n"
            "  }\n"
            "  \"spendcount\": {             [if fFeeOnly=False]\n"
            "        \"denom_1\": xxxx      (numeric) number of spends of denom_1 occurred over the block range\n"
            "         ...                    ... number of spends of other denominations\n"
            "  }\n"
            "  \"publicspendcount\": {       [if fFeeOnly=False]\n"
            "        \"denom_1\": xxxx      (numeric) number of PUBLIC spends of denom_1 occurred over the block "
            "range\n"
            "         ...                    ... number of PUBLIC spends of other denominations\n"
            "  }\n"
            "  \"txbytes\": xxxxx           (numeric) Sum of the size of all txes (zZELQ excluded) over block range\n"
            "  \"ttlfee\": xxxxx            (numeric) Sum of the fee amount of all txes (zZELQ mints excluded) over "
            "block range\n"
            "  \"ttlfee_all\": xxxxx        (numeric) Sum of the fee amount of all txes (zZELQ mints included) over "
            "block range\n"
            "  \"feeperkb\": xxxxx          (numeric) Average fee per kb (excluding zc txes)\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getblockindexstats", "1200000 1000") + HelpExampleRpc("getblockindexstats", "1200000, 1000"));

    // The minimum of 1 drops height 0 from a range that starts there and goes further.
    const CHeightRange range = ReadHeightRange(params, 1);
    // Shows the start after any raise, so the caller sees the heights that were really counted.
    UniValue result = range.ResultObject();

    const bool fFeeOnly = params.size() > 2 ? params[2].get_bool() : false;

    RangeStats stats;
    WalkActiveRange(range.nStart, range.nEnd, [&](const CBlockIndex* pindex) {
        // What the walk needs of the entry is copied under cs_main; the block is read without it.
        CDiskBlockPos pos;
        uint256 hashBlock;
        int nHeight;
        std::vector<ZerocoinDenomination> vMints;
        {
            LOCK(cs_main);
            pos = pindex->GetBlockPos();
            hashBlock = pindex->GetBlockHash();
            nHeight = pindex->nHeight;
            vMints = pindex->vMintDenominationsInBlock;
        }
        CBlock block;
        // The position was copied earlier and the lock is gone, so the hash comparison confirms
        // that the bytes on disk are the block the index entry meant.
        if (!ReadBlockFromDisk(block, pos) || block.GetHash() != hashBlock)
            throw JSONRPCError(RPC_DATABASE_ERROR, "failed to read block from disk");

        const int64_t nTx = static_cast<int64_t>(block.vtx.size());
        stats.nTxCountAll += nTx;
        // A proof-of-stake block carries a coinbase and a coinstake, a proof-of-work block just a
        // coinbase. Of five transactions, the first kind therefore counts three and the second
        // four.
        stats.nTxCount += block.IsProofOfStake() ? nTx - 2 : nTx - 1;
        for (const CTransaction& tx : block.vtx)
            AddTransaction(tx, fFeeOnly, stats);
        // Mints come from the list copied out of the index entry, unlike spends, which
        // AddTransaction finds in the inputs.
        if (!fFeeOnly) {
            for (ZerocoinDenomination denomination : vMints)
                CountDenomination(stats.mints, denomination);
        }
        return nHeight;
    });

    // An average over the whole range, not a mean of per-transaction rates: 5000 units of fees
    // over 2500 bytes come to 2000 per 1000 bytes.
    const CFeeRate feeRate(stats.nFees, static_cast<size_t>(stats.nBytes));
    result.pushKV("txcount", stats.nTxCount);
    result.pushKV("txcount_all", stats.nTxCountAll);
    if (!fFeeOnly) {
        result.pushKV("mintcount", CountsToJSON(stats.mints));
        result.pushKV("spendcount", CountsToJSON(stats.spends));
        result.pushKV("publicspendcount", CountsToJSON(stats.publicSpends));
    }
    result.pushKV("txbytes", stats.nBytes);
    result.pushKV("ttlfee", FormatAmount(stats.nFees));
    result.pushKV("ttlfee_all", FormatAmount(stats.nFeesAll));
    result.pushKV("feeperkb", FormatAmount(feeRate.GetFee(1000)));
    return result;
}

UniValue getfeeinfo(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "getfeeinfo blocks\n"
            "\nReturns details of transaction fees over the last n blocks.\n"
            "\nArguments:\n"
            "1. blocks     (int, required) the number of blocks to get transaction data from\n"
            "\nResult:\n"
            "{\n"
            "  \"Starting block\": n        (numeric) The first block counted: the tip's height minus blocks\n"
            "  \"Ending block\": n          (numeric) The last block counted: the one below the tip\n"
            "  \"txcount\": xxxxx           (numeric) tx count (excluding coinbase/coinstake)\n"
            "  \"txcount_all\": xxxxx       (numeric) tx count (including coinbase/coinstake)\n"
            "  \"txbytes\": xxxxx           (numeric) Sum of the size of all txes (zZELQ excluded)\n"
            "  \"ttlfee\": xxxxx            (numeric) Sum of the fees of all txes (zZELQ mints excluded)\n"
            "  \"ttlfee_all\": xxxxx        (numeric) Sum of the fees of all txes (zZELQ mints included)\n"
            "  \"feeperkb\": xxxxx          (numeric) Average fee per kb over the block range\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getfeeinfo", "5") + HelpExampleRpc("getfeeinfo", "5"));

    const int nBlocks = params[0].get_int();
    int nBestHeight;
    {
        LOCK(cs_main);
        nBestHeight = chainActive.Height();
    }
    // In 64 bits: the difference of two 32-bit values need not fit in one.
    const int64_t nStart = static_cast<int64_t>(nBestHeight) - nBlocks;
    // With the tip at 1000, 5 blocks give start 995 and so heights 995 to 999. A negative count
    // would put the start above the tip. A count of 0 passes here, but validaterange then refuses
    // it as a range that is not positive.
    if (nBlocks < 0 || nStart <= 0)
        throw JSONRPCError(RPC_INVALID_PARAMETER, "invalid start height");

    UniValue newParams(UniValue::VARR);
    // The start lies between 1 and the tip's height here, so it fits the int that validaterange
    // reads.
    newParams.push_back(UniValue(nStart));
    newParams.push_back(UniValue(nBlocks));
    // Fee-only mode, which leaves the three denomination objects out of the reply.
    newParams.push_back(UniValue(true));
    return getblockindexstats(newParams, false);
}
