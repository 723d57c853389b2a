#include "loadblockindex.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include <boost/thread/thread.hpp>

#include "blockfiles.h"
#include "blocktree.h"
#include "blocktreedb.h"
#include "chainstate.h"
#include "checkpoints.h"
#include "coins.h"
#include "logging.h"
#include "pow.h"
#include "utiltime.h"

namespace {

/** Derives what the records do not store, parents first. */
void DeriveIndexFields() EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    std::vector<std::pair<int, CBlockIndex*>> vSortedByHeight;
    vSortedByHeight.reserve(mapBlockIndex.size());
    for (const auto& item : mapBlockIndex)
        vSortedByHeight.emplace_back(item.second->nHeight, item.second);
    std::sort(vSortedByHeight.begin(), vSortedByHeight.end(),
              [](const std::pair<int, CBlockIndex*>& a, const std::pair<int, CBlockIndex*>& b) {
                  return a.first < b.first;
              });

    for (const auto& item : vSortedByHeight) {
        CBlockIndex* pindex = item.second;
        CBlockIndex* pprev = pindex->pprev;
        pindex->nChainWork = (pprev != nullptr ? pprev->nChainWork : uint256()) + GetBlockProof(*pindex);
        if (pindex->nStatus & BLOCK_HAVE_DATA) {
            if (pprev == nullptr) {
                pindex->nChainTx = pindex->nTx;
            } else if (pprev->nChainTx != 0) {
                pindex->nChainTx = pprev->nChainTx + pindex->nTx;
            } else {
                pindex->nChainTx = 0;
                mapBlocksUnlinked.insert(std::make_pair(pprev, pindex));
            }
        }
        if (pindex->IsValid(BLOCK_VALID_TRANSACTIONS) && (pindex->nChainTx != 0 || pprev == nullptr))
            setBlockIndexCandidates.insert(pindex);
        if ((pindex->nStatus & BLOCK_FAILED_MASK) &&
            (pindexBestInvalid == nullptr || pindexBestInvalid->nChainWork < pindex->nChainWork))
            pindexBestInvalid = pindex;
        if (pprev != nullptr)
            pindex->BuildSkip();
        if (pindex->IsValid(BLOCK_VALID_TREE) &&
            (pindexBestHeader == nullptr || CBlockIndexWorkComparator()(pindexBestHeader, pindex)))
            pindexBestHeader = pindex;
    }
}

/** Reads the records of the block files in use and of any written beyond them. */
void LoadBlockFileInfo()
{
    LOCK(cs_LastBlockFile);
    int nLast = 0;
    pblocktree->ReadLastBlockFile(nLast);
    nLastBlockFile = nLast;
    vBlockFileInfo.assign(nLastBlockFile + 1, CBlockFileInfo());
    LogFormatted("%s: last block file = %i\n", "LoadBlockIndexDB", nLastBlockFile);
    for (int nFile = 0; nFile <= nLastBlockFile; nFile++)
        pblocktree->ReadBlockFileInfo(nFile, vBlockFileInfo[nFile]);
    LogFormatted("%s: last block file info: %s\n", "LoadBlockIndexDB", vBlockFileInfo[nLastBlockFile].ToString());
    for (int nFile = nLastBlockFile + 1;; nFile++) {
        CBlockFileInfo info;
        if (!pblocktree->ReadBlockFileInfo(nFile, info))
            break;
        vBlockFileInfo.push_back(info);
    }
}

/** Whether every blk file that holds block data can be opened. */
bool BlockFilesPresent() EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    LogFormatted("Checking all blk files are present...\n");
    std::set<int> setBlkDataFiles;
    for (const auto& item : mapBlockIndex)
        if (item.second->nStatus & BLOCK_HAVE_DATA)
            setBlkDataFiles.insert(item.second->nFile);
    for (int nFile : setBlkDataFiles) {
        FILE* file = OpenDiskFile(CDiskBlockPos(nFile, 0), "blk", true);
        if (file == nullptr)
            return false;
        fclose(file);
    }
    return true;
}

} // namespace

bool LoadBlockIndexDB()
{
    AssertLockHeld(cs_main);
    if (!pblocktree->LoadBlockIndexGuts())
        return false;
    boost::this_thread::interruption_point();

    DeriveIndexFields();
    LoadBlockFileInfo();
    if (!BlockFilesPresent())
        return false;

    bool fLastShutdownPrepared = true;
    pblocktree->ReadFlag("shutdown", fLastShutdownPrepared);
    LogFormatted("%s: Last shutdown was prepared: %s\n", "LoadBlockIndexDB", fLastShutdownPrepared ? 1 : 0);

    bool fReindexMarker = false;
    pblocktree->ReadReindexing(fReindexMarker);
    if (fReindexMarker)
        fReindex = true;

    bool fTxIndexStored = fTxIndex;
    pblocktree->ReadFlag("txindex", fTxIndexStored);
    fTxIndex = fTxIndexStored;
    LogFormatted("LoadBlockIndexDB(): transaction index %s\n", fTxIndexStored ? "enabled" : "disabled");

    pblocktree->WriteFlag("shutdown", false);

    CBlockIndex* pindexBest = LookupBlockIndex(pcoinsTip->GetBestBlock());
    if (pindexBest == nullptr)
        return true;
    chainActive.SetTip(pindexBest);
    PruneBlockIndexCandidates();
    const CBlockIndex* pindexTip = chainActive.Tip();
    LogFormatted("LoadBlockIndexDB(): hashBestChain=%s height=%d date=%s progress=%f\n",
                 pindexTip->GetBlockHash().ToString(), chainActive.Height(),
                 FormatDateTime("%Y-%m-%d %H:%M:%S", pindexTip->GetBlockTime()), GuessVerificationProgress(pindexTip));
    return true;
}

bool LoadBlockIndexUnlessReindex()
{
    if (fReindex)
        return true;
    return LoadBlockIndexDB();
}
