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

/** An output nobody can spend (so the coins drop it) holding nBytes of script. */
CTxOut PaddingOutput(size_t nBytes)
{
    std::vector<unsigned char> vch(nBytes > 0 ? nBytes : 1, 0x5a);
    vch[0] = OP_RETURN;
    return CTxOut(0, CScript(vch.begin(), vch.end()));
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
