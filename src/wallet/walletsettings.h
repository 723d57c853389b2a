#ifndef ZELQUENT_WALLET_WALLETSETTINGS_H
#define ZELQUENT_WALLET_WALLETSETTINGS_H

// The wallet's process-wide settings that its commands report.

#include "amount.h"
#include "feerate.h"

#include <atomic>

/** The defaults of -mintxfee (per 1,000 bytes) and -maxtxfee. */
static const CAmount DEFAULT_MIN_TRANSACTION_FEE = 10000;
static const CAmount DEFAULT_MAXIMUM_TRANSACTION_FEE = 1 * COIN;

/**
 * The fee rate the user asked for (-paytxfee). Owner: start-up sets it before the servers
 * start; constant after start-up until a command that changes it is built, which will take
 * cs_wallet around it; the tests between cases reset it (ResetWalletSettings).
 */
extern CFeeRate payTxFee;
/**
 * Whether automatic minting also converts the wallet's automint addresses
 * (-enableautoconvertaddress). Owner: start-up sets it; enableautomintaddress changes it;
 * the tests between cases reset it. Atomic.
 */
extern std::atomic<bool> fEnableAutoConvertAddress;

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
