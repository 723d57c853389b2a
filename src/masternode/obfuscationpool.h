#ifndef ZELQUENT_MASTERNODE_OBFUSCATIONPOOL_H
#define ZELQUENT_MASTERNODE_OBFUSCATIONPOOL_H

// What remains of the mixing pool: no message hands it entries, so its state only moves
// between idle (1) and error (7) on its session timer, and it keeps the output script of
// the mixing collateral address that the collateral tests of masternode entries pay to.

#include "amount.h"
#include "primitives/transaction.h"
#include "pubkey.h"
#include "script/script.h"
#include "sync.h"

#include <string>

static const unsigned int POOL_STATE_IDLE = 1;
static const unsigned int POOL_STATE_ERROR = 7;

/** The value of a masternode collateral output: 5,000 ZELQ. */
static const CAmount MASTERNODE_COLLATERAL = 5000 * COIN;
/** What the collateral test transaction pays to the collateral script: 4,999.99 ZELQ. */
static const CAmount MASTERNODE_COLLATERAL_TEST_OUTPUT = 499999000000LL;

class CObfuscationPool
{
public:
    /** Milliseconds since 1970; tests give a clock of their own. */
    using MillisecondClock = int64_t (*)();
    explicit CObfuscationPool(MillisecondClock clockIn = nullptr) : clock(clockIn) {}

    unsigned int GetState() const;
    /** Back to idle, no entries; the state-change time is now. */
    void ClearSession();
    /** On a masternode the error state is refused. */
    void ChangeState(unsigned int nNewState);
    /** From the error state back to idle once it is 10 seconds old. */
    void Check();
    /** The session timer: 30 s on a masternode, 40 s elsewhere; does nothing on a node
     *  that neither is a masternode nor mints automatically. */
    void CheckTimeout();
    /** The new-block hook: at most one timeout check per 10 seconds. */
    void NewBlock();

    /** Sets the collateral script from a base58-check address text; false (script kept)
     *  when the text does not decode. */
    bool SetCollateralAddress(const std::string& strAddress);
    CScript GetCollateralScript() const;
    /** The collateral test transaction: vin spent to 4,999.99 ZELQ at the collateral script. */
    CMutableTransaction CollateralTestTransaction(const CTxIn& vin) const;

    /** As constructed, the state-change time 0 (the tests, between cases). */
    void Reset();

private:
    void ClearSessionLocked() EXCLUSIVE_LOCKS_REQUIRED(cs_pool);
    void ChangeStateLocked(unsigned int nNewState) EXCLUSIVE_LOCKS_REQUIRED(cs_pool);
    void CheckLocked() EXCLUSIVE_LOCKS_REQUIRED(cs_pool);
    void CheckTimeoutLocked() EXCLUSIVE_LOCKS_REQUIRED(cs_pool);
    int64_t NowMs() const;

    // Null: GetTimeMilliseconds.
    const MillisecondClock clock;

    // A leaf: block processing and the maintenance thread both drive the pool; see
    // doc/lockorder.md.
    mutable CMutex cs_pool;
    unsigned int nState GUARDED_BY(cs_pool) = POOL_STATE_IDLE;
    // Milliseconds; 0 until the first clear, so the first session timer clears at once.
    int64_t nLastStateChangeMs GUARDED_BY(cs_pool) = 0;
    int64_t nLastNewBlockTime GUARDED_BY(cs_pool) = 0;
    CScript scriptCollateral GUARDED_BY(cs_pool);
};

/**
 * The mixing pool. Guard: its own cs_pool. Owner: start-up sets the collateral address
 * (InitMixingCollateral); block processing and the maintenance thread run its timer; the
 * tests between cases reset it.
 */
extern CObfuscationPool mixingPool;

/** Start-up: starts the session timer and sets the network's mixing collateral address,
 *  whatever the outcome. */
void InitMixingCollateral(CObfuscationPool& pool);

/**
 * Whether vin spends a 5,000-ZELQ output paying to the key's id: the output at
 * vin.prevout.n of the transaction found for vin.prevout.hash (slow search allowed). Takes
 * cs_main.
 */
bool IsCollateralOfKey(const CTxIn& vin, const CPubKey& pubkey);

#endif // ZELQUENT_MASTERNODE_OBFUSCATIONPOOL_H
