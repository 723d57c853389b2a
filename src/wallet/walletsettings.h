#ifndef ZELQUENT_WALLET_WALLETSETTINGS_H
#define ZELQUENT_WALLET_WALLETSETTINGS_H

// The wallet's process-wide settings that its commands report.

#include "amount.h"
#include "feerate.h"

#include <atomic>
#include <cstdint>

/** The defaults of -mintxfee (per 1,000 bytes) and -maxtxfee. */
static const CAmount DEFAULT_MIN_TRANSACTION_FEE = 10000;
static const CAmount DEFAULT_MAXIMUM_TRANSACTION_FEE = 1 * COIN;

/**
 * The fee rate the user asked for (-paytxfee). Owner: start-up sets it before the servers
 * start; settxfee changes it under cs_main and cs_wallet; the tests between cases reset it
 * (ResetWalletSettings).
 */
extern CFeeRate payTxFee;
/**
 * Whether automatic minting also converts the wallet's automint addresses
 * (-enableautoconvertaddress). Owner: start-up sets it; enableautomintaddress changes it;
 * the tests between cases reset it. Atomic.
 */
extern std::atomic<bool> fEnableAutoConvertAddress;

// The automatic zerocoin minting settings: the share of a reward to mint
// (-zeromintpercentage, 1 to 100, default 10) and the preferred denomination
// (-preferredDenom, 0 for none). No path of the wallet mints automatically, so nothing
// reads them after start-up. Owner: start-up sets them (ReadZeromintSettings); the tests
// between cases reset them (ResetWalletSettings). Atomic.
extern std::atomic<int> nZeromintPercentage;
extern std::atomic<unsigned int> nPreferredDenom;

/** -zeromintpercentage's value: above 100 it is 100, below 1 it is 1. */
int ClampZeromintPercentage(int64_t nPercentage);

/** -preferredDenom's value as a 32-bit number when that is 0 or a zerocoin denomination;
 *  any other is logged ("-preferredDenom: invalid denomination parameter") and gives 0. */
unsigned int CheckPreferredDenom(int64_t nDenom);

/** Start-up: reads -zeromintpercentage and -preferredDenom into the two settings. */
void ReadZeromintSettings();

// The fee settings of transaction creation. Owner: start-up sets them before the servers
// start (-mintxfee, -maxtxfee, -txconfirmtarget, -sendfreetransactions); constant after
// start-up; the tests between cases reset them (ResetWalletSettings).
/** Fallback rate when the pool has no estimate (10,000 per kB). */
extern CFeeRate minTxFee;
/** Upper bound of a computed fee (1 coin). Atomic. */
extern std::atomic<CAmount> maxTxFee;
/** Blocks for the fee and priority estimates (1). Atomic. */
extern std::atomic<unsigned int> nTxConfirmTarget;
/** Zero-fee transactions of high enough priority are allowed (off). Atomic. */
extern std::atomic<bool> fSendFreeTransactions;
/** A positive pay rate is paid for at least 1,000 bytes (on). Atomic. */
extern std::atomic<bool> fPayAtLeastCustomFee;

/** The settings as the process starts (the tests between cases). */
void ResetWalletSettings();

#endif // ZELQUENT_WALLET_WALLETSETTINGS_H
