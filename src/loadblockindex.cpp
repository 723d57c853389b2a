#include "loadblockindex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <boost/thread/thread.hpp>

#include "blockfiles.h"
#include "blockrefusals.h"
#include "blocktree.h"
#include "blocktreedb.h"
#include "chainparams.h"
#include "chainstate.h"
#include "checkpoints.h"
#include "clientversion.h"
#include "coins.h"
#include "logging.h"
#include "pow.h"
#include "streams.h"
#include "utiltime.h"

namespace {

/** Logs why the stored index cannot be used as it is; false, for the caller to return. */
bool IndexInconsistent(const CBlockIndex* pindex, const char* pszWhy)
{
    return LogError("LoadBlockIndexDB(): block %s at height %d %s: the block index is damaged",
                    pindex->GetBlockHash().ToString(), pindex->nHeight, pszWhy);
}

/**
 * What the rest of the node relies on in an entry whose parent passed already: a
 * damaged or partly written database may break any of it, and deriving the fields of
 * such an entry would follow links that are not there.
 */
bool EntryConsistent(const CBlockIndex* pindex, bool fFailedAncestor) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    const CBlockIndex* pprev = pindex->pprev;
    if (pprev == nullptr) {
        // A parent without a record of its own is also an entry without a parent.
        if (pindex->GetBlockHash() != Params().HashGenesisBlock())
            return IndexInconsistent(pindex, "has a parent that is not in the index");
        if (pindex->nHeight != 0)
            return IndexInconsistent(pindex, "is the genesis block at a height other than 0");
    } else if (static_cast<int64_t>(pindex->nHeight) != static_cast<int64_t>(pprev->nHeight) + 1) {
        return IndexInconsistent(pindex, "is not one above its parent");
    }

    const uint32_t nLevel = pindex->nStatus & BLOCK_VALID_MASK;
    if (((pindex->nStatus & BLOCK_HAVE_DATA) != 0) != (pindex->nTx > 0) ||
        (nLevel >= BLOCK_VALID_TRANSACTIONS) != (pindex->nTx > 0))
        return IndexInconsistent(pindex, "has a transaction count that does not match its status");
    if (pprev != nullptr) {
        if (nLevel < BLOCK_VALID_TREE)
            return IndexInconsistent(pindex, "is not valid up to the tree");
        // Validity above the tree level builds on the parent's (the genesis entry aside).
        const uint32_t nLevelPrev = pprev->nStatus & BLOCK_VALID_MASK;
        if (pprev->pprev != nullptr && ((nLevel >= BLOCK_VALID_CHAIN && nLevelPrev < BLOCK_VALID_CHAIN) ||
                                        (nLevel >= BLOCK_VALID_SCRIPTS && nLevelPrev < BLOCK_VALID_SCRIPTS)))
            return IndexInconsistent(pindex, "is valid further than its parent");
    }
    if ((pindex->nStatus & BLOCK_FAILED_CHILD) && !(pindex->nStatus & BLOCK_FAILED_VALID) && !fFailedAncestor)
        return IndexInconsistent(pindex, "is marked as the child of a failed block without one");
    return true;
}

/** Checks each entry and derives what the records do not store, parents first. */
bool DeriveIndexFields() EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    std::vector<std::pair<int, CBlockIndex*>> vSortedByHeight;
    vSortedByHeight.reserve(mapBlockIndex.size());
    for (const auto& item : mapBlockIndex)
        vSortedByHeight.emplace_back(item.second->nHeight, item.second);
    std::sort(vSortedByHeight.begin(), vSortedByHeight.end(),
              [](const std::pair<int, CBlockIndex*>& a, const std::pair<int, CBlockIndex*>& b) {
                  return a.first < b.first;
              });

    // Entries with a block marked invalid (not only failed) at or below them.
    std::set<const CBlockIndex*> setBelowInvalid;
    for (const auto& item : vSortedByHeight) {
        CBlockIndex* pindex = item.second;
        CBlockIndex* pprev = pindex->pprev;
        const bool fFailedAncestor = pprev != nullptr && setBelowInvalid.count(pprev) != 0;
        if (!EntryConsistent(pindex, fFailedAncestor))
            return false;
        if (fFailedAncestor || (pindex->nStatus & BLOCK_FAILED_VALID))
            setBelowInvalid.insert(pindex);
        pindex->nChainWork = (pprev != nullptr ? pprev->nChainWork : uint256()) + GetBlockProof(*pindex);
        if (pprev != nullptr && pindex->nChainWork < pprev->nChainWork)
            return IndexInconsistent(pindex, "overflows the chain work");
        if (pindex->nStatus & BLOCK_HAVE_DATA) {
            if (pprev == nullptr) {
                pindex->nChainTx = pindex->nTx;
            } else if (pprev->nChainTx != 0) {
                pindex->nChainTx = pprev->nChainTx + pindex->nTx;
                if (pindex->nChainTx < pprev->nChainTx)
                    return IndexInconsistent(pindex, "overflows the chain transaction count");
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
    return true;
}

/** The number of block files on disk, counted from blk00000.dat up to the first missing. */
int CountBlockFiles()
{
    int nFiles = 0;
    while (boost::filesystem::exists(GetBlockPosFilename(CDiskBlockPos(nFiles, 0), "blk")))
        nFiles++;
    return nFiles;
}

/**
 * Reads the records of the block files in use and of any written beyond them. False
 * when the number of the last file cannot be right: below 0, or above the files on disk
 * (the last may not be written yet) and so far that its table would be absurdly large.
 */
bool LoadBlockFileInfo()
{
    LOCK(cs_LastBlockFile);
    int nLast = 0;
    pblocktree->ReadLastBlockFile(nLast);
    const int nFilesOnDisk = CountBlockFiles();
    if (nLast < 0 || nLast > nFilesOnDisk + 1)
        return LogError("LoadBlockIndexDB(): the last block file is recorded as %d with %d block files on disk: "
                        "the block index is damaged",
                        nLast, nFilesOnDisk);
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
    return true;
}

/** Logs a loss of the index that a reindex mends; strError tells the user so. */
bool RefuseWithoutReindex(const std::string& strWhy, std::string& strError)
{
    strError = strWhy + "; start with -reindex to rebuild the block index from the block files";
    return LogError("LoadBlockIndexDB(): %s", strError);
}

/**
 * Whether the block files hold a block besides the network's genesis block: only the
 * genesis block alone is what a first start may leave before its first flush.
 */
bool BlockFilesHoldAChain()
{
    const int nFiles = CountBlockFiles();
    if (nFiles != 1)
        return nFiles > 1;
    CDataStream ssGenesis(SER_TYPE_DISK, nClientVersionNumber);
    const CBlock& genesis = Params().GenesisBlock();
    ssGenesis << FLATDATA(Params().MessageStart())
              << static_cast<unsigned int>(genesis.GetSerializeSize(SER_TYPE_DISK, nClientVersionNumber)) << genesis;
    FILE* file = OpenBlockFile(CDiskBlockPos(0, 0), true);
    if (file == nullptr)
        return true; // it exists: what it holds is unknown
    std::vector<char> vchHead(ssGenesis.size() + sizeof(MessageStartChars));
    vchHead.resize(std::fread(vchHead.data(), 1, vchHead.size(), file));
    std::fclose(file);
    // Pre-allocated space is zeros; every record starts with the message start.
    const auto StartsRecord = [&](size_t nPos) {
        return vchHead.size() >= nPos + sizeof(MessageStartChars) &&
               std::memcmp(vchHead.data() + nPos, Params().MessageStart(), sizeof(MessageStartChars)) == 0;
    };
    if (!StartsRecord(0))
        return false;
    const bool fGenesisFirst = vchHead.size() >= ssGenesis.size() &&
                               std::memcmp(vchHead.data(), ssGenesis.data(), ssGenesis.size()) == 0;
    return !fGenesisFirst || StartsRecord(ssGenesis.size());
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

bool LoadBlockIndexDB(std::string& strError)
{
    AssertLockHeld(cs_main);
    if (!pblocktree->LoadBlockIndexGuts() || !LoadBlockRefusals())
        return false;
    boost::this_thread::interruption_point();
    // A reindex stopped before its first flush left the marker: it goes on from the files.
    bool fReindexMarker = false;
    pblocktree->ReadReindexing(fReindexMarker);
    if (mapBlockIndex.empty() && !fReindexMarker && BlockFilesHoldAChain())
        return RefuseWithoutReindex("the block files hold blocks that the block index does not know", strError);

    // Without the network's genesis block this is another network's index, which start-up
    // reports as such.
    if (!mapBlockIndex.empty() && LookupBlockIndex(Params().HashGenesisBlock()) == nullptr)
        return true;
    if (!DeriveIndexFields() || !LoadBlockFileInfo() || !BlockFilesPresent())
        return false;

    bool fLastShutdownPrepared = true;
    pblocktree->ReadFlag("shutdown", fLastShutdownPrepared);
    LogFormatted("%s: Last shutdown was prepared: %s\n", "LoadBlockIndexDB", fLastShutdownPrepared ? 1 : 0);

    if (fReindexMarker)
        fReindex = true;

    bool fTxIndexStored = fTxIndex;
    pblocktree->ReadFlag("txindex", fTxIndexStored);
    fTxIndex = fTxIndexStored;
    LogFormatted("LoadBlockIndexDB(): transaction index %s\n", fTxIndexStored ? "enabled" : "disabled");

    pblocktree->WriteFlag("shutdown", false);

    const uint256 hashBest = pcoinsTip->GetBestBlock();
    CBlockIndex* pindexBest = LookupBlockIndex(hashBest);
    if (pindexBest == nullptr) {
        if (hashBest == uint256())
            return true;
        return RefuseWithoutReindex(
            "the chain state is at block " + hashBest.ToString() + ", which the block index does not hold", strError);
    }
    if (setBlockIndexCandidates.count(pindexBest) == 0) {
        // A killed invalidation can leave the coins at a block already marked failed: it
        // stays the candidate until start-up has disconnected it (ResumeInvalidation).
        const bool fComplete = (pindexBest->nStatus & BLOCK_VALID_MASK) >= BLOCK_VALID_TRANSACTIONS &&
                               pindexBest->nChainTx != 0;
        if (!fComplete || !(pindexBest->nStatus & BLOCK_FAILED_MASK))
            return IndexInconsistent(pindexBest, "is the coins' best block but not a complete entry");
        setBlockIndexCandidates.insert(pindexBest);
    }
    chainActive.SetTip(pindexBest);
    PruneBlockIndexCandidates();
    const CBlockIndex* pindexTip = chainActive.Tip();
    LogFormatted("LoadBlockIndexDB(): hashBestChain=%s height=%d date=%s progress=%f\n",
                 pindexTip->GetBlockHash().ToString(), chainActive.Height(),
                 FormatDateTime("%Y-%m-%d %H:%M:%S", pindexTip->GetBlockTime()), GuessVerificationProgress(pindexTip));
    return true;
}

bool LoadBlockIndexUnlessReindex(std::string& strError)
{
    if (fReindex)
        return true;
    return LoadBlockIndexDB(strError);
}
