#ifndef ZELQUENT_WALLET_WALLETFLUSH_H
#define ZELQUENT_WALLET_WALLETFLUSH_H

// The wallet flush thread: soon after the wallet stops changing it writes the wallet's
// changes from the environment's logs to the wallet file, so the file on disk holds all
// its data (still tied to the logs: shutdown, backups and rewrites detach it).

#include <string>

/**
 * The thread body ("zelquent-wallet"): at most once per process, and not at all with
 * -flushwallet=0. Every 500 ms: when the write counter changed and has been quiet for two
 * seconds and the attached wallet file has no live handle, checkpoints the environment.
 * Ends at an interruption of the thread.
 */
void ThreadFlushWallet(const std::string& strWalletFile);
/** The loop alone, without the once-only flag and the option (tests run it). */
void RunWalletFlushLoop(const std::string& strWalletFile);
/** One flush of the loop, when the environment's lock is free and the wallet file is
 *  attached without a live handle; whether it flushed. */
bool FlushWalletFileIfIdle(const std::string& strWalletFile);
/** Forgets that the thread ran, so a test can start it again. */
void ResetWalletFlushOnceForTests();

#endif // ZELQUENT_WALLET_WALLETFLUSH_H
