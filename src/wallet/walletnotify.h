#ifndef ZELQUENT_WALLET_WALLETNOTIFY_H
#define ZELQUENT_WALLET_WALLETNOTIFY_H

// The -walletnotify commands: one worker thread runs them in order from a bounded queue,
// so a rescan that adds thousands of transactions starts no thread per transaction.

#include "sync.h"
#include "uint256.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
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

    // A leaf: no other lock is taken under it, and the command runs with it released.
    CMutex csNotify;
    std::condition_variable_any cvWork;
    std::condition_variable_any cvIdle;
    std::deque<std::string> queue GUARDED_BY(csNotify);
    bool fRunning GUARDED_BY(csNotify) = false;
    bool fStopped GUARDED_BY(csNotify) = false;
    bool fBusy GUARDED_BY(csNotify) = false;
    // Started under csNotify by the first notification, joined by Stop once fStopped is set.
    std::thread worker;
};

/** The command with every "%s" replaced by the transaction id as 64 lower-case hex digits. */
std::string WalletNotifyCommand(const std::string& strCommand, const uint256& txid);

#endif // ZELQUENT_WALLET_WALLETNOTIFY_H
