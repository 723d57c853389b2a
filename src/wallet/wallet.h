#ifndef ZELQUENT_WALLET_WALLET_H
#define ZELQUENT_WALLET_WALLET_H

// The wallet object: an encrypting key store with the wallet's transactions, accounting
// entries, address book, key pool and settings, listening to the validation signals.
//
// cs_wallet is taken after cs_main and before the memory pool's, the key store's and the
// database environment's locks (doc/lockorder.md).

#include "allocators.h"
#include "amount.h"
#include "chainlocks.h"
#include "key.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "pubkey.h"
#include "script/standard.h"
#include "sync.h"
#include "ui_interface.h"
#include "uint256.h"
#include "validationinterface.h"
#include "wallet/accountingentry.h"
#include "wallet/addressbookdata.h"
#include "wallet/availablecoins.h"
#include "wallet/coinselection.h"
#include "wallet/crypter.h"
#include "wallet/cryptokeystore.h"
#include "wallet/deterministicmint.h"
#include "wallet/ismine.h"
#include "wallet/keyrecords.h"
#include "wallet/stakingwallet.h"
#include "wallet/walletcoins.h"
#include "wallet/walletnotify.h"
#include "wallet/wallettx.h"
#include "wallet/wallettxmap.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/signals2/signal.hpp>

class CBase58Address;
class CBlockIndex;
class CCoinControl;
class CDeterministicMint;
class CListingFilter;
class CReserveKey;
class CStakeInput;
class CTxMemPool;
class CWalletDB;
class CZerocoinMint;
class CZerocoinSpendReceipt;
class CzZELQTracker;
class CzZELQWallet;

namespace zerocoin
{
class Accumulator;
class CoinSpend;
enum SpendType : uint8_t;
} // namespace zerocoin

/** Wallet file versions. A version is written ("minversion") only when above 40000. */
enum WalletFeature {
    FEATURE_BASE = 10500,
    FEATURE_WALLETCRYPT = 40000,
    FEATURE_COMPRPUBKEY = 60000,
    FEATURE_LATEST = 61000,
};

/** Keys kept in the pool beyond those handed out, unless -keypool says otherwise. */
static const unsigned int DEFAULT_KEYPOOL_SIZE = 1000;

/** Result of the wallet loaders. */
enum WalletLoadResult {
    LOAD_OK = 0,
    LOAD_CORRUPT = 1,
    LOAD_NONCRITICAL_ERROR = 2,
    LOAD_TOO_NEW = 3,
    LOAD_FAIL = 4,
    LOAD_NEED_REWRITE = 5,
};

/**
 * What -zapwallettxes keeps of the transactions it removes: with =1 the metadata of those
 * the rescan finds again, with =2 nothing. Stored in the file ("zapmode") from the erase
 * until the rescan and the metadata restore are done, so that a start that finds it
 * finishes the zap.
 */
enum class ZapMode : int32_t {
    NONE = 0,
    KEEP_METADATA = 1,
    DROP_METADATA = 2,
};

/** One item of the wallet's order: a transaction or an accounting entry, the other null. */
typedef std::pair<CWalletTx*, CAccountingEntry*> TxPair;
typedef std::multimap<int64_t, TxPair> TxItems;

class CWallet : public CCryptoKeyStore, public CValidationInterface, public CStakingWallet
{
public:
    /** Held open while the wallet is being encrypted; closed by the destructor if still set. */
    CWalletDB* pwalletdbEncryption;

    int nWalletVersion;
    /** Highest version this run may upgrade the file to (memory only). */
    int nWalletMaxVersion;

    int64_t nNextResend;
    int64_t nLastResend;

    /** For every input of every non-coinbase wallet transaction: the outpoint it spends
     *  and the spender's id (several for conflicting spenders). */
    std::multimap<COutPoint, uint256> mapTxSpends;

    boost::signals2::signal<void(CWallet* wallet, const std::string& pubCoin, const std::string& isUsed,
                                 ChangeType status)>
        NotifyZerocoinChanged;

    /** The wallet lock; guards every member below (fFileBacked and strWalletFile never
     *  change after construction). Taken after cs_main, before cs_keystore. */
    mutable CCriticalSection cs_wallet ACQUIRED_AFTER(cs_main);

    /** The deterministic zerocoin wallet (not owned: start-up builds it after the wallet
     *  and deletes it after the wallet); null: every zerocoin question is answered "none". */
    CzZELQWallet* zwalletMain;
    std::set<CBase58Address> setAutoConvertAddresses;

    bool fFileBacked;
    bool fWalletUnlockAnonymizeOnly;
    std::string strWalletFile;
    bool fBackupMints;
    /** The zerocoin mint tracker, owned; null until start-up builds it. */
    CzZELQTracker* zzelqTracker;
    /** Mints made for a coin-stake by CreateZerocoinOutput, by pubcoin hash, until
     *  RecordNewMint tracks them. */
    std::map<uint256, CDeterministicMint> mapStakeMints;

    std::set<int64_t> setKeyPool;
    std::map<CKeyID, CKeyMetadata> mapKeyMetadata;

    typedef std::map<unsigned int, CMasterKey> MasterKeyMap;
    MasterKeyMap mapMasterKeys;
    unsigned int nMasterKeyMaxID;

    unsigned int nHashInterval;
    // The reward settings: the staking thread and block processing read the atomic ones
    // without the lock; every change is made under cs_wallet.
    /** Whole coins; 0 to 999,999. */
    std::atomic<int64_t> nStakeSplitThreshold;
    /** Each share 1 to 100 %, together at most 100 % (checked when loaded and set). */
    std::vector<std::pair<std::string, int>> vMultiSend;
    std::atomic<bool> fMultiSendStake;
    std::atomic<bool> fMultiSendMasternodeReward;
    bool fMultiSendNotify;
    std::string strMultiSendChangeAddress;
    int nLastMultiSendHeight;
    std::vector<std::string> vDisabledAddresses;
    std::atomic<bool> fCombineDust;
    /** Whole coins, within the money range once multiplied by a coin. */
    std::atomic<CAmount> nAutoCombineThreshold;

    CWalletTxMap mapWallet;
    /** Accounting entries; the list keeps its elements' addresses, wtxOrdered points in. */
    std::list<CAccountingEntry> laccentries;
    TxItems wtxOrdered;
    int64_t nOrderPosNext;
    std::map<uint256, int> mapRequestCount;
    std::map<CDestination, CAddressBookData> mapAddressBook;
    CPubKey vchDefaultKey;
    std::set<COutPoint> setLockedCoins;
    /** Creation time of the oldest key: 0 none recorded, 1 no birthday information. */
    int64_t nTimeFirstKey;

    boost::signals2::signal<void(CWallet* wallet, const CDestination& address, const std::string& label, bool isMine,
                                 const std::string& purpose, ChangeType status)>
        NotifyAddressBookChanged;
    boost::signals2::signal<void(CWallet* wallet, const uint256& hashTx, ChangeType status)>
        NotifyTransactionChanged;
    boost::signals2::signal<void(const std::string& title, int nProgress)> ShowProgress;
    boost::signals2::signal<void(bool fHaveWatchOnly)> NotifyWatchonlyChanged;
    boost::signals2::signal<void(bool fHaveMultiSig)> NotifyMultiSigChanged;
    boost::signals2::signal<void(const bool& fSuccess, const std::string& strMessage)> NotifyWalletBacked;

    /** Runs the -walletnotify commands of this wallet's new and updated transactions. */
    CWalletNotifier notifier;

    /** A wallet without a file: nothing it is given is written (the salvage's sink). */
    CWallet();
    explicit CWallet(const std::string& strWalletFileIn);
    ~CWallet() override;
    CWallet(const CWallet&) = delete;
    CWallet& operator=(const CWallet&) = delete;

    int GetVersion() const;
    bool CanSupportFeature(WalletFeature wf) const;

    // --- Keys and the key pool -----------------------------------------------------------

    /** A new key with its metadata, stored and written (through pwalletdb when given, so
     *  a pool fill writes over one handle); throws when it cannot be added. */
    CPubKey GenerateNewKey(CWalletDB* pwalletdb = nullptr);
    bool AddKeyPubKey(const CKey& key, const CPubKey& pubkey) override;
    bool AddCryptedKey(const CPubKey& vchPubKey, const std::vector<unsigned char>& vchCryptedSecret) override;
    bool AddCScript(const CScript& redeemScript) override;
    bool AddWatchOnly(const CScript& dest) override;
    bool RemoveWatchOnly(const CScript& dest) override;
    bool AddMultiSig(const CScript& dest) override;
    bool RemoveMultiSig(const CScript& dest) override;

    // The loader's variants: they write nothing and fire nothing.
    bool LoadCryptedKey(const CPubKey& vchPubKey, const std::vector<unsigned char>& vchCryptedSecret);
    bool LoadKeyMetadata(const CPubKey& pubkey, const CKeyMetadata& metadata);
    bool LoadWatchOnly(const CScript& dest);
    bool LoadMultiSig(const CScript& dest);
    bool LoadCScript(const CScript& redeemScript);
    bool LoadDestData(const CDestination& dest, const std::string& key, const std::string& value);
    bool LoadMinVersion(int nVersion);

    /** Raises the file version (writing "minversion" above 40000); an explicit upgrade
     *  beyond the maximum goes to FEATURE_LATEST. */
    bool SetMinVersion(WalletFeature nVersion, CWalletDB* pwalletdbIn = nullptr, bool fExplicit = false);
    /** Allows upgrades up to nVersion; false below the current version. */
    bool SetMaxVersion(int nVersion);

    /** Fills the pool to nSize + 1 keys (nSize 0: -keypool); false for a locked wallet.
     *  Throws when a pool record cannot be written. */
    bool TopUpKeyPool(unsigned int nSize = 0);
    /** Replaces the pool with -keypool new keys; false for a locked wallet or a failed write. */
    bool NewKeyPool();
    /** Takes the oldest pool entry out of the set (index -1: none). Throws on a broken pool. */
    void ReserveKeyFromKeyPool(int64_t& nIndex, CKeyPool& keypool);
    void KeepKey(int64_t nIndex);
    void ReturnKey(int64_t nIndex);
    /** A pool key for good, or a fresh key when the pool is empty; false when locked and empty. */
    bool GetKeyFromPool(CPubKey& key);
    int64_t GetOldestKeyPoolTime();
    /** The key ids of the pool's entries. Throws on a broken pool. */
    void GetAllReserveKeyHashes(std::set<CKeyID>& setAddress);
    unsigned int GetKeyPoolSize() const;

    // --- The pass phrase -----------------------------------------------------------------

    /**
     * Encrypts a plain wallet under a new master key kept encrypted under the pass phrase,
     * replaces the key pool and rewrites the file; leaves the wallet locked. False for an
     * encrypted wallet or a failure before any key is touched; a failure after that ends
     * the process, as memory and file would disagree.
     */
    bool EncryptWallet(const LockedString& strWalletPassphrase);
    /** Unlocks with the first master key the pass phrase opens and sets
     *  fWalletUnlockAnonymizeOnly; *pFailure tells a right pass phrase on a damaged store
     *  (keys that do not all open, a zerocoin seed that cannot be read): the wallet stays
     *  locked. */
    bool Unlock(const LockedString& strWalletPassphrase, bool fAnonymizeOnly = false,
                UnlockFailure* pFailure = nullptr);
    using CCryptoKeyStore::Unlock;
    /** Re-encrypts the master key the old pass phrase opens under the new one; the lock
     *  state stays as it was on success, a wrong old pass phrase leaves it locked (and a
     *  damaged store too, said in *pFailure as by Unlock). */
    bool ChangeWalletPassphrase(const LockedString& strOldWalletPassphrase,
                                const LockedString& strNewWalletPassphrase, UnlockFailure* pFailure = nullptr);

    // --- Transactions --------------------------------------------------------------------

    const CWalletTx* GetWalletTx(const uint256& hash) const;
    /** Adds or merges a transaction; false when its record cannot be written. Writes
     *  through pwalletdb when given, so that a rescan's finds share one handle. */
    bool AddToWallet(const CWalletTx& wtxIn, bool fFromLoadWallet = false, CWalletDB* pwalletdb = nullptr);
    /** Takes in a transaction read from the file, with its spends, under cs_wallet; the
     *  loader enters it into wtxOrdered once every record is read. */
    CWalletTx& LoadToWallet(CWalletTx&& wtxIn);
    bool AddToWalletIfInvolvingMe(const CTransaction& tx, const CBlock* pblock, bool fUpdate,
                                  CWalletDB* pwalletdb = nullptr) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    /** The next order position, handed out. Nothing is written: the load takes one past
     *  the largest position it reads, and SetBestChain stores "orderposnext". */
    int64_t IncOrderPosNext();
    unsigned int ComputeTimeSmart(const CWalletTx& wtx) const EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    /** Rescans the active chain from pindexStart; the count added or updated, or -1 when
     *  a block could not be read or a stop was requested before the tip. */
    int ScanForWalletTransactions(CBlockIndex* pindexStart, bool fUpdate = false);
    /** Hands the unconfirmed transactions that are neither coinbase nor coinstake to the
     *  memory pool again. */
    void ReacceptWalletTransactions();

    void SyncTransaction(const CTransaction& tx, const CBlock* pblock) override;
    /** Brings the tracker's state of the mints the transaction spends up to the chain. */
    void UpdateSpentMints(const CTransaction& tx) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    /** Stores the best block and "orderposnext", for readers that trust the record. */
    void SetBestChain(const CBlockLocator& loc) override;
    bool UpdatedTransaction(const uint256& hashTx) override;
    void Inventory(const uint256& hash) override;

    // --- Ownership, credit and debit ----------------------------------------------------

    IsMineType IsMine(const CTxOut& txout) const;
    IsMineType IsMineInput(const CTxIn& txin) const;
    CAmount GetDebitInput(const CTxIn& txin, const IsMineFilter& filter) const;
    CAmount GetCredit(const CTxOut& txout, const IsMineFilter& filter) const;
    CAmount GetCredit(const CTransaction& tx, const IsMineFilter& filter) const;
    /** The sum of GetDebitInput over the inputs, range-checked after each addition. */
    CAmount GetDebit(const CTransaction& tx, const IsMineFilter& filter) const;
    bool IsChange(const CTxOut& txout) const;
    bool IsSpent(const uint256& hash, unsigned int n) const EXCLUSIVE_LOCKS_REQUIRED(cs_main);
    bool IsLockedCoin(const uint256& hash, unsigned int n) const;
    void LockCoin(const COutPoint& output);
    void UnlockCoin(const COutPoint& output);
    void UnlockAllCoins();
    void ListLockedCoins(std::vector<COutPoint>& vOutpts) const;

    CAmount GetBalance() const;
    CAmount GetUnconfirmedBalance() const;
    CAmount GetImmatureBalance() const;
    CAmount GetWatchOnlyBalance() const;
    CAmount GetUnconfirmedWatchOnlyBalance() const;
    CAmount GetImmatureWatchOnlyBalance() const;
    /** The balance of "*": what every final, mature, unconflicted transaction received at a
     *  depth of at least nMinDepth, less what each sent and its fee. Takes cs_main, then
     *  cs_wallet. */
    CAmount GetWalletWideBalance(int nMinDepth, IsMineFilter filter) const;
    /** The same of an account (received at its addresses, sent from it), without its
     *  accounting entries. */
    CAmount GetAccountTxBalance(const std::string& strAccount, int nMinDepth, IsMineFilter filter) const;
    /** How many labels were set in the address book. */
    uint64_t GetAddressBookChanges() const
    {
        AssertLockHeld(cs_wallet);
        return nAddressBookChanges;
    }
    /** Clears the caches of every wallet transaction. */
    void MarkDirty();
    /** The key store's additions less the keys GenerateNewKey added alone: a key nobody
     *  knew before owns no output the wallet holds, so the ownership answers kept of its
     *  transactions follow only the others. */
    uint64_t GetForeignOwnershipAdditions() const
    {
        // The generated count first: it moves after the store's, so a read in between
        // shows an addition (and a cache asks again) rather than hiding one.
        const uint64_t nGenerated = nGeneratedKeyAdditions.load();
        return GetOwnershipAdditions() - nGenerated;
    }
    /** The outputs and sums the wallet keeps between walks, brought up to date. */
    const CWalletCoins& CurrentCoins() const EXCLUSIVE_LOCKS_REQUIRED(cs_main, cs_wallet);
    /** A transaction of the map changed: what is kept of it is worked out again at the next
     *  read. Takes cs_wallet. */
    void NoteTxChanged(const uint256& hash) const;

    // --- Spending: listing, selection, creation, commit and rebroadcast -------------------

    /** Clears vCoins and lists the unspent outputs passing the filters; nWatchonlyConfig
     *  1 leaves out watch-only outputs, 2 keeps only them. Takes cs_main, then cs_wallet. */
    void AvailableCoins(std::vector<COutput>& vCoins, bool fOnlyConfirmed = true,
                        const CCoinControl* coinControl = nullptr, bool fIncludeZeroValue = false,
                        AvailableCoinsType nCoinType = COINS_ALL, bool fUseIX = false,
                        int nWatchonlyConfig = 1) const;
    /** The outputs of that listing (confirmed, no zero values, watch-only left out) that
     *  SelectCoins at nTargetValue could take, in its order: those below the target plus
     *  CENT and, above it, those of the lowest values each of its passes can take, read
     *  from the kept outputs by value. False, vCoins untouched, where only the whole
     *  listing serves (coin control with a selection, a debit not known). Takes cs_main,
     *  then cs_wallet. */
    bool SelectionCandidates(std::vector<COutput>& vCoins, CAmount nTargetValue, const CCoinControl* coinControl,
                             AvailableCoinsType nCoinType, bool fUseIX) const;
    /** Selects from vCoins (in an order shuffled of its own) the outputs with enough
     *  confirmations: nConfMine for the wallet's own transactions, nConfTheirs for others.
     *  The caller holds cs_main and cs_wallet; prandom null draws from the secure source. */
    bool SelectCoinsMinConf(const CAmount& nTargetValue, int nConfMine, int nConfTheirs,
                            const std::vector<COutput>& vCoins,
                            CSelectedCoins& setCoinsRet, CAmount& nValueRet,
                            CSelectionRandom* prandom = nullptr) const;
    /** Selects from a listing made once: the coin-controlled outputs, else at 1/6, 1/1 and
     *  (with -spendzeroconfchange) 0/1 confirmations. nValueRet is added to, not reset. */
    bool SelectCoins(const std::vector<COutput>& vCoins, const CAmount& nTargetValue, CSelectedCoins& setCoinsRet,
                     CAmount& nValueRet, const CCoinControl* coinControl) const;
    /** Lists the confirmed outputs, then selects as above. */
    bool SelectCoins(const CAmount& nTargetValue, CSelectedCoins& setCoinsRet, CAmount& nValueRet,
                     const CCoinControl* coinControl = nullptr, AvailableCoinsType coinType = COINS_ALL,
                     bool useIX = false) const;

    /**
     * Builds and signs a transaction paying vecSend, with change to coin control's
     * destination or a reserved pool key, repeating until the fee carried is the fee the
     * size needs. False with strFailReason (translated) set; nothing is added to the wallet.
     */
    bool CreateTransaction(const std::vector<std::pair<CScript, CAmount>>& vecSend, CWalletTx& wtxNew,
                           CReserveKey& reservekey, CAmount& nFeeRet, std::string& strFailReason,
                           const CCoinControl* coinControl = nullptr, AvailableCoinsType coinType = COINS_ALL,
                           bool useIX = false, CAmount nFeePay = 0);
    bool CreateTransaction(const CScript& scriptPubKey, const CAmount& nValue, CWalletTx& wtxNew,
                           CReserveKey& reservekey, CAmount& nFeeRet, std::string& strFailReason,
                           const CCoinControl* coinControl = nullptr, AvailableCoinsType coinType = COINS_ALL,
                           bool useIX = false, CAmount nFeePay = 0);
    /** The fee for nTxBytes: the pay rate, else the estimate, else the minimum rate; at least
     *  the relay fee, at most -maxtxfee. */
    static CAmount GetMinimumFee(unsigned int nTxBytes, unsigned int nConfirmTarget, const CTxMemPool& pool);
    /**
     * Records wtxNew (keeping the change key), submits it to the memory pool and relays it
     * ("tx", or "lq" as an instant-lock request). False when the record cannot be written
     * (nothing submitted, the key returned; *pfNotWritten set when given) or the pool
     * refuses it (it stays in the wallet).
     */
    bool CommitTransaction(CWalletTx& wtxNew, CReserveKey& reservekey, const std::string& strCommand = "tx",
                           bool* pfNotWritten = nullptr);
    /** Relays the unconfirmed transactions received 5 minutes before the tip, at random
     *  moments and at most once per new tip. Takes cs_main, then cs_wallet. */
    void ResendWalletTransactions() override;
    /** The fee-carrying transactions of a budget proposal (50 coins) and a finalized budget
     *  (5 coins) paying to OP_RETURN hash; the caller commits them. */
    bool GetBudgetSystemCollateralTX(CWalletTx& tx, const uint256& hash, bool useIX);
    bool GetFinalizedBudgetCollateralTX(CWalletTx& tx, const uint256& hash, bool useIX);
    /** The masternode collateral input (the first, or the one named) with its key. */
    bool GetMasternodeVinAndKeys(CTxIn& txinRet, CPubKey& pubKeyRet, CKey& keyRet, const std::string& strTxHash = "",
                                 const std::string& strOutputIndex = "");
    bool GetVinAndKeysFromOutput(const COutput& out, CTxIn& txinRet, CPubKey& pubKeyRet, CKey& keyRet);

    // --- Zerocoin: the zerocoin wallet and the mint tracker answer; without them (both
    //     slots null) nothing is the wallet's ------------------------------------------------

    /** Whether the tracker holds the value's mint or the mint pool holds the value. */
    bool IsMyMint(const CBigNum& bnValue) const;
    /** A tracked mint's height and txid are stored; a pooled one is recorded as seen. */
    bool UpdateMint(const CBigNum& bnValue, const int& nHeight, const uint256& txid,
                    const ZerocoinDenomination& denom);
    /** The unused, unarchived mints; fMatureOnly: those a spend can select (the tracker's
     *  mature listing of this seed's mints). */
    CAmount GetZerocoinBalance(bool fMatureOnly) const;
    CAmount GetUnconfirmedZerocoinBalance() const;
    CAmount GetImmatureZerocoinBalance() const;
    /** The full mint of a tracked serial hash, a deterministic one regenerated from the
     *  seed. */
    bool GetMint(const uint256& hashSerial, CZerocoinMint& mint) const;
    bool GetMintFromStakeHash(const uint256& hashStake, CZerocoinMint& mint) const;
    /** The key of a version-2 mint of the wallet (the key a zerocoin stake signs with). */
    bool GetZerocoinKey(const CBigNum& bnSerial, CKey& key) const override;
    bool IsMyZerocoinSpend(const CBigNum& bnSerial) const;
    /** Marks the mint unused again and drops its pending spend (a disconnected spend). */
    bool SetMintUnspent(const CBigNum& bnSerial);
    /** The rescan's recovery of the block's mints of the wallet: each is recorded, and its
     *  mint and spend transactions not yet in the wallet (nor in setAdded) are added. */
    void RecoverBlockMints(const CBlock& block, const CBlockIndex* pindex, std::set<uint256>& setAdded,
                           CWalletDB* pwalletdb) EXCLUSIVE_LOCKS_REQUIRED(cs_main, cs_wallet);
    /** Brings back the archived mints the active chain holds; appends every one found. */
    void ReconsiderZerocoins(std::list<CZerocoinMint>& listMintsRestored,
                             std::list<CDeterministicMint>& listDMintsRestored) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

    // --- Zerocoin minting (mintzerocoin.cpp); callers hold cs_main and cs_wallet ----------

    /** One mint output of the denomination from the next count, which is used up and
     *  stored; false (logged) without a zerocoin wallet or when the count cannot be stored
     *  (*pfNotWritten set when given). */
    bool CreateZZELQOutPut(ZerocoinDenomination denomination, CTxOut& outMint, CDeterministicMint& dMint,
                           bool* pfNotWritten = nullptr);
    /**
     * Appends to txNew the mint outputs of nValue, largest denomination first, and (not for
     * the change of a zerocoin spend) the inputs, the change above CENT to the largest
     * contributor's script, and the signatures. nFeeRet: the mint fee of the outputs.
     */
    bool CreateZerocoinMintTransaction(const CAmount nValue, CMutableTransaction& txNew,
                                       std::vector<CDeterministicMint>& vDMints, CReserveKey* reservekey,
                                       CAmount& nFeeRet, std::string& strFailReason, const CCoinControl* coinControl,
                                       const bool isZCSpendChange);
    /** Mints nValue, commits the transaction and tracks its mints; empty on success, else
     *  the message for the user. vDMints keeps the records without their txid. */
    std::string MintZerocoin(CAmount nValue, CWalletTx& wtxNew, std::vector<CDeterministicMint>& vDMints,
                             const CCoinControl* coinControl = nullptr);
    /** MintZerocoin funded from exactly the given outputs. */
    std::string MintZerocoinFromOutputs(CAmount nValue, CWalletTx& wtxNew, std::vector<CDeterministicMint>& vDMints,
                                        const std::vector<COutPoint>& vOutpts);
    /** Tracks (and stores) a mint of a zerocoin stake; always true. */
    bool RecordNewMint(const CDeterministicMint& dMint);
    using CStakingWallet::RecordNewMint;

    // --- Zerocoin spend inputs (zerocoinspendinputs.cpp); callers hold cs_main and
    //     cs_wallet ---------------------------------------------------------------------------

    /** Appends a zero-knowledge spend input per mint, in the map's order, each committing
     *  to hashTxOut, and its spend record to the receipt; the receipt's status says why not. */
    bool MintsToInputVector(std::map<CBigNum, CZerocoinMint>& mapMintsSelected, const uint256& hashTxOut,
                            std::vector<CTxIn>& vin, CZerocoinSpendReceipt& receipt, zerocoin::SpendType spendType,
                            const CBlockIndex* pindexCheckpoint = nullptr);
    /** The same with public spend inputs, each naming its mint's output on the chain. */
    bool MintsToInputVectorPublicSpend(std::map<CBigNum, CZerocoinMint>& mapMintsSelected, const uint256& hashTxOut,
                                       std::vector<CTxIn>& vin, CZerocoinSpendReceipt& receipt);
    /** One input from one mint, public or zero-knowledge. */
    bool MintToTxIn(CZerocoinMint mint, const uint256& hashTxOut, CTxIn& newTxIn, CZerocoinSpendReceipt& receipt,
                    zerocoin::SpendType spendType, const CBlockIndex* pindexCheckpoint, bool fPublicSpend);
    using CStakingWallet::MintToTxIn;
    /** Whether a new coin spend verifies and (off regtest) its serial is new to the chain;
     *  a known serial marks the tracked mint used. */
    bool CheckCoinSpend(const zerocoin::CoinSpend& spend, const zerocoin::Accumulator& accumulator,
                        CZerocoinSpendReceipt& receipt);

    // --- Zerocoin spending (spendzerocoin.cpp); callers hold cs_main and cs_wallet ---------

    /**
     * Spends nValue of zerocoins: the given mints, or (vMintsSelected empty) mints the
     * tracker selects; builds, commits and relays the transaction into wtxNew and marks the
     * mints used. Change is minted (fMintChange) or paid to a new key; without an address
     * the payment goes to a new key too. The receipt's status says why not.
     */
    bool SpendZerocoin(CAmount nValue, CWalletTx& wtxNew, CZerocoinSpendReceipt& receipt,
                       std::vector<CZerocoinMint>& vMintsSelected, bool fMintChange, bool fMinimizeChange,
                       const CBase58Address* addressTo, bool fPublicSpend);
    /** Builds (not commits) the spend; its spend records are stored under "zcserial" with
     *  the transaction's id. vNewMints receives the change mints. */
    bool CreateZerocoinSpendTransaction(CAmount nValue, CWalletTx& wtxNew, CReserveKey& reserveKey,
                                        CZerocoinSpendReceipt& receipt, std::vector<CZerocoinMint>& vSelectedMints,
                                        std::vector<CDeterministicMint>& vNewMints, bool fMintChange,
                                        bool fMinimizeChange, const CBase58Address* addressTo, bool fPublicSpend);
    /** The unused, mature mints of this seed per denomination, every denomination present. */
    std::map<ZerocoinDenomination, int64_t> CountMatureMintsByDenomination();
    /**
     * Undoes what a spend refused at its commit left behind: the mints unused again, its
     * "zcserial" and change-mint records erased, and a spend record of the zerocoin
     * database erased only where it names txidRefused (a record naming another transaction
     * is the chain's and stays).
     */
    void ForgetRefusedZerocoinSpend(const uint256& txidRefused, const CZerocoinSpendReceipt& receipt,
                                    const std::vector<CZerocoinMint>& vMintsSelected,
                                    const std::vector<CDeterministicMint>& vNewMints);

    // --- Zerocoin stakes (walletzerocoinstake.cpp): the stake input's questions, by stake
    //     hash; each takes cs_main, then cs_wallet ---------------------------------------------

    bool GetMintSerialFromStakeHash(const uint256& hashStake, CBigNum& bnSerial) const override;
    bool MintToTxIn(const uint256& hashStake, const uint256& hashTxOut, CTxIn& txIn, std::string& strStatus,
                    uint8_t nSpendType, const CBlockIndex* pindexCheckpoint, bool fPublicSpend) override;
    /** A new mint output; its record waits, named by its pubcoin hash, for RecordNewMint. */
    bool CreateZerocoinOutput(ZerocoinDenomination denomination, CTxOut& out, uint256& hashMint) override;
    bool RecordNewMint(const uint256& hashMint) override;
    bool GetPubcoinHashFromStakeHash(const uint256& hashStake, uint256& hashPubcoin) const override;
    bool SetPubcoinUsed(const uint256& hashPubcoin, const uint256& txid) override;

    // --- Address book and queries ---------------------------------------------------------

    bool SetAddressBook(const CDestination& address, const std::string& strName, const std::string& strPurpose);
    /** SetAddressBook writing through the given handle (null: a handle of its own), so
     *  that a key import writes its labels in the transactions of its keys. Both keep a
     *  label as UTF-8 text: each ill-formed part becomes U+FFFD (ReplaceInvalidUTF8). */
    bool SetAddressBookTo(CWalletDB* pwalletdb, const CDestination& address, const std::string& strName,
                          const std::string& strPurpose);
    CBase58Address CreateAutoMintAddress();
    std::set<CDestination> GetAccountAddresses(const std::string& strAccount) const;
    std::set<std::set<CDestination>> GetAddressGroupings() const;
    std::map<CDestination, CAmount> GetAddressBalances() const;
    std::set<uint256> GetConflicts(const uint256& txid) const;
    void GetKeyBirthTimes(std::map<CKeyID, int64_t>& mapKeyBirth) const;
    bool AddAccountingEntry(const CAccountingEntry& acentry, CWalletDB& pwalletdb);

    // --- Start-up ---------------------------------------------------------------------------

    bool SetDefaultKey(const CPubKey& vchPubKey);
    void LoadAutoConvertKeys();
    /** Loads the wallet file; fFirstRunRet tells whether it had no default key yet. */
    WalletLoadResult LoadWallet(bool& fFirstRunRet);
    /** Removes every transaction record, handing the transactions back as they were
     *  before the first zap of an unfinished one (see ZapWalletTxRecords). */
    WalletLoadResult ZapWalletTx(std::vector<CWalletTx>& vWtx, ZapMode mode);
    /** The mode of a zap that an earlier start left unfinished; NONE without one (or
     *  without a file that can be read). */
    ZapMode UnfinishedZap();
    /** After the rescan and the metadata restore: the zap's kept records and its mark
     *  go. False when they could not be erased (the next start then finishes again). */
    bool FinishZap();

    // --- CStakingWallet ---------------------------------------------------------------------

    bool GetKey(const CKeyID& address, CKey& keyOut) const override;
    int64_t GetStakeSplitThreshold() const override;
    const CKeyStore& GetStakingKeyStore() const override { return *this; }
    bool MintableCoins() override;
    bool CreateCoinStake(const CKeyStore& keystore, unsigned int nBits, int64_t nSearchInterval,
                         CMutableTransaction& txNew, unsigned int& nTxNewTime) override;
    /** Appends to listInputs, in AvailableCoins order, the stakable outputs old and deep
     *  enough whose running sum stays within nTargetAmount; nothing with -zelqstake off or
     *  fPrecompute set. Always true. Takes cs_main, then cs_wallet. */
    bool SelectStakeCoins(std::list<std::unique_ptr<CStakeInput>>& listInputs, CAmount nTargetAmount,
                          bool fPrecompute);

    // --- Multisend and dust combining (multisend.cpp): block processing's turn after a new
    //     block; each takes cs_main, then cs_wallet, and reports through the log only ------

    /** The unspent outputs (AvailableCoins) of at most maxCoinValue (0: any) paying one
     *  address, by address, each list in listing order. Takes cs_main, then cs_wallet. */
    std::map<CBase58Address, std::vector<COutput>> AvailableCoinsByAddress(bool fConfirmed, CAmount maxCoinValue);
    /** Forwards the entries' shares of the rewards maturing in this block: once per
     *  coin-stake, a masternode reward's shares from its own output; false when nothing
     *  could be sent (no entries, a disabled source, a fee that does not fit, a failure). */
    bool MultiSend();
    /** Per address, combines its small outputs up to the threshold into one. */
    void AutoCombineDust();

    /** The precomputer's body (precompute.cpp): holds precomputes.dat open and asks the
     *  stake selection in its precompute mode every 5 s; ends only by an interruption. */
    void PrecomputeSpends();

    /** AddKeyPubKey writing the key and its metadata through the given handle (null: a
     *  handle of its own), the encrypted form too: a pool fill or a key import writes over
     *  one handle, in its transaction when it has one. */
    bool AddKeyPubKeyTo(CWalletDB* pwalletdb, const CKey& key, const CPubKey& pubkey);

private:
    /** While AddKeyPubKeyTo runs with a handle: the handle AddCryptedKey writes through. */
    CWalletDB* pwalletdbKeyWrite GUARDED_BY(cs_wallet) = nullptr;
    /** RemoveWatchOnly erasing the record through the given handle (null: its own). */
    bool RemoveWatchOnlyTo(CWalletDB* pwalletdb, const CScript& dest);
    /** Enters every input of a non-coinbase wallet transaction into mapTxSpends. */
    void AddToSpends(const uint256& wtxid);
    void AddToSpends(const COutPoint& outpoint, const uint256& wtxid);
    void SyncMetaData(std::pair<std::multimap<COutPoint, uint256>::iterator,
                                std::multimap<COutPoint, uint256>::iterator> range);
    /** Fills the pool to nTarget entries; the caller holds cs_wallet and checked the lock. */
    void FillKeyPool(unsigned int nTarget);
    /** The -keypool option, negative counted as 0. */
    static unsigned int KeyPoolOption();
    /** The additions of the key store that were a key GenerateNewKey added alone. */
    std::atomic<uint64_t> nGeneratedKeyAdditions{0};
    uint64_t nAddressBookChanges GUARDED_BY(cs_wallet) = 0;
    /** What the walks over every transaction used to work out on each call (the map tells
     *  it of its insertions and erasures). */
    mutable CWalletCoins coins GUARDED_BY(cs_wallet);
    /** The listing of AvailableCoins by a walk over every transaction (the cross-check's). */
    void AvailableCoinsByWalk(std::vector<COutput>& vCoins, const CListingFilter& filter) const
        EXCLUSIVE_LOCKS_REQUIRED(cs_main, cs_wallet);
    /**
     * A balance under cs_main, then cs_wallet: fnKept's from the kept outputs and sums
     * (brought up to date) where it serves (returns true), else the walk's over every
     * transaction (fnWalked); the two compared where the cross-check is on.
     */
    template <typename Kept, typename Walked>
    CAmount KeptOrWalked(const char* pszOperation, Kept fnKept, Walked fnWalked) const;
    /**
     * A balance, with the range test after each addition: amount of each live transaction
     * added to (for a filter other than ISMINE_NO) the unspent outputs of that ownership
     * class of the settled ones. The cross-check sums amount over every transaction.
     */
    template <typename Amount>
    CAmount SumWallet(const char* pszOperation, IsMineFilter settled, Amount amount) const;
};

/**
 * A reservation of one pool key, for as long as a transaction or a block is built: kept
 * for good, or given back (also when destroyed unkept).
 */
class CReserveKey
{
public:
    explicit CReserveKey(CWallet* pwalletIn) : pwallet(pwalletIn), nIndex(-1) {}
    ~CReserveKey() { ReturnKey(); }
    CReserveKey(const CReserveKey&) = delete;
    CReserveKey& operator=(const CReserveKey&) = delete;

    /** The reserved key (the same one on every call); false when the pool gives none. */
    bool GetReservedKey(CPubKey& pubkey);
    void KeepKey();
    void ReturnKey();

private:
    CWallet* pwallet;
    int64_t nIndex;
    CPubKey vchPubKey;
};

/**
 * The process's wallet, null while the wallet is disabled. Owner: start-up (the main
 * thread) creates it in phase 5 and deletes it at shutdown after every thread that uses
 * it is joined and the listeners are unregistered; other threads reach it only once it is
 * published to the wallet interface (walletseam.h).
 */
extern CWallet* pwalletMain;
/**
 * -spendzeroconfchange: an unconfirmed transaction of the wallet spending only its own
 * outputs is trusted. Set by start-up before the wallet loads; read without a lock.
 */
extern std::atomic<bool> bSpendZeroConfChange;

/** Whether the pubcoin's minting transaction lies in a block of the active chain, with
 *  its txid and height. */
bool IsMintInActiveChain(const uint256& hashPubcoin, uint256& txid, int& nHeight) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_WALLET_WALLET_H
