// The zerocoin wallet's chain synchronisation: a pooled mint seen on the chain becomes a
// wallet mint (SetMintSeen), and SyncWithChain looks every pooled mint up in the zerocoin
// database, pass after pass while a pass records one.

#include "wallet/zzelqwallet.h"

#include "blockrecords.h"
#include "chainparams.h"
#include "chainstate.h"
#include "validationstate.h"
#include "logging.h"
#include "shutdown.h"
#include "wallet/deterministicmint.h"
#include "wallet/wallet.h"
#include "wallet/walletdb.h"
#include "wallet/zzelqtracker.h"
#include "zerocoin/coin.h"
#include "zerocoindb.h"
#include "zzelq/zerocoinlookups.h"

#include <algorithm>
#include <memory>
#include <set>

namespace {

/** The transaction as a wallet transaction linked to its block, received at its time. */
void AddChainTransaction(CWallet& wallet, const CTransaction& tx, const CBlockIndex* pindex, CWalletDB* pwalletdb)
    EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    CWalletTx wtx(&wallet, tx);
    CBlock block;
    // When the block cannot be read, the transaction is still added, only without a merkle branch.
    if (ReadBlockFromDisk(block, pindex))
        wtx.SetMerkleBranch(block);
    wtx.nTimeReceived = static_cast<uint32_t>(pindex->GetBlockTime());
    wallet.AddToWallet(wtx, false, pwalletdb);
}

} // namespace

// Turns a pool entry into a tracked mint. The entry's count is enough to derive the secrets again,
// and the serial they yield tells whether the coin is already spent. The entry leaves the pool
// last, so after a false return it is still pooled and a later call can try again.
bool CzZELQWallet::SetMintSeen(const CBigNum& bnValue, const int& nHeight, const uint256& txid,
                               const ZerocoinDenomination& denom)
{
    AssertLockHeld(cs_main);
    if (!mintPool.Has(bnValue))
        return LogError("%s: value not in pool", "SetMintSeen");
    if (!HasSeed())
        return LogError("%s: no seed", "SetMintSeen");
    const MintPoolEntry entry = mintPool.GetEntry(bnValue);
    const uint32_t nCount = entry.second;

    CBigNum bnValueDerived;
    CBigNum bnSerial;
    CBigNum bnRandomness;
    CKey key;
    DeriveMintSecrets(DeriveMintSeed(nCount), bnValueDerived, bnSerial, bnRandomness, key);
    // The derivation depends on the seed and the count alone, so a different value means this
    // entry does not belong to the current seed at this count. Recording it would tie the coin to
    // a serial that cannot spend it.
    if (bnValueDerived != bnValue)
        return LogError("%s: generated pubcoin and expected value do not match!", "SetMintSeen");

    CDeterministicMint dMint(2, nCount, hashSeedMaster, ZerocoinValueHash(bnSerial), GetPubCoinHash(bnValue),
                             SerialStakeHash(bnSerial));
    dMint.SetDenomination(denom);
    dMint.SetHeight(nHeight);
    dMint.SetTxHash(txid);

    int nHeightSpend = 0;
    uint256 txidSpend;
    CTransaction txSpend;
    // A restored wallet can meet a mint whose spend is on the chain too. Marking it used before
    // the tracker receives it keeps a spent coin from being entered as unspent.
    if (zzelq::IsSerialInBlockchain(dMint.GetSerialHash(), nHeightSpend, txidSpend, txSpend)) {
        dMint.SetUsed(true);
        const CBlockIndex* pindexSpend = chainActive[nHeightSpend];
        if (pindexSpend != nullptr)
            AddChainTransaction(wallet, txSpend, pindexSpend, nullptr);
    }

    // The count first: a mint recorded with a count the wallet may hand out again would
    // make the next mint a duplicate.
    if (!RaiseCount(nCount))
        return false;
    // The count is already raised here and stays so: a skipped count only leaves a gap, a repeated
    // one would give a duplicate mint.
    if (wallet.zzelqTracker == nullptr)
        return LogError("%s: no mint tracker", "SetMintSeen");
    wallet.zzelqTracker->Add(dMint, true, false);
    mintPool.Remove(dMint.GetPubcoinHash());
    return true;
}

// Each recorded mint raises the last used count, which moves the range that the next pass derives.
// With last used 0 the pool is filled with counts 1 to 20; if count 15 is found, the next pass
// fills up to 35 and looks again. The loop ends with the first pass that records nothing, so when
// it generates the pool itself, mints beyond a long enough run of unused counts are not reached.
void CzZELQWallet::SyncWithChain(bool fGenerateMintPool)
{
    uint32_t nCountHighest = 0;
    // Kept across passes: one transaction can carry several of the wallet's mints, and it is to be
    // added once, not once per mint.
    std::set<uint256> setAddedTx;
    std::unique_ptr<CWalletDB> pwalletdb(new CWalletDB(strWalletFile));
    bool fFound = true;
    while (fFound) {
        fFound = false;
        std::list<MintPoolEntry> listEntries;
        {
            LOCK2(cs_main, wallet.cs_wallet);
            if (fGenerateMintPool)
                GenerateMintPool();
            LogFormatted("%s: Mintpool size=%d\n", "SyncWithChain", mintPool.size());
            // A copy, so that entries can be removed from the pool while the loop below walks the
            // list. The locks are dropped here and taken again for each entry, which lets other
            // threads in between; SetMintSeen therefore checks again that the value is still
            // pooled.
            listEntries = mintPool.ListByCount();
        }
        if (listEntries.empty())
            return;

        for (const MintPoolEntry& entry : listEntries) {
            const uint256& hashPubcoin = entry.first;
            const uint32_t nCount = entry.second;
            LOCK2(cs_main, wallet.cs_wallet);
            if (ShutdownRequested())
                return;
            if (wallet.zzelqTracker != nullptr && wallet.zzelqTracker->HasPubcoinHash(hashPubcoin)) {
                // Already the wallet's: its count is used all the same.
                mintPool.Remove(hashPubcoin);
                // The maximum holds over all passes: after count 9, an entry with count 4 leaves
                // it at 9.
                nCountHighest = std::max(nCountHighest, nCount);
                RaiseCount(nCountHighest);
                continue;
            }

            uint256 txid;
            if (zerocoinDB == nullptr || !zerocoinDB->ReadCoinMint(hashPubcoin, txid))
                continue;
            LogFormatted("%s : Found wallet coin mint=%s count=%d tx=%s\n", "SyncWithChain", hashPubcoin.GetHex(),
                         nCount, txid.GetHex());
            // The mint is on the chain: its count is used, whatever happens below.
            nCountHighest = std::max(nCountHighest, nCount);
            RaiseCount(nCountHighest);

            uint256 hashBlock;
            CTransaction tx;
            if (!GetTransaction(txid, tx, hashBlock, true)) {
                LogFormatted("%s : failed to get transaction for mint %s!\n", "SyncWithChain", hashPubcoin.GetHex());
                continue;
            }

            bool fMatched = false;
            CBigNum bnValue;
            ZerocoinDenomination denom = ZQ_ERROR;
            // The database names only the transaction, so the output is found by hashing each mint
            // output's value and comparing it with the pooled hash.
            for (const CTxOut& out : tx.vout) {
                if (!out.IsZerocoinMint())
                    continue;
                zerocoin::PublicCoin pubcoin(Params().GetZerocoinParams(false));
                CValidationState state;
                if (!zzelq::TxOutToPublicCoin(out, pubcoin, state)) {
                    LogFormatted("%s : failed to get mint from txout for %s!\n", "SyncWithChain",
                                 hashPubcoin.GetHex());
                    continue;
                }
                if (GetPubCoinHash(pubcoin.GetValue()) == hashPubcoin) {
                    bnValue = pubcoin.GetValue();
                    denom = pubcoin.GetDenomination();
                    fMatched = true;
                    break;
                }
            }
            if (!fMatched || denom == ZQ_ERROR) {
                LogFormatted("%s : failed to get mint %s from tx %s!\n", "SyncWithChain", hashPubcoin.GetHex(),
                             txid.GetHex());
                return;
            }

            // A transaction served from the memory pool has no block yet: a later pass or
            // the block's connection records it.
            const CBlockIndex* pindex = (hashBlock == uint256()) ? nullptr : LookupBlockIndex(hashBlock);
            if (pindex == nullptr || !chainActive.Contains(pindex))
                continue;

            if (setAddedTx.insert(txid).second)
                AddChainTransaction(wallet, tx, pindex, pwalletdb.get());

            // Only a recorded mint asks for another pass. An entry that fails here or was skipped
            // above stays pooled without keeping the loop alive, so one that fails every time
            // cannot make it run forever.
            if (!SetMintSeen(bnValue, pindex->nHeight, txid, denom))
                continue;
            LogIfCategory("zero", "%s: updated count to %d\n", "SyncWithChain", nCountLastUsed);
            fFound = true;
        }
    }
}
