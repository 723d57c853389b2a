#ifndef ZELQUENT_TEST_FAKE_ZEROCOINBLOCKS_H
#define ZELQUENT_TEST_FAKE_ZEROCOINBLOCKS_H

// Stand-ins for the zerocoin chain state, for tests that connect and disconnect blocks
// with zerocoin transactions (the wallet's is FakeWallet, test/util/seamfakes.h). A mint's
// coin value and a spend's serial are hashes of the script that carries them; spends and
// mints are checked against the records of the zerocoin database as the real checks are,
// and each stand-in records how it was asked. Install them with ScopedSeam.

#include <set>
#include <utility>
#include <vector>

#include "blockrecords.h"
#include "chain.h"
#include "chainstate.h"
#include "hash.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "test/util/seamfakes.h"
#include "validationstate.h"
#include "zerocoin/bignum.h"
#include "zerocoin/denominations.h"
#include "zerocoindb.h"
#include "zzelq/zerocoinblockstate.h"

/** A mint output of nDenomination ZELQ whose coin value is made from nTag. */
inline CTxOut FakeZerocoinMintOutput(int nDenomination, uint32_t nTag)
{
    return CTxOut(nDenomination * COIN, CScript() << OP_ZEROCOINMINT << CScriptNum(static_cast<int64_t>(nTag) + 1000));
}

/** A private zerocoin spend input of nDenomination whose serial is made from nTag. */
inline CTxIn FakeZerocoinSpendInput(int nDenomination, uint32_t nTag)
{
    CTxIn txin(COutPoint(uint256(), 0xFFFFFFFF), CScript() << OP_ZEROCOINSPEND << CScriptNum(static_cast<int64_t>(nTag) + 1000),
               static_cast<uint32_t>(nDenomination));
    return txin;
}

/** The coin value the stand-ins read from a mint output. */
inline CBigNum FakeMintValue(const CTxOut& txout)
{
    return CBigNum(Hash(txout.scriptPubKey.begin(), txout.scriptPubKey.end()));
}

/** The serial the checks stand-in reads from a spend input. */
inline CBigNum FakeSpendSerial(const CTxIn& txin)
{
    return CBigNum(Hash(txin.scriptSig.begin(), txin.scriptSig.end()));
}

/** Where the transaction lies on the active chain: through the transaction index. */
inline bool FakeTransactionHeight(const uint256& txid, int& nHeightTx)
{
    CTransaction tx;
    uint256 hashBlock;
    if (!GetTransaction(txid, tx, hashBlock, true))
        return false;
    LOCK(cs_main);
    const auto it = mapBlockIndex.find(hashBlock);
    if (it == mapBlockIndex.end() || !chainActive.Contains(it->second))
        return false;
    nHeightTx = it->second->nHeight;
    return true;
}

/**
 * Whether a record naming txidRecorded counts against a spend or mint checked at pindex:
 * it does when its transaction lies on the active chain, unless blocks are being verified
 * and it lies at or above pindex (the verified block's own record).
 */
inline bool RecordCounts(const uint256& txidRecorded, const CBlockIndex* pindex)
{
    int nHeightTx = 0;
    return FakeTransactionHeight(txidRecorded, nHeightTx) && (!fVerifyingBlocks || nHeightTx < pindex->nHeight);
}

/** The checks of FakeZerocoinChecks, with spends and mints also refused when the
 *  zerocoin database records them for a transaction on the active chain. */
class RecordingZerocoinChecks : public FakeZerocoinChecks
{
public:
    bool fAcceptEnforcement = true;

    bool CheckPublicCoinSpendEnforced(int, bool) override { return fAcceptEnforcement; }

    ZerocoinSpendInputCheck CheckZerocoinSpendInput(const CTransaction& tx, const CTxIn& txin, CValidationState& state,
                                                    const CBlockIndex* pindex) override
    {
        const ZerocoinSpendInputCheck result = FakeZerocoinChecks::CheckZerocoinSpendInput(tx, txin, state, pindex);
        uint256 txidRecorded;
        if (result == ZerocoinSpendInputCheck::VALID && zerocoinDB->ReadCoinSpendBySerial(FakeSpendSerial(txin), txidRecorded) &&
            RecordCounts(txidRecorded, pindex))
            return ZerocoinSpendInputCheck::REFUSED;
        return result;
    }

    ZerocoinMintOutputCheck CheckZerocoinMintOutput(const CTransaction& tx, const CTxOut& txout, CValidationState& state,
                                                    const CBlockIndex* pindex) override
    {
        const ZerocoinMintOutputCheck result = FakeZerocoinChecks::CheckZerocoinMintOutput(tx, txout, state, pindex);
        uint256 txidRecorded;
        if (result == ZerocoinMintOutputCheck::VALID && zerocoinDB->ReadCoinMintByPubcoin(FakeMintValue(txout), txidRecorded) &&
            RecordCounts(txidRecorded, pindex))
            return ZerocoinMintOutputCheck::REFUSED;
        return result;
    }
};

/** The zerocoin bookkeeping of blocks: supply counted per denomination, the recounts
 *  and the invalid-spend pass counted. */
class FakeZerocoinBlockState : public CZerocoinBlockState
{
public:
    int nSupplyUpdates = 0;
    std::vector<bool> vSupplyJustCheck;
    int nRecounts = 0;

    bool GetZerocoinMintValue(const CTxOut& txout, CValidationState&, CBigNum& bnValue) override
    {
        bnValue = FakeMintValue(txout);
        return true;
    }

    bool IsTransactionInChain(const uint256& txid, int& nHeightTx) override
    {
        return FakeTransactionHeight(txid, nHeightTx);
    }

    bool UpdateZZELQSupply(const CBlock& block, CBlockIndex* pindex, bool fJustCheck) override
    {
        nSupplyUpdates++;
        vSupplyJustCheck.push_back(fJustCheck);
        if (pindex->pprev != nullptr)
            pindex->mapZerocoinSupply = pindex->pprev->mapZerocoinSupply;
        pindex->vMintDenominationsInBlock.clear();
        for (const CTransaction& tx : block.vtx) {
            for (const CTxOut& txout : tx.vout) {
                if (!txout.IsZerocoinMint())
                    continue;
                const ZerocoinDenomination denom = ZerocoinDenominationFromInt(txout.nValue / COIN);
                pindex->vMintDenominationsInBlock.push_back(denom);
                pindex->mapZerocoinSupply[denom]++;
            }
            for (const CTxIn& txin : tx.vin)
                if (txin.IsZerocoinSpend() && --pindex->mapZerocoinSupply[ZerocoinDenominationFromInt(txin.nSequence)] < 0)
                    return false;
        }
        return true;
    }

    void RecalculateZZELQMinted() override { nRecounts++; }
    void RecalculateZZELQSpent() override { nRecounts++; }
    void RecordInvalidZerocoinSpends(const CBlock&) override {}
};

#endif // ZELQUENT_TEST_FAKE_ZEROCOINBLOCKS_H
