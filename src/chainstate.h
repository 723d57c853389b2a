#ifndef ZELQUENT_CHAINSTATE_H
#define ZELQUENT_CHAINSTATE_H

#include "amount.h"
#include "chain.h"
#include "chainlocks.h"
#include "feerate.h"
#include "limitedmap.h"
#include "script/script.h"
#include "uint256.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

class CCoinsViewCache;

/**
 * The process-wide chain state: the block index, the active chain, the tip candidates, the
 * dirty sets and the switches that start-up fills from options. All are defined together
 * in chainstate.cpp, in this order. Nothing here is built with more than an empty state
 * before main; start-up (init) fills and resets them, and the tests between cases put all
 * of them back as defined.
 *
 * The locks that guard them, cs_main first, are in chainlocks.h; the block-change
 * condition of the tip update is in blockchangecondition.h.
 *
 * Owned elsewhere, declared by their subsystems: the block-file bookkeeping
 * (vBlockFileInfo, nLastBlockFile, setDirtyFileInfo: storage, under cs_LastBlockFile), the
 * block tree, zerocoin and spork databases (storage), the memory pool and the script-check
 * queue (validation), the invalid zerocoin spends (block connection), the orphan maps,
 * the in-flight map and the per-peer records (P2P message handling), the light-client
 * witness worker (zerocoin chain state).
 */

// --- Block index and chain (owner: start-up loads them, UnloadBlockIndex empties them) -

/** Buckets by the low 64 bits of the block hash (the hashes are already uniform). */
struct BlockHasher {
    size_t operator()(const uint256& hash) const
    {
        uint64_t nLow;
        std::memcpy(&nLow, hash.begin(), sizeof(nLow));
        return static_cast<size_t>(nLow);
    }
};

typedef std::unordered_map<uint256, CBlockIndex*, BlockHasher> BlockMap;

/** Every known header. Owns the entries (heap objects whose addresses stay fixed until
 *  UnloadBlockIndex or exit); each entry's phashBlock points at its own key. */
extern BlockMap mapBlockIndex GUARDED_BY(cs_main);
/** The entry of hash in mapBlockIndex, or null when the hash is unknown. */
CBlockIndex* LookupBlockIndex(const uint256& hash) EXCLUSIVE_LOCKS_REQUIRED(cs_main);
/** The active chain. */
extern CChain chainActive GUARDED_BY(cs_main);
/** The active chain's height, -1 before it has a tip. Takes cs_main. */
int ActiveChainHeight();
/** The entry with the most chain work among all known headers. */
extern CBlockIndex* pindexBestHeader GUARDED_BY(cs_main);
/** The entry with the most chain work among those found invalid. */
extern CBlockIndex* pindexBestInvalid GUARDED_BY(cs_main);
/** Entries that may become the tip: data stored for them and all ancestors, at least as
 *  much work as the tip when added. Failed entries may remain. The best is the last. */
extern std::set<CBlockIndex*, CBlockIndexWorkComparator> setBlockIndexCandidates GUARDED_BY(cs_main);
/** Parent whose data is missing -> child whose data is stored. */
extern std::multimap<CBlockIndex*, CBlockIndex*> mapBlocksUnlinked GUARDED_BY(cs_main);
/** Entries changed since the last flush. */
extern std::set<CBlockIndex*> setDirtyBlockIndex GUARDED_BY(cs_main);
/** Block hash -> kernel hash of an accepted proof-of-stake block; read when its index
 *  entry is created. */
extern std::map<uint256, uint256> mapProofOfStake GUARDED_BY(cs_main);
/** The next sequence id for a block whose data arrives; 1 at start. */
extern uint32_t nBlockSequenceId GUARDED_BY(cs_nBlockSequenceId);
/** Which peer sent a block being processed. */
extern std::map<uint256, int> mapBlockSource GUARDED_BY(cs_main);
/** Most blocks mapRejectedBlocks holds. */
static const size_t MAX_REJECTED_BLOCKS = 5000;
/** Blocks refused for a missing masternode or budget payment or a transaction-lock
 *  conflict -> time of the first refusal (GetTimeOrMock); past MAX_REJECTED_BLOCKS the
 *  oldest goes, so that blocks peers make for nothing cannot grow it. */
extern limitedmap<uint256, int64_t> mapRejectedBlocks GUARDED_BY(cs_main);
/** Time (seconds) of the last tip change. */
extern std::atomic<int64_t> nTimeBestReceived;
/** State of the fork warnings. */
extern std::atomic<bool> fLargeWorkForkFound;
extern std::atomic<bool> fLargeWorkInvalidChainFound;
extern CBlockIndex* pindexBestForkTip GUARDED_BY(cs_main);
extern CBlockIndex* pindexBestForkBase GUARDED_BY(cs_main);
/** Download bookkeeping of message handling: peers whose header sync started, requested
 *  blocks whose headers are validated, peers preferred for download. */
extern int nSyncRequestedPeers GUARDED_BY(cs_main);
extern int nValidatedInFlight GUARDED_BY(cs_main);
extern int nPreferredSources GUARDED_BY(cs_main);

// --- Coins cache (owner: start-up's chain-state load creates it over the coins database,
//     anew on a retry; shutdown flushes and deletes it; null before and after, and
//     replaced only under cs_main) ---------------------------------------------------

extern CCoinsViewCache* pcoinsTip GUARDED_BY(cs_main);

// --- Memory pool and fees ----------------------------------------------------------

/** Minimum relay fee rate, 10,000 base units per 1,000 bytes; constant after start-up
 *  (which may set it from -minrelaytxfee). */
extern CFeeRate minRelayTxFee;
/** Transactions with zerocoin spends in the memory pool -> adjusted time of acceptance
 *  (the block assembler times one it finds missing from now); block connection erases. */
extern std::map<uint256, int64_t> mapZerocoinspends GUARDED_BY(cs_main);

// --- Staking -------------------------------------------------------------------------

/** Minimum age in seconds of a staked output; constant. */
extern unsigned int nStakeMinAge;
/** Amount kept out of staking (-reservebalance); changed at run time by the wallet. */
extern std::atomic<int64_t> nReserveBalance;

// --- Texts and scripts -------------------------------------------------------------

/** Put in front of every text message before it is hashed for signing. */
extern const std::string strMessageMagic;
/** Appended to the coinbase input script by the block assembler; empty. */
extern const CScript scriptCoinbaseFlags;

// --- Switches (start-up sets most from options) --------------------------------------

/** Block files are being imported (the import thread). */
extern std::atomic<bool> fImporting;
/** The block index is being rebuilt from the block files (-reindex; the import thread
 *  clears it). */
extern std::atomic<bool> fReindex;
/** The transaction index is kept (-txindex at first start, afterwards the stored flag). */
extern std::atomic<bool> fTxIndex;
/** -txindex when it is not given. */
static const bool DEFAULT_TXINDEX = true;
/** Bare multisignature outputs count as standard (-permitbaremultisig); constant after
 *  start-up. */
extern bool fIsBareMultisigStd;
/** Run the block-index consistency check after changes (-checkblockindex); constant
 *  after start-up. */
extern bool fCheckBlockIndex;
/** Block verification is running (start-up, wallet load, the verifychain command). */
extern std::atomic<bool> fVerifyingBlocks;
/** Alert messages are processed (-alerts); constant after start-up. */
extern bool fAcceptAlerts;
/** Coins-cache entries beyond which a flush is needed (from -dbcache); constant after
 *  start-up. */
extern unsigned int nCoinCacheSize;
/** Age in seconds of the best header beyond which the node counts as in initial block
 *  download (-maxtipage); constant after start-up. */
extern int64_t nMaxTipAge;
/** Script-check threads including the caller (-par); 0: the caller checks every script
 *  itself. Constant after start-up. */
extern int nScriptCheckThreads;
/** Set by the wallet's spend-cache clearing command, read by the spend precomputer. */
extern std::atomic<bool> fClearSpendCache;

#endif // ZELQUENT_CHAINSTATE_H
