#ifndef ZELQUENT_TEST_INSTANTLOCKTESTUTIL_H
#define ZELQUENT_TEST_INSTANTLOCKTESTUTIL_H

// The instant-lock tests' world: a chain with coins, twelve listed masternodes whose keys
// the test holds, the lock store behind its seams and a peer whose messages it handles.

#include "blockchecks.h"
#include "chainstate.h"
#include "key.h"
#include "masternode/consensusvote.h"
#include "masternode/instantlockmessages.h"
#include "masternode/instantlockstore.h"
#include "masternode/masternodeman.h"
#include "mempoolaccept.h"
#include "net.h"
#include "test/p2ppeertestutil.h"
#include "test/util/masternodesetup.h"
#include "test/util/seamfakes.h"
#include "test/util/validationsetup.h"
#include "txmempool.h"
#include "utiltime.h"
#include "validationinterface.h"
#include "validationstate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

class LockListener : public CValidationInterface
{
public:
    std::vector<uint256> vLocked;
    LockListener() { RegisterValidationInterface(this); }
    ~LockListener() override { UnregisterValidationInterface(this); }
    void NotifyTransactionLock(const CTransaction& tx) override { vLocked.push_back(tx.GetHash()); }
};

/** A chain of 101 entries with coins, twelve listed masternodes whose keys the test holds,
 *  the lock store installed behind its seams and a peer that sends it messages. */
class InstantLockTest : public ValidationFixture
{
protected:
    static constexpr int MASTERNODES = 12;
    /** A coin funded at height 1 is 101 blocks old: the lock height is 101 + 4 - 101. */
    static constexpr int LOCK_HEIGHT = 4;
    static constexpr CAmount FEE = 2000000;

    std::vector<CKey> vKeys;
    std::vector<CTxIn> vVins;
    FakePaymentRules payments;
    std::unique_ptr<ScopedSeam<CMasternodePaymentRules>> installPayments;
    std::unique_ptr<CNode> peer;
    std::unique_ptr<LockListener> listener;

    InstantLockTest() { AddProcessStateReset(&ResetMasternodeState); }

    void SetUp() override
    {
        ValidationFixture::SetUp();
        installPayments = std::make_unique<ScopedSeam<CMasternodePaymentRules>>(SetMasternodePaymentRules, payments);
        SetLockedOutpoints(&instantLockStore);
        SetLockRequestService(&instantLockStore);
        SetTransactionLockVotes(&instantLockStore);
        for (int i = 0; i < MASTERNODES; i++) {
            CKey key;
            key.MakeNewKey(true);
            const COutPoint outpoint(ArithHash(5000 + i), 0);
            ASSERT_TRUE(masternodeMan.Add(EnabledTestEntry(outpoint, key.GetPubKey())));
            vKeys.push_back(key);
            vVins.emplace_back(outpoint);
        }
        peer = std::make_unique<CNode>(INVALID_SOCKET, CAddress(CService(CNetAddr("1.2.3.4"), 37020), NODE_NETWORK),
                                       "", true);
        listener = std::make_unique<LockListener>();
    }

    void TearDown() override
    {
        listener.reset();
        peer.reset();
        installPayments.reset();
        ValidationFixture::TearDown();
    }

    template <typename T>
    void Receive(const char* pszCommand, const T& obj)
    {
        CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
        ss << obj;
        instantLockHandoff.ProcessMessage(peer.get(), pszCommand, ss);
    }

    /** The masternodes ranked 1 to 10 at the height, best first. */
    std::vector<int> Voters(int nHeight)
    {
        std::vector<int> vRanked(LOCK_VOTER_RANKS, -1);
        LOCK(cs_main);
        for (int i = 0; i < MASTERNODES; i++) {
            const int nRank = masternodeMan.GetRank(vVins[i], nHeight, MIN_LOCK_VOTER_PROTOCOL, true);
            if (nRank >= 1 && nRank <= LOCK_VOTER_RANKS)
                vRanked[nRank - 1] = i;
        }
        return vRanked;
    }

    /** A masternode ranked below the top ten at the height. */
    int Outranked(int nHeight)
    {
        LOCK(cs_main);
        for (int i = 0; i < MASTERNODES; i++)
            if (masternodeMan.GetRank(vVins[i], nHeight, MIN_LOCK_VOTER_PROTOCOL, true) > LOCK_VOTER_RANKS)
                return i;
        return -1;
    }

    CConsensusVote Vote(int nMasternode, const uint256& txHash, int nHeight, const CKey* pKey = nullptr)
    {
        CConsensusVote vote;
        vote.vinVoter = vVins[nMasternode];
        vote.txHash = txHash;
        vote.nBlockHeight = nHeight;
        const CKey& key = pKey != nullptr ? *pKey : vKeys[nMasternode];
        EXPECT_TRUE(vote.Sign(key, key.GetPubKey()));
        return vote;
    }

    /** Votes of the voters ranked nFirst + 1 to nFirst + n at the height. */
    void SendVotes(const uint256& txHash, int nHeight, int n, int nFirst = 0)
    {
        const std::vector<int> vVoters = Voters(nHeight);
        for (int i = nFirst; i < nFirst + n; i++)
            Receive("txlvote", Vote(vVoters.at(i), txHash, nHeight));
    }

    /** A signed spend of a fresh coin, paying the lock fee. */
    CTransaction Request() { return CTransaction(Spend(Outputs(FundKey(10 * COIN)), {CTxOut(10 * COIN - FEE, scriptKey)})); }

    /** Another signed spend of the coins tx spends. */
    CTransaction DoubleSpend(const CTransaction& tx)
    {
        CMutableTransaction mtx(tx);
        mtx.vout[0].nValue -= 1000;
        std::vector<std::pair<CTransaction, uint32_t>> vInputs;
        for (const CTxIn& txin : tx.vin) {
            CTransaction prev;
            EXPECT_TRUE(mempool.Lookup(txin.prevout.hash, prev) || LookupFunding(txin.prevout.hash, prev));
            vInputs.emplace_back(prev, txin.prevout.n);
        }
        SignInputs(mtx, vInputs);
        return CTransaction(mtx);
    }

    std::map<uint256, CTransaction> mapFunding;
    bool LookupFunding(const uint256& txid, CTransaction& tx)
    {
        const auto it = mapFunding.find(txid);
        if (it == mapFunding.end())
            return false;
        tx = it->second;
        return true;
    }
    CTransaction FundKey(CAmount nValue)
    {
        const CTransaction tx = ValidationFixture::FundKey(nValue, 1);
        mapFunding[tx.GetHash()] = tx;
        return tx;
    }

    static bool Locked(const COutPoint& outpoint, uint256& txid) { return instantLockStore.FindLockedOutpoint(outpoint, txid); }

    /** A request the pool took, completed by six votes. */
    CTransaction CompleteLock()
    {
        const CTransaction tx = Request();
        Receive("lq", tx);
        SendVotes(tx.GetHash(), LOCK_HEIGHT, 6);
        EXPECT_EQ(instantLockStore.CountLockSignatures(tx.GetHash()), 6);
        return tx;
    }

    static std::string PoolRefusal(const CTransaction& tx)
    {
        LOCK(cs_main);
        CValidationState state;
        bool fMissingInputs = false;
        if (AcceptToMemoryPool(mempool, state, tx, false, &fMissingInputs))
            return "accepted";
        return state.GetRejectReason();
    }

    /** CheckBlock's reason for a block on the tip holding tx, "" when it passes. */
    static std::string BlockRefusal(const CTransaction& tx)
    {
        CBlock block;
        {
            LOCK(cs_main);
            // The chain's times lie before the zerocoin start: a version below the zerocoin one.
            block.nVersion = 3;
            block.hashPrevBlock = chainActive.Tip()->GetBlockHash();
            block.nTime = chainActive.Tip()->nTime + 60;
        }
        CMutableTransaction coinbase;
        coinbase.vin.resize(1);
        coinbase.vin[0].scriptSig = CScript() << CScriptNum(TipHeight() + 1) << OP_0;
        coinbase.vout.emplace_back(COIN, CScript() << OP_TRUE);
        block.vtx = {CTransaction(coinbase), tx};
        block.hashMerkleRoot = block.BuildMerkleTree();
        CValidationState state;
        if (CheckBlock(block, state, false, true))
            return "";
        return state.GetRejectReason();
    }
};

#endif // ZELQUENT_TEST_INSTANTLOCKTESTUTIL_H
