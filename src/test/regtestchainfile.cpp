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
#include "test/zerocoinchaincoins.h"
#include "chainstate.h"
#include "wallet/zerocoinmint.h"
#include "zerocoin/accumulator.h"
#include "zerocoin/coinspend.h"
#include "zzelq/checkpointcalculation.h"
#include "zzelq/publiccoinspend.h"
#include "zzelq/zerocoinlookups.h"
#include "zzelq/zerocoinrecords.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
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

/** Block heights of the zerocoin traffic: chain coin i is minted at 300 + 3i. */
int MintHeight(size_t nCoin)
{
    return Params().ZerocoinStartHeight() + 3 * static_cast<int>(nCoin);
}

/** (coin, height) of the private spends and of the public spends. */
const std::pair<size_t, int> PRIVATE_SPENDS[] = {{0, 322}, {1, 326}, {4, 338}};
const std::pair<size_t, int> PUBLIC_SPENDS[] = {{2, 351}, {3, 353}, {5, 355}};

/** Pays the coin's whole value to a test key: the outputs a spend of it commits to. */
std::vector<CTxOut> ChainCoinPayout(CAmount nValue, size_t nCoin)
{
    return {CTxOut(nValue, RegtestCoinScript(nCoin % RegtestCoinKeyCount()))};
}

/**
 * The zerocoin transactions of the regression-test chain: the chain coins minted from
 * plain outputs of the mined part, spent privately against the checkpoint their block's
 * parent carries, and publicly from the public-spend height on.
 */
class ZerocoinTraffic
{
public:
    ZerocoinTraffic(const CBasicKeyStore& keystoreIn, const std::vector<CBlock>& vMinedBlocks)
        : keystore(keystoreIn)
    {
        // Outputs nothing else spends: the single output of each block's second spend.
        for (const CBlock& block : vMinedBlocks)
            if (block.vtx.size() > 2)
                vFunding.push_back(block.vtx[2]);
    }

    std::vector<CTransaction> TransactionsAt(int nHeight)
    {
        std::vector<CTransaction> vtx;
        const std::vector<zerocoin::PrivateCoin>& coins = ChainCoins();
        for (size_t i = 0; i < coins.size(); ++i)
            if (MintHeight(i) == nHeight)
                vtx.push_back(Mint(i));
        for (const auto& spend : PRIVATE_SPENDS)
            if (spend.second == nHeight)
                vtx.push_back(ChainCoinPrivateSpend(spend.first, nHeight));
        for (const auto& spend : PUBLIC_SPENDS)
            if (spend.second == nHeight)
                vtx.push_back(PublicSpend(spend.first));
        return vtx;
    }

private:
    const CBasicKeyStore& keystore;
    std::vector<CTransaction> vFunding;
    std::map<size_t, CTransaction> mapMintTx;

    static CAmount Amount(const zerocoin::PrivateCoin& coin)
    {
        return ZerocoinDenominationToAmount(coin.GetPublicCoin().GetDenomination());
    }

    CTransaction Mint(size_t nCoin)
    {
        const zerocoin::PrivateCoin& coin = ChainCoins()[nCoin];
        if (nCoin >= vFunding.size())
            throw std::runtime_error("no funding output for chain coin " + std::to_string(nCoin));
        const CTransaction& txFunding = vFunding[nCoin];
        const CAmount nChange = txFunding.vout[0].nValue - Amount(coin) - Params().ZerocoinMintFee();
        const CTransaction tx =
            SignSpend(keystore, {SpentOutput(txFunding, 0)},
                      {CTxOut(Amount(coin), zzelq::ZerocoinMintScript(coin.GetPublicCoin().GetValue())),
                       CTxOut(nChange, RegtestCoinScript(nCoin % RegtestCoinKeyCount()))});
        mapMintTx[nCoin] = tx;
        return tx;
    }

    CTransaction PublicSpend(size_t nCoin)
    {
        const zerocoin::PrivateCoin& coin = ChainCoins()[nCoin];
        const CZerocoinMint mint = MintRecordOf(coin, mapMintTx.at(nCoin).GetHash(), 0);
        CMutableTransaction tx;
        tx.vout = ChainCoinPayout(Amount(coin), nCoin);
        CTxIn in;
        if (!zzelq::createInput(in, mint, tx.GetHash()))
            throw std::runtime_error("cannot spend chain coin " + std::to_string(nCoin));
        tx.vin.push_back(in);
        return CTransaction(tx);
    }
};

/**
 * The accumulator checkpoints of a chain being built, from its own blocks: the window
 * function of the chain state run over them, the accumulators kept between windows.
 */
class ChainCheckpoints
{
public:
    explicit ChainCheckpoints(const std::vector<CBlock>& vBlocksIn)
        : vBlocks(vBlocksIn), map(Params().GetZerocoinParams(false))
    {
    }

    /** The checkpoint of the block at nHeight; every lower block is in vBlocks. */
    uint256 At(int nHeight)
    {
        const CChainParams& params = Params();
        if (nHeight < params.ZerocoinV2Height() || nHeight % 10 != 0)
            return nCheckpoint = nHeight < params.ZerocoinV2Height() ? uint256() : nCheckpoint;
        const zzelq::BlockAtHeightReader readBlock = [this](int h, CBlock& block) {
            if (h < 1 || h > static_cast<int>(vBlocks.size()))
                return false;
            block = vBlocks[h - 1];
            return true;
        };
        int nMints = 0;
        if (!zzelq::AccumulateCheckpointWindow(nHeight, nHeight, readBlock,
                                               nHeight >= params.ZerocoinRecalculationHeight(), map, nMints))
            throw std::runtime_error("no accumulator checkpoint for height " + std::to_string(nHeight));
        if (nMints > 0)
            nCheckpoint = map.GetCheckpoint();
        return nCheckpoint;
    }

private:
    const std::vector<CBlock>& vBlocks;
    AccumulatorMap map;
    uint256 nCheckpoint;
};

/**
 * Staked blocks after the proof-of-work blocks of vBlocks (which end at the last
 * proof-of-work height) up to nLength: each stakes output 0 of a spend of the mined part
 * (an output nothing else spends), the next one whose kernel the search finds. Built over
 * the process-wide block index, emptied before and after.
 */
void AppendStakedBlocks(std::vector<CBlock>& vBlocks, int nLength, bool fZerocoinTraffic,
                        const std::vector<std::vector<CTransaction>>& vTipVariants)
{
    StakingTestChain chain;
    AddRegtestCoinKeys(chain.keystore);
    chain.UseNetwork(CBaseChainParams::REGTEST);
    ZerocoinTraffic traffic(chain.keystore, vBlocks);
    ChainCheckpoints checkpoints(vBlocks);
    // Outputs to stake, oldest first: output 0 of the mined part's coinbase spends, then
    // the coin-stake output of every staked block, which is old enough by the time the
    // mined ones are used up, so the chain can grow to any length.
    std::deque<std::pair<CTransaction, uint32_t>> vStakable;
    {
        LOCK(cs_main);
        CBlock genesis = Params().GenesisBlock();
        chain.AddBlock(genesis);
        for (CBlock block : vBlocks) {
            chain.AddBlock(block);
            if (block.vtx.size() > 1)
                vStakable.emplace_back(block.vtx[1], 0);
        }
        size_t nNext = 0;
        std::vector<CBlock> vSiblings;
        while (static_cast<int>(vBlocks.size()) < nLength) {
            const int nHeight = static_cast<int>(vBlocks.size()) + 1;
            const std::vector<CTransaction> vtxOwn =
                fZerocoinTraffic ? traffic.TransactionsAt(nHeight) : std::vector<CTransaction>();
            // The tip and its siblings: its own transactions, then one variant's each.
            std::vector<std::vector<CTransaction>> vVariants(1, vtxOwn);
            if (nHeight == nLength && !vTipVariants.empty()) {
                vVariants.assign(vTipVariants.size(), vtxOwn);
                for (size_t i = 0; i < vTipVariants.size(); ++i)
                    vVariants[i].insert(vVariants[i].end(), vTipVariants[i].begin(), vTipVariants[i].end());
            }
            const uint256 nCheckpoint = checkpoints.At(nHeight);
            const CBlockIndex* pindexTip = chainActive.Tip();
            const uint32_t nBits = GetNextWorkRequired(pindexTip, nullptr);
            CBlock block;
            bool fFound = false;
            while (!fFound && nNext < vStakable.size()) {
                const std::pair<CTransaction, uint32_t>& stakable = vStakable[nNext++];
                fFound = chain.CreateStakedBlock(stakable.first, stakable.second, nBits, pindexTip->nTime + 1, block,
                                                 100, nullptr, vVariants[0], nCheckpoint);
            }
            if (!fFound)
                break;
            // The siblings stake the same output, so they find the same kernel.
            for (size_t i = 1; i < vVariants.size(); ++i) {
                const std::pair<CTransaction, uint32_t>& stakable = vStakable[nNext - 1];
                CBlock sibling;
                if (!chain.CreateStakedBlock(stakable.first, stakable.second, nBits, pindexTip->nTime + 1, sibling, 100,
                                             nullptr, vVariants[i], nCheckpoint))
                    throw std::runtime_error("no sibling of the block at " + std::to_string(nHeight));
                vSiblings.push_back(sibling);
            }
            vBlocks.push_back(block);
            chain.AddBlock(block);
            vStakable.emplace_back(block.vtx[1], 1);
        }
        vBlocks.insert(vBlocks.end(), vSiblings.begin(), vSiblings.end());
        mapKernelSearchTimes.clear();
    }
    UnloadBlockIndex();
    SetStakeStorage(nullptr);
    if (static_cast<int>(vBlocks.size()) < nLength)
        throw std::runtime_error("no stakable output left for height " + std::to_string(vBlocks.size() + 1));
}

} // namespace

CTransaction ChainCoinPrivateSpend(size_t nCoin, int nHeight, ZerocoinDenomination denominationLabel)
{
    const zerocoin::ZerocoinParams* params = Params().GetZerocoinParams(false);
    zerocoin::PrivateCoin coin = ChainCoins().at(nCoin);
    const ZerocoinDenomination denomination = coin.GetPublicCoin().GetDenomination();
    const ZerocoinDenomination label = denominationLabel == ZQ_ERROR ? denomination : denominationLabel;
    // The checkpoint of the parent: the last multiple of 10 below the spend's height,
    // which holds the mints of blocks up to ten below it.
    const int nCheckpointHeight = ((nHeight - 1) / 10) * 10;
    zerocoin::Accumulator accumulator(params, denomination);
    zerocoin::AccumulatorWitness witness(params, accumulator, coin.GetPublicCoin());
    const std::vector<zerocoin::PrivateCoin>& coins = ChainCoins();
    for (size_t i = 0; i < coins.size(); ++i) {
        if (coins[i].GetPublicCoin().GetDenomination() != denomination || MintHeight(i) > nCheckpointHeight - 11)
            continue;
        accumulator += coins[i].GetPublicCoin();
        witness += coins[i].GetPublicCoin();
    }
    const uint32_t nChecksum = GetChecksum(accumulator.GetValue());
    if (label != denomination) {
        // The same coin value and accumulator value under the label: every proof holds,
        // only the checksum still names a value of the coin's own denomination.
        coin.SetPublicCoin(zerocoin::PublicCoin(params, coin.GetPublicCoin().GetValue(), label));
        accumulator = zerocoin::Accumulator(params, label, accumulator.GetValue());
        witness = zerocoin::AccumulatorWitness(params, zerocoin::Accumulator(params, label, witness.GetValue()),
                                               coin.GetPublicCoin());
    }
    CMutableTransaction tx;
    tx.vout = ChainCoinPayout(ZerocoinDenominationToAmount(label), nCoin);
    const zerocoin::CoinSpend spend(params, params, coin, accumulator, nChecksum, witness, tx.GetHash(),
                                    zerocoin::SPEND);
    tx.vin.push_back(CTxIn(spend, ZerocoinDenominationToInt(label)));
    return CTransaction(tx);
}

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

namespace {

/** A transaction spending output 0 of a transaction nobody has, to OP_TRUE. */
CMutableTransaction SpendOfNothing()
{
    CMutableTransaction mtx;
    mtx.vin.emplace_back(COutPoint(uint256(12345), 0));
    mtx.vout.emplace_back(1000, CScript() << OP_TRUE);
    return mtx;
}

} // namespace

CBlock MineNonFinalBlock(const CBlockIndex* pprev, uint32_t nExtraNonce)
{
    CMutableTransaction mtx = SpendOfNothing();
    mtx.vin[0].nSequence = 0;
    mtx.nLockTime = 1000;
    return MineRegtestChildBlock(pprev, {CTransaction(mtx)}, nExtraNonce);
}

CBlock MineMissingInputBlock(const CBlockIndex* pprev, uint32_t nExtraNonce)
{
    return MineRegtestChildBlock(pprev, {CTransaction(SpendOfNothing())}, nExtraNonce);
}

std::vector<CBlock> BuildRegtestChain(int nLength, uint32_t nExtraNonce, size_t nPadBytes, bool fZerocoinTraffic,
                                      const std::vector<std::vector<CTransaction>>& vTipVariants)
{
    const CChainParams& params = Params();
    if (nLength < 0)
        throw std::invalid_argument("a chain length cannot be negative");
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
    if (!vTipVariants.empty() && nLength <= nPowLength)
        throw std::invalid_argument("tip variants are staked blocks: the chain must reach past the last proof-of-work "
                                    "height");
    if (nLength > nPowLength)
        AppendStakedBlocks(vBlocks, nLength, fZerocoinTraffic, vTipVariants);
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
