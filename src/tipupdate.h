#ifndef ZELQUENT_TIPUPDATE_H
#define ZELQUENT_TIPUPDATE_H

// The node's view of its own position as the tip moves: the tip update with its log line
// and obsolete-version warning, and the detection of large forks and of invalid chains
// with more work than the tip. The fork state lives in chainstate.h (pindexBestForkTip,
// pindexBestForkBase, fLargeWorkForkFound, fLargeWorkInvalidChainFound, pindexBestInvalid);
// whether the node is still catching up is IsInitialBlockDownload (initialblockdownload.h).

#include "chainlocks.h"

class CBlockIndex;

/** A fork tip this many blocks or more below the active height is no longer a fork. */
static const int FORK_TIP_HORIZON = 72;
/** A fork counts once its work since the fork point exceeds this many blocks' work... */
static const unsigned int FORK_WORK_BLOCKS = 7;
/** ...and an invalid chain once it leads the tip by this many blocks' work. */
static const unsigned int INVALID_CHAIN_LEAD_BLOCKS = 6;
/** More than half of this many blocks above this version: this version is obsolete. */
static const int UPGRADE_WINDOW_BLOCKS = 100;
static const int UPGRADE_CHECK_VERSION = 5;

/**
 * Makes pindexNew the active tip, called once the chain-state coins match it: stamps
 * nTimeBestReceived, counts a memory-pool update, logs the new tip, wakes the waiters on
 * cvBlockChange and, outside initial download, warns once per process (run-time warning
 * and -alertnotify) when more than half of the last 100 blocks carry a newer version.
 */
void UpdateTip(CBlockIndex* pindexNew) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Lets UpdateTip warn once more, as at process start (the tests between cases). Takes
 *  cs_main itself. */
void ResetObsoleteVersionWarning();

/**
 * Outside initial download: forgets a fork tip that fell FORK_TIP_HORIZON blocks behind,
 * then raises fLargeWorkForkFound for a remembered fork or fLargeWorkInvalidChainFound
 * for an invalid chain leading by INVALID_CHAIN_LEAD_BLOCKS blocks' work (running
 * -alertnotify when a fork is first found), or clears both when neither remains.
 */
void CheckForkWarningConditions() EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** Remembers pindexNewForkTip as the largest fork when it is higher than the one known,
 *  recent, and more than FORK_WORK_BLOCKS blocks' work past its fork point; then checks. */
void CheckForkWarningConditionsOnNewFork(CBlockIndex* pindexNewForkTip) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** A block was found invalid: remembered as pindexBestInvalid when it has the most work,
 *  logged with the tip, then the fork warnings are checked. */
void InvalidChainFound(CBlockIndex* pindexNew) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_TIPUPDATE_H
