#ifndef ZELQUENT_WALLET_ZEROCOINSPENDINPUTS_H
#define ZELQUENT_WALLET_ZEROCOINSPENDINPUTS_H

// The outcome codes of a zerocoin spend and the inputs that consume the wallet's mints.
// Each input commits to the outputs of the transaction being built through their hash:
// a zero-knowledge spend proves the coin is in its denomination's accumulator and shows
// only the serial, a public spend names the mint's output and shows the coin. Input
// building is a member of CWallet (wallet.h); the callers hold cs_main and cs_wallet, and
// the builders wait at most about ten seconds for the tracker's cs_spendcache.

#include <cstdint>

/** The status of a CZerocoinSpendReceipt: the last one set is the one the caller sees. */
enum ZerocoinSpendStatus : int32_t {
    SPEND_OK = 0,
    SPEND_FAILED = 1,
    SPEND_WALLET_LOCKED = 2,
    SPEND_COMMIT_FAILED = 3,
    SPEND_BALANCE_TOO_LOW = 6,
    SPEND_SELECTION_FAILED = 7,
    SPEND_CHANGE_FAILED = 8,
    SPEND_INPUT_FAILED = 9,
    SPEND_WITNESS_FAILED = 11,
    SPEND_WITNESS_INVALID = 12,
    SPEND_VERIFY_FAILED = 13,
    SPEND_SERIAL_USED = 14,
    SPEND_TOO_LARGE = 15,
};

/** Tries for cs_spendcache, and the pause between them. */
static const int SPEND_CACHE_LOCK_TRIES = 100;
static const int SPEND_CACHE_LOCK_PAUSE_MILLIS = 100;

#endif // ZELQUENT_WALLET_ZEROCOINSPENDINPUTS_H
