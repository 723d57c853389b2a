// The address book and the read-only queries the wallet commands answer from: account
// addresses, groupings, per-address balances, conflicts, key birth times, and the
// accounting entries of account moves.

#include "wallet/wallet.h"

#include "base58.h"
#include "chainstate.h"
#include "networkclock.h"
#include "txchecks.h"
#include "utilstrencodings.h"
#include "wallet/walletdb.h"

#include <memory>

bool CWallet::SetAddressBook(const CDestination& address, const std::string& strName, const std::string& strPurpose)
{
    // With a null handle SetAddressBookTo opens the wallet database itself; code that already
    // holds a CWalletDB passes its own there instead.
    return SetAddressBookTo(nullptr, address, strName, strPurpose);
}

// The result tells of the disk write alone. A wallet without a file gets false even though the map
// was changed and the listeners were told, and a failed purpose write returns before the name is
// written.
bool CWallet::SetAddressBookTo(CWalletDB* pwalletdb, const CDestination& address, const std::string& strNameIn,
                               const std::string& strPurpose)
{
    // A label is text, kept as every reply shows it. Kept as bytes that are no UTF-8 (a
    // dump file's label may decode to any), labels that display alike would be accounts
    // listed under one key, and none of them could be named in the account commands.
    const std::string strName = ReplaceInvalidUTF8(strNameIn);
    bool fUpdated = false;
    {
        LOCK(cs_wallet);
        const auto mi = mapAddressBook.find(address);
        // This must be read before mapAddressBook[address] below creates the entry; afterwards a
        // new address would look like an update, both to NoteAddress and in the change type sent
        // to the listeners.
        fUpdated = mi != mapAddressBook.end();
        nAddressBookChanges++;
        mapAddressBook[address].name = strName;
        // An empty purpose means "leave it alone": relabelling an address keeps the purpose it
        // had, here and in the file.
        if (!strPurpose.empty())
            mapAddressBook[address].purpose = strPurpose;
        coins.Amounts().NoteAddress(address, !fUpdated);
    }
    // The block above has ended, so this function no longer holds cs_wallet while the listeners
    // run or while the file is written.
    NotifyAddressBookChanged(this, address, strName, ::IsMine(*this, address) != ISMINE_NO, strPurpose,
                             fUpdated ? CHANGE_UPDATED : CHANGE_NEW);
    if (!fFileBacked)
        return false;
    const std::string strAddress = CBase58Address(address).ToString();
    // Owns the handle opened here and closes it on every return path; a handle passed in stays the
    // caller's.
    std::unique_ptr<CWalletDB> pwalletdbOwn;
    if (pwalletdb == nullptr) {
        pwalletdbOwn.reset(new CWalletDB(strWalletFile));
        pwalletdb = pwalletdbOwn.get();
    }
    if (!strPurpose.empty() && !pwalletdb->WritePurpose(strAddress, strPurpose))
        return false;
    return pwalletdb->WriteName(strAddress, strName);
}

CBase58Address CWallet::CreateAutoMintAddress()
{
    CPubKey pubkey;
    {
        LOCK(cs_wallet);
        // The lock is held for the key generation alone. SetAddressBook takes cs_wallet itself,
        // and the set is changed under a second hold further down.
        pubkey = GenerateNewKey();
    }
    const CKeyID keyID = pubkey.GetID();
    const CBase58Address address(keyID);
    if (fFileBacked)
        CWalletDB(strWalletFile).WriteAutoConvertKey(address);
    SetAddressBook(keyID, "automint-address", "receive");
    LOCK(cs_wallet);
    setAutoConvertAddresses.insert(address);
    return address;
}

std::set<CDestination> CWallet::GetAccountAddresses(const std::string& strAccount) const
{
    LOCK(cs_wallet);
    std::set<CDestination> result;
    for (const auto& item : mapAddressBook) {
        // The match is exact, against labels that SetAddressBookTo stored after replacing invalid
        // UTF-8. An account no address carries gives an empty set.
        if (item.second.name == strAccount)
            result.insert(item.first);
    }
    return result;
}

// Works in two passes: the first collects one group per spending transaction and one per own
// output, the second joins groups that overlap. For example {A,B}, {B,C} and {D} come out as
// {A,B,C} and {D}. The single-output groups make sure an address that has received but not yet
// spent is listed too.
std::set<std::set<CDestination>> CWallet::GetAddressGroupings() const
{
    LOCK(cs_wallet);
    std::set<std::set<CDestination>> groupings;
    // One scratch set serves every transaction, so each use must leave it empty; a missed clear
    // would tie unrelated addresses together.
    std::set<CDestination> grouping;

    for (const auto& walletEntry : mapWallet) {
        const CWalletTx pcoin = walletEntry.second;
        if (!pcoin.vin.empty()) {
            bool fAnyMine = false;
            // Inputs of one transaction are controlled together.
            for (const CTxIn& txin : pcoin.vin) {
                CDestination address;
                if (IsMineInput(txin) == ISMINE_NO)
                    continue;
                // An input names just a hash and an index, so its address has to come from the
                // earlier transaction in the wallet. The index is checked before vout is read with
                // it below.
                const auto mi = mapWallet.find(txin.prevout.hash);
                if (mi == mapWallet.end() || txin.prevout.n >= mi->second.vout.size())
                    continue;
                if (!ExtractDestination(mi->second.vout[txin.prevout.n].scriptPubKey, address))
                    continue;
                grouping.insert(address);
                fAnyMine = true;
            }
            // ... and so is their change.
            if (fAnyMine) {
                // Change is joined to the inputs' group, so it counts only when at least one own
                // input gave an address.
                for (const CTxOut& txout : pcoin.vout) {
                    if (!IsChange(txout))
                        continue;
                    CDestination txoutAddr;
                    if (!ExtractDestination(txout.scriptPubKey, txoutAddr))
                        continue;
                    grouping.insert(txoutAddr);
                }
            }
            if (!grouping.empty()) {
                groupings.insert(grouping);
                grouping.clear();
            }
        }
        // Each own output is a group of its own.
        for (const CTxOut& txout : pcoin.vout) {
            if (IsMine(txout) == ISMINE_NO)
                continue;
            CDestination address;
            if (!ExtractDestination(txout.scriptPubKey, address))
                continue;
            grouping.insert(address);
            groupings.insert(grouping);
            grouping.clear();
        }
    }

    // Merge the groups that share a destination.
    std::set<std::set<CDestination>*> uniqueGroupings;
    // Maps each address seen so far to the one live set that holds it. The sets are on the heap
    // and owned through uniqueGroupings until they are merged away or copied out.
    std::map<CDestination, std::set<CDestination>*> setmap;
    for (const std::set<CDestination>& group : groupings) {
        // A set of pointers, because several addresses of this group may lie in the same earlier
        // set; it must be merged and deleted once, not once per address.
        std::set<std::set<CDestination>*> hits;
        for (const CDestination& address : group) {
            const auto it = setmap.find(address);
            if (it != setmap.end())
                hits.insert(it->second);
        }
        std::set<CDestination>* merged = new std::set<CDestination>(group);
        for (std::set<CDestination>* hit : hits) {
            merged->insert(hit->begin(), hit->end());
            uniqueGroupings.erase(hit);
            delete hit;
        }
        uniqueGroupings.insert(merged);
        // Redirects the addresses taken over from the deleted sets as well as the new ones.
        // Otherwise setmap would keep pointers to freed sets for a later group to follow.
        for (const CDestination& element : *merged)
            setmap[element] = merged;
    }

    std::set<std::set<CDestination>> ret;
    for (std::set<CDestination>* uniqueGrouping : uniqueGroupings) {
        ret.insert(*uniqueGrouping);
        delete uniqueGrouping;
    }
    return ret;
}

std::map<CDestination, CAmount> CWallet::GetAddressBalances() const
{
    std::map<CDestination, CAmount> balances;
    // cs_main is needed for the chain height and the depths, and is named before cs_wallet here as
    // in GetKeyBirthTimes; both functions must keep the same order.
    LOCK2(cs_main, cs_wallet);
    for (const auto& walletEntry : mapWallet) {
        const CWalletTx pcoin = walletEntry.second;
        if (!IsFinalTx(pcoin, chainActive.Height() + 1, GetAdjustedTime()) || !pcoin.IsTrusted())
            continue;
        if (pcoin.IsCoinBase() && pcoin.GetBlocksToMaturity() > 0)
            continue;
        const int nDepth = pcoin.GetDepthInMainChain(true);
        // A transaction that spends the wallet's own coins counts from depth 0, so its unconfirmed
        // change is included; one that only receives needs depth 1. A negative depth fails both.
        if (nDepth < (pcoin.GetDebit(ISMINE_ALL) > 0 ? 0 : 1))
            continue;
        for (unsigned int i = 0; i < pcoin.vout.size(); i++) {
            CDestination addr;
            if (IsMine(pcoin.vout[i]) == ISMINE_NO)
                continue;
            if (!ExtractDestination(pcoin.vout[i].scriptPubKey, addr))
                continue;
            // A spent output adds 0 instead of being skipped, so an address whose coins are all
            // gone still appears, with a balance of 0.
            const CAmount n = IsSpent(walletEntry.first, i) ? 0 : pcoin.vout[i].nValue;
            balances[addr] += n;
        }
    }
    return balances;
}

std::set<uint256> CWallet::GetConflicts(const uint256& txid) const
{
    std::set<uint256> result;
    LOCK(cs_wallet);
    const auto it = mapWallet.find(txid);
    if (it == mapWallet.end())
        return result;
    const CWalletTx& wtx = it->second;
    if (wtx.HasZerocoinSpendInputs())
        return result;
    for (const CTxIn& txin : wtx.vin) {
        // A single recorded spend of an output is no conflict. With two or more, the whole range
        // is added, the asked transaction's own id included: if A and B spend the same output,
        // asking for A gives both.
        if (mapTxSpends.count(txin.prevout) <= 1)
            continue;
        const auto range = mapTxSpends.equal_range(txin.prevout);
        for (auto spend = range.first; spend != range.second; ++spend)
            result.insert(spend->second);
    }
    return result;
}

void CWallet::GetKeyBirthTimes(std::map<CKeyID, int64_t>& mapKeyBirth) const
{
    LOCK2(cs_main, cs_wallet);
    mapKeyBirth.clear();
    for (const auto& entry : mapKeyMetadata) {
        if (entry.second.nCreateTime != 0)
            mapKeyBirth[entry.first] = entry.second.nCreateTime;
    }

    // The keys without a time: the first block paying them, else a reference block.
    const CBlockIndex* pindexMax = chainActive[std::max(0, chainActive.Height() - 144)];
    // Each key starts at the reference block, 144 below the tip but not below height 0: a tip at
    // 1000 gives 856, a tip at 100 gives 0. The scan can then only move a key to a lower block.
    std::map<CKeyID, const CBlockIndex*> mapKeyFirstBlock;
    std::set<CKeyID> setKeys;
    GetKeys(setKeys);
    for (const CKeyID& keyid : setKeys) {
        if (mapKeyBirth.count(keyid) == 0)
            mapKeyFirstBlock[keyid] = pindexMax;
    }
    if (mapKeyFirstBlock.empty())
        return;

    std::vector<CKeyID> vAffected;
    for (const auto& entry : mapWallet) {
        const CWalletTx& wtx = entry.second;
        const auto blit = mapBlockIndex.find(wtx.hashBlock);
        // A transaction outside the active chain has no usable height here and dates no key.
        if (blit == mapBlockIndex.end() || !chainActive.Contains(blit->second))
            continue;
        const int nHeight = blit->second->nHeight;
        for (const CTxOut& txout : wtx.vout) {
            HeldKeyCollector(*this, vAffected).Process(txout.scriptPubKey);
            for (const CKeyID& keyid : vAffected) {
                const auto rit = mapKeyFirstBlock.find(keyid);
                if (rit != mapKeyFirstBlock.end() && nHeight < rit->second->nHeight)
                    rit->second = blit->second;
            }
            // The vector is reused, so it is emptied before the next output adds its keys.
            vAffected.clear();
        }
    }
    // Two hours (7200 seconds) are taken off because a block's time may run ahead of the real one;
    // a birth time that is too late could make a rescan miss payments.
    for (const auto& entry : mapKeyFirstBlock)
        mapKeyBirth[entry.first] = entry.second->GetBlockTime() - 7200;
}

bool CWallet::AddAccountingEntry(const CAccountingEntry& acentry, CWalletDB& walletdb)
{
    // The file comes first: if the write fails, neither the list nor the order index has changed.
    if (!walletdb.WriteAccountingEntry(acentry))
        return false;
    LOCK(cs_wallet);
    laccentries.push_back(acentry);
    // wtxOrdered keeps a pointer to the entry, so it must point at the list's own copy and not at
    // the caller's acentry, which may be gone after the return. The null in the pair marks an
    // entry without a wallet transaction.
    CAccountingEntry& entry = laccentries.back();
    wtxOrdered.insert(std::make_pair(entry.nOrderPos, TxPair(nullptr, &entry)));
    return true;
}
