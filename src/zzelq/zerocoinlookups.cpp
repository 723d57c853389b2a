/*
 * Converts between zerocoin objects and the scripts that carry them, walks a block for its mints
 * and spends, and finds where a coin or serial is recorded. The mint walkers share one loop, which
 * turns each mint output into a public coin through TxOutToPublicCoin and hands it to a callback.
 * Lookups that need the active chain take two steps: the zerocoin database gives the id of the
 * recorded transaction, then that transaction's block is tested against the chain. FindMints
 * combines database, block index and output scripts to correct wallet metadata, and reports
 * through its two output vectors.
 */
#include "zzelq/zerocoinlookups.h"

#include <ios>
#include <set>

#include "blockrecords.h"
#include "blocktree.h"
#include "chain.h"
#include "chainparams.h"
#include "chainrules.h"
#include "chainstate.h"
#include "invalid.h"
#include "logging.h"
#include "streams.h"
#include "validationstate.h"
#include "version.h"
#include "wallet/zerocoinmint.h"
#include "zerocoindb.h"
#include "zzelq/zerocoinrecords.h"

namespace zzelq
{

CScript ZerocoinMintScript(const CBigNum& bnValue)
{
    const std::vector<unsigned char> vchValue = bnValue.GetByteVector();
    CScript script;
    script << OP_ZEROCOINMINT;
    // A length from 128 to 255 takes two bytes as a script number, because the top bit of the last
    // byte is the sign: 129 is pushed as 02 81 00. With the opcode and the OP_PUSHDATA1 len pair
    // that makes the 1 + 3 + 2 = 6 bytes the reader skips; a length outside that range gives a
    // prefix of another size.
    script.PushInt64(static_cast<int64_t>(vchValue.size()));
    script << vchValue;
    return script;
}

bool TxOutToPublicCoin(const CTxOut& txout, zerocoin::PublicCoin& pubCoin, CValidationState& state)
{
    // A script too short to hold a value is no coin; nothing past its end is read.
    if (txout.scriptPubKey.size() < ZEROCOIN_MINT_PREFIX_SIZE)
        return state.DoSUntold(100, LogError("TxOutToPublicCoin : mint script too short"),
                               "zerocoin mint script too short");
    const std::vector<unsigned char> vchValue(txout.scriptPubKey.begin() + ZEROCOIN_MINT_PREFIX_SIZE,
                                              txout.scriptPubKey.end());
    CBigNum bnValue;
    bnValue.SetByteVector(vchValue);
    const ZerocoinDenomination denomination = ZerocoinDenominationFromAmount(txout.nValue);
    // Logged ahead of the denomination test, so an output refused for its amount leaves its value
    // in the log too.
    LogIfCategory("zero", "%s ZCPRINT denomination %d pubcoin %s\n", "TxOutToPublicCoin",
                  ZerocoinDenominationToInt(denomination), bnValue.GetHex());
    if (denomination == ZQ_ERROR)
        return state.DoSUntold(100, LogError("TxOutToPublicCoin : txout.nValue is not correct"),
                               "zerocoin mint value is no denomination");
    // The coin is built anew on the version-2 parameters, whatever parameters the caller
    // constructed pubCoin with.
    pubCoin = zerocoin::PublicCoin(Params().GetZerocoinParams(false), bnValue, denomination);
    return true;
}

zerocoin::CoinSpend TxInToZerocoinSpend(const CTxIn& txin)
{
    // Tested before the iterator arithmetic below, which would otherwise start past the end of a
    // short script. The exception has the type a stream throws at end of data, so one handler
    // covers both.
    if (txin.scriptSig.size() < ZEROCOIN_SPEND_PREFIX_SIZE)
        throw std::ios_base::failure("zerocoin spend script too short");
    const std::vector<char> vchSpend(txin.scriptSig.begin() + ZEROCOIN_SPEND_PREFIX_SIZE, txin.scriptSig.end());
    CDataStream ss(vchSpend, SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    const CChainParams& params = Params();
    // With the tip one below ZerocoinV2Height the comparison is true and picks the version-1
    // accumulator parameters; from that height on it is false. The other set handed to CoinSpend
    // is fixed to version 1.
    const zerocoin::ZerocoinParams* paramsAcc = params.GetZerocoinParams(chainActive.Height() < params.ZerocoinV2Height());
    return zerocoin::CoinSpend(params.GetZerocoinParams(true), paramsAcc, ss);
}

namespace
{

/** The shared loop of the filtered walkers: fn gets each mint output's coin. */
template <typename Fn>
bool ForEachBlockMint(const CBlock& block, bool fFilter, Fn fn)
{
    for (const CTransaction& tx : block.vtx) {
        if (!tx.HasZerocoinMintOutputs())
            continue;
        // One filtered input drops the whole transaction with all its mints. The height passed is
        // INT32_MAX and not the block's own, so the outcome does not depend on where the block
        // stands.
        if (fFilter) {
            bool fInvalidInput = false;
            for (const CTxIn& txin : tx.vin)
                if (!ValidOutPoint(txin.prevout, INT32_MAX))
                    fInvalidInput = true;
            if (fInvalidInput)
                continue;
        }
        const uint256 txid = tx.GetHash();
        for (unsigned int i = 0; i < tx.vout.size(); ++i) {
            // The first filtered output ends the walk of this transaction: mints after it are left
            // out as well, those before it have already gone to fn.
            if (fFilter && !ValidOutPoint(COutPoint(txid, i), INT32_MAX))
                break;
            const CTxOut& txout = tx.vout[i];
            if (!txout.IsZerocoinMint())
                continue;
            CValidationState state;
            zerocoin::PublicCoin pubCoin(Params().GetZerocoinParams(false));
            // The state is local, so the caller learns only that some output did not convert.
            // Coins handed to fn before that stay in the caller's container, which may thus be
            // partly filled on false.
            if (!TxOutToPublicCoin(txout, pubCoin, state))
                return false;
            fn(tx, pubCoin);
        }
    }
    return true;
}

} // namespace

bool BlockToPubcoinList(const CBlock& block, std::list<zerocoin::PublicCoin>& listPubcoins, bool fFilter)
{
    // Coins are appended in block order; entries the caller already had in the list are kept.
    return ForEachBlockMint(block, fFilter, [&](const CTransaction&, const zerocoin::PublicCoin& pubCoin) {
        listPubcoins.push_back(pubCoin);
    });
}

bool BlockToZerocoinMintList(const CBlock& block, std::list<CZerocoinMint>& vMints, bool fFilter)
{
    return ForEachBlockMint(block, fFilter, [&](const CTransaction& tx, const zerocoin::PublicCoin& pubCoin) {
        CZerocoinMint mint;
        mint.SetDenomination(pubCoin.GetDenomination());
        mint.SetValue(pubCoin.GetValue());
        mint.SetTxHash(tx.GetHash());
        vMints.push_back(mint);
    });
}

bool BlockMintValuesForDenomination(const CBlock& block, ZerocoinDenomination denomination,
                                    std::vector<CBigNum>& vValues)
{
    return ForEachBlockMint(block, false, [&](const CTransaction&, const zerocoin::PublicCoin& pubCoin) {
        if (pubCoin.GetDenomination() == denomination)
            vValues.push_back(pubCoin.GetValue());
    });
}

std::list<ZerocoinDenomination> BlockToSpendDenominationList(const CBlock& block, bool fFilter)
{
    std::list<ZerocoinDenomination> listDenominations;
    for (const CTransaction& tx : block.vtx) {
        if (!tx.HasZerocoinSpendInputs())
            continue;
        for (const CTxIn& txin : tx.vin) {
            const bool fPublic = txin.IsZerocoinPublicSpend();
            if (!fPublic && !txin.IsZerocoinSpend())
                continue;
            // The tests run from cheap to costly, and only a private spend may reach
            // TxInToZerocoinSpend, which expects that script layout. A malformed private spend
            // therefore throws out of this function with fFilter, while without it no spend is
            // deserialized.
            if (fFilter && !fPublic && ContainsInvalidSerial(TxInToZerocoinSpend(txin).GetSerial()))
                continue;
            // The list has one entry per input, duplicates included: two inputs with sequence 50
            // add the denomination of 50 twice.
            listDenominations.push_back(ZerocoinDenominationFromInt(txin.nSequence));
        }
    }
    return listDenominations;
}

bool IsTransactionInChain(const uint256& txid, int& nHeightTx, CTransaction& tx)
{
    uint256 hashBlock;
    // A local receives the transaction, so tx and nHeightTx change only after both tests have
    // passed.
    CTransaction txFound;
    if (!GetTransaction(txid, txFound, hashBlock, true))
        return false;
    if (!IsBlockHashInChain(hashBlock))
        return false;
    // The index entry is used without a null test because IsBlockHashInChain has just confirmed
    // the block.
    nHeightTx = LookupBlockIndex(hashBlock)->nHeight;
    tx = txFound;
    return true;
}

bool IsTransactionInChain(const uint256& txid, int& nHeightTx)
{
    CTransaction tx;
    return IsTransactionInChain(txid, nHeightTx, tx);
}

// True means only that a record exists. The active chain is not consulted; IsTransactionInChain
// answers that for the txid returned here.
bool IsPubcoinInBlockchain(const uint256& hashPubcoin, uint256& txid)
{
    // Cleared first, so that a miss does not leave the id of an earlier lookup in the caller's
    // variable.
    txid = uint256();
    return zerocoinDB->ReadCoinMint(hashPubcoin, txid);
}

bool IsPubcoinInBlockchain(const CBigNum& bnValue, uint256& txid)
{
    txid = uint256();
    return zerocoinDB->ReadCoinMintByPubcoin(bnValue, txid);
}

bool IsSerialKnown(const CBigNum& bnSerial)
{
    uint256 txid;
    return zerocoinDB->ReadCoinSpendBySerial(bnSerial, txid);
}

bool IsSerialInBlockchain(const CBigNum& bnSerial, int& nHeightTx)
{
    uint256 txid;
    if (!zerocoinDB->ReadCoinSpendBySerial(bnSerial, txid))
        return false;
    return IsTransactionInChain(txid, nHeightTx);
}

// When the spend is recorded but not on the active chain, the result is false and yet txidSpend
// holds the recorded id; nHeightTx and tx stay as they were.
bool IsSerialInBlockchain(const uint256& hashSerial, int& nHeightTx, uint256& txidSpend, CTransaction& tx)
{
    txidSpend = uint256();
    if (!zerocoinDB->ReadCoinSpend(hashSerial, txidSpend))
        return false;
    return IsTransactionInChain(txidSpend, nHeightTx, tx);
}

bool IsSerialInBlockchain(const uint256& hashSerial, int& nHeightTx, uint256& txidSpend)
{
    CTransaction tx;
    return IsSerialInBlockchain(hashSerial, nHeightTx, txidSpend, tx);
}

bool RemoveSerialFromDB(const CBigNum& bnSerial)
{
    return zerocoinDB->EraseCoinSpend(bnSerial);
}

int ActiveZerocoinStartHeight()
{
    return Params().ZerocoinStartHeight();
}

// The records to find are taken by value, so the corrections made to meta in the loop never reach
// the caller's own records, only the copies pushed to the output vectors.
void FindMints(std::vector<CMintMeta> vMintsToFind, std::vector<CMintMeta>& vMintsToUpdate,
               std::vector<CMintMeta>& vMissingMints)
{
    for (CMintMeta& meta : vMintsToFind) {
        uint256 txid;
        if (!zerocoinDB->ReadCoinMint(meta.hashPubcoin, txid)) {
            vMissingMints.push_back(meta);
            continue;
        }
        CTransaction tx;
        uint256 hashBlock;
        if (!GetTransaction(txid, tx, hashBlock, true)) {
            LogFormatted("%s : cannot find tx %s\n", "FindMints", txid.GetHex());
            vMissingMints.push_back(meta);
            continue;
        }
        const CBlockIndex* pindexMint = LookupBlockIndex(hashBlock);
        // A transaction that was found but has no indexed block, such as one still waiting in the
        // memory pool, counts as missing.
        if (pindexMint == nullptr) {
            LogFormatted("%s : cannot find block %s\n", "FindMints", hashBlock.GetHex());
            vMissingMints.push_back(meta);
            continue;
        }
        uint256 txidSpend;
        const bool fSpent = zerocoinDB->ReadCoinSpend(meta.hashSerial, txidSpend);
        // A spend record alone does not make the mint used: its transaction must be readable and
        // lie on the active chain. If either fails, a copy marked unspent goes out and the
        // continue passes over the denomination and height corrections below.
        if (fSpent) {
            CTransaction txSpend;
            uint256 hashBlockSpend;
            if (!GetTransaction(txidSpend, txSpend, hashBlockSpend, true)) {
                LogFormatted("%s : cannot find spend tx %s\n", "FindMints", txidSpend.GetHex());
                meta.isUsed = false;
                vMintsToUpdate.push_back(meta);
                continue;
            }
            int nHeightSpend = 0;
            uint256 txidUnused;
            if (!IsSerialInBlockchain(meta.hashSerial, nHeightSpend, txidUnused)) {
                // The stale spend record stays: the wallet only marks its mint unspent.
                LogFormatted("%s : cannot find block %s. Erasing coinspend from zerocoinDB.\n", "FindMints",
                             hashBlockSpend.GetHex());
                meta.isUsed = false;
                vMintsToUpdate.push_back(meta);
                continue;
            }
        }
        for (const CTxOut& txout : tx.vout) {
            if (!txout.IsZerocoinMint())
                continue;
            zerocoin::PublicCoin pubCoin(Params().GetZerocoinParams(meta.nVersion < 2));
            CValidationState state;
            TxOutToPublicCoin(txout, pubCoin, state);
            // The transaction may mint several coins, so the value's hash picks out the output
            // that belongs to this record before denominations are compared.
            if (ZerocoinValueHash(pubCoin.GetValue()) == meta.hashPubcoin && pubCoin.GetDenomination() != meta.denom) {
                LogFormatted("%s: found mismatched denom pubcoinhash = %s\n", "FindMints", meta.hashPubcoin.GetHex());
                meta.denom = pubCoin.GetDenomination();
                // If the id, height or used flag differs too, a second copy is pushed further
                // down. It carries this denomination as well, so applying the vector in order ends
                // with the complete correction.
                vMintsToUpdate.push_back(meta);
            }
        }
        const int nHeightMint = pindexMint->nHeight;
        // By now fSpent is true only for a spend on the active chain, so it compares directly with
        // isUsed. A record with height 0 whose mint lies at 1000 fails the test and goes out with
        // 1000; one that agrees in all three fields adds no entry here.
        if (meta.txid == txid && meta.nHeight == nHeightMint && meta.isUsed == fSpent)
            continue;
        meta.txid = txid;
        meta.nHeight = nHeightMint;
        meta.isUsed = fSpent;
        LogFormatted("%s: found updates for pubcoinhash = %s\n", "FindMints", meta.hashPubcoin.GetHex());
        vMintsToUpdate.push_back(meta);
    }
}

} // namespace zzelq
