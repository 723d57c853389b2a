#include "test/regtestchain.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "blockconnect.h"
#include "blockdisconnect.h"
#include "blockfiles.h"
#include "blockrecords.h"
#include "blockreward.h"
#include "blocktree.h"
#include "chain.h"
#include "chainparams.h"
#include "chainstate.h"
#include "clientversion.h"
#include "coins.h"
#include "hash.h"
#include "headeraccept.h"
#include "validationstate.h"

RegtestChain::RegtestChain(Storage storageIn) : scriptPayout(RegtestCoinScript(0)), storage(storageIn)
{
    AddRegtestCoinKeys(keystore);
}

CBlockIndex* RegtestChain::Genesis()
{
    LOCK(cs_main);
    const CBlock& genesis = Params().GenesisBlock();
    const auto it = mapBlockIndex.find(genesis.GetHash());
    if (it != mapBlockIndex.end())
        return it->second;
    CValidationState state;
    CBlockIndex* pindex = Store(genesis, state);
    if (pindex == nullptr || !Connect(genesis, pindex, state))
        std::abort();
    return pindex;
}

CBlock RegtestChain::CreateBlock(const std::vector<CTransaction>& vtx, const CBlockIndex* pprev)
{
    LOCK(cs_main);
    if (pprev == nullptr)
        pprev = chainActive.Tip();
    const int nHeight = pprev->nHeight + 1;

    CAmount nFees = 0;
    CCoinsViewCache view(pcoinsTip);
    for (const CTransaction& tx : vtx) {
        if (!tx.HasZerocoinSpendInputs() && view.HaveInputs(tx))
            nFees += view.GetValueIn(tx) - tx.GetValueOut();
        view.ModifyCoins(tx.GetHash())->FromTx(tx, nHeight);
    }

    const CTransaction coinbase =
        CreateRegtestCoinbase(nHeight, scriptPayout, GetBlockValue(nHeight - 1) + nFees, nExtraNonce++);
    CBlock block = CreateRegtestBlock(pprev, coinbase, vtx);
    if (!MineRegtestBlock(block))
        std::abort();
    return block;
}

void RegtestChain::Remine(CBlock& block)
{
    block.hashMerkleRoot = block.BuildMerkleTree();
    if (!MineRegtestBlock(block))
        std::abort();
}

CBlockIndex* RegtestChain::Store(const CBlock& block, CValidationState& state)
{
    LOCK(cs_main);
    CBlockIndex* pindex = nullptr;
    if (!AcceptBlockHeader(block, state, &pindex))
        return nullptr;
    if (pindex->nStatus & BLOCK_HAVE_DATA)
        return pindex;

    CDiskBlockPos pos;
    if (storage == Storage::ON_DISK) {
        const unsigned int nSize =
            static_cast<unsigned int>(block.GetSerializeSize(SER_TYPE_DISK, nClientVersionNumber));
        if (!FindBlockPos(state, pos, nSize + 8, pindex->nHeight, block.nTime) || !WriteBlockToDisk(block, pos))
            return nullptr;
    } else {
        // A position of its own for each block; nothing reads it.
        pos = CDiskBlockPos(0, static_cast<unsigned int>(mapMemoryBlocks.size()) + 1);
        mapMemoryBlocks[block.GetHash()] = block;
    }
    ReceivedBlockTransactions(block, state, pindex, pos);
    return pindex;
}

bool RegtestChain::Connect(const CBlock& block, CBlockIndex* pindex, CValidationState& state)
{
    LOCK(cs_main);
    const bool fJustCheck = storage == Storage::IN_MEMORY;
    CCoinsViewCache view(pcoinsTip);
    if (!ConnectBlock(block, state, pindex, view, fJustCheck))
        return false;
    if (fJustCheck)
        view.SetBestBlock(pindex->GetBlockHash());
    if (!view.Flush())
        std::abort();
    chainActive.SetTip(pindex);
    return true;
}

CBlockIndex* RegtestChain::Extend(const std::vector<CTransaction>& vtx)
{
    const CBlock block = CreateBlock(vtx);
    CValidationState state;
    CBlockIndex* pindex = Store(block, state);
    if (pindex == nullptr || !Connect(block, pindex, state)) {
        ADD_FAILURE() << "block refused: " << state.GetRejectReason();
        return nullptr;
    }
    return pindex;
}

void RegtestChain::ExtendEmpty(int n)
{
    for (int i = 0; i < n; i++)
        Extend();
}

bool RegtestChain::DisconnectTip(CValidationState& state, bool* pfClean)
{
    LOCK(cs_main);
    CBlockIndex* pindex = chainActive.Tip();
    const CBlock block = ReadBlock(pindex);
    CCoinsViewCache view(pcoinsTip);
    if (!DisconnectBlock(block, state, pindex, view, pfClean))
        return false;
    if (!view.Flush())
        std::abort();
    chainActive.SetTip(pindex->pprev);
    return true;
}

CBlock RegtestChain::ReadBlock(const CBlockIndex* pindex) const
{
    if (storage == Storage::IN_MEMORY)
        return mapMemoryBlocks.at(pindex->GetBlockHash());
    CBlock block;
    if (!ReadBlockFromDisk(block, pindex))
        std::abort();
    return block;
}

CTransaction RegtestChain::CoinbaseAt(int nHeight) const
{
    LOCK(cs_main);
    return ReadBlock(chainActive[nHeight]).vtx[0];
}

CTransaction RegtestChain::Fund(const std::vector<CTxOut>& vout)
{
    CMutableTransaction mtx;
    // An input of its own makes every funding transaction distinct.
    mtx.vin.push_back(CTxIn(COutPoint(Hash(&nFunded, &nFunded + 1), 0)));
    nFunded++;
    mtx.vout = vout;
    const CTransaction tx(mtx);
    LOCK(cs_main);
    pcoinsTip->ModifyCoins(tx.GetHash())->FromTx(tx, 1);
    return tx;
}

CTransaction RegtestChain::Spend(const std::vector<SpentOutput>& vInputs, const std::vector<CTxOut>& vout) const
{
    return SignSpend(keystore, vInputs, vout);
}
