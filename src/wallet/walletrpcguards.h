#ifndef ZELQUENT_WALLET_WALLETRPCGUARDS_H
#define ZELQUENT_WALLET_WALLETRPCGUARDS_H

// What every wallet command shares: the wallet it works on, the unlock guard, the help
// note of commands that use keys, account names from parameters and account balances.

#include "allocators.h"
#include "amount.h"
#include "wallet/ismine.h"

#include <cstdint>
#include <string>

#include <univalue.h>

class COutPoint;
class CWallet;
class CWalletDB;

/**
 * The loaded wallet. The before-command hook refuses the commands that need one while
 * none is loaded, so a handler finds it; a handler reached in any other way (a help
 * listing, a test) is answered -32601 "Method not found (disabled)" instead of a crash.
 */
CWallet& RPCWallet();

/**
 * Throws -13 "Error: Please enter the wallet passphrase with walletpassphrase first."
 * while the wallet is encrypted and locked, and also while it is unlocked for staking and
 * anonymization only unless fAllowAnonymizeOnly. Takes only the key store's lock.
 */
void EnsureWalletIsUnlocked(bool fAllowAnonymizeOnly = false);

/** Throws -4 "zZELQ is currently disabled due to maintenance." while the adjusted network
 *  time is past the zerocoin maintenance spork's value. */
void EnsureZerocoinNotInMaintenance();

/** The outpoint of an object {"txid": hex, "vout": n}: -8 "Invalid parameter, expected
 *  object", "... expected hex txid" or "... vout must be positive" (0 is one). */
COutPoint OutPointFromObject(const UniValue& value);

/** The help note of the commands that use keys; empty unless a loaded wallet is
 *  encrypted, so the same command's help changes with the wallet. */
std::string HelpRequiringPassphrase();

/** The minimum depth of parameter i: 1 when it is left out. */
int MinConfParam(const UniValue& params, size_t i);

/** The account name of a text parameter; "*" is refused with -11 "Invalid account name",
 *  a value that is not text with the JSON library's error. */
std::string AccountFromValue(const UniValue& value);

/**
 * The balance of one account: what its final, mature, unconflicted transactions received
 * at a depth of at least nMinDepth, less everything they sent and paid in fees at any
 * depth, plus its accounting entries. Takes cs_main, then cs_wallet.
 */
CAmount GetAccountBalance(CWalletDB& walletdb, const std::string& strAccount, int nMinDepth,
                          const IsMineFilter& filter);
/** nSum + n, throwing std::runtime_error when the magnitude of either or of the result
 *  leaves the money range (balances may be negative). */
CAmount AddToBalance(CAmount nSum, CAmount n, const char* pszOperation);
/** The same over a handle of its own on the wallet file. */
CAmount GetAccountBalance(const std::string& strAccount, int nMinDepth, const IsMineFilter& filter);

/**
 * A secret text parameter (a pass phrase, a private key) in locked memory, room for 100
 * characters reserved first, up to the text's first NUL character. A value that is not
 * text fails with the JSON library's error.
 */
LockedString SecretParam(const UniValue& value);

/** The sum of the percentages of the wallet's multisend entries. */
uint32_t SumMultiSend();

#endif // ZELQUENT_WALLET_WALLETRPCGUARDS_H
