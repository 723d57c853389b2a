#ifndef ZELQUENT_MINERLOOP_H
#define ZELQUENT_MINERLOOP_H

// The loop that produces this node's blocks: in stake mode on the staking thread
// ("stakemint"), in work mode on the proof-of-work miner threads that GenerateCoins
// starts and stops; and the submission of a finished block.

#include "amount.h"

#include <atomic>
#include <cstdint>

class CBlock;
class CReserveKey;
class CWallet;

/** Proof-of-work generation is on; atomic. Owner: GenerateCoins writes it (under its
 *  lock), every pass of the loop reads it; the tests between cases reset it. */
extern std::atomic<bool> fGenerateBlocks;

/** One wait step of the staking loop, in milliseconds (an interruption point). */
static const int64_t STAKE_WAIT_STEP_MS = 5000;
/** The mintable-coins answer is asked again after this many seconds... */
static const int64_t MINTABLE_RECHECK_SECONDS = 300;
/** ...or after this many while staking waits because nothing was mintable. */
static const int64_t MINTABLE_RECHECK_WAITING_SECONDS = 60;

/** What the staking loop does before it asks for a template, first reason first. */
enum class StakeTurn {
    BELOW_PROOF_OF_STAKE, //!< the tip is below the last proof-of-work height: sleep a step
    NO_PEERS,             //!< wait: no peer is connected
    WALLET_LOCKED,        //!< wait: the wallet is encrypted and locked
    NO_MINTABLE_COINS,    //!< wait: nothing could stake
    RESERVE,              //!< wait: a positive balance not above the reserve balance
    NOT_SYNCED,           //!< wait: masternode synchronisation has not finished
    TOO_SOON,             //!< sleep a step: the tip was searched less than the hash interval ago
    SEARCH,               //!< ask for a proof-of-stake template
};

/** What the staking loop reads before each template. */
struct CStakeConditions {
    int nTipHeight = 0;
    int nLastProofOfWorkHeight = 0;
    bool fHavePeers = false;
    bool fWalletLocked = false;
    bool fHaveMintableCoins = false;
    CAmount nBalance = 0;
    CAmount nReserveBalance = 0;
    bool fMasternodeSynced = false;
    /** The tip's height has a kernel search time, nLastSearchTime. */
    bool fSearchedOnTip = false;
    int64_t nLastSearchTime = 0;
    int64_t nNow = 0;
    /** The wallet's hash interval in seconds; 0 acts as 1. */
    unsigned int nHashInterval = 0;
};

/** The staking loop's decision for one pass. */
StakeTurn GetStakeTurn(const CStakeConditions& conditions);

/** Whether a turn is one of the waits, during which the search span reads 0. */
bool IsStakeWait(StakeTurn turn);

/** Whether the mintable-coins answer of nCheckTime is to be asked again at nNow: it is
 *  more than nMaxAge seconds old, or from ahead of a clock that was set back since. */
bool IsMintableCheckDue(int64_t nNow, int64_t nCheckTime, int64_t nMaxAge);

/**
 * The loop: in stake mode (fProofOfStake) it waits until staking makes sense, asks for a
 * proof-of-stake template, signs it and submits it; in work mode it hashes proof-of-work
 * templates while fGenerateBlocks is on. A pass that got no template waits one step (the
 * staking thread, and a miner whose key pool is empty, which is logged). Returns when
 * neither mode is on at the top of a pass; otherwise leaves only by an exception (thread
 * interruption, at every wait step and after every hashing run).
 */
void ZELQuentMiner(CWallet* pwallet, bool fProofOfStake);

/** The staking thread's body: the loop in stake mode on the process's wallet until it is
 *  interrupted; every exception is logged and ends the thread. */
void ThreadStakeMinter();

/** A proof-of-work miner thread's body: the loop in work mode; exceptions are logged. */
void ThreadZELQuentMiner(CWallet* pwallet);

/**
 * Switches proof-of-work generation: interrupts the running miner threads and waits for
 * them to end, then starts nThreads new ones on pwallet when fGenerate (a negative count
 * is the network's default, else one per processor thread). GenerateCoins(false, nullptr,
 * 0) stops them all; shutdown calls it before the wallet goes. Serialised by a lock of
 * its own, so two callers never start two groups.
 */
void GenerateCoins(bool fGenerate, CWallet* pwallet, int nThreads);

/**
 * Submits a finished block on the tip it was built on: false ("generated block is
 * stale") when the tip moved, and then the reserved key stays reserved. Otherwise keeps
 * the key, announces the block to the wallet and the listeners, hands it to block
 * processing and, when accepted, queues it for every connected peer.
 */
bool ProcessBlockFound(const CBlock* pblock, CWallet& wallet, CReserveKey& reservekey);

/**
 * The proof-of-work hash meter after a hashing run of nHashes: starts the measurement on
 * the first run, otherwise counts and, more than 4 s after the start, updates the rate
 * (once per period across threads) and restarts the measurement.
 */
void CountHashes(int64_t nHashes);

/** The miner threads joined, fGenerateBlocks off, the hash meter's count and log time
 *  as at process start (the tests between cases). */
void ResetMinerLoopState();

#endif // ZELQUENT_MINERLOOP_H
