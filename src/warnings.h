#ifndef ZELQUENT_WARNINGS_H
#define ZELQUENT_WARNINGS_H

#include <string>

/**
 * The node's warning text for strFor: "statusbar" (the run-time warning at priority
 * 1000, a large fork or heavier invalid chain at 2000, an alert that applies to this node
 * above that priority) or "rpc" (only -testsafemode and the fork warnings, never alerts
 * or the run-time warning; a non-empty RPC text puts the RPC interface into safe mode).
 * Any other selector is a programming error and stops the program. Takes no lock of the
 * chain; the alert store's lock is held while its alerts are read.
 */
std::string GetWarnings(const std::string& strFor);

#endif // ZELQUENT_WARNINGS_H
