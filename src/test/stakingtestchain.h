#ifndef ZELQUENT_TEST_STAKINGTESTCHAIN_H
#define ZELQUENT_TEST_STAKINGTESTCHAIN_H

#include "blocksignature.h"
#include "blocktree.h"
#include "chainparams.h"
#include "chainstate.h"
#include "hash.h"
#include "kernel.h"
#include "key.h"
#include "keystore.h"
#include "script/sign.h"
#include "script/standard.h"
#include "stakeinput.h"
#include "stakemodifier.h"
#include "stakestorage.h"
#include "utiltime.h"
#include "wallet/stakingwallet.h"
#include "zzelq/zerocoinchain.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

/** Transactions kept in memory, as block storage would return them, and the blocks they
 *  came in by their made-up positions. It holds no coins; mapTx stands for a transaction
 *  index unless fTransactionIndex is cleared. */
class MemoryStakeStorage : public CStakeStorage
{
public:
    std::map<uint256, std::pair<CTransaction, uint256>> mapTx;
    std::map<std::pair<int, unsigned int>, CBlock> mapBlocks;
    bool fTransactionIndex = true;

    bool GetTransaction(const uint256& hash, CTransaction& tx, uint256& hashBlock) const override
    {
        const auto it = mapTx.find(hash);
        if (it == mapTx.end())
            return false;
        tx = it->second.first;
        hashBlock = it->second.second;
        return true;
    }

    bool FindsEveryChainTransaction() const override { return fTransactionIndex; }

    bool ReadBlock(const CBlockIndex* pindex, CBlock& block) const override
    {
        const auto it = mapBlocks.find(std::make_pair(pindex->nFile, pindex->nDataPos));
        if (!(pindex->nStatus & BLOCK_HAVE_DATA) || it == mapBlocks.end())
            return false;
        block = it->second;
        return true;
    }
};

/** A staking wallet over a plain key store, without a zerocoin part. */
class TestStakingWallet : public CStakingWallet
{
public:
    explicit TestStakingWallet(const CKeyStore& keystoreIn) : keystore(keystoreIn) {}
    bool GetKey(const CKeyID& keyID, CKey& keyOut) const override { return keystore.GetKey(keyID, keyOut); }
    int64_t GetStakeSplitThreshold() const override { return nStakeSplitThreshold; }
    const CKeyStore& GetStakingKeyStore() const override { return keystore; }
    bool MintableCoins() override { return false; }
    bool CreateCoinStake(const CKeyStore&, unsigned int, int64_t, CMutableTransaction&, unsigned int&) override
    {
        return false;
    }

    int64_t nStakeSplitThreshold = 2000;

private:
    const CKeyStore& keystore;
};

/**
 * A chain in the process-wide block index for stake tests, on a network the test picks:
 * synthetic entries (AddEntry) or real blocks kept in a MemoryStakeStorage (AddBlock),
 * each given its stake fields as the block index does for a new entry, and made the tip.
 * CreateStakedBlock makes a valid proof-of-stake block on the tip from a mature output
 * of the key store: coin-stake through the stake input, kernel found by the time search,
 * input signed by the script signer, then vtxExtra, the accumulator checkpoint given, block signed.
 */
class StakingTestChain
{
public:
    CBasicKeyStore keystore;
    TestStakingWallet wallet{keystore};
    MemoryStakeStorage storage;
    CKey keyStaker;
    int nBlocksStored = 0;

    /** Holds the staker's key, made from a fixed secret (the curve contexts must run). */
    StakingTestChain()
    {
        const std::string strSecret = "staker";
        const uint256 hashSecret = Hash(strSecret.begin(), strSecret.end());
        keyStaker.Set(hashSecret.begin(), hashSecret.end(), true);
        keystore.AddKey(keyStaker);
    }

    /** Selects the network, empties the block index and installs the in-memory storage. */
    void UseNetwork(CBaseChainParams::Network network)
    {
        SelectParams(network);
        UnloadBlockIndex();
        SetStakeStorage(&storage);
    }

    CScript StakerScriptKeyHash() const { return GetScriptForDestination(keyStaker.GetPubKey().GetID()); }

    /** Fills the stake fields of a new entry and makes it the tip. */
    CBlockIndex* Link(CBlockIndex* pindex, CBlockIndex* pprev) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        pindex->pprev = pprev;
        pindex->nHeight = pprev ? pprev->nHeight + 1 : 0;
        pindex->BuildSkip();
        if (pprev)
            pindex->SetStakeEntropyBit(pindex->GetStakeEntropyBit());
        uint64_t nStakeModifier = 0;
        bool fGenerated = false;
        if (!ComputeNextStakeModifier(pprev, nStakeModifier, fGenerated))
            throw std::runtime_error("ComputeNextStakeModifier failed");
        pindex->SetStakeModifier(nStakeModifier, fGenerated);
        pindex->nStakeModifierChecksum = StakeModifierChecksum(pindex);
        chainActive.SetTip(pindex);
        return pindex;
    }

    /** A synthetic entry on the tip; the genesis hash when the chain is empty. */
    CBlockIndex* AddEntry(const uint256& hash, uint32_t nTime, bool fProofOfStake = false)
        EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        CBlockIndex* pprev = chainActive.Tip();
        CBlockIndex* pindex = InsertBlockIndex(pprev ? hash : Params().HashGenesisBlock());
        pindex->nTime = nTime;
        if (fProofOfStake)
            pindex->SetProofOfStake();
        return Link(pindex, pprev);
    }

    /** Stores a real block on the tip (hashPrevBlock and merkle root filled) and indexes it. */
    CBlockIndex* AddBlock(CBlock& block) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        CBlockIndex* pprev = chainActive.Tip();
        if (pprev)
            block.hashPrevBlock = pprev->GetBlockHash();
        block.hashMerkleRoot = block.BuildMerkleTree();
        const uint256 hash = pprev ? block.GetHash() : Params().HashGenesisBlock();
        CBlockIndex* pindex = InsertBlockIndex(hash);
        *pindex = CBlockIndex(block);
        pindex->phashBlock = &mapBlockIndex.find(hash)->first;
        pindex->nFile = 0;
        pindex->nDataPos = static_cast<unsigned int>(8 + nBlocksStored++);
        pindex->nTx = static_cast<unsigned int>(block.vtx.size());
        pindex->nStatus |= BLOCK_HAVE_DATA;
        storage.mapBlocks[std::make_pair(pindex->nFile, pindex->nDataPos)] = block;
        for (const CTransaction& tx : block.vtx)
            storage.mapTx[tx.GetHash()] = std::make_pair(tx, hash);
        return Link(pindex, pprev);
    }

    /** A proof-of-work block at nTime whose coinbase pays the outputs given. */
    CBlockIndex* AddPowBlock(uint32_t nTime, const std::vector<CTxOut>& vout = {}) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        CBlock block;
        block.nTime = nTime;
        block.nBits = 0x207fffff;
        block.vtx.push_back(Coinbase(vout));
        return AddBlock(block);
    }

    /** n proof-of-work blocks, spaced nSpacing seconds after the tip. */
    void AddPowBlocks(int n, uint32_t nSpacing = 60) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        for (int i = 0; i < n; i++)
            AddPowBlock(chainActive.Tip()->nTime + nSpacing);
    }

    /** A coinbase unique to the next height, paying vout (or one empty output). */
    CTransaction Coinbase(const std::vector<CTxOut>& vout) const EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        return CoinbaseAt(chainActive.Height() + 1, vout);
    }

    static CTransaction CoinbaseAt(int nHeight, const std::vector<CTxOut>& vout)
    {
        CMutableTransaction tx;
        tx.vin.push_back(CTxIn(COutPoint()));
        tx.vin[0].scriptSig = CScript() << CScriptNum(nHeight) << OP_0;
        tx.vout = vout.empty() ? std::vector<CTxOut>{CTxOut(0, CScript())} : vout;
        return CTransaction(tx);
    }

    /** The first 0x1d-style target at which a coin of nValue hits about once in nOdds tries. */
    static uint32_t TargetForOdds(CAmount nValue, uint64_t nOdds)
    {
        uint256 bnTarget = uint256(~uint256(0));
        bnTarget /= uint256(static_cast<uint64_t>(nValue) / 100);
        bnTarget /= uint256(nOdds);
        return bnTarget.GetCompact();
    }

    /**
     * A signed proof-of-stake block on pprev (the tip when null) staking output nOut of
     * txFunding, with the kernel searched in 60-second windows from nSearchFrom on. False
     * when no window of nWindows hits.
     */
    bool CreateStakedBlock(const CTransaction& txFunding, uint32_t nOut, uint32_t nBits, uint32_t nSearchFrom,
                           CBlock& block, int nWindows = 100, const CBlockIndex* pprev = nullptr,
                           const std::vector<CTransaction>& vtxExtra = {},
                           const uint256& nAccumulatorCheckpoint = uint256()) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
    {
        if (pprev == nullptr)
            pprev = chainActive.Tip();
        CKovStake stake;
        stake.SetFundingOutput(txFunding, nOut);
        const CBlockIndex* pindexFrom = stake.GetIndexFrom();
        if (!pindexFrom)
            return false;
        uint32_t nTimeTx = 0;
        uint256 hashProofOfStake;
        bool fFound = false;
        for (int i = 0; i < nWindows && !fFound; i++) {
            uint32_t nTryTime = nSearchFrom + i * KERNEL_SEARCH_TIMESTAMPS;
            if (CheckStakeKernelHash(&stake, nBits, pindexFrom->nTime, nTryTime, hashProofOfStake)) {
                fFound = true;
                nTimeTx = nTryTime;
            }
        }
        if (!fFound)
            return false;

        CMutableTransaction txCoinStake;
        txCoinStake.vin.resize(1);
        if (!stake.CreateTxIn(wallet, txCoinStake.vin[0]))
            return false;
        txCoinStake.vout.push_back(CTxOut(0, CScript()));
        const CAmount nTotal = stake.GetValue() + 5 * COIN;
        if (!stake.CreateTxOuts(wallet, txCoinStake.vout, nTotal))
            return false;
        if (txCoinStake.vout.size() == 2) {
            txCoinStake.vout[1].nValue = nTotal;
        } else {
            txCoinStake.vout[1].nValue = (nTotal / 2000000) * 1000000;
            txCoinStake.vout[2].nValue = nTotal - txCoinStake.vout[1].nValue;
        }
        if (!SignSignature(keystore, txFunding, txCoinStake, 0))
            return false;

        block = CBlock();
        block.hashPrevBlock = pprev->GetBlockHash();
        block.nTime = nTimeTx;
        block.nBits = nBits;
        block.vtx.push_back(CoinbaseAt(pprev->nHeight + 1, {}));
        block.vtx.push_back(CTransaction(txCoinStake));
        block.vtx.insert(block.vtx.end(), vtxExtra.begin(), vtxExtra.end());
        block.nAccumulatorCheckpoint = nAccumulatorCheckpoint;
        block.hashMerkleRoot = block.BuildMerkleTree();
        return SignBlock(block, keystore);
    }
};

#endif // ZELQUENT_TEST_STAKINGTESTCHAIN_H
