#ifndef ZELQUENT_ALERTNOTIFY_H
#define ZELQUENT_ALERTNOTIFY_H

#include <cstddef>
#include <string>

/**
 * The operator's -alertnotify hook, run for an alert that applies to this node and for
 * the node's own fork and version warnings. The command text is the operator's and runs
 * through the shell as written; the message is not: it may come from a peer, and the
 * warning texts carry quotes of their own. So it is cut down to letters, digits and
 * " .,;-_/:?@()" (no quote of any kind, no "$", "`" or "\") and put in single quotes,
 * inside which the shell interprets nothing. CAlert::Notify is this helper.
 */

/** The most commands waiting for the notify worker; a further one is dropped and logged. */
static const size_t MAX_ALERT_NOTIFY_QUEUE = 16;

/** The command for one message: every "%s" of the template replaced by the quoted,
 *  filtered message. Nothing else of the template is touched. */
std::string FormatAlertNotifyCommand(const std::string& strTemplate, const std::string& strMessage);

/** Runs -alertnotify (read now) for the message: queued for the notify worker when
 *  fThread, else on this thread. Nothing when the option is empty. */
void AlertNotify(const std::string& strMessage, bool fThread);

/**
 * The notify worker: one joinable thread ("zelquent-notify", started by the first queued
 * command) that runs the queued commands one at a time, each through "/bin/sh -c" in a
 * process group of its own. Peers can make alerts arrive faster than commands finish, so
 * the queue is bounded. Shutdown closes it: queued commands are dropped, the running one
 * is sent SIGTERM (with its children), and the thread is joined. Commands queued after
 * that are dropped and logged.
 */
void StopAlertNotifyWorker();
/** Reopens a stopped worker's queue (the tests, between cases). */
void ReopenAlertNotifyWorker();
/** Waits up to nTimeoutMs for the queue to be empty and no command running; false on timeout. */
bool WaitForAlertNotifyIdle(int nTimeoutMs);

#endif // ZELQUENT_ALERTNOTIFY_H
