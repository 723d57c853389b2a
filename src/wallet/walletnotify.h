#ifndef ZELQUENT_WALLET_WALLETNOTIFY_H
#define ZELQUENT_WALLET_WALLETNOTIFY_H

// The -walletnotify commands: one worker thread runs them in order from a bounded queue,
// so a rescan that adds thousands of transactions starts no thread per transaction.

#include "uint256.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class CWalletNotifier
{
public:
    /** Commands waiting beyond this many are dropped (logged). */
    static const size_t MAX_QUEUED = 1000;

    CWalletNotifier() = default;
    ~CWalletNotifier() { Stop(); }
    CWalletNotifier(const CWalletNotifier&) = delete;
    CWalletNotifier& operator=(const CWalletNotifier&) = delete;

    /** Queues strCommand with every "%s" replaced by the id in hex (the only text put in);
     *  starts the worker ("zelquent-walletnotify") on first use. */
    void Notify(const std::string& strCommand, const uint256& txid);
    /** Drops what waits, lets a running command finish and joins the worker; later
     *  notifications are dropped. */
    void Stop();
    /** Waits until nothing is queued or running (tests). */
    void WaitIdle();

private:
    void Run();

    std::mutex mutex;
    std::condition_variable cvWork;
    std::condition_variable cvIdle;
    std::deque<std::string> queue;
    bool fRunning = false;
    bool fStopped = false;
    bool fBusy = false;
    std::thread worker;
};

/** The command with every "%s" replaced by the transaction id as 64 lower-case hex digits. */
std::string WalletNotifyCommand(const std::string& strCommand, const uint256& txid);

#endif // ZELQUENT_WALLET_WALLETNOTIFY_H
