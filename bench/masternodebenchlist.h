#ifndef ZELQUENT_BENCH_MASTERNODEBENCHLIST_H
#define ZELQUENT_BENCH_MASTERNODEBENCHLIST_H

// The masternode benchmarks' world: an active regression-test chain of nChainLength index
// entries (registered by hash, as pings name blocks so) ending a minute before NOW, and a
// list of n ENABLED entries sharing one key, pinged at NOW, their collateral ages cached
// (no coins are looked up).

#include "chain.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "curve_contexts.h"
#include "key.h"
#include "masternode/masternodeman.h"
#include "masternode/scoreblockhashes.h"
#include "utiltime.h"

#include <deque>
#include <vector>

class CMasternodeBenchList
{
public:
    static constexpr int64_t NOW = 1700000000;

    CMasternodeBenchList(int nChainLength, int nEntries)
    {
        EnsureCurveContexts();
        SelectParams(CBaseChainParams::REGTEST);
        SetMockedTime(NOW);
        vIndex.resize(nChainLength);
        for (int i = 0; i < nChainLength; i++) {
            vHashes.push_back(uint256(1000 + i) << 128 | uint256(i));
            vIndex[i].mapZerocoinSupply.clear();
            vIndex[i].nHeight = i;
            vIndex[i].nTime = static_cast<unsigned int>(NOW - 60 * (nChainLength - i));
            vIndex[i].pprev = i ? &vIndex[i - 1] : nullptr;
            vIndex[i].phashBlock = &vHashes.back();
            vIndex[i].BuildSkip();
        }
        {
            LOCK(cs_main);
            for (CBlockIndex& index : vIndex)
                mapBlockIndex[index.GetBlockHash()] = &index;
            chainActive.SetTip(&vIndex.back());
            ClearScoreBlockHashes();
        }
        masternodeMan.Clear();
        key.MakeNewKey(true);
        for (int i = 0; i < nEntries; i++) {
            CMasternode mn;
            mn.vin = CTxIn(COutPoint(uint256(i + 1) << 64, i % 2));
            mn.pubKeyCollateralAddress = key.GetPubKey();
            mn.pubKeyMasternode = key.GetPubKey();
            mn.fSkipCollateralTest = true;
            mn.sigTime = NOW - 20000;
            mn.lastPing.vin = mn.vin;
            mn.lastPing.blockHash = uint256(1);
            mn.lastPing.sigTime = NOW;
            mn.nCachedAge = 100000;
            mn.nCachedAgeHeight = nChainLength - 1;
            masternodeMan.Add(mn);
            vVins.push_back(mn.vin);
        }
    }
    ~CMasternodeBenchList()
    {
        masternodeMan.Clear();
        LOCK(cs_main);
        ClearScoreBlockHashes();
        chainActive.SetTip(nullptr);
        for (CBlockIndex& index : vIndex)
            mapBlockIndex.erase(index.GetBlockHash());
        SetMockedTime(0);
    }

    int Tip() const { return static_cast<int>(vIndex.size()) - 1; }

    std::vector<CTxIn> vVins;
    CKey key; // every entry's keys

private:
    std::deque<uint256> vHashes;
    std::vector<CBlockIndex> vIndex;
};

#endif // ZELQUENT_BENCH_MASTERNODEBENCHLIST_H
