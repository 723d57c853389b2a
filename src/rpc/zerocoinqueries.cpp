/*
 * Answers RPC queries about accumulators, zerocoin mints and zerocoin spends. Each handler throws
 * its help text on a help request or a wrong parameter count, then converts its parameters, reads
 * chain or database state and builds a JSON result. The two range queries share the range reader
 * and the walk over the active chain, which calls back with one index entry at a time and gets
 * that entry's height in return. They take cs_main anew for each block, while the checksum lookup
 * keeps it until its answer is complete. Failures are thrown, so a range query that breaks off
 * returns no partial result.
 */
#include "rpc/zerocoinqueries.h"

#include "base58.h"
#include "blockrecords.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "crypto/byteorder.h"
#include "diskblockpos.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "rpc/activechainwalk.h"
#include "rpc/blockchainjson.h"
#include "rpc/blockstats.h"
#include "rpc/chainready.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "script/standard.h"
#include "textformat.h"
#include "ui_interface.h"
#include "uint256.h"
#include "validationstate.h"
#include "zerocoin/accumulator.h"
#include "zerocoin/bignum.h"
#include "zerocoin/coin.h"
#include "zerocoin/denominations.h"
#include "zerocoindb.h"
#include "zzelq/zerocoinchain.h"
#include "zzelq/zerocoinqueries.h"

#include <stdexcept>
#include <string>
#include <vector>

using textformat::FormatToString;

namespace {

const char* const CHAIN_STATE_UNAVAILABLE = "zerocoin chain state is not available";

/** What a spend's block says of where the transaction paid. */
std::string SpentToText(const CTransaction& tx)
{
    if (tx.vout.empty())
        return "";
    // Only the first output is examined, so a spend that pays several outputs is described by that
    // one alone.
    const CTxOut& out = tx.vout[0];
    if (out.IsZerocoinMint())
        return "Zerocoin Mint";
    // Proof-of-stake transactions are marked by an empty first output, so this test comes before
    // any attempt to read a destination from the script.
    if (out.IsEmpty())
        return "Zerocoin Stake";
    TxnOutType type;
    std::vector<CDestination> vDestinations;
    int nRequired;
    // Extraction can succeed without yielding a destination, so the list is checked before its
    // first element is used. A script with several destinations is shown by the first; one with
    // none falls through to its script type.
    if (ExtractDestinations(out.scriptPubKey, type, vDestinations, nRequired) && !vDestinations.empty())
        return CBase58Address(vDestinations[0]).ToString();
    const char* pszType = GetTxnOutputType(type);
    return FormatToString("type: %d", pszType != nullptr ? pszType : "");
}

/** The zerocoin spends of one block, as getserials lists them. */
void AddSerials(const CBlock& block, int nHeight, bool fVerbose, UniValue& result)
{
    for (const CTransaction& tx : block.vtx) {
        const std::string strTxid = tx.GetHash().GetHex();
        // Computed once per transaction because its spends share the same text, and skipped for
        // the plain list, which has no use for it.
        const std::string strSpentTo = fVerbose ? SpentToText(tx) : "";
        for (const CTxIn& txin : tx.vin) {
            CParsedCoinSpend spend;
            // The second test keeps public spends out of this branch even if IsZerocoinSpend is
            // true for them too, since they need the other parser below.
            if (txin.IsZerocoinSpend() && !txin.IsZerocoinPublicSpend()) {
                if (!TxInToZerocoinSpend(txin, nHeight, spend))
                    throw JSONRPCError(RPC_INTERNAL_ERROR, "zerocoin spend parse failed");
            } else if (txin.IsZerocoinPublicSpend()) {
                CValidationState state;
                CTxOut prevout;
                // A public spend is parsed together with the output it refers to, so that output
                // has to be fetched first. If it cannot be found the whole query fails, rather
                // than silently leaving a serial out of the list.
                if (!GetOutput(txin.prevout.hash, txin.prevout.n, state, prevout))
                    throw JSONRPCError(RPC_INTERNAL_ERROR, "public zerocoin spend prev output not found");
                if (!GetZerocoinQueries().ParsePublicCoinSpend(txin, tx, prevout, spend))
                    throw JSONRPCError(RPC_INTERNAL_ERROR, "public zerocoin spend parse failed");
            } else {
                // Ordinary inputs contribute nothing; a transaction may mix them with spends, so
                // the loop goes on to the next input.
                continue;
            }
            const std::string strSerial = spend.bnSerial.GetHex();
            // The plain form is a flat array of serial texts, one per spending input; the verbose
            // form below is an array of objects.
            if (!fVerbose) {
                result.push_back(strSerial);
                continue;
            }
            UniValue entry(UniValue::VOBJ);
            entry.pushKV("serial", strSerial);
            entry.pushKV("denom", ZerocoinDenominationToInt(spend.denomination));
            // Counted from the hex text at four bits a digit, so the result is a multiple of 4: a
            // serial of 64 digits gives 256.
            entry.pushKV("bitsize", static_cast<int64_t>(strSerial.size() * 4));
            entry.pushKV("spentTo", strSpentTo);
            entry.pushKV("txid", strTxid);
            entry.pushKV("blocknum", nHeight);
            entry.pushKV("blocktime", static_cast<int64_t>(block.nTime));
            result.push_back(entry);
        }
    }
}

// Serves the error message only. Validity is decided by ZerocoinDenominationFromInt, so a change
// to the denominations has to be repeated here by hand.
const char* const DENOMINATION_LIST = "{1, 5, 10, 50, 100, 500, 1000, 5000}";

} // namespace

UniValue getaccumulatorvalues(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "getaccumulatorvalues \"height\"\n"
            "\nReturns the accumulator values of each denomination for the accumulator checkpoint of a block.\n"
            "\nArguments:\n"
            "1. height   (numeric, required) the height of the block on the active chain\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"denom\" : \"value\"   (string) the accumulator value of the denomination, in hex\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("getaccumulatorvalues", "\"height\"") + HelpExampleRpc("getaccumulatorvalues", "\"height\""));

    const int nHeight = params[0].get_int();
    // Taken before the entry is looked up and held to the end, because the loop reads the entry's
    // checkpoint again for each denomination.
    LOCK(cs_main);
    const CBlockIndex* pindex = RequireActiveEntry(nHeight);
    CZerocoinDB& db = RequireZerocoinDB();

    UniValue result(UniValue::VARR);
    for (ZerocoinDenomination denomination : zerocoinDenomList) {
        uint32_t nChecksum = 0;
        CBigNum bnValue;
        // Two steps lead to a value: the checkpoint yields the 32-bit checksum of this
        // denomination, and that checksum is the key under which the database holds the full
        // accumulator value. If either step fails for one denomination, the whole call fails and
        // the values gathered so far are dropped.
        if (!ParseChecksum(pindex->nAccumulatorCheckpoint, denomination, nChecksum) ||
            !db.ReadAccumulatorValue(nChecksum, bnValue))
            throw JSONRPCError(RPC_DATABASE_ERROR, "failed to find value in database");
        // Each denomination gets an object of its own with a single key, so the array keeps the
        // order of zerocoinDenomList.
        UniValue entry(UniValue::VOBJ);
        entry.pushKV(std::to_string(ZerocoinDenominationToInt(denomination)), bnValue.GetHex());
        result.push_back(entry);
    }
    return result;
}

// Builds the coin from the two parameters, then lets the zerocoin queries work on an accumulator
// and a witness created for it. The answer is read back from those two objects and the mint
// counter, so they must outlive the generating call and are not to be read before it has
// succeeded.
UniValue getaccumulatorwitness(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 2)
        throw std::runtime_error(
            "getaccumulatorwitness \"commitmentCoinValue, coinDenomination\"\n"
            "\nReturns the accumulator witness of a minted coin, built from the chain.\n"
            "\nArguments:\n"
            "1. coinValue         (string, required) the public value of the coin, in hex\n"
            "2. coinDenomination  (numeric, required) the denomination of the coin\n"
            "\nResult:\n"
            "{\n"
            "  \"Accumulator Value\": \"hex\"  (string) the accumulator value\n"
            "  \"Denomination\": d             (numeric) the denomination\n"
            "  \"Mints added\": n              (numeric) the number of mints added to the witness\n"
            "  \"Witness Value\": \"hex\"      (string) the witness value\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getaccumulatorwitness", "\"coinValue\" 5") +
            HelpExampleRpc("getaccumulatorwitness", "\"coinValue\", 5"));

    CBigNum bnValue;
    bnValue.SetHex(params[0].get_str());
    const ZerocoinDenomination denomination = ZerocoinDenominationFromInt(params[1].get_int());

    const zerocoin::ZerocoinParams* pparams = Params().GetZerocoinParams(false);
    // An invalid denomination fails here, with "Denomination does not exist".
    const zerocoin::PublicCoin coin(pparams, bnValue, denomination);
    // The accumulator takes its denomination from the coin, so the two cannot differ, and it must
    // exist before the witness, which is constructed from both.
    zerocoin::Accumulator accumulator(pparams, coin.GetDenomination(), CBigNum(0));
    zerocoin::AccumulatorWitness witness(pparams, accumulator, coin);

    int nMintsAdded = 0;
    std::string strError;
    // On failure the reason arrives in strError and is translated before it is sent; the
    // half-built accumulator and witness are then discarded.
    if (!GetZerocoinQueries().GenerateAccumulatorWitness(coin, accumulator, witness, nMintsAdded, strError))
        throw JSONRPCError(RPC_DATABASE_ERROR, TranslateText(strError.c_str()));

    UniValue result(UniValue::VOBJ);
    result.pushKV("Accumulator Value", accumulator.GetValue().GetHex());
    result.pushKV("Denomination", ZerocoinDenominationToInt(accumulator.GetDenomination()));
    result.pushKV("Mints added", nMintsAdded);
    result.pushKV("Witness Value", witness.GetValue().GetHex());
    return result;
}

// Looks the serial up directly in the zerocoin database by its number, without walking any blocks.
UniValue findserial(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 1)
        throw std::runtime_error(
            "findserial \"serial\"\n"
            "\nSearches the zerocoin database for a zerocoin spend transaction that contains the specified serial\n"
            "\nArguments:\n"
            "1. serial   (string, required) the serial of a zerocoin spend, in hex\n"
            "\nResult:\n"
            "{\n"
            "  \"success\": true|false  (boolean) whether the serial was found\n"
            "  \"txid\": \"xxx\"         (string) the transaction that contains the spent serial\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("findserial", "\"serial\"") + HelpExampleRpc("findserial", "\"serial\""));

    CBigNum bnSerial = 0;
    bnSerial.SetHex(params[0].get_str());
    // Zero is refused before the database is consulted, so it is reported as an invalid serial and
    // not as one that was never spent.
    if (bnSerial.IsZero())
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid serial");

    CZerocoinDB* pdb;
    {
        LOCK(cs_main);
        pdb = &RequireZerocoinDB();
    }
    uint256 txid;
    // A serial that is not found is an answer and not an error: success is false and the txid key
    // is still present, so callers have to test success first.
    const bool fSuccess = pdb->ReadCoinSpendBySerial(bnSerial, txid);

    UniValue result(UniValue::VOBJ);
    result.pushKV("success", fSuccess);
    result.pushKV("txid", txid.GetHex());
    return result;
}

// Counts from the denominations recorded in the block index entries, so no block is read from
// disk. The first two parameters form the height range and the third selects the denomination.
UniValue getmintsinblocks(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 3)
        throw std::runtime_error(
            "getmintsinblocks height range coinDenomination\n"
            "\nReturns the number of mints of a certain denomination occurred in blocks"
            " [height, height+1, ..., height+range-1]\n"
            "\nArguments:\n"
            "1. height             (numeric, required) block height where the search starts.\n"
            "2. range              (numeric, required) number of blocks to include.\n"
            "3. coinDenomination   (numeric, required) coin denomination.\n"
            "\nResult:\n"
            "{\n"
            "  \"Starting block\": \"x\"           (integer) Starting block for the search\n"
            "  \"Ending block\": \"x\"             (integer) Ending block for the search\n"
            "  \"Number of d-denom mints\": n   (integer) number of mints of the denomination d\n"
            "}\n"
            "\nExamples:\n" +
            HelpExampleCli("getmintsinblocks", "1200000 1000 5") + HelpExampleRpc("getmintsinblocks", "1200000, 1000, 5"));

    const CHeightRange range = ReadHeightRange(params, Params().ZerocoinStartHeight());

    const int nDenomination = params[2].get_int();
    const ZerocoinDenomination denomination = ZerocoinDenominationFromInt(nDenomination);
    // Checked before the walk starts, so a bad denomination costs no pass over the range and
    // cannot come back as a count of 0.
    if (denomination == ZQ_ERROR)
        throw JSONRPCError(RPC_INVALID_PARAMETER,
                           std::string("Invalid denomination. Must be in ") + DENOMINATION_LIST);

    int64_t nMints = 0;
    WalkActiveRange(range.nStart, range.nEnd, [&](const CBlockIndex* pindex) {
        // Locked inside the callback, once per entry, so a long range does not keep cs_main from
        // other threads for the entire walk.
        LOCK(cs_main);
        // The list holds one element per mint, repeats included: a block with 5, 5 and 10 adds 2
        // to the count for denomination 5.
        for (ZerocoinDenomination minted : pindex->vMintDenominationsInBlock) {
            if (minted == denomination)
                nMints++;
        }
        return pindex->nHeight;
    });

    UniValue result = range.ResultObject();
    // The key contains the number the caller passed, so a client has to build it as well: for 5 it
    // reads "Number of 5-denom mints".
    result.pushKV("Number of " + std::to_string(nDenomination) + "-denom mints", nMints);
    return result;
}

// Needs the transactions themselves, so unlike the mint count it reads every block of the range
// from disk. AddSerials appends to one shared array, which leaves the serials in the order of the
// walk, then of transactions, then of inputs.
UniValue getserials(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 2 || params.size() > 3)
        throw std::runtime_error(
            "getserials height range ( fVerbose )\n"
            "\nLook the inputs of any tx in a range of blocks and returns the serial numbers for any coinspend.\n"
            "\nArguments:\n"
            "1. starting_height   (numeric, required) the height of the first block to check\n"
            "2. range             (numeric, required) the amount of blocks to check\n"
            "3. fVerbose          (boolean, optional, default=False) return verbose output\n"
            "\nResult (fVerbose=false):\n"
            "[\n"
            "  \"serial\"       (string) serial number of a zerocoin spend, in hex\n"
            "  ,...\n"
            "]\n"
            "\nResult (fVerbose=true):\n"
            "[\n"
            "  {\n"
            "    \"serial\": \"xxx\"    (string) serial number, in hex\n"
            "    \"denom\": n           (numeric) denomination\n"
            "    \"bitsize\": n         (numeric) the number of bits of the serial\n"
            "    \"spentTo\": \"xxx\"   (string) the destination of the spend's first output\n"
            "    \"txid\": \"xxx\"      (string) the spend's transaction id\n"
            "    \"blocknum\": n        (numeric) the height of the block holding it\n"
            "    \"blocktime\": n       (numeric) the time of that block\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("getserials", "1254000 1000") + HelpExampleRpc("getserials", "1254000, 1000"));

    const CHeightRange range = ReadHeightRange(params, Params().ZerocoinStartHeight());
    // Read before the walk, so a value that is not a boolean throws before any block has been
    // loaded.
    const bool fVerbose = params.size() > 2 ? params[2].get_bool() : false;

    UniValue result(UniValue::VARR);
    WalkActiveRange(range.nStart, range.nEnd, [&](const CBlockIndex* pindex) {
        // What the walk needs of the entry is copied under cs_main; the block is read without it.
        CDiskBlockPos pos;
        uint256 hashBlock;
        int nHeight;
        {
            LOCK(cs_main);
            pos = pindex->GetBlockPos();
            hashBlock = pindex->GetBlockHash();
            nHeight = pindex->nHeight;
        }
        CBlock block;
        // The position only says where to read. Comparing the hash makes sure that the block found
        // there is the one the index entry describes, so serials of another block are not listed
        // under this height.
        if (!ReadBlockFromDisk(block, pos) || block.GetHash() != hashBlock)
            throw JSONRPCError(RPC_INTERNAL_ERROR, "Can't read block from disk");
        AddSerials(block, nHeight, fVerbose, result);
        // Returns the copy made under the lock, because the entry itself is not touched again once
        // cs_main has been released.
        return nHeight;
    });
    return result;
}

// Asks GetChecksumHeight for the height at which the checksum first occurs, then answers with the
// hash or the JSON form of the active block at that height.
UniValue getchecksumblock(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() < 2 || params.size() > 3)
        throw std::runtime_error(
            "getchecksumblock\n"
            "\nFinds the first occurrence of a certain accumulator checksum."
            "\nReturns the block hash or, if fVerbose=true, the JSON block object\n"
            "\nArguments:\n"
            "1. \"checksum\"      (string, required) The hex encoded accumulator checksum\n"
            "2. \"denom\"         (integer, required) The denomination of the accumulator\n"
            "3. fVerbose        (boolean, optional, default=false) true for a json object, false for the hex encoded hash\n"
            "\nResult (for fVerbose = true):\n"
            "{\n"
            "  \"hash\" : \"hash\",     (string) the block hash (same as provided)\n"
            "  ...                    the fields of getblock with transactions as txids\n"
            "}\n"
            "\nResult (for fVerbose=false):\n"
            "\"data\"             (string) The block hash\n"
            "\nExamples:\n" +
            HelpExampleCli("getchecksumblock", "\"17b9d8a4\" 10") + HelpExampleRpc("getchecksumblock", "\"17b9d8a4\", 10"));

    // Parsing through uint256 puts the last hex digits into the lowest bytes: "17b9d8a4" is stored
    // as a4 d8 b9 17, which ReadLE32 turns back into 0x17b9d8a4. For a longer text only the last
    // eight digits count.
    uint256 checksumValue;
    checksumValue.SetHex(params[0].get_str());
    // The checksum is the least significant 32 bits of the value.
    const uint32_t nChecksum = ReadLE32(checksumValue.begin());
    const ZerocoinDenomination denomination = ZerocoinDenominationFromInt(params[1].get_int());
    const bool fVerbose = params.size() > 2 ? params[2].get_bool() : false;

    // Held to the end so that the tip, the height found from it and the entry at that height all
    // belong to the same state of the chain.
    LOCK(cs_main);
    const int nHeight = GetChecksumHeight(nChecksum, denomination, chainActive.Tip());
    // The height doubles as a status: negative means the search could not be made, 0 means no
    // match, and a positive value is the block's height. Both special values must be handled
    // before the entry lookup, where 0 would otherwise select the genesis block.
    if (nHeight < 0)
        throw JSONRPCError(RPC_INTERNAL_ERROR, CHAIN_STATE_UNAVAILABLE);
    if (nHeight == 0)
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Block not found");
    const CBlockIndex* pindex = RequireActiveEntry(nHeight);
    // The short form needs only the index entry, so it returns before the block is read from disk.
    if (!fVerbose)
        return pindex->GetBlockHash().GetHex();
    CBlock block;
    if (!ReadBlockFromDisk(block, pindex))
        throw JSONRPCError(RPC_INTERNAL_ERROR, "Can't read block from disk");
    return BlockToJSON(block, pindex, false);
}
