/*
 * Stores the wallet's records in its database, where a record's key is a type word, alone for a
 * single setting or paired with an id such as an address, a public key or an index. Most changes
 * also raise a shared counter before they touch the database, so that a change can be noticed by
 * comparing counts. Lists are stored as one record per index and are erased the same way. The
 * batch class at the end groups many writes into transactions: its constructor opens the first,
 * ending a unit commits when enough have gathered, and finishing commits the rest.
 */
#include "wallet/walletdb.h"

#include "hash.h"

#include <algorithm>

// Raised before the write is tried, so it counts attempts, failed ones included. It shows that
// something may have changed, not how many records did. The zap, version and account records below
// leave it alone.
std::atomic<unsigned int> nWalletDBUpdated{0};
std::atomic<uint64_t> nAccountingEntryNumber{0};

namespace {

/** Runs the step for every index of a list; a failed step does not stop the others. */
template <typename Fn>
bool ForEachIndex(size_t nSize, Fn fn)
{
    bool fRet = true;
    // The index becomes part of the stored key, so its 32-bit type is part of the record format;
    // another width would give keys that miss the existing records.
    for (uint32_t i = 0; i < nSize; i++) {
        if (!fn(i))
            fRet = false;
    }
    return fRet;
}

} // namespace

bool CWalletDB::WriteName(const std::string& strAddress, const std::string& strName)
{
    nWalletDBUpdated++;
    return Write(std::make_pair(std::string("name"), strAddress), strName);
}

bool CWalletDB::WritePurpose(const std::string& strAddress, const std::string& strPurpose)
{
    nWalletDBUpdated++;
    return Write(std::make_pair(std::string("purpose"), strAddress), strPurpose);
}

// The key nests address and data key, so one address can hold several values, and writing the same
// pair again replaces its value.
bool CWalletDB::WriteDestData(const std::string& strAddress, const std::string& strKey, const std::string& strValue)
{
    nWalletDBUpdated++;
    return Write(std::make_pair(std::string("destdata"), std::make_pair(strAddress, strKey)), strValue);
}

bool CWalletDB::EraseTx(const uint256& hash)
{
    nWalletDBUpdated++;
    return Erase(std::make_pair(std::string("tx"), hash));
}

bool CWalletDB::WriteZapMode(int32_t nMode)
{
    return Write(std::string("zapmode"), nMode);
}

bool CWalletDB::ReadZapMode(int32_t& nMode)
{
    return Read(std::string("zapmode"), nMode);
}

bool CWalletDB::EraseZapMode()
{
    return Erase(std::string("zapmode"));
}

bool CWalletDB::EraseZappedTx(const uint256& hash)
{
    return Erase(std::make_pair(std::string("zappedtx"), hash));
}

// The final false asks the database not to replace an existing record, so a stored key is not
// overwritten. Metadata goes first, and if that fails no key record is written.
bool CWalletDB::WriteKey(const CPubKey& vchPubKey, const CPrivKey& vchPrivKey, const CKeyMetadata& keyMeta)
{
    nWalletDBUpdated++;
    if (!Write(std::make_pair(std::string("keymeta"), vchPubKey), keyMeta, false))
        return false;
    // The checksum covers public and private key; the private bytes meet only locked memory.
    LockedByteVector vchKey;
    // The whole size is reserved at once, so the two inserts fill one block without moving the
    // private bytes.
    vchKey.reserve(vchPubKey.size() + vchPrivKey.size());
    vchKey.insert(vchKey.end(), vchPubKey.begin(), vchPubKey.end());
    vchKey.insert(vchKey.end(), vchPrivKey.begin(), vchPrivKey.end());
    // The hash is taken over the public bytes followed by the private ones, and a reader must join
    // them in that order to get the same value. It ties the private key to the public key in the
    // record's key.
    return Write(std::make_pair(std::string("key"), vchPubKey),
                 std::make_pair(vchPrivKey, Hash(vchKey.begin(), vchKey.end())), false);
}

bool CWalletDB::WriteCryptedKey(const CPubKey& vchPubKey, const std::vector<unsigned char>& vchCryptedSecret,
                                const CKeyMetadata& keyMeta)
{
    nWalletDBUpdated++;
    // Unlike for a plain key, the metadata may be replaced here: a key that is being encrypted can
    // already have its metadata stored.
    if (!Write(std::make_pair(std::string("keymeta"), vchPubKey), keyMeta))
        return false;
    if (!Write(std::make_pair(std::string("ckey"), vchPubKey), vchCryptedSecret, false))
        return false;
    // Reached only once the encrypted record is written, so a failed write returns with the plain
    // records still in place. The results are not looked at, as a key may have no record under
    // either word.
    Erase(std::make_pair(std::string("key"), vchPubKey));
    Erase(std::make_pair(std::string("wkey"), vchPubKey));
    return true;
}

bool CWalletDB::WriteMasterKey(unsigned int nID, const CMasterKey& kMasterKey)
{
    nWalletDBUpdated++;
    // Keyed by its number, and allowed to replace, so the same master key can be written again
    // with changed content.
    return Write(std::make_pair(std::string("mkey"), nID), kMasterKey, true);
}

bool CWalletDB::WriteCScript(const uint160& hash, const CScript& redeemScript)
{
    nWalletDBUpdated++;
    return Write(std::make_pair(std::string("cscript"), hash), redeemScript, false);
}

bool CWalletDB::WriteWatchOnly(const CScript& dest)
{
    nWalletDBUpdated++;
    // The script itself is the key and the value is a mere marker: the record's presence is what
    // counts, and erasing needs the identical script.
    return Write(std::make_pair(std::string("watchs"), dest), '1');
}

bool CWalletDB::EraseWatchOnly(const CScript& dest)
{
    nWalletDBUpdated++;
    return Erase(std::make_pair(std::string("watchs"), dest));
}

bool CWalletDB::WriteMultiSig(const CScript& dest)
{
    nWalletDBUpdated++;
    return Write(std::make_pair(std::string("multisig"), dest), '1');
}

bool CWalletDB::EraseMultiSig(const CScript& dest)
{
    nWalletDBUpdated++;
    return Erase(std::make_pair(std::string("multisig"), dest));
}

bool CWalletDB::WriteDefaultKey(const CPubKey& vchPubKey)
{
    nWalletDBUpdated++;
    return Write(std::string("defaultkey"), vchPubKey);
}

bool CWalletDB::WriteBestBlock(const CBlockLocator& locator)
{
    nWalletDBUpdated++;
    return Write(std::string("bestblock"), locator);
}

bool CWalletDB::ReadPool(int64_t nPool, CKeyPool& keypool)
{
    return Read(std::make_pair(std::string("pool"), nPool), keypool);
}

bool CWalletDB::WritePool(int64_t nPool, const CKeyPool& keypool)
{
    nWalletDBUpdated++;
    return Write(std::make_pair(std::string("pool"), nPool), keypool);
}

bool CWalletDB::ErasePool(int64_t nPool)
{
    nWalletDBUpdated++;
    return Erase(std::make_pair(std::string("pool"), nPool));
}

bool CWalletDB::WriteMinVersion(int nVersion)
{
    // The cast fixes the stored width at 32 bits, whatever the width of int.
    return Write(std::string("minversion"), static_cast<int32_t>(nVersion));
}

bool CWalletDB::WriteVersion(int nVersion)
{
    return Write(std::string("version"), static_cast<int32_t>(nVersion));
}

bool CWalletDB::WriteOrderPosNext(int64_t nOrderPosNext)
{
    nWalletDBUpdated++;
    return Write(std::string("orderposnext"), nOrderPosNext);
}

bool CWalletDB::ReadAccount(const std::string& strAccount, CAccount& account)
{
    // Cleared first, so that when no record is found the caller does not go on with what the
    // object held before.
    account.SetNull();
    return Read(std::make_pair(std::string("acc"), strAccount), account);
}

bool CWalletDB::WriteAccount(const std::string& strAccount, const CAccount& account)
{
    return Write(std::make_pair(std::string("acc"), strAccount), account);
}

bool CWalletDB::WriteAccountingEntry(const uint64_t nAccEntryNum, const CAccountingEntry& acentry)
{
    // The number in the key keeps several entries of one account apart; the account name alone
    // would let a new entry replace the last.
    return Write(std::make_pair(std::string("acentry"), std::make_pair(acentry.strAccount, nAccEntryNum)), acentry);
}

bool CWalletDB::WriteAccountingEntry(const CAccountingEntry& acentry)
{
    // The atomic increment gives concurrent callers different numbers. A number is used up even if
    // the write then fails, so gaps can occur.
    return WriteAccountingEntry(++nAccountingEntryNumber, acentry);
}

// Writes indices 0 up to the list's size and touches no others: writing two entries over three
// leaves index 2 as it was, so the old list is to be erased before a shorter one is written.
bool CWalletDB::WriteMultiSend(const std::vector<std::pair<std::string, int>>& vMultiSend)
{
    nWalletDBUpdated++;
    return ForEachIndex(vMultiSend.size(), [&](uint32_t i) {
        const std::pair<std::string, int32_t> entry(vMultiSend[i].first, vMultiSend[i].second);
        return Write(std::make_pair(std::string("multisend"), i), entry, true);
    });
}

// Only the list's size is used: a list of three erases indices 0, 1 and 2 whatever its entries
// are, so the caller must pass a list as long as the stored one.
bool CWalletDB::EraseMultiSend(const std::vector<std::pair<std::string, int>>& vMultiSend)
{
    nWalletDBUpdated++;
    return ForEachIndex(vMultiSend.size(),
                        [&](uint32_t i) { return Erase(std::make_pair(std::string("multisend"), i)); });
}

bool CWalletDB::WriteMSDisabledAddresses(const std::vector<std::string>& vDisabledAddresses)
{
    nWalletDBUpdated++;
    return ForEachIndex(vDisabledAddresses.size(), [&](uint32_t i) {
        return Write(std::make_pair(std::string("mdisabled"), i), vDisabledAddresses[i]);
    });
}

bool CWalletDB::EraseMSDisabledAddresses(const std::vector<std::string>& vDisabledAddresses)
{
    nWalletDBUpdated++;
    return ForEachIndex(vDisabledAddresses.size(),
                        [&](uint32_t i) { return Erase(std::make_pair(std::string("mdisabled"), i)); });
}

bool CWalletDB::WriteMSettings(bool fMultiSendStake, bool fMultiSendMasternode, int nLastMultiSendHeight)
{
    nWalletDBUpdated++;
    const std::pair<bool, bool> flags(fMultiSendStake, fMultiSendMasternode);
    // One record holds both flags and the height, so they change together. The nesting, flags
    // first and then the height, is the stored layout and must match the reader's.
    return Write(std::string("msettingsv2"), std::make_pair(flags, static_cast<int32_t>(nLastMultiSendHeight)), true);
}

bool CWalletDB::WriteStakeSplitThreshold(uint64_t nStakeSplitThreshold)
{
    nWalletDBUpdated++;
    return Write(std::string("stakeSplitThreshold"), nStakeSplitThreshold);
}

bool CWalletDB::WriteAutoCombineSettings(bool fEnable, CAmount nCombineThreshold)
{
    nWalletDBUpdated++;
    return Write(std::string("autocombinesettings"), std::make_pair(fEnable, nCombineThreshold), true);
}

// A unit count of 0 is taken as 1, which commits after every unit. The constructor throws when no
// transaction can be opened, so a batch that exists began with one open.
CWalletDBBatch::CWalletDBBatch(const std::string& strFile, unsigned int nUnitsPerTxnIn)
    : walletdb(strFile), nUnitsPerTxn(std::max(1u, nUnitsPerTxnIn))
{
    if (!walletdb.BeginTxn())
        throw std::runtime_error("CWalletDBBatch : cannot begin a transaction on " + strFile);
}

// With three units per transaction, the first two calls only count and return true; the third
// commits and opens the next transaction. True therefore does not mean that the unit is already
// committed. If the commit fails, no new transaction is opened.
bool CWalletDBBatch::EndUnit()
{
    if (++nUnits < nUnitsPerTxn)
        return true;
    return Commit() && walletdb.BeginTxn();
}

// Commits the units since the last full group, possibly none, and opens nothing after it, so it
// belongs after the last unit.
bool CWalletDBBatch::Finish()
{
    return Commit();
}

bool CWalletDBBatch::Commit()
{
    // The count restarts even when the commit fails.
    nUnits = 0;
    return walletdb.CommitTxn();
}
