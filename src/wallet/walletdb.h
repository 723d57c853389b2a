#ifndef ZELQUENT_WALLET_WALLETDB_H
#define ZELQUENT_WALLET_WALLETDB_H

// The typed records of a wallet file over one handle. A record key is its type string
// followed by its id fields; keys and values are serialized for disk with the stream
// version 1000000.

#include "amount.h"
#include "key.h"
#include "primitives/block.h"
#include "pubkey.h"
#include "script/script.h"
#include "uint256.h"
#include "wallet/accountingentry.h"
#include "wallet/crypter.h"
#include "wallet/db.h"
#include "wallet/deterministicmint.h"
#include "wallet/keyrecords.h"
#include "wallet/zerocoinmint.h"
#include "zerocoin/bignum.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem/path.hpp>

class CBase58Address;

/**
 * Count of wallet record writes (the writers of the general records add one on entry);
 * the flush thread compares it with values it saw before. Atomic; reset only by the
 * tests between cases.
 */
extern std::atomic<unsigned int> nWalletDBUpdated;
/**
 * The highest accounting-entry number in use: the loader raises it to the highest it
 * reads, each unnumbered entry write takes the next. Atomic; reset only by the tests
 * between cases.
 */
extern std::atomic<uint64_t> nAccountingEntryNumber;

/** The double SHA-256 of a public coin value serialized as a big number: the id of its
 *  mint records. */
uint256 GetPubCoinHash(const CBigNum& bnValue);

class CWalletDB : public CDB
{
public:
    explicit CWalletDB(const std::string& strFilename, const char* pszMode = "r+") : CDB(strFilename, pszMode) {}

    // General records.
    bool WriteName(const std::string& strAddress, const std::string& strName);
    bool WritePurpose(const std::string& strAddress, const std::string& purpose);
    bool WriteDestData(const std::string& strAddress, const std::string& strKey, const std::string& strValue);

    /** The wallet transaction writes itself in its stored form (its Serialize). */
    template <typename WalletTx>
    bool WriteTx(const uint256& hash, const WalletTx& wtx)
    {
        nWalletDBUpdated++;
        return Write(std::make_pair(std::string("tx"), hash), wtx);
    }
    bool EraseTx(const uint256& hash);
    // A zap in progress: its mode ("zapmode"), and with =1 each removed transaction's
    // record as it was ("zappedtx" + hash, the "tx" layout) until its metadata is back.
    bool WriteZapMode(int32_t nMode);
    bool ReadZapMode(int32_t& nMode);
    bool EraseZapMode();
    template <typename WalletTx>
    bool WriteZappedTx(const uint256& hash, const WalletTx& wtx)
    {
        return Write(std::make_pair(std::string("zappedtx"), hash), wtx);
    }
    bool EraseZappedTx(const uint256& hash);
    /** The kept records in key order. Throws std::runtime_error when the walk fails. */
    template <typename WalletTx>
    std::list<WalletTx> ListZappedTx()
    {
        return ListById<WalletTx>("ListZappedTx", "zappedtx", ZeroHashId());
    }

    bool WriteKey(const CPubKey& vchPubKey, const CPrivKey& vchPrivKey, const CKeyMetadata& keyMeta);
    bool WriteCryptedKey(const CPubKey& vchPubKey, const std::vector<unsigned char>& vchCryptedSecret,
                         const CKeyMetadata& keyMeta);
    bool WriteMasterKey(unsigned int nID, const CMasterKey& kMasterKey);
    bool WriteCScript(const uint160& hash, const CScript& redeemScript);
    bool WriteWatchOnly(const CScript& script);
    bool EraseWatchOnly(const CScript& script);
    bool WriteMultiSig(const CScript& script);
    bool EraseMultiSig(const CScript& script);
    bool WriteDefaultKey(const CPubKey& vchPubKey);
    bool WriteBestBlock(const CBlockLocator& locator);
    bool ReadPool(int64_t nPool, CKeyPool& keypool);
    bool WritePool(int64_t nPool, const CKeyPool& keypool);
    bool ErasePool(int64_t nPool);
    bool WriteMinVersion(int nVersion);
    bool WriteVersion(int nVersion);
    bool WriteOrderPosNext(int64_t nOrderPosNext);
    bool ReadAccount(const std::string& strAccount, CAccount& account);
    bool WriteAccount(const std::string& strAccount, const CAccount& account);
    bool WriteAccountingEntry(const uint64_t nAccEntryNum, const CAccountingEntry& acentry);
    bool WriteAccountingEntry(const CAccountingEntry& acentry);
    bool WriteMultiSend(const std::vector<std::pair<std::string, int>>& vMultiSend);
    bool EraseMultiSend(const std::vector<std::pair<std::string, int>>& vMultiSend);
    bool WriteMSDisabledAddresses(const std::vector<std::string>& vDisabledAddresses);
    bool EraseMSDisabledAddresses(const std::vector<std::string>& vDisabledAddresses);
    bool WriteMSettings(bool fMultiSendStake, bool fMultiSendMasternode, int nLastMultiSendHeight);
    bool WriteStakeSplitThreshold(uint64_t nStakeSplitThreshold);
    bool WriteAutoCombineSettings(bool fEnable, CAmount nCombineThreshold);

    // Zerocoin mints, spends, the deterministic seed, its counter, the mint pool and the
    // automint addresses; these writers leave nWalletDBUpdated alone.
    bool WriteZerocoinMint(const CZerocoinMint& zerocoinMint);
    bool ReadZerocoinMint(const uint256& hashPubcoin, CZerocoinMint& mint);
    std::list<CZerocoinMint> ListMintedCoins();
    bool ArchiveMintOrphan(const CZerocoinMint& zerocoinMint);
    bool UnarchiveZerocoinMint(const uint256& hashPubcoin, CZerocoinMint& mint);
    std::list<CZerocoinMint> ListArchivedZerocoins();
    bool WriteDeterministicMint(const CDeterministicMint& dMint);
    bool ReadDeterministicMint(const uint256& hashPubcoin, CDeterministicMint& dMint);
    bool EraseDeterministicMint(const uint256& hashPubcoin);
    std::list<CDeterministicMint> ListDeterministicMints();
    bool ArchiveDeterministicOrphan(const CDeterministicMint& dMint);
    bool UnarchiveDeterministicMint(const uint256& hashPubcoin, CDeterministicMint& dMint);
    std::list<CDeterministicMint> ListArchivedDeterministicMints();

    /** A spend writes itself in its stored form under its serial (GetSerial()). */
    template <typename Spend>
    bool WriteZerocoinSpendSerialEntry(const Spend& zerocoinSpend)
    {
        return Write(std::make_pair(std::string("zcserial"), zerocoinSpend.GetSerial()), zerocoinSpend, true);
    }
    bool EraseZerocoinSpendSerialEntry(const CBigNum& serialEntry);
    template <typename Spend>
    std::list<Spend> ListSpentCoins()
    {
        std::list<Spend> listSpends;
        ScanRecords("ListSpentCoins", "zcserial", EmptyBigNumId(), [&](CDataStream& ssKey, CDataStream& ssValue) {
            CBigNum bnSerial;
            ssKey >> bnSerial;
            Spend spend;
            ssValue >> spend;
            listSpends.push_back(spend);
        });
        return listSpends;
    }
    std::list<CBigNum> ListSpentSerials();

    bool ReadSeedHash(uint256& hashSeed);
    bool WriteSeedHash(const uint256& hashSeed);
    /** Writes the seed ("dzs") and then the current seed hash in one transaction, and
     *  the log to disk: a seed hash never names a seed that is not stored. */
    bool WriteZZELQSeed(const uint256& hashSeed, const LockedByteVector& vchSeed);
    bool ReadZZELQSeed(const uint256& hashSeed, LockedByteVector& vchSeed);
    bool ReadLegacyZZELQSeed(uint256& seed);
    bool EraseLegacyZZELQSeed();
    bool WriteZZELQCount(const uint32_t& nCount);
    bool ReadZZELQCount(uint32_t& nCount);
    bool WriteMintPoolPair(const uint256& hashMasterSeed, const uint256& hashPubcoin, const uint32_t& nCount);
    std::map<uint256, std::vector<std::pair<uint256, uint32_t>>> MapMintPool();
    bool WriteAutoConvertKey(const CBase58Address& address);
    void LoadAutoConvertKeys(std::set<CBase58Address>& setAddresses);

    // The spend precompute store (precomputes.dat).
    bool ErasePrecompute(const uint256& hashSerial);
    void LoadPrecomputes(std::set<uint256>& setHashes);
    void EraseAllPrecomputes();

    /**
     * Salvages a damaged wallet file: moves it aside (wallet.<time>.bak), reads its
     * records back with the ordinary and the aggressive salvage, writes those that decode
     * (key-only: the key, key-metadata, script and seed records) into a new file under a
     * temporary name in one transaction, and renames it in. On failure the original is
     * back under its name. Logs per record type what was read, written, left out as
     * undecodable and found repeated.
     */
    static bool Recover(CDBEnv& dbenv, const std::string& filename, bool fOnlyKeys, int* pnShortage = nullptr);
    /** The full salvage, as a recovery function; *pnShortage names a shortage of the system
     *  (IsSystemShortage) that made it fail. */
    static bool Recover(CDBEnv& dbenv, const std::string& filename, int* pnShortage = nullptr);
    /** The newest original a salvage set aside in the directory, by the time and number in
     *  its name; empty when there is none. */
    static std::string NewestSalvageBackup(const boost::filesystem::path& pathDir);

private:
    /**
     * Walks the records of one type: the cursor starts at the type followed by the zero
     * id and stops at the first key of another type. Throws std::runtime_error with the
     * operation's name when no cursor opens or the walk fails.
     */
    template <typename Fn>
    void ScanRecords(const char* pszOperation, const char* pszType, const std::vector<unsigned char>& vchZeroId,
                     Fn fn, const char* pszScanError = " : error scanning DB", bool fStopOnBadType = false)
    {
        Dbc* pcursor = OpenCursor();
        if (pcursor == nullptr)
            throw std::runtime_error(std::string(pszOperation) + " : cannot create DB cursor");
        unsigned int fFlags = DB_SET_RANGE;
        try {
            while (true) {
                CDataStream ssKey(SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
                if (fFlags == DB_SET_RANGE) {
                    ssKey << std::string(pszType);
                    ssKey.write(reinterpret_cast<const char*>(vchZeroId.data()), vchZeroId.size());
                }
                CDataStream ssValue(SER_TYPE_DISK, WALLET_DB_STREAM_VERSION);
                const int ret = ReadCursorRecord(pcursor, ssKey, ssValue, fFlags);
                fFlags = DB_NEXT;
                if (ret == DB_NOTFOUND)
                    break;
                if (ret != 0)
                    throw std::runtime_error(std::string(pszOperation) + pszScanError);
                std::string strType;
                if (fStopOnBadType) {
                    try {
                        ssKey >> strType;
                    } catch (const std::exception&) {
                        break;
                    }
                } else {
                    ssKey >> strType;
                }
                if (strType != pszType)
                    break;
                fn(ssKey, ssValue);
            }
        } catch (...) {
            pcursor->close();
            throw;
        }
        pcursor->close();
    }

    /** Every value of one type whose records are keyed by a 256-bit hash, in key order. */
    template <typename T>
    std::list<T> ListById(const char* pszOperation, const char* pszType, const std::vector<unsigned char>& vchZeroId)
    {
        std::list<T> listValues;
        ScanRecords(pszOperation, pszType, vchZeroId, [&](CDataStream& ssKey, CDataStream& ssValue) {
            uint256 hash;
            ssKey >> hash;
            T value;
            ssValue >> value;
            listValues.push_back(value);
        });
        return listValues;
    }

    static std::vector<unsigned char> EmptyBigNumId() { return std::vector<unsigned char>(1, 0); }
    static std::vector<unsigned char> ZeroHashId() { return std::vector<unsigned char>(32, 0); }
};

/**
 * Many small writes of one writer over one handle, in transactions of up to a fixed number
 * of units (a unit: the records that belong together, such as an imported key with its
 * metadata and label). EndUnit commits every nUnitsPerTxn units; Finish commits the rest.
 * A unit never spans two transactions, so a crash leaves every committed unit whole and
 * nothing of the others; commits do not wait for the disk (the handle's close
 * syncs the log). An unfinished transaction is aborted when the batch is destroyed.
 */
class CWalletDBBatch
{
public:
    CWalletDBBatch(const std::string& strFile, unsigned int nUnitsPerTxnIn);
    CWalletDBBatch(const CWalletDBBatch&) = delete;
    CWalletDBBatch& operator=(const CWalletDBBatch&) = delete;

    /** The handle to write the units through; its transaction is open. */
    CWalletDB& Handle() { return walletdb; }
    /** The unit written since the last call is complete; false when a commit failed. */
    bool EndUnit();
    /** Commits the units written since the last commit; false when that failed. */
    bool Finish();

private:
    bool Commit();

    CWalletDB walletdb;
    const unsigned int nUnitsPerTxn;
    unsigned int nUnits = 0;
};

#endif // ZELQUENT_WALLET_WALLETDB_H
