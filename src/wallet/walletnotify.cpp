/*
 * Runs notification commands one at a time on a single worker thread, so that Notify does not wait
 * for them to finish. Notify queues the finished command line and starts the worker on first use;
 * Run takes the oldest first. csNotify guards the queue and flags they share. Stop is final: later
 * notifications are ignored.
 */
#include "wallet/walletnotify.h"

#include "logging.h"
#include "namedthread.h"
#include "shellcommand.h"

std::string WalletNotifyCommand(const std::string& strCommand, const uint256& txid)
{
    const std::string strId = txid.GetHex();
    std::string strResult;
    size_t nPos = 0;
    while (true) {
        // In "run %s now" the match is at 4: "run " and the id are appended and the search resumes
        // at 6, so inserted text is not searched.
        const size_t nFound = strCommand.find("%s", nPos);
        if (nFound == std::string::npos)
            break;
        strResult.append(strCommand, nPos, nFound - nPos);
        strResult += strId;
        nPos = nFound + 2;
    }
    strResult.append(strCommand, nPos, std::string::npos);
    return strResult;
}

void CWalletNotifier::Notify(const std::string& strCommand, const uint256& txid)
{
    LOCK(csNotify);
    if (fStopped)
        return;
    if (queue.size() >= MAX_QUEUED) {
        LogFormatted("%s: %u commands waiting, dropping the one for %s\n", "WalletNotify", queue.size(),
                     txid.GetHex());
        return;
    }
    queue.push_back(WalletNotifyCommand(strCommand, txid));
    if (!fRunning) {
        fRunning = true;
        worker = std::thread([this] { RunNamedThread("walletnotify", [this] { Run(); }); });
    }
    cvWork.notify_one();
}

void CWalletNotifier::Run()
{
    WAIT_LOCK(csNotify, lock);
    while (true) {
        while (!fStopped && queue.empty())
            cvWork.wait(lock);
        if (fStopped)
            break;
        const std::string strCommand = queue.front();
        queue.pop_front();
        // The command has left the queue, so fBusy is what keeps WaitIdle waiting while it runs
        // unlocked.
        fBusy = true;
        lock.unlock();
        runCommand(strCommand);
        lock.lock();
        fBusy = false;
        if (queue.empty())
            cvIdle.notify_all();
    }
    cvIdle.notify_all();
}

void CWalletNotifier::Stop()
{
    {
        LOCK(csNotify);
        fStopped = true;
        queue.clear();
        cvWork.notify_all();
    }
    // Joined after csNotify is released: Run must retake it to finish, so holding it here would
    // deadlock.
    if (worker.joinable())
        worker.join();
}

void CWalletNotifier::WaitIdle()
{
    WAIT_LOCK(csNotify, lock);
    while (!fStopped && (!queue.empty() || fBusy))
        cvIdle.wait(lock);
}
