/*
 * Keeps the wallet's own outputs that no transaction in the active chain has spent, as flat
 * records in id order, split into settled and live ones. Changed and Erasing only note what
 * happened; Update, under cs_main and the wallet's lock, then either rebuilds everything or works
 * out the affected transactions and merges them in. The sums, the pending list and the index by
 * value all refer to vSettled, the latter two by place, so whatever shifts its records must
 * refresh them too. Records point at the wallet's transactions, so Erasing has to run while the
 * transaction still exists.
 */
#include "wallet/walletcoins.h"

#include "chainlocks.h"
#include "chainrules.h"
#include "chainstate.h"
#include "primitives/transaction.h"
#include "wallet/wallet.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

/** Final at every height and time: no lock time, or every input's sequence final. */
bool AlwaysFinal(const CTransaction& tx)
{
    if (tx.nLockTime == 0)
        return true;
    for (const CTxIn& txin : tx.vin) {
        if (txin.nSequence != 0xFFFFFFFF)
            return false;
    }
    return true;
}

// A transaction with an output outside the range never settles, which bounds each value that the
// sums of settled records add up.
bool ValuesInRange(const CTransaction& tx)
{
    for (const CTxOut& txout : tx.vout) {
        if (!MoneyRange(txout.nValue))
            return false;
    }
    return true;
}

/** -1, 0 or 1: the record's transaction against the id of key nKey. */
int CompareToTx(const CWalletCoins::Record& record, uint64_t nKey, const uint256& hash)
{
    // The key decides nearly always without touching the transaction; a tie reads record.tx, which
    // must then still exist.
    if (record.nKey != nKey)
        return record.nKey < nKey ? -1 : 1;
    return record.tx->GetHash().CompareTo(hash);
}

} // namespace

namespace {

bool ValueBefore(const CWalletCoins::ValueEntry& a, const CWalletCoins::ValueEntry& b)
{
    // Equal values are ordered by place, so the order is total, and it survives any shift that
    // keeps the places in the same relative order.
    return a.nValue != b.nValue ? a.nValue < b.nValue : a.nPos < b.nPos;
}

/** vPart with vAdded (in its order) merged in. */
void MergeInto(std::vector<CWalletCoins::ValueEntry>& vPart, const std::vector<CWalletCoins::ValueEntry>& vAdded)
{
    // Both lists must already be sorted by ValueBefore, as std::merge requires.
    if (vAdded.empty())
        return;
    std::vector<CWalletCoins::ValueEntry> vMerged(vPart.size() + vAdded.size());
    std::merge(vPart.begin(), vPart.end(), vAdded.begin(), vAdded.end(), vMerged.begin(), ValueBefore);
    vPart.swap(vMerged);
}

} // namespace

// The index is made on demand and kept. It is reused for the same depth and a tip no lower than
// the last one; a lower tip or another depth sorts it afresh. The reference is to the member
// itself, so its contents change with later calls.
const CWalletCoins::ValueIndex& CWalletCoins::ByValue(int nTipHeight, int nDepth) const
{
    if (!fByValueStale && nByValueDepth == nDepth && nTipHeight >= nByValueTip) {
        if (nTipHeight > nByValueTip) {
            // Blocks on the tip: the shallow records now deep enough move, in their order.
            std::vector<ValueEntry> vMoved;
            size_t nKept = 0;
            // Compacts in place: nKept never passes the entry being read. Only shallow entries are
            // looked at, since a higher tip does not make a deep one shallow.
            for (const ValueEntry& entry : byValue.vShallow) {
                if (InDeepPart(vSettled[entry.nPos], nTipHeight, nDepth))
                    vMoved.push_back(entry);
                else
                    byValue.vShallow[nKept++] = entry;
            }
            byValue.vShallow.resize(nKept);
            MergeInto(byValue.vDeep, vMoved);
            nByValueTip = nTipHeight;
        }
        return byValue;
    }
    byValue.vDeep.clear();
    byValue.vShallow.clear();
    for (size_t i = 0; i < vSettled.size(); i++) {
        const Record& record = vSettled[i];
        (InDeepPart(record, nTipHeight, nDepth) ? byValue.vDeep : byValue.vShallow)
            .push_back({record.nValue, static_cast<uint32_t>(i)});
    }
    std::sort(byValue.vDeep.begin(), byValue.vDeep.end(), ValueBefore);
    std::sort(byValue.vShallow.begin(), byValue.vShallow.end(), ValueBefore);
    fByValueStale = false;
    nByValueTip = nTipHeight;
    nByValueDepth = nDepth;
    return byValue;
}

// Carries the index over to a vSettled that has already been replaced, since the added records are
// read from it. vNewPlaces maps each old place to its new one, or to NO_PLACE. For example, with
// old places 0, 1 and 2, dropping 1 and adding a record in front gives vNewPlaces {1, NO_PLACE, 2}
// and vAddedPlaces {0}.
void CWalletCoins::MoveIndex(const std::vector<uint32_t>& vNewPlaces, const std::vector<uint32_t>& vAddedPlaces)
{
    if (fByValueStale)
        return;
    // The places only shift, in their order: each part stays sorted without the records
    // that left, and the added ones (few) are merged in.
    for (std::vector<ValueEntry>* pvPart : {&byValue.vDeep, &byValue.vShallow}) {
        size_t nKept = 0;
        for (const ValueEntry& entry : *pvPart) {
            const uint32_t nPlace = vNewPlaces[entry.nPos];
            if (nPlace != NO_PLACE)
                (*pvPart)[nKept++] = {entry.nValue, nPlace};
        }
        pvPart->resize(nKept);
    }
    std::vector<ValueEntry> vAddedDeep;
    std::vector<ValueEntry> vAddedShallow;
    for (const uint32_t nPlace : vAddedPlaces) {
        // Split by the tip and depth the index stands at, not the newest tip, so the added entries
        // agree with those already there. The next ByValue with a higher tip moves on what has
        // become deep.
        const Record& record = vSettled[nPlace];
        (InDeepPart(record, nByValueTip, nByValueDepth) ? vAddedDeep : vAddedShallow)
            .push_back({record.nValue, nPlace});
    }
    std::sort(vAddedDeep.begin(), vAddedDeep.end(), ValueBefore);
    std::sort(vAddedShallow.begin(), vAddedShallow.end(), ValueBefore);
    MergeInto(byValue.vDeep, vAddedDeep);
    MergeInto(byValue.vShallow, vAddedShallow);
}

uint64_t CWalletCoins::KeyOf(const uint256& hash)
{
    // Words 7 and 6 of the id, the most significant, which its order compares first.
    uint32_t nHigh;
    uint32_t nLow;
    std::memcpy(&nHigh, hash.begin() + 28, sizeof(nHigh));
    std::memcpy(&nLow, hash.begin() + 24, sizeof(nLow));
    // With nHigh 1 and nLow 2 the key is 0x0000000100000002, so comparing keys as numbers compares
    // nHigh first, then nLow.
    return (static_cast<uint64_t>(nHigh) << 32) | nLow;
}

// Notes a transaction whose records Update must work out again. The id need not be in the wallet:
// Update skips unknown ones. Once a rebuild is due, further notes would add nothing.
void CWalletCoins::Changed(const uint256& hash)
{
    if (fRebuild)
        return;
    setChanged.insert(hash);
    // Past the limit the notes are dropped: a walk rebuilds everything anyway.
    if (setChanged.size() + setErased.size() > MaxNotes()) {
        fRebuild = true;
        setChanged.clear();
        setErased.clear();
        fErasedSettled = false;
    }
}

// Must be called before the transaction is destroyed: its id and inputs are read here, and
// afterwards only its address serves to recognise its records.
void CWalletCoins::Erasing(const CWalletTx& wtx)
{
    if (fRebuild)
        return;
    setErased.insert(&wtx);
    // A live transaction's records are all among the live ones: the settled ones need no
    // pass to find its records.
    const uint256& hash = wtx.GetHash();
    // The address is compared as well as the id, so another object with the same id does not pass
    // for this one.
    const LiveTx* pLive = FindLive(hash);
    if (pLive == nullptr || pLive->tx != &wtx)
        fErasedSettled = true;
    amounts.Note(hash);
    // What it spent may be unspent now.
    for (const CTxIn& txin : wtx.vin)
        Changed(txin.prevout.hash);
}

// Binary search, so vLive must be in id order. The pointer leads into vLive and holds only until
// that list changes; null when the id is not live.
const CWalletCoins::LiveTx* CWalletCoins::FindLive(const uint256& hash) const
{
    const auto it = std::lower_bound(vLive.begin(), vLive.end(), hash,
                                     [](const LiveTx& live, const uint256& h) { return live.hash < h; });
    return it != vLive.end() && it->hash == hash ? &*it : nullptr;
}

size_t CWalletCoins::MaxNotes() const
{
    // 800 settled records give 50, so the floor of 64 applies; 16000 give 1000.
    return std::max<size_t>(64, vSettled.size() / 16);
}

// Appends a record for each output of wtx that is the wallet's and not spent by a transaction in
// the chain. For example, of three own outputs, one unspent, one spent by an unconfirmed
// transaction and one by a mined one, the first becomes UNSPENT, the second PENDING and the third
// gets no record.
void CWalletCoins::Build(const CWallet& wallet, const CWalletTx& wtx, std::vector<Record>& vSettledOut,
                         std::vector<Record>& vLiveOut, std::vector<LiveTx>& vLiveTxOut) const
{
    AssertLockHeld(cs_main);
    const CBlockIndex* pindex = nullptr;
    const int nDepth = wtx.GetDepthInMainChainInternal(pindex);
    // Settled means that more blocks on the same chain cannot make it immature or not final again.
    // Anything else is live and is looked at again with each new tip.
    const bool fSettled = nDepth > 0 && pindex != nullptr && AlwaysFinal(wtx) && ValuesInRange(wtx) &&
                          !((wtx.IsCoinBase() || wtx.IsCoinStake()) && CWalletTx::BlocksToMaturityAtDepth(nDepth) > 0);
    const uint256& hash = wtx.GetHash();
    // Listed even when it yields no record, so that a new block has it worked out again.
    if (!fSettled)
        vLiveTxOut.push_back({hash, &wtx});
    std::vector<Record>& vOut = fSettled ? vSettledOut : vLiveOut;
    const uint64_t nKey = KeyOf(hash);
    bool fFromMeKnown = false;
    int8_t nFromMe = -1;
    for (unsigned int i = 0; i < wtx.vout.size(); i++) {
        const IsMineType mine = wtx.OutputIsMine(i);
        if (mine == ISMINE_NO)
            continue;
        State state = UNSPENT;
        const auto range = wallet.mapTxSpends.equal_range(COutPoint(hash, i));
        bool fSpentForGood = false;
        // An output may have several recorded spenders. One in the chain is enough to drop it;
        // with none there, it stays PENDING.
        for (auto it = range.first; it != range.second && !fSpentForGood; ++it) {
            state = PENDING;
            const auto mit = wallet.mapWallet.find(it->second);
            const CBlockIndex* pindexSpender = nullptr;
            // Spent for as long as the spender's block is in the active chain.
            fSpentForGood = mit != wallet.mapWallet.end() &&
                            mit->second.GetDepthInMainChainInternal(pindexSpender) > 0;
        }
        if (fSpentForGood)
            continue;
        // The debit belongs to the whole transaction, so it is asked for at most once, and not at
        // all when no output is kept.
        if (!fFromMeKnown) {
            fFromMeKnown = true;
            try {
                nFromMe = wtx.GetDebit(ISMINE_ALL) > 0 ? 1 : 0;
            } catch (const std::runtime_error&) {
                // Selection asks again, and fails where it always did.
                nFromMe = -1;
            }
        }
        Record record;
        record.nKey = nKey;
        record.tx = &wtx;
        record.nValue = wtx.vout[i].nValue;
        // fSettled implies that pindex is not null; live records carry -1 instead of a height.
        record.nHeight = fSettled ? pindex->nHeight : -1;
        record.n = i;
        record.nMine = static_cast<uint8_t>(mine);
        record.nState = state;
        record.nClass = fSettled ? SETTLED : LIVE;
        record.nFromMe = nFromMe;
        record.fZerocoinMint = wtx.vout[i].IsZerocoinMint();
        vOut.push_back(record);
    }
}

// FindLive, Merged and ReplaceSettledInPlace rely on id order, which here comes from the order of
// the walk. The sums are not touched: the caller must run Summarise afterwards.
void CWalletCoins::Rebuild(const CWallet& wallet)
{
    vSettled.clear();
    vLiveRecords.clear();
    vLive.clear();
    wallet.mapWallet.Walk(
        [&](const CWalletTxMap::value_type& entry) { Build(wallet, entry.second, vSettled, vLiveRecords, vLive); });
    fRebuild = false;
    setChanged.clear();
    setErased.clear();
    fErasedSettled = false;
    // The index holds places in the old vSettled, which mean nothing now.
    fByValueStale = true;
    amounts.Invalidate();
}

void CWalletCoins::Update(const CWallet& wallet)
{
    AssertLockHeld(cs_main);
    AssertLockHeld(wallet.cs_wallet);
    // Read before building: a change meanwhile leaves the stamps behind the store.
    const uint64_t nChanges = wallet.GetOwnershipChanges();
    const uint64_t nAdditions = wallet.GetForeignOwnershipAdditions();
    if (nChanges != nOwnershipChanges || nAdditions != nOwnershipAdditions)
        fRebuild = true;
    // If the tip seen was at height 100 and the chain now reaches 103 with the same block at 100,
    // the notes suffice. If another block is at 100, or none, a settled record may no longer be
    // confirmed, and a spent output that has no record may be unspent again.
    if (!fRebuild && nTipHeight >= 0) {
        // The tip seen last left the active chain: settled transactions may be in none.
        const CBlockIndex* pindexSeen = chainActive[nTipHeight];
        if (pindexSeen == nullptr || pindexSeen->GetBlockHash() != hashTip)
            fRebuild = true;
    }
    const CBlockIndex* pindexTip = chainActive.Tip();
    // The hash is compared too, as a different block can stand at the same height; -1 stands for
    // no tip.
    const bool fNewTip = pindexTip != nullptr ? pindexTip->nHeight != nTipHeight || pindexTip->GetBlockHash() != hashTip
                                              : nTipHeight != -1;
    nOwnershipChanges = nChanges;
    nOwnershipAdditions = nAdditions;
    nTipHeight = pindexTip != nullptr ? pindexTip->nHeight : -1;
    hashTip = pindexTip != nullptr ? pindexTip->GetBlockHash() : uint256();

    if (fRebuild) {
        Rebuild(wallet);
        Summarise();
        return;
    }
    if (setChanged.empty() && setErased.empty() && !fNewTip)
        return;

    // The transactions whose records are worked out again: the changed ones, those they
    // spend from (an output is spent or unspent now), those spending from them (whose
    // debit may have changed) and, after a new block, the live ones (they may have settled).
    std::set<uint256> setBuild;
    for (const uint256& hash : setChanged) {
        const auto it = wallet.mapWallet.find(hash);
        // Inputs noted by Erasing may belong to transactions the wallet does not have.
        if (it == wallet.mapWallet.end())
            continue;
        const CWalletTx& wtx = it->second;
        setBuild.insert(hash);
        if (!wtx.IsCoinBase()) {
            for (const CTxIn& txin : wtx.vin) {
                if (wallet.mapWallet.count(txin.prevout.hash) != 0)
                    setBuild.insert(txin.prevout.hash);
            }
        }
        for (unsigned int i = 0; i < wtx.vout.size(); i++) {
            const auto range = wallet.mapTxSpends.equal_range(COutPoint(hash, i));
            for (auto its = range.first; its != range.second; ++its) {
                if (wallet.mapWallet.count(its->second) != 0)
                    setBuild.insert(its->second);
            }
        }
    }
    if (fNewTip) {
        for (const LiveTx& live : vLive) {
            // An erased transaction is no longer in the wallet's map, and each id in setBuild is
            // looked up there below without a check.
            if (setErased.count(live.tx) == 0)
                setBuild.insert(live.hash);
        }
    }

    for (const uint256& hash : setBuild)
        amounts.Note(hash);

    std::vector<Record> vSettledAdded;
    std::vector<Record> vLiveRecordsAdded;
    std::vector<LiveTx> vLiveAdded;
    // setBuild runs in id order, so the three added lists come out sorted, as the merges below
    // need.
    for (const uint256& hash : setBuild)
        Build(wallet, wallet.mapWallet.find(hash)->second, vSettledAdded, vLiveRecordsAdded, vLiveAdded);

    if (!ReplaceSettledInPlace(setBuild, vSettledAdded)) {
        std::vector<uint32_t> vNewPlaces;
        std::vector<uint32_t> vAddedPlaces;
        // vSettled is replaced first, because MoveIndex and Summarise both read the new list.
        vSettled = Merged(vSettled, setBuild, vSettledAdded, &vNewPlaces, &vAddedPlaces);
        MoveIndex(vNewPlaces, vAddedPlaces);
        Summarise();
    }
    vLiveRecords = Merged(vLiveRecords, setBuild, vLiveRecordsAdded);

    std::vector<LiveTx> vLiveMerged;
    vLiveMerged.reserve(vLive.size() + vLiveAdded.size());
    size_t nLiveAdded = 0;
    for (const LiveTx& live : vLive) {
        if ((!setErased.empty() && setErased.count(live.tx) != 0) || setBuild.count(live.hash) != 0)
            continue;
        // The ids cannot be equal here: the old entry of each transaction built again was skipped
        // above.
        while (nLiveAdded < vLiveAdded.size() && vLiveAdded[nLiveAdded].hash < live.hash)
            vLiveMerged.push_back(vLiveAdded[nLiveAdded++]);
        vLiveMerged.push_back(live);
    }
    while (nLiveAdded < vLiveAdded.size())
        vLiveMerged.push_back(vLiveAdded[nLiveAdded++]);
    vLive.swap(vLiveMerged);

    // Cleared only now, since Merged and the loop above still read setErased.
    setChanged.clear();
    setErased.clear();
    fErasedSettled = false;
}

// Returns vRecords without the records of erased and rebuilt transactions, with vAdded merged in;
// both lists must be in order. The two optional lists report where the old records went and where
// the added ones landed, as MoveIndex needs.
std::vector<CWalletCoins::Record> CWalletCoins::Merged(const std::vector<Record>& vRecords,
                                                       const std::set<uint256>& setBuild,
                                                       const std::vector<Record>& vAdded,
                                                       std::vector<uint32_t>* pvNewPlaces,
                                                       std::vector<uint32_t>* pvAddedPlaces) const
{
    // One pass, in the order of the walk, reading no transaction but where two keys tie.
    // An erased transaction's records are known by its address alone: its id is gone
    // with it.
    std::vector<std::pair<uint64_t, const uint256*>> vBuildKeys;
    vBuildKeys.reserve(setBuild.size());
    for (const uint256& hash : setBuild)
        vBuildKeys.emplace_back(KeyOf(hash), &hash);
    std::vector<Record> vMerged;
    vMerged.reserve(vRecords.size() + vAdded.size());
    // Every record counts as gone until the loop keeps it and writes its new place.
    if (pvNewPlaces != nullptr)
        pvNewPlaces->assign(vRecords.size(), NO_PLACE);
    const auto fnAdd = [&](const Record& record) {
        if (pvAddedPlaces != nullptr)
            pvAddedPlaces->push_back(static_cast<uint32_t>(vMerged.size()));
        vMerged.push_back(record);
    };
    size_t nBuild = 0;
    size_t nAdded = 0;
    for (size_t i = 0; i < vRecords.size(); i++) {
        const Record& record = vRecords[i];
        // This test comes before any comparison by id: a tie on the key would read the erased
        // transaction.
        if (!setErased.empty() && setErased.count(record.tx) != 0)
            continue;
        while (nBuild < vBuildKeys.size() &&
               CompareToTx(record, vBuildKeys[nBuild].first, *vBuildKeys[nBuild].second) > 0)
            nBuild++;
        if (nBuild < vBuildKeys.size() && CompareToTx(record, vBuildKeys[nBuild].first, *vBuildKeys[nBuild].second) == 0)
            continue;
        while (nAdded < vAdded.size() && Before(vAdded[nAdded], record))
            fnAdd(vAdded[nAdded++]);
        if (pvNewPlaces != nullptr)
            (*pvNewPlaces)[i] = static_cast<uint32_t>(vMerged.size());
        vMerged.push_back(record);
    }
    while (nAdded < vAdded.size())
        fnAdd(vAdded[nAdded++]);
    return vMerged;
}

// Overwrites settled records where they stand, so that the places held elsewhere remain right. It
// works only if each rebuilt transaction has the same output numbers before and after. An output
// going from UNSPENT to PENDING qualifies; a transaction that has just settled has no old record
// against one or more added, so the result is false and Update merges instead.
bool CWalletCoins::ReplaceSettledInPlace(const std::set<uint256>& setBuild, const std::vector<Record>& vAdded)
{
    // An erased settled transaction's records are found only by a pass; incremental sums
    // only while none has left the range.
    if (fErasedSettled || sums.fSpendableOutOfRange || sums.fWatchOnlyOutOfRange)
        return false;
    // First every transaction's place, then the change: all of it or nothing.
    std::vector<std::pair<size_t, size_t>> vPlaces;
    size_t nAdded = 0;
    for (const uint256& hash : setBuild) {
        const uint64_t nKey = KeyOf(hash);
        // A tie on the key reads the record's transaction, which exists because no settled one has
        // been erased.
        const auto it = std::lower_bound(vSettled.begin(), vSettled.end(), hash, [&](const Record& r, const uint256& h) {
            return CompareToTx(r, nKey, h) < 0;
        });
        size_t nOld = static_cast<size_t>(it - vSettled.begin());
        const size_t nFirstOld = nOld;
        const size_t nFirstAdded = nAdded;
        while (nAdded < vAdded.size() && vAdded[nAdded].tx->GetHash() == hash)
            nAdded++;
        while (nOld < vSettled.size() && CompareToTx(vSettled[nOld], nKey, hash) == 0)
            nOld++;
        if (nOld - nFirstOld != nAdded - nFirstAdded)
            return false;
        for (size_t j = 0; j < nOld - nFirstOld; j++) {
            if (vSettled[nFirstOld + j].n != vAdded[nFirstAdded + j].n)
                return false;
        }
        // A transaction without settled records before and after has nothing to overwrite.
        if (nOld > nFirstOld)
            vPlaces.emplace_back(nFirstOld, nFirstAdded);
    }
    nAdded = 0;
    for (const auto& place : vPlaces) {
        const uint256& hash = vAdded[place.second].tx->GetHash();
        for (size_t i = place.first, j = place.second; j < vAdded.size() && vAdded[j].tx->GetHash() == hash;
             i++, j++) {
            // The old record has to be taken off before it is overwritten, as Count works from its
            // state and value.
            Count(vSettled[i], i, -1);
            // A debit known or changed moves the record between the parts of the index.
            fByValueStale = fByValueStale || vSettled[i].nFromMe != vAdded[j].nFromMe;
            vSettled[i] = vAdded[j];
            Count(vSettled[i], i, 1);
        }
    }
    // Within the range at the end, with values that are never negative: within it all along.
    if (!MoneyRange(sums.nSpendable) || !MoneyRange(sums.nWatchOnly))
        Summarise();
    return true;
}

// Adds (1) or takes off (-1) the record at place i. When an output worth 5 turns from UNSPENT to
// PENDING, the first call takes 5 off the sum and the second appends i to vPending. Taking off a
// pending record requires that i is in vPending. Appending means that the list need not be in
// place order.
void CWalletCoins::Count(const Record& record, size_t i, int nSign)
{
    if (record.nFromMe < 0)
        nUnknownFromMe = nSign > 0 ? nUnknownFromMe + 1 : nUnknownFromMe - 1;
    if (record.nState == PENDING) {
        if (nSign > 0)
            vPending.push_back(i);
        else
            vPending.erase(std::find(vPending.begin(), vPending.end(), i));
        return;
    }
    // The flags are tested apart, so a record carrying both counts in both sums.
    if (record.nMine & ISMINE_SPENDABLE)
        sums.nSpendable += nSign * record.nValue;
    if (record.nMine & ISMINE_WATCH_ONLY)
        sums.nWatchOnly += nSign * record.nValue;
}

// Works everything out from vSettled again, in one pass, and so also clears an out-of-range flag
// once the records allow it. Until then ReplaceSettledInPlace declines, as a sum that stopped
// early cannot be adjusted by differences.
void CWalletCoins::Summarise()
{
    vPending.clear();
    sums = SettledSums();
    nUnknownFromMe = 0;
    for (size_t i = 0; i < vSettled.size(); i++) {
        const Record& record = vSettled[i];
        if (record.nFromMe < 0)
            nUnknownFromMe++;
        // Pending records are listed but left out of both sums, just as in Count.
        if (record.nState == PENDING) {
            vPending.push_back(i);
            continue;
        }
        // Each value is within the range, and a sum stops where it leaves it: no overflow.
        if ((record.nMine & ISMINE_SPENDABLE) && !sums.fSpendableOutOfRange) {
            sums.nSpendable += record.nValue;
            sums.fSpendableOutOfRange = !MoneyRange(sums.nSpendable);
        }
        if ((record.nMine & ISMINE_WATCH_ONLY) && !sums.fWatchOnlyOutOfRange) {
            sums.nWatchOnly += record.nValue;
            sums.fWatchOnlyOutOfRange = !MoneyRange(sums.nWatchOnly);
        }
    }
}
