// The mint tracker's state changes: adding, archiving, write-back of a mint's state, used
// and pending spends, the status update against the memory pool and the chain, and the
// listing that loads the index.

#include "wallet/zzelqtracker.h"

#include "blockrecords.h"
#include "chainparams.h"
#include "chainstate.h"
#include "initialblockdownload.h"
#include "logging.h"
#include "txmempool.h"
#include "wallet/deterministicmint.h"
#include "wallet/walletdb.h"
#include "wallet/zerocoinmint.h"
#include "wallet/zzelqwallet.h"
#include "zerocoin/serialnumber.h"
#include "zerocoindb.h"
#include "zzelq/accumulatorwitnesses.h"

#include <exception>

namespace {

// A deterministic record already carries its hashes, so its index entry can be built without the
// seed, even while the wallet is locked.
CMintMeta MetaOf(const CDeterministicMint& dMint, bool fArchived, bool fSeedCorrect)
{
    CMintMeta meta;
    meta.nHeight = dMint.GetHeight();
    meta.hashSerial = dMint.GetSerialHash();
    meta.hashPubcoin = dMint.GetPubcoinHash();
    meta.hashStake = dMint.GetStakeHash();
    meta.nVersion = dMint.GetVersion();
    meta.denom = dMint.GetDenomination();
    meta.txid = dMint.GetTxHash();
    meta.isUsed = dMint.IsUsed();
    meta.isArchived = fArchived;
    meta.isDeterministic = true;
    meta.isSeedCorrect = fSeedCorrect;
    return meta;
}

// This record holds the serial and the coin value themselves, so the hashes and the version are
// computed from them here.
CMintMeta MetaOf(const CZerocoinMint& mint, bool fArchived)
{
    CMintMeta meta;
    meta.nHeight = mint.GetHeight();
    meta.hashSerial = ZerocoinValueHash(mint.GetSerialNumber());
    meta.hashPubcoin = GetPubCoinHash(mint.GetValue());
    meta.hashStake = SerialStakeHash(mint.GetSerialNumber());
    meta.nVersion = static_cast<uint8_t>(GetSerialVersion(mint.GetSerialNumber()));
    meta.denom = mint.GetDenomination();
    meta.txid = mint.GetTxHash();
    meta.isUsed = mint.IsUsed();
    meta.isArchived = fArchived;
    meta.isDeterministic = false;
    // Such a mint does not come from the seed, so no seed can be wrong for it; false would drop it
    // from listings that leave out wrong-seed mints.
    meta.isSeedCorrect = true;
    return meta;
}

} // namespace

void CzZELQTracker::Add(const CDeterministicMint& dMint, bool fNew, bool fArchived)
{
    // While no seed is loaded this is false for every deterministic mint. Adding the record again
    // after the seed is set, as a listing with status update does, corrects the flag.
    const bool fSeedCorrect = pzwallet != nullptr && pzwallet->MatchesSeed(dMint);
    const CMintMeta meta = MetaOf(dMint, fArchived, fSeedCorrect);
    // Indexed before the write: if the write throws, the exception is logged and the entry stays
    // in memory.
    mapMetaBySerialHash[meta.hashSerial] = meta;
    if (fNew) {
        try {
            CWalletDB(strWalletFile).WriteDeterministicMint(dMint);
        } catch (const std::exception& e) {
            LogFormatted("%s: %s\n", "Add", e.what());
        }
    }
}

void CzZELQTracker::Add(const CZerocoinMint& mint, bool fNew, bool fArchived)
{
    const CMintMeta meta = MetaOf(mint, fArchived);
    mapMetaBySerialHash[meta.hashSerial] = meta;
    if (fNew) {
        try {
            CWalletDB(strWalletFile).WriteZerocoinMint(mint);
        } catch (const std::exception& e) {
            LogFormatted("%s: %s\n", "Add", e.what());
        }
    }
}

// Marks the index entry and moves the stored record to the archive. The caller's meta is left as
// it is, so a caller that goes on using its copy sets isArchived there itself. The index flag
// stays set even when the database part fails.
bool CzZELQTracker::Archive(CMintMeta& meta)
{
    auto it = mapMetaBySerialHash.find(meta.hashSerial);
    if (it != mapMetaBySerialHash.end())
        it->second.isArchived = true;
    try {
        CWalletDB walletdb(strWalletFile);
        CZerocoinMint mint;
        // The public coin hash alone does not tell which kind of record is stored, so the plain
        // record is tried first and the deterministic one when that is missing.
        if (walletdb.ReadZerocoinMint(meta.hashPubcoin, mint)) {
            if (!walletdb.ArchiveMintOrphan(mint))
                return LogError("%s: failed to archive zerocoinmint", "Archive");
        } else {
            CDeterministicMint dMint;
            if (!walletdb.ReadDeterministicMint(meta.hashPubcoin, dMint))
                return LogError("%s: could not find pubcoinhash %s in db", "Archive", meta.hashPubcoin.GetHex());
            if (!walletdb.ArchiveDeterministicOrphan(dMint))
                return LogError("%s: failed to archive deterministic ophaned mint", "Archive");
        }
    } catch (const std::exception& e) {
        return LogError("%s: %s", "Archive", e.what());
    }
    LogFormatted("%s: archived pubcoinhash %s\n", "Archive", meta.hashPubcoin.GetHex());
    return true;
}

// The caller names the kind of record here, unlike in Archive. The entry is indexed anew from the
// record read back, which also clears its archived flag and checks the seed again.
bool CzZELQTracker::UnArchive(const uint256& hashPubcoin, bool fIsDeterministic)
{
    try {
        CWalletDB walletdb(strWalletFile);
        if (fIsDeterministic) {
            CDeterministicMint dMint;
            if (!walletdb.UnarchiveDeterministicMint(hashPubcoin, dMint))
                return LogError("%s: failed to unarchive deterministic mint", "UnArchive");
            Add(dMint, false, false);
        } else {
            CZerocoinMint mint;
            if (!walletdb.UnarchiveZerocoinMint(hashPubcoin, mint))
                return LogError("%s: failed to unarchivezerocoin mint", "UnArchive");
            Add(mint, false, false);
        }
    } catch (const std::exception& e) {
        return LogError("%s: %s", "UnArchive", e.what());
    }
    LogFormatted("%s: unarchived %s\n", "UnArchive", hashPubcoin.GetHex());
    return true;
}

bool CzZELQTracker::UpdateZerocoinMint(const CZerocoinMint& mint)
{
    auto it = mapMetaBySerialHash.find(ZerocoinValueHash(mint.GetSerialNumber()));
    if (it == mapMetaBySerialHash.end())
        return LogError("%s: mint %s is not known", "UpdateZerocoinMint", mint.GetValue().GetHex());
    // Only these three fields follow the mint; the indexed txid, hashes and archived flag stay as
    // they were. An unknown mint is refused above, never added.
    it->second.isUsed = mint.IsUsed();
    it->second.denom = mint.GetDenomination();
    it->second.nHeight = mint.GetHeight();
    try {
        return CWalletDB(strWalletFile).WriteZerocoinMint(mint);
    } catch (const std::exception& e) {
        return LogError("%s: %s", "UpdateZerocoinMint", e.what());
    }
}

bool CzZELQTracker::UpdateState(const CMintMeta& meta)
{
    try {
        CWalletDB walletdb(strWalletFile);
        if (meta.isDeterministic) {
            CDeterministicMint dMint;
            if (!walletdb.ReadDeterministicMint(meta.hashPubcoin, dMint)) {
                // An archived record is no longer under its normal key, so a miss is an error only
                // for a mint that is not archived. For an archived one the record is brought back
                // and then written as active, which is why the status update keeps archived mints
                // away from this method.
                if (!meta.isArchived)
                    return LogError("%s: failed to read deterministic mint from database", "UpdateState");
                if (!walletdb.UnarchiveDeterministicMint(meta.hashPubcoin, dMint))
                    return LogError("%s: failed to unarchive deterministic mint from database", "UpdateState");
            }
            dMint.SetTxHash(meta.txid);
            dMint.SetHeight(meta.nHeight);
            dMint.SetUsed(meta.isUsed);
            dMint.SetDenomination(meta.denom);
            // Stored for deterministic mints only; for the others the stake hash is computed from
            // the serial whenever the record is indexed.
            dMint.SetStakeHash(meta.hashStake);
            if (!walletdb.WriteDeterministicMint(dMint))
                return LogError("%s: failed to update deterministic mint when writing to db", "UpdateState");
        } else {
            CZerocoinMint mint;
            if (!walletdb.ReadZerocoinMint(meta.hashPubcoin, mint))
                return LogError("%s: failed to read mint from database", "UpdateState");
            mint.SetTxHash(meta.txid);
            mint.SetHeight(meta.nHeight);
            mint.SetUsed(meta.isUsed);
            mint.SetDenomination(meta.denom);
            if (!walletdb.WriteZerocoinMint(mint))
                return LogError("%s: failed to write mint to database", "UpdateState");
        }
    } catch (const std::exception& e) {
        return LogError("%s: %s", "UpdateState", e.what());
    }
    // Reached only after a successful write, so index and record do not drift apart on an error.
    mapMetaBySerialHash[meta.hashSerial] = meta;
    return true;
}

void CzZELQTracker::SetPubcoinUsed(const uint256& hashPubcoin, const uint256& txidSpend)
{
    if (!HasPubcoinHash(hashPubcoin))
        return;
    // Works on a copy: the index entry changes only if UpdateState manages to store the new state.
    CMintMeta meta = GetMetaFromPubcoin(hashPubcoin);
    meta.isUsed = true;
    // insert keeps an entry that is already there, so a second call for the same serial does not
    // replace the first spend's txid. The entry lets later status updates see the mint as used
    // before the spend is in a block.
    mapPendingSpendTx.insert(std::make_pair(meta.hashSerial, txidSpend));
    UpdateState(meta);
}

void CzZELQTracker::SetPubcoinNotUsed(const uint256& hashPubcoin)
{
    if (!HasPubcoinHash(hashPubcoin))
        return;
    CMintMeta meta = GetMetaFromPubcoin(hashPubcoin);
    meta.isUsed = false;
    // The pending entry has to go too, or the next status update would find it and, with the spend
    // still in the memory pool, set the mint to used again.
    mapPendingSpendTx.erase(meta.hashSerial);
    UpdateState(meta);
}

void CzZELQTracker::RemovePendingSpendTx(const uint256& txidSpend)
{
    for (auto it = mapPendingSpendTx.begin(); it != mapPendingSpendTx.end(); ++it) {
        if (it->second != txidSpend)
            continue;
        if (it->first != uint256())
            mapPendingSpendTx.erase(it);
        // At most one entry goes per call, the first in serial-hash order. Returning at once also
        // matters because erase has made the iterator invalid.
        return;
    }
}

// Works in steps on the caller's copy: settle whether the coin is used, leave early if nothing can
// have changed, find the mint's transaction, check that its block is on the active chain, then
// apply the used flag. A true result asks the caller to store the copy with UpdateState, unless
// isArchived is set: then Archive has already dealt with the record.
bool CzZELQTracker::UpdateStatusInternal(const std::set<uint256>& setMempool, CMintMeta& mint)
{
    uint256 txidMint;
    // Without a zerocoin database both lookups count as not found.
    const bool fMintInChain = zerocoinDB != nullptr && zerocoinDB->ReadCoinMint(mint.hashPubcoin, txidMint);
    uint256 txidSpendRecorded;
    const bool fConfirmedSpend = zerocoinDB != nullptr && zerocoinDB->ReadCoinSpend(mint.hashSerial, txidSpendRecorded);

    bool fUsed = fConfirmedSpend;
    auto itPending = mapPendingSpendTx.find(mint.hashSerial);
    if (itPending != mapPendingSpendTx.end()) {
        // A copy, because the removal below erases the entry this would otherwise refer to and the
        // log line still needs the txid.
        const uint256 txidPending = itPending->second;
        // A pending spend ends either when a block has confirmed it, and the coin stays used, or
        // when it has left the memory pool without one, and the coin becomes unused again.
        if (setMempool.count(txidPending) == 0 || fConfirmedSpend) {
            RemovePendingSpendTx(txidPending);
            LogFormatted("%s : Pending txid %s removed because not in mempool\n", "UpdateStatusInternal",
                         txidPending.GetHex());
        } else {
            fUsed = true;
        }
    }

    // The usual case for a settled mint: it has a height, the chain knows it and the used flag
    // agrees. Leaving here spares the transaction lookup below.
    if (mint.nHeight != 0 && fMintInChain && fUsed == mint.isUsed)
        return false;

    if (mint.txid == uint256()) {
        if (!fMintInChain) {
            LogFormatted("%s : Failed to find mint in zerocoinDB %s\n", "UpdateStatusInternal",
                         mint.hashPubcoin.GetHex().substr(0, 6));
            // Archive flags only the index entry; the callers look at this copy to decide that it
            // must not be written back.
            mint.isArchived = true;
            Archive(mint);
            return true;
        }
        mint.txid = txidMint;
    }

    // A mint still in the memory pool has no block to check. The true result also gets a txid
    // filled in just above stored.
    if (setMempool.count(mint.txid))
        return true;

    uint256 hashBlock;
    CTransaction tx;
    // A mint the wallet still has to hand back to the memory pool (start-up syncs before
    // it re-accepts its transactions) is pending, not gone.
    if (!IsInitialBlockDownload() && !GetTransaction(mint.txid, tx, hashBlock, true)) {
        if (pzwallet != nullptr && pzwallet->HoldsPendingTransaction(mint.txid))
            return false;
        LogFormatted("%s : Failed to find tx for mint txid=%s\n", "UpdateStatusInternal", mint.txid.GetHex());
        mint.isArchived = true;
        Archive(mint);
        return true;
    }

    // hashBlock stays null when the transaction lookup was skipped during initial download or gave
    // no block. The orphan test is then passed over and only the used flag is compared.
    const CBlockIndex* pindex = (hashBlock == uint256()) ? nullptr : LookupBlockIndex(hashBlock);
    if (pindex != nullptr && !chainActive.Contains(pindex)) {
        LogFormatted("%s : Found orphaned mint txid=%s\n", "UpdateStatusInternal", mint.txid.GetHex());
        mint.isUsed = false;
        // Height 0 fails the maturity rule, so the coin leaves the confirmed balance until it has
        // a block again.
        mint.nHeight = 0;
        // A coinstake is valid only inside its own block and cannot wait in the memory pool for
        // another one, so its mint is archived rather than kept as unconfirmed.
        if (tx.IsCoinStake()) {
            mint.isArchived = true;
            Archive(mint);
        }
        return true;
    }

    if (fUsed == mint.isUsed)
        return false;
    LogFormatted("%s : Set mint %s isUsed to %d\n", "UpdateStatusInternal", mint.hashPubcoin.GetHex(), fUsed ? 1 : 0);
    mint.isUsed = fUsed;
    return true;
}

std::set<CMintMeta> CzZELQTracker::ListMints(bool fUnusedOnly, bool fMatureOnly, bool fUpdateStatus, bool fWrongSeed,
                                             bool fExcludeV1)
{
    // The load replaces index entries with what is on disk. Pending spends survive it, being in a
    // map of their own, and the status update below applies them again.
    if (fUpdateStatus) {
        CWalletDB walletdb(strWalletFile);
        const std::list<CZerocoinMint> listMints = walletdb.ListMintedCoins();
        for (const CZerocoinMint& mint : listMints)
            Add(mint, false, false);
        LogIfCategory("zero", "%s: added %d zerocoinmints from DB\n", "ListMints", listMints.size());

        const std::list<CDeterministicMint> listDeterministic = walletdb.ListDeterministicMints();
        for (const CDeterministicMint& dMint : listDeterministic) {
            if (fExcludeV1 && dMint.GetVersion() <= 1)
                continue;
            Add(dMint, false, false);
        }
        LogIfCategory("zero", "%s: added %d dzzelq from DB\n", "ListMints", listDeterministic.size());
    }

    std::set<uint256> setMempool;
    mempool.GetTransactions(setMempool);
    // Computed at the first confirmed mint: the walk can reach back to the zerocoin start.
    std::map<ZerocoinDenomination, int> mapMaturity;
    bool fMaturityKnown = false;
    const int nHeightTip = chainActive.Height();

    std::set<CMintMeta> setMints;
    // Changes are gathered here and stored after the loop, since UpdateState assigns into the map
    // being walked. Archive may run inside the loop, as it only sets a flag on an existing entry.
    std::vector<CMintMeta> vChanged;
    for (const auto& item : mapMetaBySerialHash) {
        CMintMeta mint = item.second;
        if (mint.isArchived)
            continue;
        if (fUpdateStatus && UpdateStatusInternal(setMempool, mint)) {
            // Not queued in vChanged: UpdateState would take a deterministic record straight back
            // out of the archive.
            if (mint.isArchived)
                continue;
            vChanged.push_back(mint);
        }
        if (fUnusedOnly && mint.isUsed)
            continue;
        if (fMatureOnly) {
            // The one maturity rule of the balances, and below the denomination's
            // maturity height; a denomination without one is not mature.
            if (!IsConfirmed(mint, nHeightTip))
                continue;
            if (!fMaturityKnown) {
                mapMaturity = zzelq::GetDenominationMaturityHeights();
                fMaturityKnown = true;
            }
            auto itMaturity = mapMaturity.find(mint.denom);
            // With a maturity height of 5000 for the denomination, a mint at 4999 is listed and
            // one at 5000 is not.
            if (itMaturity == mapMaturity.end() || mint.nHeight >= itMaturity->second)
                continue;
        }
        if (!fWrongSeed && !mint.isSeedCorrect)
            continue;
        setMints.insert(mint);
    }

    for (const CMintMeta& mint : vChanged)
        UpdateState(mint);
    return setMints;
}

void CzZELQTracker::UpdateStatus(const std::set<uint256>& setHashSerial)
{
    std::set<uint256> setMempool;
    mempool.GetTransactions(setMempool);
    for (const uint256& hashSerial : setHashSerial) {
        auto it = mapMetaBySerialHash.find(hashSerial);
        if (it == mapMetaBySerialHash.end() || it->second.isArchived)
            continue;
        CMintMeta mint = it->second;
        // The copy is checked for isArchived after the update, since the update itself may have
        // archived it; such a mint is already stored.
        if (UpdateStatusInternal(setMempool, mint) && !mint.isArchived)
            UpdateState(mint);
    }
}
