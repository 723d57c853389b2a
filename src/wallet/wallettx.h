#ifndef ZELQUENT_WALLET_WALLETTX_H
#define ZELQUENT_WALLET_WALLETTX_H

// A wallet transaction: a transaction with its link to a block (CMerkleTx) and what the
// wallet knows about it (CWalletTx), with its cached amounts.
//
// Stored value of a "tx" record (little-endian, compact sizes for counts and lengths):
//   the transaction in its network form; hashBlock (32 bytes); the merkle branch (count,
//   32 bytes each); nIndex (int32); a list of merkle transactions, always written empty
//   and skipped when read; mapValue (count, key and value strings in key order);
//   vOrderForm (count, two strings each); fTimeReceivedIsTxTime, nTimeReceived (uint32);
//   fFromMe (one byte); one byte written 0 and ignored.
// Three fields travel inside the stored mapValue: strFromAccount under "fromaccount"
// (always), nOrderPos under "n" (unless -1) and nTimeSmart under "timesmart" (unless 0).
// In memory mapValue never holds them, nor the old keys "version" and "spent".

#include "amount.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "script/standard.h"
#include "serialize.h"
#include "uint256.h"
#include "wallet/ismine.h"
#include "wallet/orderpos.h"

#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CBlockIndex;
class CWallet;
class CWalletDB;

/** A transaction with the block that holds it: hashBlock zero and nIndex -1 when none. */
class CMerkleTx : public CTransaction
{
public:
    uint256 hashBlock;
    std::vector<uint256> vMerkleBranch;
    int32_t nIndex;
    /** Memory only: the branch once matched the block's merkle root. */
    mutable bool fMerkleVerified;

    CMerkleTx() { Init(); }
    CMerkleTx(const CTransaction& txIn) : CTransaction(txIn) { Init(); }

    ADD_SERIALIZE_METHODS
    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        READWRITE(*static_cast<CTransaction*>(this));
        READWRITE(hashBlock, vMerkleBranch, nIndex);
    }

    /** Links the transaction to the block; the depth when the block is on the active
     *  chain, else 0. The caller holds cs_main. */
    int SetMerkleBranch(const CBlock& block);
    /** Depth from the block link alone (0 when not on the active chain). The caller holds
     *  cs_main. */
    int GetDepthInMainChainInternal(const CBlockIndex*& pindexRet) const;
    /**
     * Depth in the active chain: 0 in no block but in the memory pool, -1 in neither
     * (conflicted). With enableIX a depth of at most 5 whose instant lock has more than 5
     * votes gets the lock depth added. The caller holds cs_main.
     */
    int GetDepthInMainChain(const CBlockIndex*& pindexRet, bool enableIX = true) const;
    int GetDepthInMainChain(bool enableIX = true) const;
    /** A depth without instant locks (enableIX false) made the one with them (-1 stays). */
    int WithLockDepth(int nDepth) const;
    /** The instant lock's vote count; -2 while a large fork is in sight, -3 with the
     *  instant-lock spork off, -1 without a lock. */
    int GetTransactionLockSignatures() const;
    /** Blocks until a coinbase or coinstake matures; 0 for any other. Takes cs_main. */
    int GetBlocksToMaturity() const;
    /** The same for a coinbase or coinstake at nDepth (GetDepthInMainChain(true)). */
    static int BlocksToMaturityAtDepth(int nDepth);
    /** Submits to the memory pool with a fresh state, logging a refusal. Takes cs_main. */
    bool AcceptToMemoryPool(bool fLimitFree, bool fRejectInsaneFee = true, bool ignoreFees = false) const;

private:
    void Init()
    {
        hashBlock = uint256();
        nIndex = -1;
        fMerkleVerified = false;
    }
};

/** One line of GetAmounts: where an output pays, its value and index. */
struct COutputEntry {
    CDestination destination;
    CAmount amount;
    int vout;
};

/**
 * A transaction of the wallet. Lives in the wallet's mapWallet, read and changed under
 * cs_wallet; the getters fill the caches of a logically const object, so they too run
 * under cs_wallet.
 */
class CWalletTx : public CMerkleTx
{
public:
    /** The wallet the transaction belongs to (not owned); null until bound. */
    const CWallet* pwallet;

    // What the walks over the whole wallet read of every transaction comes first, near
    // the transaction's own fields: those walks are bound by memory reads.
    // The facts below follow the transaction's content and the key store, not spends or
    // the chain, so MarkDirty keeps them. vOutputMine holds IsMine of each output as of
    // the store's counters stamped beside it; nKind is set with the content.
    uint8_t nKind;
    mutable bool fMineCached;
    mutable bool fAvailableCreditCached;
    mutable CAmount nAvailableCreditCached;
    mutable uint64_t nMineAdditions;
    mutable uint64_t nMineChanges;
    mutable std::vector<IsMineType> vOutputMine;

    mapValue_t mapValue;
    std::vector<std::pair<std::string, std::string>> vOrderForm;
    uint32_t fTimeReceivedIsTxTime;
    uint32_t nTimeReceived;
    /** The time shown for the transaction; 0 means nTimeReceived. */
    uint32_t nTimeSmart;
    char fFromMe;
    std::string strFromAccount;
    /** Position in the wallet's ordered list; -1 until ordered. */
    int64_t nOrderPos;

    // The other seven of the eight caches (the available credit is above): each flag says
    // its amount is current. MarkDirty clears them all.
    mutable bool fDebitCached;
    mutable bool fCreditCached;
    mutable bool fImmatureCreditCached;
    mutable bool fWatchDebitCached;
    mutable bool fWatchCreditCached;
    mutable bool fImmatureWatchCreditCached;
    mutable bool fAvailableWatchCreditCached;
    mutable CAmount nDebitCached;
    mutable CAmount nCreditCached;
    mutable CAmount nImmatureCreditCached;
    mutable CAmount nWatchDebitCached;
    mutable CAmount nWatchCreditCached;
    mutable CAmount nImmatureWatchCreditCached;
    mutable CAmount nAvailableWatchCreditCached;

    CWalletTx() { Init(nullptr); }
    CWalletTx(const CWallet* pwalletIn, const CTransaction& txIn) : CMerkleTx(txIn) { Init(pwalletIn); }
    CWalletTx(const CWallet* pwalletIn, const CMerkleTx& txIn) : CMerkleTx(txIn) { Init(pwalletIn); }

    void Init(const CWallet* pwalletIn);

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        CWalletTx& me = const_cast<CWalletTx&>(*this);
        me.PackMapValue();
        const std::vector<CMerkleTx> vtxPrev;
        const char fSpent = 0;
        ::Serialize(s, *static_cast<const CMerkleTx*>(this));
        ::Serialize(s, vtxPrev);
        ::Serialize(s, mapValue);
        ::Serialize(s, vOrderForm);
        ::Serialize(s, fTimeReceivedIsTxTime);
        ::Serialize(s, nTimeReceived);
        ::Serialize(s, fFromMe);
        ::Serialize(s, fSpent);
        me.StripMapValue();
    }

    template <typename Stream>
    void Unserialize(Stream& s)
    {
        Init(nullptr);
        std::vector<CMerkleTx> vtxPrev;
        char fSpent;
        ::Unserialize(s, *static_cast<CMerkleTx*>(this));
        ::Unserialize(s, vtxPrev);
        UnserializeMapValue(s);
        ::Unserialize(s, vOrderForm);
        ::Unserialize(s, fTimeReceivedIsTxTime);
        ::Unserialize(s, nTimeReceived);
        ::Unserialize(s, fFromMe);
        ::Unserialize(s, fSpent);
        ForgetFacts();
    }

    /** Clears every cache flag; the next read recomputes. The wallet (when bound) is told,
     *  for what it keeps of its transactions. */
    void MarkDirty();
    /** Binds the transaction to the wallet and clears its caches (telling the wallet). */
    void BindWallet(const CWallet* pwalletIn);

    /** nTimeSmart, or nTimeReceived when that is 0. */
    int64_t GetTxTime() const;
    /** Final, and confirmed; or with -spendzeroconfchange unconfirmed, from the wallet and
     *  spending only outputs the wallet can spend. The caller holds cs_main and cs_wallet. */
    bool IsTrusted() const;
    /** IsTrusted for a block at nNextHeight and the time nNow (one of each for a walk). */
    bool IsTrustedAt(int nNextHeight, int64_t nNow) const;
    /** IsTrusted of a transaction known to be final, at nDepth (GetDepthInMainChain(true)). */
    bool IsTrustedFinal(int nDepth) const;

    /** The wallet's IsMine of output i, cached until the key store's answer can differ.
     *  The caller holds cs_wallet. */
    IsMineType OutputIsMine(unsigned int i) const;
    // The transaction's own answers, worked out once: every walk over the wallet asks them.
    bool IsCoinBase() const { return nKind == KIND_COINBASE; }
    bool IsCoinStake() const { return nKind == KIND_COINSTAKE; }

    /** Value of the wallet's outputs the inputs spend, for the filter; throws
     *  std::runtime_error when a sum leaves the money range. */
    CAmount GetDebit(const IsMineFilter& filter) const;
    /** Value of the outputs the filter owns; 0 for an immature coinbase. */
    CAmount GetCredit(const IsMineFilter& filter) const;
    /** Spendable credit of a coinbase or coinstake still maturing in the active chain. */
    CAmount GetImmatureCredit(bool fUseCache = true) const;
    CAmount GetImmatureWatchOnlyCredit(bool fUseCache = true) const;
    /** Spendable credit of the outputs not spent by the wallet; 0 for an immature coinbase. */
    CAmount GetAvailableCredit(bool fUseCache = true) const;
    CAmount GetAvailableWatchOnlyCredit(bool fUseCache = true) const;

    /** The received and sent entries and the fee, for the filter. */
    void GetAmounts(std::list<COutputEntry>& listReceived, std::list<COutputEntry>& listSent, CAmount& nFee,
                    std::string& strSentAccount, const IsMineFilter& filter) const;
    void GetAccountAmounts(const std::string& strAccount, CAmount& nReceived, CAmount& nSent, CAmount& nFee,
                           const IsMineFilter& filter) const;

    /** Relays a transaction in no block but in the memory pool (depth 0, not a coinbase):
     *  "lq" as an instant-lock request, any other command as a plain one. Takes cs_main. */
    void RelayWalletTransaction(const std::string& strCommand = "tx") const;

    /** The ids of the other wallet transactions spending an input of this one. */
    std::set<uint256> GetConflicts() const;

    /** Writes the "tx" record through pwalletdb, or through a handle of its own on the
     *  wallet's file (closing a handle that wrote syncs the log). */
    bool WriteToDisk(CWalletDB* pwalletdb = nullptr) const;

private:
    enum : uint8_t { KIND_PLAIN, KIND_COINBASE, KIND_COINSTAKE };
    /** Clears every cache flag, telling nobody. */
    void ClearCaches();
    /** Forgets the ownership facts and works out the kind again (a new wallet or new
     *  content). */
    void ForgetFacts();
    /** Puts the three packed fields into mapValue before writing. */
    void PackMapValue();
    /** Reads the value map as written, the packed fields straight into their members (and
     *  the old "version" and "spent" dropped), the rest into mapValue: the map is read for
     *  every transaction loaded, and most of its entries are packed fields. */
    template <typename Stream>
    void UnserializeMapValue(Stream& s)
    {
        mapValue.clear();
        strFromAccount.clear();
        nOrderPos = -1;
        nTimeSmart = 0;
        unsigned int nTaken = 0;
        const uint64_t nEntries = ReadCompactSize(s);
        for (uint64_t i = 0; i < nEntries; i++) {
            std::string strKey;
            std::string strValue;
            ::Unserialize(s, strKey);
            ::Unserialize(s, strValue);
            TakeMapEntry(std::move(strKey), std::move(strValue), nTaken);
        }
    }
    /** One entry of the value map read: a packed field to its member, another to mapValue;
     *  of a key that comes twice the first counts, as in a map. nTaken: the packed fields
     *  taken so far, one bit each. */
    void TakeMapEntry(std::string&& strKey, std::string&& strValue, unsigned int& nTaken);
    /** Removes the packed keys. */
    void StripMapValue();
    /** The spendable and watch-only parts of a cached amount, each filled once. */
    template <typename Compute>
    CAmount CachedSum(const IsMineFilter& filter, bool& fSpendCached, CAmount& nSpend, bool& fWatchCached,
                      CAmount& nWatch, const char* pszOperation, Compute compute) const;
    CAmount ImmatureCredit(bool fUseCache, bool& fCached, CAmount& nCached, const IsMineFilter& filter) const;
    CAmount AvailableCredit(bool fUseCache, bool& fCached, CAmount& nCached, const IsMineFilter& filter,
                            const char* pszOperation) const;
};

#endif // ZELQUENT_WALLET_WALLETTX_H
