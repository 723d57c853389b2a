#include "test/regtestchainfile.h"

#include "blockreward.h"
#include "chain.h"
#include "chainparams.h"
#include "clientversion.h"
#include "keystore.h"
#include "serialize.h"
#include "pow.h"
#include "streams.h"
#include "test/regtestblocks.h"
#include "test/stakingtestchain.h"
#include "chainstate.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <stdexcept>

namespace {

/** The fee each spend of the chain leaves. */
const CAmount CHAIN_SPEND_FEE = 100000;

/** Entries standing for the chain's blocks while it is built, outside mapBlockIndex. */
class DetachedIndex
{
public:
    const CBlockIndex* Add(const CBlock& header, const CBlockIndex* pprev)
    {
        hashes.push_back(header.GetHash());
        entries.emplace_back(new CBlockIndex(header));
        CBlockIndex* pindex = entries.back().get();
        pindex->phashBlock = &hashes.back();
        pindex->pprev = const_cast<CBlockIndex*>(pprev);
        pindex->nHeight = pprev != nullptr ? pprev->nHeight + 1 : 0;
        pindex->BuildSkip();
        return pindex;
    }

private:
    std::deque<uint256> hashes; // stable addresses for phashBlock
    std::vector<std::unique_ptr<CBlockIndex>> entries;
};

/** An output nobody can spend (so the coins drop it) holding nBytes of script. */
CTxOut PaddingOutput(size_t nBytes)
{
    std::vector<unsigned char> vch(nBytes > 0 ? nBytes : 1, 0x5a);
    vch[0] = OP_RETURN;
    return CTxOut(0, CScript(vch.begin(), vch.end()));
}

/**
 * Staked blocks after the proof-of-work blocks of vBlocks (which end at the last
 * proof-of-work height) up to nLength: each stakes output 0 of a spend of the mined part
 * (an output nothing else spends), the next one whose kernel the search finds. Built over
 * the process-wide block index, emptied before and after.
 */
void AppendStakedBlocks(std::vector<CBlock>& vBlocks, int nLength)
{
    StakingTestChain chain;
    AddRegtestCoinKeys(chain.keystore);
    chain.UseNetwork(CBaseChainParams::REGTEST);
    std::vector<CTransaction> vStakable;
    {
        LOCK(cs_main);
        CBlock genesis = Params().GenesisBlock();
        chain.AddBlock(genesis);
        for (CBlock block : vBlocks) {
            chain.AddBlock(block);
            if (block.vtx.size() > 1)
                vStakable.push_back(block.vtx[1]);
        }
        size_t nNext = 0;
        while (static_cast<int>(vBlocks.size()) < nLength) {
            CBlock block;
            bool fFound = false;
            while (!fFound && nNext < vStakable.size()) {
                const CBlockIndex* pindexTip = chainActive.Tip();
                fFound = chain.CreateStakedBlock(vStakable[nNext++], 0, GetNextWorkRequired(pindexTip, nullptr),
                                                 pindexTip->nTime + 1, block);
            }
            if (!fFound)
                break;
            vBlocks.push_back(block);
            chain.AddBlock(block);
        }
        mapKernelSearchTimes.clear();
    }
    UnloadBlockIndex();
    SetStakeStorage(nullptr);
    if (static_cast<int>(vBlocks.size()) < nLength)
        throw std::runtime_error("no stakable output left for height " + std::to_string(vBlocks.size() + 1));
}

} // namespace

CBlock MineRegtestChildBlock(const CBlockIndex* pprev, const std::vector<CTransaction>& vtx, uint32_t nExtraNonce,
                             size_t nPayKey, size_t nPadBytes)
{
    const int nHeight = pprev != nullptr ? pprev->nHeight + 1 : 0;
    CTransaction coinbase =
        CreateRegtestCoinbase(nHeight, RegtestCoinScript(nPayKey), GetBlockValue(nHeight - 1), nExtraNonce);
    if (nPadBytes > 0) {
        CMutableTransaction mtx(coinbase);
        mtx.vout.push_back(PaddingOutput(nPadBytes));
        coinbase = CTransaction(mtx);
    }
    CBlock block = CreateRegtestBlock(pprev, coinbase, vtx);
    // A network that skips the proof-of-work check takes the block as it is; mining every
    // block to the genesis block's target would take a quarter second each.
    if (!Params().SkipProofOfWorkCheck() && !MineRegtestBlock(block))
        throw std::runtime_error("no nonce meets the target");
    return block;
}

std::vector<CBlock> BuildRegtestChain(int nLength, uint32_t nExtraNonce, size_t nPadBytes)
{
    const CChainParams& params = Params();
    // From the zerocoin version-2 height on a block needs accumulator checkpoints, which
    // only the zerocoin chain state computes.
    const int nMaxLength = params.ZerocoinV2Height() - 1;
    if (nLength < 0 || nLength > nMaxLength)
        throw std::invalid_argument("a regression-test chain has at most " + std::to_string(nMaxLength) +
                                    " blocks while no accumulator checkpoint can be computed");
    const int nPowLength = std::min(nLength, params.LastProofOfWorkHeight());
    if (nLength > nPowLength && nExtraNonce != 0)
        throw std::invalid_argument("staked blocks are the same on every branch: no extra nonce past the last "
                                    "proof-of-work height");

    CBasicKeyStore keystore;
    AddRegtestCoinKeys(keystore);
    const size_t nKeys = RegtestCoinKeyCount();
    const int nMaturity = params.CoinbaseMaturity();

    DetachedIndex index;
    const CBlockIndex* pprev = index.Add(params.GenesisBlock(), nullptr);
    std::vector<CBlock> vBlocks;
    CTransaction txPrevSpend;
    bool fHavePrevSpend = false;
    for (int nHeight = 1; nHeight <= nPowLength; nHeight++) {
        std::vector<CTransaction> vtx;
        const int nMaturedHeight = nHeight - nMaturity;
        if (nMaturedHeight >= 1) {
            const CTransaction& coinbase = vBlocks[nMaturedHeight - 1].vtx[0];
            const CAmount nHalf = coinbase.vout[0].nValue / 2;
            std::vector<CTxOut> vout = {CTxOut(nHalf, RegtestCoinScript(nHeight % nKeys)),
                                        CTxOut(coinbase.vout[0].nValue - nHalf - CHAIN_SPEND_FEE,
                                               RegtestCoinScript((nHeight + 1) % nKeys))};
            if (nPadBytes > 0)
                vout.push_back(PaddingOutput(nPadBytes));
            const CTransaction txSpend = SignSpend(keystore, {SpentOutput(coinbase, 0)}, vout);
            vtx.push_back(txSpend);
            if (fHavePrevSpend) {
                const CTxOut& out = txPrevSpend.vout[1];
                std::vector<CTxOut> voutNext = {CTxOut(out.nValue - CHAIN_SPEND_FEE, RegtestCoinScript(nHeight % nKeys))};
                if (nPadBytes > 0)
                    voutNext.push_back(PaddingOutput(nPadBytes));
                vtx.push_back(SignSpend(keystore, {SpentOutput(txPrevSpend, 1)}, voutNext));
            }
            txPrevSpend = txSpend;
            fHavePrevSpend = true;
        }
        vBlocks.push_back(MineRegtestChildBlock(pprev, vtx, nExtraNonce, nHeight % nKeys, nPadBytes));
        pprev = index.Add(vBlocks.back(), pprev);
    }
    if (nLength > nPowLength)
        AppendStakedBlocks(vBlocks, nLength);
    return vBlocks;
}

bool WriteImportFile(const std::string& strPath, const std::vector<CBlock>& vBlocks, const ImportFileFiller& filler)
{
    FILE* file = std::fopen(strPath.c_str(), "wb");
    if (file == nullptr)
        return false;
    CAutoFile fileout(file, SER_TYPE_DISK, nClientVersionNumber);
    try {
        for (size_t n = 0; n < vBlocks.size(); n++) {
            if (filler) {
                const std::vector<unsigned char> vGarbage = filler(n);
                if (!vGarbage.empty())
                    fileout.write(reinterpret_cast<const char*>(vGarbage.data()), vGarbage.size());
            }
            const unsigned int nSize =
                static_cast<unsigned int>(vBlocks[n].GetSerializeSize(SER_TYPE_DISK, nClientVersionNumber));
            fileout.write(reinterpret_cast<const char*>(Params().MessageStart()), sizeof(MessageStartChars));
            fileout << nSize << vBlocks[n];
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
