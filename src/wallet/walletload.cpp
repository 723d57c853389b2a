/*
 * Reads the wallet file's records into a CWallet and carries out the repairs, reordering and zaps
 * that need a walk over the file. CWallet::LoadWallet opens the handle, LoadWalletRecords walks
 * the cursor through WalkRecords, and ReadRecordByType enters each record while a CWalletLoadState
 * collects counts, flags and transaction pointers. Writes to the file wait until the walk has
 * ended and its failures have been judged. Zapping uses the same walk, then moves records in
 * bounded transactions behind a stored mark, so that an interrupted zap can be finished by a later
 * start. Rewriting the file comes last, once the loading handle is closed.
 */
#include "wallet/walletload.h"

#include "base58.h"
#include "hash.h"
#include "key.h"
#include "logging.h"
#include "pubkey.h"
#include "txchecks.h"
#include "util.h"
#include "utilstrencodings.h"
#include "utiltime.h"
#include "validationstate.h"
#include "wallet/crypter.h"
#include "wallet/keyrecords.h"
#include "wallet/multisend.h"
#include "wallet/walletdb.h"
#include "wallet/walletrecordcheck.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

#include <boost/thread/exceptions.hpp>

namespace {

/** Newest file version this client reads; a "minversion" above it is a newer client's. */
const int CLIENT_FILE_VERSION = 1000000;

CDestination DestinationOf(const std::string& strAddress)
{
    return CBase58Address(strAddress).Get();
}

// A position of -1 means the record has none and makes LoadWalletRecords reorder later. Otherwise
// the end is kept one past the highest position: records at 4, 9 and 7 raise it to at least 10.
void NoteOrderPos(CWalletLoadState& wss, int64_t nOrderPos)
{
    if (nOrderPos == -1)
        wss.fAnyUnordered = true;
    else
        wss.nOrderPosEnd = std::max(wss.nOrderPosEnd, nOrderPos + 1);
}

// Loads one transaction and returns false if it does not check out. A filled strErr does not mean
// failure here: the two upgrade branches set it as a log message and still return true.
bool ReadTxRecord(CWallet* pwallet, CDataStream& ssKey, CDataStream& ssValue, CWalletLoadState& wss,
                  std::string& strErr)
{
    uint256 hash;
    ssKey >> hash;
    CWalletTx wtx;
    ssValue >> wtx;
    CValidationState state;
    // The hash in the record's key must equal the one computed from the value, so a transaction
    // filed under the wrong hash or with altered content is not loaded.
    if (!(CheckTransaction(wtx, false, state, false, false) && wtx.GetHash() == hash && state.IsValid()))
        return false;

    // Records of an older layout carry the from-me flag and the account after the fields.
    if (wtx.fTimeReceivedIsTxTime >= 31404 && wtx.fTimeReceivedIsTxTime <= 31703) {
        // Without trailing fields there is nothing to take the flag from, so it is reset to 0.
        if (ssValue.empty()) {
            strErr = FormatToString("LoadWallet() repairing tx ver=%d %s", wtx.fTimeReceivedIsTxTime, hash.ToString());
            wtx.fTimeReceivedIsTxTime = 0;
        } else {
            char fTmp;
            char fUnused;
            ssValue >> fTmp >> fUnused >> wtx.strFromAccount;
            strErr = FormatToString("LoadWallet() upgrading tx ver=%d %d '%s' %s", wtx.fTimeReceivedIsTxTime,
                                    static_cast<int>(fTmp), wtx.strFromAccount, hash.ToString());
            // The flag is one byte, at most 255, so the stored value leaves the range 31404 to
            // 31703 and the rewritten record is not upgraded again at the next load.
            wtx.fTimeReceivedIsTxTime = static_cast<unsigned char>(fTmp);
        }
        // Only queued here, because the cursor is still walking the file; LoadWalletRecords writes
        // these records after the walk.
        wss.vTxToUpgrade.push_back(hash);
    }
    // Must come before LoadToWallet, which moves the contents out of wtx.
    NoteOrderPos(wss, wtx.nOrderPos);
    // The pointer is to the element inside mapWallet, so it holds only while that element stays in
    // the map; OrderTransactionsRead uses and then drops these pointers.
    wss.vTxRead.push_back(&pwallet->LoadToWallet(std::move(wtx)));
    return true;
}

/** Enters the transactions read into wtxOrdered: sorted first, each goes in at the end
 *  rather than at a search's place; equal positions stay in file order. */
void OrderTransactionsRead(CWallet* pwallet, std::vector<CWalletTx*>& vTxRead)
{
    // Transactions still at -1 sort to the front.
    std::stable_sort(vTxRead.begin(), vTxRead.end(),
                     [](const CWalletTx* a, const CWalletTx* b) { return a->nOrderPos < b->nOrderPos; });
    LOCK(pwallet->cs_wallet);
    for (CWalletTx* pwtx : vTxRead)
        pwallet->wtxOrdered.emplace_hint(pwallet->wtxOrdered.end(), pwtx->nOrderPos, TxPair(pwtx, nullptr));
    vTxRead.clear();
}

// Handles both unencrypted key layouts: "key" stores the private key directly, "wkey" wraps it in
// a CWalletKey. Each failure sets strErr and returns false; a short record throws instead, which
// ReadWalletRecord turns into false.
bool ReadKeyRecord(CWallet* pwallet, const std::string& strType, CDataStream& ssKey, CDataStream& ssValue,
                   CWalletLoadState& wss, std::string& strErr)
{
    CPubKey vchPubKey;
    ssKey >> vchPubKey;
    if (!vchPubKey.IsValid()) {
        strErr = "Error reading wallet database: CPubKey corrupt";
        return false;
    }
    // The buffer and the CKey below belong to the load state and are refilled by each record, so
    // one key's contents last only until the next key record is read.
    CPrivKey& pkey = wss.vchPrivKey;
    if (strType == "key") {
        wss.nKeys++;
        ssValue >> pkey;
    } else {
        CWalletKey wkey;
        ssValue >> wkey;
        pkey = wkey.vchPrivKey;
    }

    // Old records end after the key: no checksum, the full check below.
    uint256 hash;
    // Reading past the end of the stream throws. That is expected for old records and must not
    // fail them, so it is caught here and leaves a zero hash, which means no checksum below.
    try {
        ssValue >> hash;
    } catch (const std::exception&) {
        hash = uint256();
    }
    bool fSkipCheck = false;
    if (hash != 0) {
        // Both parts hashed where they are: a joined copy would be one more locked buffer
        // (a page locked and unlocked) per key.
        if (Hash(vchPubKey.begin(), vchPubKey.end(), pkey.begin(), pkey.end()) != hash) {
            strErr = "Error reading wallet database: CPubKey/CPrivKey corrupt";
            return false;
        }
        // The checksum covers the public and the private key together, so a match already ties the
        // two to each other and the costlier check at loading can be left out.
        fSkipCheck = true;
    }
    CKey& key = wss.key;
    if (!key.LoadWithPubKey(pkey, vchPubKey, fSkipCheck)) {
        strErr = "Error reading wallet database: CPrivKey corrupt";
        return false;
    }
    // The key store's own add: loading writes nothing back.
    if (!pwallet->CCryptoKeyStore::AddKeyPubKey(key, vchPubKey)) {
        strErr = "Error reading wallet database: LoadKey failed";
        return false;
    }
    return true;
}

// Enters one record according to its type, which the caller has already taken from ssKey; the rest
// of the key is read here. Extraction order must match the stored layout. Branches go to the
// loader's variants or straight to the members, so that reading a record does not write it back
// while the cursor is open.
bool ReadRecordByType(CWallet* pwallet, const std::string& strType, CDataStream& ssKey, CDataStream& ssValue,
                      CWalletLoadState& wss, std::string& strErr)
{
    if (strType == "name") {
        std::string strAddress, strName;
        ssKey >> strAddress;
        ssValue >> strName;
        // As SetAddressBook keeps it: a file written before may hold labels that are no UTF-8.
        pwallet->mapAddressBook[DestinationOf(strAddress)].name = ReplaceInvalidUTF8(std::move(strName));
    } else if (strType == "purpose") {
        // Name and purpose are separate records filling separate fields of one address-book entry.
        // Whichever comes first creates the entry, so their order does not matter.
        std::string strAddress;
        ssKey >> strAddress;
        ssValue >> pwallet->mapAddressBook[DestinationOf(strAddress)].purpose;
    } else if (strType == "tx") {
        return ReadTxRecord(pwallet, ssKey, ssValue, wss, strErr);
    } else if (strType == "acentry") {
        std::string strAccount;
        uint64_t nNumber;
        ssKey >> strAccount >> nNumber;
        // Raises the shared counter to the highest entry number seen, without a lock. A failed
        // exchange reloads nCurrent, and the loop ends once the number is stored or no longer
        // larger: with the counter at 5, entry 8 makes it 8 and entry 3 then changes nothing.
        uint64_t nCurrent = nAccountingEntryNumber.load();
        while (nNumber > nCurrent && !nAccountingEntryNumber.compare_exchange_weak(nCurrent, nNumber)) {
        }
        // Once one record lacks a position, ReorderTransactions recomputes nOrderPosNext from 0,
        // so the positions of further entries need not be read. The entries themselves are listed
        // after the walk.
        if (!wss.fAnyUnordered) {
            CAccountingEntry acentry;
            ssValue >> acentry;
            NoteOrderPos(wss, acentry.nOrderPos);
        }
    } else if (strType == "watchs" || strType == "multisig") {
        CScript script;
        char fYes;
        ssKey >> script;
        ssValue >> fYes;
        // Any flag other than '1' leaves the script out, though the first-key time below is still
        // reset.
        if (fYes == '1') {
            if (strType == "watchs")
                pwallet->LoadWatchOnly(script);
            else
                pwallet->LoadMultiSig(script);
        }
        // Watched scripts have no birthday: a rescan must start at the beginning.
        pwallet->nTimeFirstKey = 1;
    } else if (strType == "key" || strType == "wkey") {
        return ReadKeyRecord(pwallet, strType, ssKey, ssValue, wss, strErr);
    } else if (strType == "mkey") {
        unsigned int nID;
        ssKey >> nID;
        CMasterKey kMasterKey;
        ssValue >> kMasterKey;
        // Tested before the assignment, since a second record with the same id would silently
        // replace the first master key.
        if (pwallet->mapMasterKeys.count(nID) != 0) {
            strErr = FormatToString("Error reading wallet database: duplicate CMasterKey id %u", nID);
            return false;
        }
        pwallet->mapMasterKeys[nID] = kMasterKey;
        // Keeps the highest id in use.
        if (pwallet->nMasterKeyMaxID < nID)
            pwallet->nMasterKeyMaxID = nID;
    } else if (strType == "ckey") {
        CPubKey vchPubKey;
        std::vector<unsigned char> vchPrivKey;
        ssKey >> vchPubKey;
        ssValue >> vchPrivKey;
        // Counted before the key is added, so the total includes a key that then fails to load.
        wss.nCryptedKeys++;
        if (!pwallet->LoadCryptedKey(vchPubKey, vchPrivKey)) {
            strErr = "Error reading wallet database: LoadCryptedKey failed";
            return false;
        }
        wss.fIsEncrypted = true;
    } else if (strType == "keymeta") {
        CPubKey vchPubKey;
        CKeyMetadata keyMeta;
        ssKey >> vchPubKey;
        ssValue >> keyMeta;
        wss.nKeyMeta++;
        // LoadKeyMetadata may change the time, capping one in the future to now, so the time used
        // below is read back from the map rather than from keyMeta.
        pwallet->LoadKeyMetadata(vchPubKey, keyMeta);
        // A time of 0 (unknown) takes the first-key time down too: rescan everything.
        const int64_t nCreateTime = pwallet->mapKeyMetadata[vchPubKey.GetID()].nCreateTime;
        if (pwallet->nTimeFirstKey == 0 || nCreateTime < pwallet->nTimeFirstKey)
            pwallet->nTimeFirstKey = nCreateTime;
    } else if (strType == "defaultkey") {
        ssValue >> pwallet->vchDefaultKey;
    } else if (strType == "pool") {
        int64_t nIndex;
        CKeyPool keypool;
        ssKey >> nIndex;
        ssValue >> keypool;
        // Only the index is kept in memory. ReserveKeyFromKeyPool reads the entry itself from the
        // file when the key is taken.
        pwallet->setKeyPool.insert(nIndex);
        const CKeyID keyid = keypool.vchPubKey.GetID();
        // The pool entry's time serves as the creation time only where no metadata is known. A
        // "keymeta" record read earlier is kept by this test, and one read later overwrites the
        // entry.
        if (pwallet->mapKeyMetadata.count(keyid) == 0)
            pwallet->mapKeyMetadata[keyid] = CKeyMetadata(keypool.nTime);
    } else if (strType == "version") {
        ssValue >> wss.nFileVersion;
        if (wss.nFileVersion == 10300)
            wss.nFileVersion = 300;
    } else if (strType == "cscript") {
        uint160 hash;
        ssKey >> hash;
        CScript script;
        ssValue >> script;
        // A script over the size limit does not fail here: LoadCScript logs a warning, leaves it
        // out and returns true.
        if (!pwallet->LoadCScript(script)) {
            strErr = "Error reading wallet database: LoadCScript failed";
            return false;
        }
    } else if (strType == "orderposnext") {
        // Not final: LoadWalletRecords raises it if some record has a position at or beyond it.
        ssValue >> pwallet->nOrderPosNext;
    } else if (strType == "stakeSplitThreshold") {
        // Read into a local first, so that an out-of-range value never reaches the wallet's
        // setting.
        int64_t nThreshold;
        ssValue >> nThreshold;
        // A value the command could not have set keeps the default.
        if (nThreshold >= 0 && nThreshold <= STAKE_SPLIT_THRESHOLD_MAX)
            pwallet->nStakeSplitThreshold = nThreshold;
        else
            LogFormatted("LoadWallet: stake split threshold %d out of range, kept %d\n", nThreshold,
                         pwallet->nStakeSplitThreshold.load());
    } else if (strType == "multisend") {
        // The index is used only in the log line; entries are appended in the order the cursor
        // delivers them.
        unsigned int i;
        ssKey >> i;
        std::pair<std::string, int> pMultiSend;
        ssValue >> pMultiSend;
        // Only shares of 1 to 100 % that keep the sum within 100 % are loaded.
        const bool fValidAddress = CBase58Address(pMultiSend.first).IsValid();
        // The sum is taken over the entries loaded so far, so earlier records win: with shares of
        // 60, 50 and 40, the 50 would make 110 and is left out, while the 40 still fits. An entry
        // with an invalid address is dropped without a log line.
        if (fValidAddress && MultiSendShareFits(SumMultiSendShares(pwallet->vMultiSend), pMultiSend.second))
            pwallet->vMultiSend.push_back(pMultiSend);
        else if (fValidAddress)
            LogFormatted("LoadWallet: multisend entry %u of %d %% left out\n", i, pMultiSend.second);
    } else if (strType == "msettingsv2") {
        // The inner pair holds the stake and masternode switches, in that order; the outer number
        // is the height of the last multisend.
        std::pair<std::pair<bool, bool>, int> pSettings;
        ssValue >> pSettings;
        pwallet->fMultiSendStake = pSettings.first.first;
        pwallet->fMultiSendMasternodeReward = pSettings.first.second;
        pwallet->nLastMultiSendHeight = pSettings.second;
    } else if (strType == "mdisabled") {
        std::string strDisabledAddress;
        ssValue >> strDisabledAddress;
        pwallet->vDisabledAddresses.push_back(strDisabledAddress);
    } else if (strType == "autocombinesettings") {
        std::pair<bool, CAmount> pSettings;
        ssValue >> pSettings;
        // Combining stays off unless its threshold is an amount.
        if (CoinThresholdInRange(pSettings.second)) {
            pwallet->fCombineDust = pSettings.first;
            pwallet->nAutoCombineThreshold = pSettings.second;
        } else {
            LogFormatted("LoadWallet: dust combining threshold %d out of range, combining off\n", pSettings.second);
        }
    } else if (strType == "destdata") {
        std::string strAddress;
        std::string strKey;
        std::string strValue;
        ssKey >> strAddress >> strKey;
        ssValue >> strValue;
        // LoadDestData refuses a string that decodes to no destination, which makes the whole
        // record fail.
        if (!pwallet->LoadDestData(DestinationOf(strAddress), strKey, strValue)) {
            strErr = "Error reading wallet database: LoadDestData failed";
            return false;
        }
    }
    // An unrecognised type also ends here, so a record this client does not know is skipped
    // without counting as an error.
    return true;
}

/**
 * Walks every record of the handle's file under cs_wallet, after the "minversion" check;
 * fn(type, key, value) handles one record and answers false for a failed record.
 * LOAD_CORRUPT on a cursor failure or an error raised in the walk (a thread interruption
 * passes on).
 */
template <typename Fn>
WalletLoadResult WalkRecords(CWalletDB& walletdb, CWallet* pwallet, Fn fn)
{
    // Each walk starts by clearing the default key. Only the loader's callback fills it again,
    // from a "defaultkey" record; LoadWallet takes a key that is still invalid as a first run.
    pwallet->vchDefaultKey = CPubKey();
    try {
        LOCK(pwallet->cs_wallet);
        int nMinVersion = 0;
        // Read directly, ahead of the cursor, so that a wallet needing a newer client is refused
        // before any of its records is entered. Without the record the wallet's version stays as
        // it is.
        if (walletdb.Read(std::string("minversion"), nMinVersion)) {
            if (nMinVersion > CLIENT_FILE_VERSION)
                return LOAD_TOO_NEW;
            pwallet->LoadMinVersion(nMinVersion);
        }
        Dbc* pcursor = walletdb.OpenCursor();
        if (pcursor == nullptr) {
            LogFormatted("Error getting wallet database cursor\n");
            return LOAD_CORRUPT;
        }
        WalletLoadResult result = LOAD_OK;
        // One pair of streams for the walk: each read refills them.
        CDataStream ssKey(SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
        CDataStream ssValue(SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
        try {
            while (true) {
                const int ret = walletdb.ReadCursorRecord(pcursor, ssKey, ssValue);
                if (ret == DB_NOTFOUND)
                    break;
                if (ret != 0) {
                    LogFormatted("Error reading next record from wallet database\n");
                    result = LOAD_CORRUPT;
                    break;
                }
                // A false answer ends the walk at once. LoadWalletRecords therefore returns true
                // even for bad records and keeps its own flags, so the remaining records are still
                // read.
                if (!fn(ssKey, ssValue)) {
                    result = LOAD_CORRUPT;
                    break;
                }
            }
        } catch (...) {
            // The cursor is a raw handle that nothing else closes, so it is closed on this path
            // too before the outer handlers choose the result.
            pcursor->close();
            throw;
        }
        pcursor->close();
        return result;
    } catch (const boost::thread_interrupted&) {
        // boost::thread_interrupted does not derive from std::exception; without this handler the
        // catch-all below would turn a shutdown request into LOAD_CORRUPT.
        throw;
    } catch (const std::exception& e) {
        LogFormatted("%s: %s\n", "LoadWallet", e.what());
        return LOAD_CORRUPT;
    } catch (...) {
        return LOAD_CORRUPT;
    }
}

/** Reads the records of an account ("*": every account) from ("acentry", name, 0) on. */
void ListAccountEntries(CWalletDB& walletdb, const std::string& strAccount, std::list<CAccountingEntry>& entries)
{
    const bool fAllAccounts = strAccount == "*";
    Dbc* pcursor = walletdb.OpenCursor();
    if (pcursor == nullptr)
        throw std::runtime_error("CWalletDB::ListAccountCreditDebit() : cannot create DB cursor");
    // The first read positions the cursor at the first key not below the one given; later reads
    // step on with DB_NEXT. This relies on the entries of one account lying next to each other in
    // key order.
    unsigned int fFlags = DB_SET_RANGE;
    while (true) {
        // Only the first pass puts a start key into the stream; afterwards it is purely output.
        CDataStream ssKey(SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
        if (fFlags == DB_SET_RANGE)
            ssKey << std::make_pair(std::string("acentry"),
                                    std::make_pair(fAllAccounts ? std::string() : strAccount, uint64_t(0)));
        CDataStream ssValue(SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
        const int ret = walletdb.ReadCursorRecord(pcursor, ssKey, ssValue, fFlags);
        fFlags = DB_NEXT;
        if (ret == DB_NOTFOUND)
            break;
        if (ret != 0) {
            pcursor->close();
            throw std::runtime_error("CWalletDB::ListAccountCreditDebit() : error scanning DB");
        }
        try {
            std::string strType;
            ssKey >> strType;
            // Another record type means the cursor has run past the accounting entries. That is
            // the normal end, as is a different account below, and both leave through the close
            // after the loop.
            if (strType != "acentry")
                break;
            CAccountingEntry acentry;
            ssKey >> acentry.strAccount;
            if (!fAllAccounts && acentry.strAccount != strAccount)
                break;
            // The account and entry number come from the record's key, the rest of the entry from
            // its value.
            ssValue >> acentry;
            ssKey >> acentry.nEntryNo;
            entries.push_back(acentry);
        } catch (...) {
            pcursor->close();
            throw;
        }
    }
    pcursor->close();
}

/** Records erased or written per transaction by the zap: a crash keeps each transaction
 *  either as it was or moved, and the lock table holds every page one touches. */
const size_t ZAP_RECORDS_PER_TXN = 1000;

/** fn(i) for every i below nCount, in transactions of the handle of ZAP_RECORDS_PER_TXN
 *  steps; false at the first step or commit that fails (its transaction is aborted). */
template <typename Fn>
bool RunInTransactions(CWalletDB& walletdb, size_t nCount, Fn fn)
{
    // With 2500 steps this runs 0 to 999, 1000 to 1999 and 2000 to 2499 as three transactions. A
    // count of 0 opens none and succeeds.
    for (size_t nStart = 0; nStart < nCount; nStart += ZAP_RECORDS_PER_TXN) {
        if (!walletdb.BeginTxn())
            return false;
        for (size_t i = nStart; i < std::min(nCount, nStart + ZAP_RECORDS_PER_TXN); i++) {
            if (!fn(i)) {
                // Undoes the current batch only; batches committed before it stay, so callers must
                // be able to repeat the work after a failure.
                walletdb.AbortTxn();
                return false;
            }
        }
        if (!walletdb.CommitTxn())
            return false;
    }
    return true;
}

/** The kept copies of an unfinished zap by hash; false (logged) when the walk fails. */
bool ReadZappedTx(CWalletDB& walletdb, std::map<uint256, CWalletTx>& mapKept)
{
    try {
        for (CWalletTx& wtx : walletdb.ListZappedTx<CWalletTx>()) {
            // Taken before the move in the next statement empties wtx.
            const uint256 hash = wtx.GetHash();
            mapKept.emplace(hash, std::move(wtx));
        }
    } catch (const std::runtime_error& e) {
        return LogError("%s: %s", "ZapWalletTx", e.what());
    }
    return true;
}

// Erases the kept copies in batches. The hashes go into a vector first because RunInTransactions
// addresses its steps by index, which a map does not offer. The map itself is unchanged, so the
// caller can still use the copies.
bool EraseZappedTxRecords(CWalletDB& walletdb, const std::map<uint256, CWalletTx>& mapKept)
{
    std::vector<uint256> vHash;
    vHash.reserve(mapKept.size());
    for (const auto& entry : mapKept)
        vHash.push_back(entry.first);
    return RunInTransactions(walletdb, vHash.size(), [&](size_t i) { return walletdb.EraseZappedTx(vHash[i]); });
}

} // namespace

// Reads one record and turns anything thrown, such as by a value that ends early, into false.
// strErr may then be empty. strType is filled before the rest is read, so the caller can tell
// whether a key or a lesser record failed.
bool ReadWalletRecord(CWallet* pwallet, CDataStream& ssKey, CDataStream& ssValue, CWalletLoadState& wss,
                      std::string& strType, std::string& strErr)
{
    try {
        ssKey >> strType;
        return ReadRecordByType(pwallet, strType, ssKey, ssValue, wss, strErr);
    } catch (const boost::thread_interrupted&) {
        throw;
    } catch (...) {
        return false;
    }
}

// Loads the whole file in a fixed order: walk and collect, judge the failures, write the upgrades,
// reorder if needed, then list the accounting entries. The handle must allow writes.
WalletLoadResult LoadWalletRecords(CWalletDB& walletdb, CWallet* pwallet)
{
    CWalletLoadState wss;
    bool fNoncritical = false;
    bool fCritical = false;
    const WalletLoadResult walk = WalkRecords(walletdb, pwallet, [&](CDataStream& ssKey, CDataStream& ssValue) {
        std::string strType;
        std::string strErr;
        if (!ReadWalletRecord(pwallet, ssKey, ssValue, wss, strType, strErr)) {
            // A failed key record makes the load corrupt; any other failed record only makes it
            // LOAD_NONCRITICAL_ERROR.
            if (IsKeyRecordType(strType)) {
                fCritical = true;
            } else {
                fNoncritical = true;
                // Transactions that failed to load come back from the chain.
                if (strType == "tx")
                    SetBoolArgIfUnset("-rescan", true);
            }
        }
        // Also reached for records that loaded, since transaction upgrades report through strErr.
        if (!strErr.empty())
            LogFormatted("%s\n", strErr);
        return true;
    });
    // Done even when the walk failed, which also clears the raw pointers collected in it.
    OrderTransactionsRead(pwallet, wss.vTxRead);
    {
        LOCK(pwallet->cs_wallet);
        // The stored counter may lag behind the records: a counter of 12 with a transaction at
        // position 14 becomes 15, so the next position handed out is not already taken.
        pwallet->nOrderPosNext = std::max(pwallet->nOrderPosNext, wss.nOrderPosEnd);
    }
    // Nothing above has written a record, so these three returns leave the file's contents as they
    // were found. The walk's own result goes first, then key failures, then the rest.
    if (walk != LOAD_OK)
        return walk;
    if (fCritical)
        return LOAD_CORRUPT;
    if (fNoncritical)
        return LOAD_NONCRITICAL_ERROR;

    LogFormatted("nFileVersion = %d\n", wss.nFileVersion);
    LogFormatted("Keys: %u plaintext, %u encrypted, %u w/ metadata, %u total\n", wss.nKeys, wss.nCryptedKeys,
                 wss.nKeyMeta, wss.nKeys + wss.nCryptedKeys);
    {
        LOCK(pwallet->cs_wallet);
        // Keys without metadata have no birthday: the first-key time says nothing.
        if (wss.nKeys + wss.nCryptedKeys != wss.nKeyMeta)
            pwallet->nTimeFirstKey = 1;
        // The cursor is closed by now, so the upgraded transactions can be written through the
        // same handle.
        for (const uint256& hash : wss.vTxToUpgrade)
            walletdb.WriteTx(hash, pwallet->mapWallet[hash]);
    }
    // Returned before the version is raised below: if the rewrite does not take place, the next
    // load still finds the old version and asks for it again.
    if (wss.fIsEncrypted && (wss.nFileVersion == 40000 || wss.nFileVersion == 50000))
        return LOAD_NEED_REWRITE;
    if (wss.nFileVersion < CLIENT_FILE_VERSION)
        walletdb.WriteVersion(CLIENT_FILE_VERSION);

    WalletLoadResult result = LOAD_OK;
    if (wss.fAnyUnordered)
        result = ReorderTransactions(walletdb, pwallet);

    std::list<CAccountingEntry> entries;
    // Listed after the reordering, so that the entries carry the positions it wrote.
    ListAccountCreditDebit(walletdb, "*", entries);
    LOCK(pwallet->cs_wallet);
    // The list is moved into the wallet before any pointer is taken, because wtxOrdered keeps the
    // addresses of the wallet's own elements.
    pwallet->laccentries = std::move(entries);
    for (CAccountingEntry& entry : pwallet->laccentries)
        pwallet->wtxOrdered.insert(std::make_pair(entry.nOrderPos, TxPair(nullptr, &entry)));
    return result;
}

// Collects the stored transactions without entering them into the wallet. The two vectors run in
// step: vWtx[i] belongs to vTxHash[i]. Unlike in the loader, a record that cannot be read throws
// out of the callback, and WalkRecords answers LOAD_CORRUPT.
WalletLoadResult FindWalletTx(CWalletDB& walletdb, CWallet* pwallet, std::vector<uint256>& vTxHash,
                              std::vector<CWalletTx>& vWtx)
{
    return WalkRecords(walletdb, pwallet, [&](CDataStream& ssKey, CDataStream& ssValue) {
        std::string strType;
        ssKey >> strType;
        if (strType == "tx") {
            uint256 hash;
            ssKey >> hash;
            CWalletTx wtx;
            ssValue >> wtx;
            vTxHash.push_back(hash);
            vWtx.push_back(wtx);
        }
        return true;
    });
}

// Removes the transaction records and hands the transactions back in vWtx. The order matters:
// everything is read first, then the mark is stored, then records are moved in batches. The mark
// is still set on return; FinishZapRecords removes it.
WalletLoadResult ZapWalletTxRecords(CWalletDB& walletdb, CWallet* pwallet, std::vector<CWalletTx>& vWtx,
                                    ZapMode mode)
{
    std::vector<uint256> vTxHash;
    std::vector<CWalletTx> vWtxFound;
    const WalletLoadResult result = FindWalletTx(walletdb, pwallet, vTxHash, vWtxFound);
    if (result != LOAD_OK)
        return result;
    std::map<uint256, CWalletTx> mapKept;
    if (!ReadZappedTx(walletdb, mapKept))
        return LOAD_CORRUPT;
    {
        // Marked and rewound first, durably: a zap stopped anywhere after this is finished
        // by the next start, and any start rescans from the genesis block.
        CDBSyncScope syncScope;
        if (!walletdb.WriteZapMode(static_cast<int32_t>(mode)) || !walletdb.WriteBestBlock(CBlockLocator()))
            return LOAD_CORRUPT;
    }
    CDBSyncScope syncScope;
    const bool fKeep = mode == ZapMode::KEEP_METADATA;
    // The earlier zap's copy of a transaction holds its metadata, the record the cut
    // rescan wrote does not: the copy is never replaced.
    bool fOk = RunInTransactions(walletdb, vTxHash.size(), [&](size_t i) {
        // The copy is written before the record is erased, and both fall in the same transaction,
        // so a crash cannot lose both.
        if (fKeep && mapKept.count(vTxHash[i]) == 0 && !walletdb.WriteZappedTx(vTxHash[i], vWtxFound[i]))
            return false;
        return walletdb.EraseTx(vTxHash[i]);
    });
    // Dropping metadata also discards copies left by an earlier zap that was keeping them, but
    // only once all the transaction records are gone.
    if (fOk && !fKeep)
        fOk = EraseZappedTxRecords(walletdb, mapKept);
    if (!fOk)
        return LOAD_CORRUPT;
    // Each transaction is returned once, with the kept copy preferred: if A and B were found and
    // copies of B and C exist, the result is the found A and the copies of B and C.
    vWtx.clear();
    for (size_t i = 0; i < vTxHash.size(); i++) {
        if (mapKept.count(vTxHash[i]) == 0)
            vWtx.push_back(std::move(vWtxFound[i]));
    }
    for (auto& entry : mapKept)
        vWtx.push_back(std::move(entry.second));
    return LOAD_OK;
}

ZapMode ReadUnfinishedZap(CWalletDB& walletdb)
{
    int32_t nMode = 0;
    if (!walletdb.ReadZapMode(nMode))
        return ZapMode::NONE;
    // Only the two modes are ever stored; anything else keeps what can be kept.
    return nMode == static_cast<int32_t>(ZapMode::DROP_METADATA) ? ZapMode::DROP_METADATA : ZapMode::KEEP_METADATA;
}

// Erases the kept copies, then the mark. If an erase fails, the short-circuit leaves the mark in
// place. Running it again with no copies left is harmless, as only the mark then remains to erase.
bool FinishZapRecords(CWalletDB& walletdb)
{
    std::map<uint256, CWalletTx> mapKept;
    if (!ReadZappedTx(walletdb, mapKept))
        return false;
    CDBSyncScope syncScope;
    // The mark goes last: a start that still finds it finishes the zap again.
    return EraseZappedTxRecords(walletdb, mapKept) && walletdb.EraseZapMode();
}

// Gives positions to records that have none and shifts the others to make room, saving each record
// that changes. An error part-way returns LOAD_FAIL, and records already written keep their new
// positions.
WalletLoadResult ReorderTransactions(CWalletDB& walletdb, CWallet* pwallet)
{
    LOCK(pwallet->cs_wallet);
    // Old records have no position: order everything by time, equal times as found.
    std::multimap<int64_t, TxPair> txByTime;
    // Transactions go in before accounting entries, and a multimap keeps equal keys in insertion
    // order, so at the same time a transaction comes first.
    for (auto& entry : pwallet->mapWallet)
        txByTime.insert(std::make_pair(static_cast<int64_t>(entry.second.nTimeReceived), TxPair(&entry.second, nullptr)));
    std::list<CAccountingEntry> acentries;
    ListAccountCreditDebit(walletdb, "", acentries);
    for (CAccountingEntry& entry : acentries)
        txByTime.insert(std::make_pair(entry.nTime, TxPair(nullptr, &entry)));

    // A reference, so the wallet's own counter advances with the loop.
    int64_t& nOrderPosNext = pwallet->nOrderPosNext;
    nOrderPosNext = 0;
    std::vector<int64_t> nOrderPosOffsets;
    for (auto& item : txByTime) {
        CWalletTx* const pwtx = item.second.first;
        CAccountingEntry* const pacentry = item.second.second;
        // Also a reference: changing it changes the record itself, which is what gets written
        // below.
        int64_t& nOrderPos = pwtx != nullptr ? pwtx->nOrderPos : pacentry->nOrderPos;
        if (nOrderPos == -1) {
            nOrderPos = nOrderPosNext++;
            nOrderPosOffsets.push_back(nOrderPos);
        } else {
            int64_t nOrderPosOff = 0;
            // Counts the newly inserted positions at or below this one and moves it up by that
            // many. Positions -1, 0, 1 in time order become 0, then 0 + 1 = 1, then 1 + 1 = 2, and
            // the next free position is 3.
            for (const int64_t& nOffsetStart : nOrderPosOffsets) {
                if (nOrderPos >= nOffsetStart)
                    ++nOrderPosOff;
            }
            nOrderPos += nOrderPosOff;
            nOrderPosNext = std::max(nOrderPosNext, nOrderPos + 1);
            // An unmoved record is already correct on disk and needs no write.
            if (nOrderPosOff == 0)
                continue;
        }
        const bool fWritten = pwtx != nullptr ? walletdb.WriteTx(pwtx->GetHash(), *pwtx)
                                              : walletdb.WriteAccountingEntry(pacentry->nEntryNo, *pacentry);
        if (!fWritten)
            return LOAD_FAIL;
    }
    walletdb.WriteOrderPosNext(nOrderPosNext);
    return LOAD_OK;
}

// Appends to entries without clearing it, and throws std::runtime_error when the cursor cannot be
// opened or read.
void ListAccountCreditDebit(CWalletDB& walletdb, const std::string& strAccount, std::list<CAccountingEntry>& entries)
{
    ListAccountEntries(walletdb, strAccount, entries);
}

// Adds up the entries read from the file; an account without entries gives 0, and "*" covers all
// accounts.
int64_t GetAccountCreditDebit(CWalletDB& walletdb, const std::string& strAccount)
{
    std::list<CAccountingEntry> entries;
    ListAccountCreditDebit(walletdb, strAccount, entries);
    int64_t nCreditDebit = 0;
    for (const CAccountingEntry& entry : entries)
        nCreditDebit += entry.nCreditDebit;
    return nCreditDebit;
}

// False when no locator is stored. After a zap the record exists but holds an empty locator.
bool ReadBestBlock(CWalletDB& walletdb, CBlockLocator& locator)
{
    return walletdb.Read(std::string("bestblock"), locator);
}

boost::signals2::signal<void(CWallet* wallet)>& WalletLoadedSignal()
{
    // A local static is built on the first call, so other files can connect during their own
    // static initialisation whatever the order.
    static boost::signals2::signal<void(CWallet * wallet)> signal;
    return signal;
}

// --- The wallet's entry points -----------------------------------------------------------------

CWalletTx& CWallet::LoadToWallet(CWalletTx&& wtxIn)
{
    AssertLockHeld(cs_wallet);
    // The hash is taken while wtxIn still has its contents, and the element is filled before
    // AddToSpends, which receives nothing but the hash. An entry already under that hash is
    // overwritten.
    const uint256 hash = wtxIn.GetHash();
    CWalletTx& wtx = mapWallet[hash];
    wtx = std::move(wtxIn);
    wtx.BindWallet(this);
    AddToSpends(hash);
    return wtx;
}

namespace {

/** A load ending so leaves the file as it is for a later salvage: no write reaches it. */
bool IsFatalLoad(WalletLoadResult result)
{
    // LOAD_NONCRITICAL_ERROR and LOAD_NEED_REWRITE are left out: the wallet stays writable after
    // them.
    return result == LOAD_CORRUPT || result == LOAD_TOO_NEW || result == LOAD_FAIL;
}

/** Drops the pool records of a wallet that must be rewritten. The loader's handle is
 *  closed by then: the rewrite waits for the file to be idle. */
void RewriteWithoutPool(CWallet* pwallet)
{
    // The type is serialized just as it is in a record's key, so the prefix equals the first bytes
    // of the pool records' keys.
    CDataStream ssPrefix(SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
    ssPrefix << std::string("pool");
    if (CDB::Rewrite(pwallet->strWalletFile, std::string(ssPrefix.begin(), ssPrefix.end()))) {
        LOCK(pwallet->cs_wallet);
        // Cleared only after a successful rewrite, so the indexes in memory keep matching the
        // entries in the file.
        pwallet->setKeyPool.clear();
    }
}

} // namespace

WalletLoadResult CWallet::LoadWallet(bool& fFirstRunRet)
{
    if (!fFileBacked)
        return LOAD_OK;
    fFirstRunRet = false;
    WalletLoadResult result;
    {
        // The inner scope closes the handle before writes are refused or the file is rewritten.
        CWalletDB walletdb(strWalletFile, "cr+");
        result = LoadWalletRecords(walletdb, this);
    }
    if (IsFatalLoad(result)) {
        walletDbEnv.RefuseWrites(strWalletFile);
        return result;
    }
    if (result == LOAD_NEED_REWRITE) {
        RewriteWithoutPool(this);
        // Still reports LOAD_NEED_REWRITE after a rewrite, so the caller learns that this load did
        // not end as a normal one.
        return result;
    }
    // A non-critical error leaves here, with fFirstRunRet false and without the loaded signal.
    if (result != LOAD_OK)
        return result;
    {
        LOCK(cs_wallet);
        fFirstRunRet = !vchDefaultKey.IsValid();
    }
    // Sent after the block above has released its cs_wallet lock, and only for a load that ended
    // in LOAD_OK.
    WalletLoadedSignal()(this);
    return LOAD_OK;
}

WalletLoadResult CWallet::ZapWalletTx(std::vector<CWalletTx>& vWtx, ZapMode mode)
{
    if (!fFileBacked)
        return LOAD_OK;
    WalletLoadResult result;
    {
        CWalletDB walletdb(strWalletFile, "cr+");
        result = ZapWalletTxRecords(walletdb, this, vWtx, mode);
    }
    if (result == LOAD_NEED_REWRITE)
        RewriteWithoutPool(this);
    return result;
}

ZapMode CWallet::UnfinishedZap()
{
    if (!fFileBacked)
        return ZapMode::NONE;
    try {
        // Opened with "r", as the question needs no write; an open that throws is answered with
        // NONE below.
        CWalletDB walletdb(strWalletFile, "r");
        return ReadUnfinishedZap(walletdb);
    } catch (const std::runtime_error&) {
        // No file yet, or one the load will report on.
        return ZapMode::NONE;
    }
}

bool CWallet::FinishZap()
{
    if (!fFileBacked)
        return true;
    CWalletDB walletdb(strWalletFile);
    return FinishZapRecords(walletdb);
}
