#ifndef ZELQUENT_WALLET_WALLETSETTINGS_H
#define ZELQUENT_WALLET_WALLETSETTINGS_H

// The wallet's process-wide settings that its commands report.

#include "feerate.h"

#include <atomic>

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

/** The settings as the process starts (the tests between cases). */
void ResetWalletSettings();

#endif // ZELQUENT_WALLET_WALLETSETTINGS_H
