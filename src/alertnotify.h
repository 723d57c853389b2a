#ifndef ZELQUENT_ALERTNOTIFY_H
#define ZELQUENT_ALERTNOTIFY_H

#include <string>

/**
 * The operator's -alertnotify hook, run for an alert that applies to this node and for
 * the node's own fork and version warnings. The command text is the operator's and runs
 * through the shell as written; the message is not: it may come from a peer, and the
 * warning texts carry quotes of their own. So it is cut down to letters, digits and
 * " .,;-_/:?@()" (no quote of any kind, no "$", "`" or "\") and put in single quotes,
 * inside which the shell interprets nothing. CAlert::Notify is this helper.
 */

/** The command for one message: every "%s" of the template replaced by the quoted,
 *  filtered message. Nothing else of the template is touched. */
std::string FormatAlertNotifyCommand(const std::string& strTemplate, const std::string& strMessage);

/** Runs -alertnotify (read now) for the message: on a detached thread of its own when
 *  fThread, else on this thread. Nothing when the option is empty. */
void AlertNotify(const std::string& strMessage, bool fThread);

#endif // ZELQUENT_ALERTNOTIFY_H
