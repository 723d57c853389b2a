#include "test/regtestchainfile.h"

#include "blockreward.h"
#include "chain.h"
#include "chainparams.h"
#include "clientversion.h"
#include "keystore.h"
#include "serialize.h"
#include "streams.h"
#include "test/regtestblocks.h"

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

} // namespace

CBlock MineRegtestChildBlock(const CBlockIndex* pprev, const std::vector<CTransaction>& vtx, uint32_t nExtraNonce,
                             size_t nPayKey)
{
    const int nHeight = pprev != nullptr ? pprev->nHeight + 1 : 0;
    const CTransaction coinbase =
        CreateRegtestCoinbase(nHeight, RegtestCoinScript(nPayKey), GetBlockValue(nHeight - 1), nExtraNonce);
    CBlock block = CreateRegtestBlock(pprev, coinbase, vtx);
    if (!MineRegtestBlock(block))
        throw std::runtime_error("no nonce meets the regression-test target");
    return block;
}

std::vector<CBlock> BuildRegtestChain(int nLength, uint32_t nExtraNonce)
{
    const CChainParams& params = Params();
    if (nLength < 0 || nLength > params.LastProofOfWorkHeight())
        throw std::invalid_argument("a regression-test chain of proof-of-work blocks has at most " +
                                    std::to_string(params.LastProofOfWorkHeight()) + " blocks");

    CBasicKeyStore keystore;
    AddRegtestCoinKeys(keystore);
    const size_t nKeys = RegtestCoinKeyCount();
    const int nMaturity = params.CoinbaseMaturity();

    DetachedIndex index;
    const CBlockIndex* pprev = index.Add(params.GenesisBlock(), nullptr);
    std::vector<CBlock> vBlocks;
    CTransaction txPrevSpend;
    bool fHavePrevSpend = false;
    for (int nHeight = 1; nHeight <= nLength; nHeight++) {
        std::vector<CTransaction> vtx;
        const int nMaturedHeight = nHeight - nMaturity;
        if (nMaturedHeight >= 1) {
            const CTransaction& coinbase = vBlocks[nMaturedHeight - 1].vtx[0];
            const CAmount nHalf = coinbase.vout[0].nValue / 2;
            const CTransaction txSpend =
                SignSpend(keystore, {SpentOutput(coinbase, 0)},
                          {CTxOut(nHalf, RegtestCoinScript(nHeight % nKeys)),
                           CTxOut(coinbase.vout[0].nValue - nHalf - CHAIN_SPEND_FEE,
                                  RegtestCoinScript((nHeight + 1) % nKeys))});
            vtx.push_back(txSpend);
            if (fHavePrevSpend) {
                const CTxOut& out = txPrevSpend.vout[1];
                vtx.push_back(SignSpend(keystore, {SpentOutput(txPrevSpend, 1)},
                                        {CTxOut(out.nValue - CHAIN_SPEND_FEE, RegtestCoinScript(nHeight % nKeys))}));
            }
            txPrevSpend = txSpend;
            fHavePrevSpend = true;
        }
        vBlocks.push_back(MineRegtestChildBlock(pprev, vtx, nExtraNonce, nHeight % nKeys));
        pprev = index.Add(vBlocks.back(), pprev);
    }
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
