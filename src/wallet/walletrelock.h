#ifndef ZELQUENT_WALLET_WALLETRELOCK_H
#define ZELQUENT_WALLET_WALLETRELOCK_H

// The deadline of a timed unlock and the "lockwallet" timer that ends it.

#include "sync.h"
#include "threadsafety.h"

#include <cstdint>

class CWallet;

/**
 * The lock of the unlock deadline. Taken after cs_wallet, before the key store's lock
 * (doc/lockorder.md).
 */
extern CCriticalSection cs_nWalletUnlockedUntil;
/**
 * Until when (seconds since 1970) a timed unlock lasts, 0 when none is pending. Owner:
 * walletpassphrase sets it, walletlock, the relock, a failed pass-phrase change and
 * shutdown set it to 0; the tests between cases reset it (ResetWalletUnlockState).
 */
extern int64_t nWalletUnlockedUntil GUARDED_BY(cs_nWalletUnlockedUntil);

/** nWalletUnlockedUntil, read under its lock. */
int64_t WalletUnlockedUntil();

/**
 * Sets the deadline to now + nSeconds and schedules the relock for then under the timer
 * name "lockwallet", replacing an earlier one. When no timer can be scheduled the wallet
 * is locked again and the deadline zeroed before the error is thrown on: an unlock
 * without its relock must not stay.
 */
void ScheduleWalletRelock(CWallet& wallet, int64_t nSeconds);

/**
 * The relock: clears the anonymize-only flag, zeroes the deadline and locks the key
 * store, unless a later unlock has scheduled its own relock since. It runs on the timer
 * loop, which must never wait: while another thread holds cs_wallet (a user of the
 * master key or the seed) it only tries that lock and comes back one second later.
 */
void RelockWallet(uint64_t nGeneration, unsigned int nAttempt);

/** Locks the wallet for good and zeroes the deadline (shutdown, walletlock). */
void LockWalletNow(CWallet& wallet);

/** The state as the process starts: no deadline, no relock pending (the tests between
 *  cases). */
void ResetWalletUnlockState();

#endif // ZELQUENT_WALLET_WALLETRELOCK_H
