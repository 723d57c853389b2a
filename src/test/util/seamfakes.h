#ifndef ZELQUENT_TEST_UTIL_SEAMFAKES_H
#define ZELQUENT_TEST_UTIL_SEAMFAKES_H

// One configurable fake for each seam of zelq_services that the tests stand in for: each
// answers as its fields say and records what it was asked. Install one for a scope with
// ScopedSeam (seams.h):
//
//     FakePaymentRules payments;
//     ScopedSeam<CMasternodePaymentRules> installPayments{SetMasternodePaymentRules, payments};

#include "alertstore.h"
#include "amount.h"
#include "blockspamfilter.h"
#include "hash.h"
#include "masternode/blockpayee.h"
#include "masternode/instantlocks.h"
#include "masternode/lockrequests.h"
#include "masternode/masternodepayments.h"
#include "masternode/mixingbroadcasts.h"
#include "masternode/spork.h"
#include "peernetwork.h"
#include "peerstate.h"
#include "primitives/block.h"
#include "primitives/transaction.h"
#include "protocol.h"
#include "test/util/seams.h"
#include "uint256.h"
#include "validationstate.h"
#include "wallet/walletinterface.h"
#include "zerocoin/bignum.h"
#include "zzelq/accumulators.h"
#include "zzelq/zerocoinchain.h"
#include "zzelq/zerocoinchecks.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <ios>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

/** Told which loose transaction goes where: "relay", "lq", "lq to all" (the network),
 *  "request", "lock" (the lock requests). */
typedef std::function<void(const std::string& strCall, const CTransaction& tx)> TransactionCallObserver;

inline void ObserveTransactionCall(const TransactionCallObserver& fnObserve, const std::string& strCall,
                                   const CTransaction& tx)
{
    if (fnObserve)
        fnObserve(strCall, tx);
}

// --- P2P network and message handling ------------------------------------------------

/**
 * The P2P network with the peers a test adds; records what it would send. Below the P2P
 * layer a peer is an opaque CNode, so the fake hands out its own records as peers and
 * reads them back.
 */
class FakePeerNetwork : public CPeerNetwork
{
public:
    /** The connected peers, as ForEachNode walks them. */
    std::vector<CNode*> vNodes;
    std::vector<std::pair<NodeId, CBlockLocator>> vGetBlocks;
    std::vector<std::pair<NodeId, CInv>> vInventory;
    TransactionCallObserver fnObserve;

    /** A peer with that id and starting height (-1: unknown), not yet in vNodes. */
    CNode* AddPeer(NodeId id, int nStartingHeight = -1)
    {
        peers.push_back(Peer{id, nStartingHeight});
        return reinterpret_cast<CNode*>(&peers.back());
    }

    NodeId GetNodeId(const CNode& node) const override { return PeerOf(node).id; }
    int GetStartingHeight(const CNode& node) const override { return PeerOf(node).nStartingHeight; }
    void ForEachNode(const std::function<void(CNode&)>& fn) override
    {
        for (CNode* pnode : vNodes)
            fn(*pnode);
    }
    void PushGetBlocks(CNode& node, const CBlockLocator& locator, const uint256&) override
    {
        vGetBlocks.emplace_back(GetNodeId(node), locator);
    }
    void PushInventory(CNode& node, const CInv& inv) override { vInventory.emplace_back(GetNodeId(node), inv); }
    void RelayTransaction(const CTransaction& tx) override { ObserveTransactionCall(fnObserve, "relay", tx); }
    void RelayTransactionLockReq(const CTransaction& tx, bool fRelayToAll) override
    {
        ObserveTransactionCall(fnObserve, fRelayToAll ? "lq to all" : "lq", tx);
    }

private:
    struct Peer {
        NodeId id;
        int nStartingHeight;
    };
    // A deque: the records stay where they are as peers are added.
    std::deque<Peer> peers;

    static const Peer& PeerOf(const CNode& node) { return *reinterpret_cast<const Peer*>(&node); }
};

/** Synchronisation records for the peers a test adds; records scores and rejects. */
class FakePeerStates : public CPeerStates
{
public:
    std::map<NodeId, CBlockSpamFilter> mapFilters;
    std::map<NodeId, int> mapScores;
    std::vector<std::pair<NodeId, BlockRejectNotice>> vRejects;
    std::vector<uint256> vReceived;

    void AddPeer(NodeId id) { mapFilters.emplace(id, CBlockSpamFilter::FromOptions()); }

    void MarkBlockAsReceived(const uint256& hash) override { vReceived.push_back(hash); }
    void Misbehaving(NodeId id, int nHowMuch, const std::string&) override
    {
        if (mapFilters.count(id))
            mapScores[id] += nHowMuch;
    }
    CBlockSpamFilter* GetBlockSpamFilter(NodeId id) override
    {
        auto it = mapFilters.find(id);
        return it == mapFilters.end() ? nullptr : &it->second;
    }
    bool QueueBlockReject(NodeId id, const BlockRejectNotice& reject) override
    {
        if (!mapFilters.count(id))
            return false;
        vRejects.emplace_back(id, reject);
        return true;
    }
};

/** The alerts stored, as (priority, status-bar text) in hash order, all applying to this
 *  node; the alerts to relay, to every peer; and what ProcessAlert answers (counted). */
class FakeAlertStore : public CAlertStore
{
public:
    std::vector<std::pair<int, std::string>> vAlerts;
    std::vector<CRelayedAlert> vRelayed;
    AlertVerdict verdict = AlertVerdict::Refused;
    int nProcessed = 0;

    void ForEachAlertApplyingToMe(const std::function<void(int, const std::string&)>& fn) const override
    {
        for (const auto& alert : vAlerts)
            fn(alert.first, alert.second);
    }
    AlertVerdict ProcessAlert(const std::vector<unsigned char>& vchMsg, const std::vector<unsigned char>& vchSig,
                              bool) override
    {
        nProcessed++;
        if (verdict == AlertVerdict::Accepted)
            vRelayed.push_back(CRelayedAlert{Hash(vchMsg.begin(), vchMsg.end()), vchMsg, vchSig});
        return verdict;
    }
    void ForEachAlertToRelay(int, const std::string&, const std::function<void(const CRelayedAlert&)>& fn) const override
    {
        for (const CRelayedAlert& alert : vRelayed)
            fn(alert);
    }
};

// --- Masternodes, budgets, sporks, instant locks, mixing -------------------------------

/** Payment rules that accept or refuse as told, a synchronised node's unless fSynchronised
 *  is cleared; with fValueUpToExpected a block may also create no more than it is allowed,
 *  as under a synchronised list outside budget blocks. */
class FakePaymentRules : public CMasternodePaymentRules
{
public:
    bool fPayeeValid = true;
    bool fValueValid = true;
    bool fValueUpToExpected = false;
    bool fSynchronised = true;
    int nPayeeChecks = 0;
    int nLastPayeeHeight = -1;

    bool IsBlockValueValid(const CBlock&, CAmount nExpectedValue, CAmount nMinted) override
    {
        return fValueValid && (!fValueUpToExpected || nMinted <= nExpectedValue);
    }
    bool IsBlockPayeeValid(const CBlock&, int nBlockHeight) override
    {
        nPayeeChecks++;
        nLastPayeeHeight = nBlockHeight;
        return fPayeeValid;
    }
    bool IsSynchronised() override { return fSynchronised; }
};

/** Fills a proof-of-work coinbase as a known masternode's payment would: nMinerValue to
 *  the first output, payee as the second. */
class FakePayeeFiller : public CBlockPayeeFiller
{
public:
    CAmount nMinerValue = 0;
    CTxOut payee;
    int nCalls = 0;

    void FillBlockPayee(CMutableTransaction& tx, CAmount, bool fProofOfStake) override
    {
        EXPECT_FALSE(fProofOfStake);
        ++nCalls;
        tx.vout.resize(2);
        tx.vout[0].nValue = nMinerValue;
        tx.vout[1] = payee;
    }
};

/** The instant locks known: outpoint -> locking transaction. */
class FakeLockedOutpoints : public CLockedOutpoints
{
public:
    std::map<COutPoint, uint256> mapLocks;

    bool FindLockedOutpoint(const COutPoint& outpoint, uint256& txidLocking) const override
    {
        auto it = mapLocks.find(outpoint);
        if (it == mapLocks.end())
            return false;
        txidLocking = it->second;
        return true;
    }
};

/** The instant-lock requests this node starts: each told to fnObserve; the lock height
 *  CreateNewLock answers is nLockHeight. */
class FakeLockRequests : public CLockRequestService
{
public:
    int nLockHeight = 0;
    TransactionCallObserver fnObserve;

    void AddLockRequest(const CTransaction& tx) override { ObserveTransactionCall(fnObserve, "request", tx); }
    int CreateNewLock(const CTransaction& tx) override
    {
        ObserveTransactionCall(fnObserve, "lock", tx);
        return nLockHeight;
    }
};

/** The transactions that are mixing broadcasts. */
class FakeMixingBroadcasts : public CMixingBroadcasts
{
public:
    std::set<uint256> setTxids;

    bool IsMixingBroadcastTx(const uint256& txid) const override { return setTxids.count(txid) != 0; }
};

/** Spork values set by the test; every other spork at its built-in value. */
class FakeSporkSource : public CSporkSource
{
public:
    std::map<int, int64_t> mapValues;

    int64_t GetSporkValue(int nSporkId) const override
    {
        const auto it = mapValues.find(nSporkId);
        return it != mapValues.end() ? it->second : GetSporkDefaultValue(nSporkId);
    }
};

// --- Wallet ------------------------------------------------------------------------------

/** A loaded wallet (unless fLoaded says otherwise) that owns the serials it is given and
 *  records what block connection tells it. */
class FakeWallet : public CWalletInterface
{
public:
    bool fLoaded = true;
    bool fLoading = false;
    std::set<CBigNum> setSerials;
    std::vector<CBigNum> vUnspent;
    std::vector<std::string> vNotified;
    std::vector<uint256> vAddedTransactions;

    bool IsWalletLoaded() const override { return fLoaded; }
    bool IsWalletLoading() const override { return fLoading; }
    bool IsMyZerocoinSpend(const CBigNum& bnSerial) override { return setSerials.count(bnSerial) != 0; }
    bool SetMintUnspent(const CBigNum& bnSerial) override
    {
        vUnspent.push_back(bnSerial);
        return true;
    }
    void NotifyZerocoinChanged(const std::string& strSerialHex, const std::string& strStatus, int nChangeType) override
    {
        vNotified.push_back(strSerialHex + " " + strStatus + " " + std::to_string(nChangeType));
    }
    void AddBlockTransaction(const CTransaction& tx, const CBlock&, uint32_t) override
    {
        vAddedTransactions.push_back(tx.GetHash());
    }
    /** Each GenerateCoins call as "on 2" or "off -1". */
    std::vector<std::string> vGenerateCalls;
    void GenerateCoins(bool fGenerate, int nThreads) override
    {
        vGenerateCalls.push_back(std::string(fGenerate ? "on " : "off ") + std::to_string(nThreads));
    }
};

// --- Zerocoin chain state -------------------------------------------------------------------

/**
 * A zerocoin chain state that parses every spend into spend (or, with fThrowOnParse,
 * throws like a spend cut short; without fParseSpends, parses none), finds every
 * checksum at nChecksumHeight (counting the look-ups) and cuts nCheckpointChecksum out
 * of every checkpoint when fChecksumsParse.
 */
class FakeZerocoinChain : public CZerocoinChainSource
{
public:
    bool fParseSpends = true;
    bool fThrowOnParse = false;
    CParsedCoinSpend spend;
    int nChecksumHeight = 0;
    mutable int nChecksumLookups = 0;
    bool fChecksumsParse = true;
    uint32_t nCheckpointChecksum = 0;

    bool TxInToZerocoinSpend(const CTxIn&, int, CParsedCoinSpend& spendOut) const override
    {
        if (fThrowOnParse)
            throw std::ios_base::failure("CDataStream::read() : end of data");
        if (!fParseSpends)
            return false;
        spendOut = spend;
        return true;
    }
    int GetChecksumHeight(uint32_t, ZerocoinDenomination, const CBlockIndex*) const override
    {
        nChecksumLookups++;
        return nChecksumHeight;
    }
    bool ParseChecksum(const uint256&, ZerocoinDenomination, uint32_t& nChecksum) const override
    {
        nChecksum = nCheckpointChecksum;
        return fChecksumsParse;
    }
};

/** Zerocoin checks that accept or refuse as told and record how they were asked. A
 *  spend's serial is the hash of its input's signature script. */
class FakeZerocoinChecks : public CZerocoinChecks
{
public:
    bool fAcceptMints = true;
    bool fAcceptSpends = true;
    int nSpendChecks = 0;
    bool fLastVerifySpends = false;
    bool fLastSerialExempt = false;

    bool CheckZerocoinMint(const CTransaction&, const CTxOut&, CValidationState& state) override
    {
        return fAcceptMints || state.DoSUntold(100, false, "the fake refuses the mint");
    }
    bool CheckZerocoinSpend(const CTransaction&, bool fVerifySpends, CValidationState& state,
                            bool fSerialExempt) override
    {
        nSpendChecks++;
        fLastVerifySpends = fVerifySpends;
        fLastSerialExempt = fSerialExempt;
        return fAcceptSpends || state.DoSUntold(100, false, "the fake refuses the spend");
    }
    bool CheckPublicCoinSpendEnforced(int, bool) override { return fAcceptSpends; }
    ZerocoinSpendInputCheck CheckZerocoinSpendInput(const CTransaction&, const CTxIn&, CValidationState&,
                                                    const CBlockIndex*) override
    {
        return fAcceptSpends ? ZerocoinSpendInputCheck::VALID : ZerocoinSpendInputCheck::REFUSED;
    }
    ZerocoinMintOutputCheck CheckZerocoinMintOutput(const CTransaction&, const CTxOut&, CValidationState&,
                                                    const CBlockIndex*) override
    {
        return fAcceptMints ? ZerocoinMintOutputCheck::VALID : ZerocoinMintOutputCheck::REFUSED;
    }
    bool GetZerocoinSpendSerial(const CTransaction&, const CTxIn& txin, CValidationState&, CBigNum& bnSerial) override
    {
        // Inputs with equal signature scripts spend the same serial.
        bnSerial = CBigNum(Hash(txin.scriptSig.begin(), txin.scriptSig.end()));
        return true;
    }
};

/** The default accumulator answers, with the checkpoints loaded and the checksum
 *  erasures recorded. */
class FakeAccumulatorService : public CDefaultAccumulatorService
{
public:
    std::vector<uint256> vLoaded;
    std::vector<std::pair<uint256, uint256>> vErased;

    bool LoadAccumulatorValuesFromDB(const uint256& nCheckpoint) override
    {
        vLoaded.push_back(nCheckpoint);
        return true;
    }
    bool ForgetChangedAccumulatorValues(const uint256& nCheckpoint, const uint256& nCheckpointPrev) override
    {
        vErased.emplace_back(nCheckpoint, nCheckpointPrev);
        return true;
    }
};

#endif // ZELQUENT_TEST_UTIL_SEAMFAKES_H
