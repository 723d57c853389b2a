#ifndef ZELQUENT_INITWALLET_H
#define ZELQUENT_INITWALLET_H

// Phase 5 of start-up: the wallet load. It removes the wallet's transactions with
// -zapwallettxes, loads the wallet, applies -upgradewallet, gives a new wallet its default
// key, registers the wallet as a validation listener, rescans the chain from the wallet's
// best block (or from genesis) and restores the zapped transactions' metadata. The wallet
// is published to the commands only at the end of the phase.
//
// A load that leaves the wallet corrupt, too new or half-repaired stops start-up at once:
// no later step may write to that file (the record layer refuses it anyway).

#include <string>

namespace boost {
class thread_group;
}

/** Whether start-up will load a wallet: until it is loaded, the commands that need it
 *  answer the warm-up error; with -disablewallet "Method not found". Before the servers
 *  start. */
void EnableWalletSeam(bool fDisableWallet);

/**
 * Phase 5 for the wallet file (after the chain state is loaded). False when start-up
 * must end (reported). Errors that do not end it at once (a downgrade asked, the default
 * address not written) are appended to strErrors, each with "\n", for phase 6 to report.
 */
bool AppInitWallet(const std::string& strWalletFile, bool fDisableWallet, std::string& strErrors);

/** The wallet's lines of the start-up summary: the pool, the transactions, the address
 *  book (0 without a wallet). */
void LogWalletSizes();

/** Phase 6's last step: the wallet flush thread, with a wallet. */
void StartWalletThreads(boost::thread_group& threadGroup, const std::string& strWalletFile);

/** Shutdown's first wallet step: the wallet's file is flushed (idle files detached). */
void FlushWalletAtShutdown();
/** Shutdown's last wallet steps: the notifier stopped, the wallet withdrawn from the
 *  commands, unregistered and deleted. */
void DeleteWalletAtShutdown();

#endif // ZELQUENT_INITWALLET_H
