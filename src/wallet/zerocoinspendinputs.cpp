/*
 * Turns selected mints into transaction inputs, either zero-knowledge or public. MintToTxIn wraps
 * a single mint in a map and picks one of two builders, which both first take the tracker's spend
 * cache lock and then append one input and one receipt entry per mint. The zero-knowledge builder
 * advances a cached witness, constructs the proof and has CheckCoinSpend verify it; the public
 * builder finds the mint's output on the chain instead. The receipt travels through all steps and
 * carries the status back to the caller.
 */
#include "wallet/zerocoinspendinputs.h"

#include "blockrecords.h"
#include "chainparams.h"
#include "chainstate.h"
#include "key.h"
#include "logging.h"
#include "sync.h"
#include "ui_interface.h"
#include "utiltime.h"
#include "validationstate.h"
#include "wallet/wallet.h"
#include "wallet/zerocoinmint.h"
#include "wallet/zzelqtracker.h"
#include "zerocoin/coin.h"
#include "zerocoin/coinspend.h"
#include "zerocoindb.h"
#include "zzelq/accumulatormap.h"
#include "zzelq/accumulatorvalues.h"
#include "zzelq/accumulatorwitnesses.h"
#include "zzelq/coinwitnessdata.h"
#include "zzelq/publiccoinspend.h"
#include "zzelq/zerocoinlookups.h"
#include "zzelq/zerocoinrecords.h"

#include <memory>

namespace
{

typedef CScopedLock<CCriticalSection> CSpendCacheLock;

/** The tracker's cs_spendcache, tried SPEND_CACHE_LOCK_TRIES times with a pause between:
 *  a builder never waits for long on a holder such as the stake search. Null (logged,
 *  status set) when the lock stayed busy. */
std::unique_ptr<CSpendCacheLock> WaitForSpendCache(CzZELQTracker& tracker, const char* pszFunction,
                                                   CZerocoinSpendReceipt& receipt) NO_THREAD_SAFETY_ANALYSIS
{
    // 100 tries with a pause of 100 ms after each failed one give up after about ten seconds.
    for (int nTry = 0; nTry < SPEND_CACHE_LOCK_TRIES; nTry++) {
        // The lock lives in the returned pointer, so the caller holds cs_spendcache until that
        // pointer goes out of scope.
        auto lock = std::make_unique<CSpendCacheLock>(tracker.cs_spendcache, "cs_spendcache", __FILE__, __LINE__, true);
        if (*lock)
            return lock;
        lock.reset();
        SleepMillis(SPEND_CACHE_LOCK_PAUSE_MILLIS);
    }
    LogFormatted("%s : could not get lock on cs_spendcache\n", pszFunction);
    receipt.SetStatus(TranslateText("could not get lock on cs_spendcache"), SPEND_INPUT_FAILED);
    return nullptr;
}

// Fills the receipt's entry for one spent mint. Public spends pass 0 for both the checksum and the
// added mints, as they use no accumulator.
CZerocoinSpend SpendRecord(const CBigNum& bnSerial, const CZerocoinMint& mint, uint32_t nChecksum, int nMintsAdded)
{
    CZerocoinSpend spend;
    spend.bnSerial = bnSerial;
    spend.bnPubcoin = mint.GetValue();
    spend.denomination = mint.GetDenomination();
    spend.nChecksum = nChecksum;
    spend.nAccumulatedMints = nMintsAdded;
    return spend;
}

// Returns the time since the mark and moves the mark to now, so successive calls time successive
// steps. With the mark at 1000000 and the clock at 1002500 microseconds it returns 2.5 and leaves
// the mark at 1002500.
double MillisSince(int64_t& nTimeMark)
{
    const int64_t nNow = GetTimeMicroseconds();
    const double dMillis = static_cast<double>(nNow - nTimeMark) * 0.001;
    nTimeMark = nNow;
    return dMillis;
}

} // namespace

// True only when the proof verifies against the accumulator and, outside regtest, the chain holds
// no spend of the serial. A known serial also corrects the tracker before false is returned.
bool CWallet::CheckCoinSpend(const zerocoin::CoinSpend& spend, const zerocoin::Accumulator& accumulator,
                             CZerocoinSpendReceipt& receipt)
{
    if (!spend.Verify(accumulator, true)) {
        receipt.SetStatus(TranslateText("The transaction did not verify"), SPEND_VERIFY_FAILED);
        return LogError("%s : The transaction did not verify", "CheckCoinSpend");
    }
    if (Params().NetworkID() == CBaseChainParams::REGTEST || !zzelq::IsSerialKnown(spend.GetSerial()))
        return true;

    // The chain already holds a spend of this serial: the mint is used, whatever the
    // wallet believed.
    receipt.SetStatus(TranslateText("The coin spend has been used"), SPEND_SERIAL_USED);
    // The tracker finds mints by the hash of the serial, not by the serial itself.
    const uint256 hashSerial = ZerocoinValueHash(spend.GetSerial());
    if (zzelqTracker != nullptr && zzelqTracker->HasSerialHash(hashSerial)) {
        // This is a copy of the tracker's entry, so the used flag takes effect only through
        // UpdateState.
        CMintMeta meta = zzelqTracker->Get(hashSerial);
        meta.isUsed = true;
        if (!zzelqTracker->UpdateState(meta))
            LogFormatted("%s: failed to write zerocoinmint\n", "CheckCoinSpend");
    } else {
        LogError("%s: serialhash %s not found in tracker", "CheckCoinSpend", hashSerial.GetHex());
    }
    return false;
}

// Builds one zero-knowledge input per mint and stops at the first failure. By then vin and the
// receipt may already hold entries for earlier mints, so a caller must not use vin after false.
bool CWallet::MintsToInputVector(std::map<CBigNum, CZerocoinMint>& mapMintsSelected, const uint256& hashTxOut,
                                 std::vector<CTxIn>& vin, CZerocoinSpendReceipt& receipt,
                                 zerocoin::SpendType spendType, const CBlockIndex* pindexCheckpoint)
    NO_THREAD_SAFETY_ANALYSIS
{
    // Set to a failure in advance, so that a return which sets no status of its own still reports
    // one.
    receipt.SetStatus(TranslateText("Transaction Mint Started"), SPEND_INPUT_FAILED);
    if (zzelqTracker == nullptr)
        return LogError("%s: no mint tracker", "MintsToInputVector");
    // The accumulator side uses this one parameter set for all mints, while each coin picks its
    // own below by its isV1 flag.
    const zerocoin::ZerocoinParams* paramsAccumulator = Params().GetZerocoinParams(false);
    AccumulatorMap mapAccumulators(paramsAccumulator);
    const int64_t nTimeStart = GetTimeMicroseconds();

    // Held until the function returns, because the loop works through pointers into the tracker's
    // spend cache.
    const std::unique_ptr<CSpendCacheLock> lockCache = WaitForSpendCache(*zzelqTracker, "MintsToInputVector", receipt);
    if (!lockCache)
        return false;
    int64_t nTimeMark = GetTimeMicroseconds();

    for (auto& entry : mapMintsSelected) {
        CZerocoinMint& mint = entry.second;
        // Two lookups in a row: the serial's hash leads to the mint's metadata, whose stake hash
        // then names the cache entry.
        const CMintMeta meta = zzelqTracker->Get(ZerocoinValueHash(mint.GetSerialNumber()));
        CoinWitnessData* pWitness = zzelqTracker->GetSpendCache(meta.hashStake);
        // An entry advanced before is carried on from where it stopped.
        if (pWitness->nHeightAccEnd == 0) {
            *pWitness = CoinWitnessData(mint);
            // A fresh entry needs the mint's height as its starting point; an entry with a nonzero
            // end height skips this and keeps its progress.
            pWitness->SetHeightMintAdded(mint.GetHeight());
        }

        int nMintsTotal = 0;
        // Advances the cached witness and the accumulators together for the given checkpoint. The
        // proof below needs both to describe the same state, which is why the accumulator is read
        // from this map afterwards.
        if (!zzelq::GenerateAccumulatorWitness(*pWitness, mapAccumulators, pindexCheckpoint, nMintsTotal)) {
            receipt.SetStatus(TranslateText("Couldn't generate the accumulator witness"), SPEND_WITNESS_FAILED);
            return LogError("%s : %s", "MintsToInputVector", receipt.GetStatusMessage());
        }

        try {
            const zerocoin::ZerocoinParams* paramsCoin = Params().GetZerocoinParams(pWitness->isV1);
            zerocoin::PrivateCoin privateCoin(paramsCoin, pWitness->denom, false);
            // The public coin comes from the cached witness data, the randomness and serial from
            // the wallet's mint; they have to belong to the same coin for the proof to hold.
            privateCoin.SetPublicCoin(*pWitness->coin);
            privateCoin.SetRandomness(mint.GetRandomness());
            privateCoin.SetSerialNumber(mint.GetSerialNumber());
            privateCoin.SetVersion(mint.GetVersion());
            LogIfCategory("bench", "        - CoinSpend constructed in %.2fms\n", MillisSince(nTimeMark));

            // Coins of version 2 need their private key for the spend, while version 1 coins have
            // none and skip this step.
            if (mint.GetVersion() >= 2) {
                CKey key;
                if (!mint.GetKeyPair(key))
                    return LogError("%s: failed to set zZELQ privkey mint version=%d", "MintsToInputVector",
                                    static_cast<int>(mint.GetVersion()));
                privateCoin.SetPrivKey(key.GetPrivKey());
            }
            LogIfCategory("bench", "        - Signing key set in %.2fms\n", MillisSince(nTimeMark));

            const zerocoin::Accumulator accumulator = mapAccumulators.GetAccumulator(pWitness->denom);
            // The spend refers to its accumulator by this checksum, so a checksum with no stored
            // value, or with the value 0, ends the build before the costly proof.
            const uint32_t nChecksum = GetChecksum(accumulator.GetValue());
            CBigNum bnValue;
            if (!zzelq::LookupAccumulatorValue(nChecksum, false, bnValue) || bnValue == CBigNum(0))
                return LogError("%s: could not find checksum used for spend\n", "MintsToInputVector");
            LogIfCategory("bench", "        - Accumulator value fetched in %.2fms\n", MillisSince(nTimeMark));

            // The proof commits to hashTxOut, so the outputs must be final before this call;
            // changing one later would invalidate the input.
            const zerocoin::CoinSpend spend(paramsCoin, paramsAccumulator, privateCoin, accumulator, nChecksum,
                                            *pWitness->pWitness, hashTxOut, spendType);
            // Checked against the very accumulator the proof was built on, before the input
            // reaches vin.
            if (!CheckCoinSpend(spend, accumulator, receipt)) {
                receipt.SetStatus(TranslateText("CoinSpend: failed check"), SPEND_FAILED);
                return LogError("%s : %s", "MintsToInputVector", receipt.GetStatusMessage());
            }
            vin.push_back(CTxIn(spend, pWitness->denom));
            receipt.AddSpend(SpendRecord(spend.GetSerial(), mint, nChecksum, pWitness->nMintsAdded));
            LogIfCategory("bench", "        - CoinSpend verified in %.2fms\n", MillisSince(nTimeMark));
        } catch (const std::exception&) {
            // Any standard exception thrown while the coin, key or proof is handled ends here with
            // this one status.
            receipt.SetStatus(TranslateText("CoinSpend: Accumulator witness does not verify"), SPEND_WITNESS_INVALID);
            return LogError("%s : %s", "MintsToInputVector", receipt.GetStatusMessage());
        }
    }

    const double dTotal = static_cast<double>(GetTimeMicroseconds() - nTimeStart) * 0.001;
    // An empty selection logs 0 per spend instead of dividing by zero; three mints in 600 ms log
    // 200 ms each.
    LogIfCategory("bench", "    - %s took %.2fms [%.3fms/spend]\n", "MintsToInputVector", dTotal,
                  mapMintsSelected.empty() ? 0.0 : dTotal / static_cast<double>(mapMintsSelected.size()));
    receipt.SetStatus(TranslateText("Spend Valid"), SPEND_OK);
    return true;
}

// Builds public inputs, which need the mint's own transaction in a known block but no witness or
// accumulator. As with the other builder, a failure can leave earlier inputs in vin.
bool CWallet::MintsToInputVectorPublicSpend(std::map<CBigNum, CZerocoinMint>& mapMintsSelected,
                                            const uint256& hashTxOut, std::vector<CTxIn>& vin,
                                            CZerocoinSpendReceipt& receipt)
{
    receipt.SetStatus(TranslateText("Transaction Mint Started"), SPEND_INPUT_FAILED);
    if (zzelqTracker == nullptr)
        return LogError("%s: no mint tracker", "MintsToInputVectorPublicSpend");
    const std::unique_ptr<CSpendCacheLock> lockCache =
        WaitForSpendCache(*zzelqTracker, "MintsToInputVectorPublicSpend", receipt);
    if (!lockCache)
        return false;

    for (auto& entry : mapMintsSelected) {
        CZerocoinMint& mint = entry.second;
        CTransaction txMint;
        uint256 hashBlock;
        if (!GetTransaction(mint.GetTxHash(), txMint, hashBlock, false)) {
            receipt.SetStatus(
                FormatToString(TranslateText("Unable to find transaction containing mint %s"), mint.GetTxHash().GetHex()),
                SPEND_INPUT_FAILED);
            return false;
        }
        {
            LOCK(cs_main);
            // A transaction only in the memory pool has no block.
            if (hashBlock == uint256() || LookupBlockIndex(hashBlock) == nullptr) {
                receipt.SetStatus(TranslateText("Mint did not make it into blockchain"), SPEND_INPUT_FAILED);
                return false;
            }
        }

        // The position is found by comparing coin values, with -1 meaning no match. If output 0 is
        // a payment and outputs 1 and 2 are mints, a mint equal to the last one gives 2.
        int nOutput = -1;
        for (unsigned int i = 0; i < txMint.vout.size(); i++) {
            const CTxOut& out = txMint.vout[i];
            // Ordinary outputs such as change can sit beside the mints and hold no coin to
            // extract.
            if (!out.scriptPubKey.IsZerocoinMint())
                continue;
            zerocoin::PublicCoin pubCoin(Params().GetZerocoinParams(false));
            CValidationState state;
            if (!zzelq::TxOutToPublicCoin(out, pubCoin, state))
                return LogError("%s: extracting pubcoin from txout failed", "MintsToInputVectorPublicSpend");
            if (pubCoin.GetValue() == mint.GetValue()) {
                nOutput = static_cast<int>(i);
                break;
            }
        }
        if (nOutput < 0) {
            receipt.SetStatus(TranslateText("Pubcoin not found in mint tx"), SPEND_INPUT_FAILED);
            return false;
        }

        // Must precede createInput, since a public input names the mint's output. The mint is a
        // reference into the caller's map, so the index is stored there too.
        mint.SetOutputIndex(nOutput);
        CTxIn in;
        // Starts false, so an exception from createInput is handled below like a plain refusal.
        bool fCreated = false;
        try {
            fCreated = zzelq::createInput(in, mint, hashTxOut);
        } catch (const std::exception& e) {
            LogFormatted("%s: %s\n", "MintsToInputVectorPublicSpend", e.what());
        }
        if (!fCreated) {
            receipt.SetStatus(TranslateText("Cannot create public spend input"), SPEND_INPUT_FAILED);
            return false;
        }
        vin.push_back(in);
        receipt.AddSpend(SpendRecord(mint.GetSerialNumber(), mint, 0, 0));
    }

    receipt.SetStatus(TranslateText("Spend Valid"), SPEND_OK);
    return true;
}

// Runs the chosen builder for a single mint. newTxIn is assigned only on success, and the partial
// vin of a failed build is dropped here.
bool CWallet::MintToTxIn(CZerocoinMint mint, const uint256& hashTxOut, CTxIn& newTxIn,
                         CZerocoinSpendReceipt& receipt, zerocoin::SpendType spendType,
                         const CBlockIndex* pindexCheckpoint, bool fPublicSpend)
{
    std::map<CBigNum, CZerocoinMint> mapMint;
    // The key only orders the map, as both builders read nothing but the mint itself.
    mapMint.insert(std::make_pair(mint.GetValue(), mint));
    std::vector<CTxIn> vin;
    // The spend type and the checkpoint matter only for a zero-knowledge spend; the public builder
    // does not receive them.
    const bool fOk = fPublicSpend ? MintsToInputVectorPublicSpend(mapMint, hashTxOut, vin, receipt)
                                  : MintsToInputVector(mapMint, hashTxOut, vin, receipt, spendType, pindexCheckpoint);
    if (!fOk || vin.empty())
        return false;
    newTxIn = vin[0];
    return true;
}
