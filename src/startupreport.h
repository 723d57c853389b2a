#ifndef ZELQUENT_STARTUPREPORT_H
#define ZELQUENT_STARTUPREPORT_H

#include <string>
#include <system_error>

/**
 * How start-up reports what stops it and what it tolerates. Both reports go to the
 * message-box signal of the UI hub (the daemon's console handler prints "Error: text"
 * or "Warning: text" to standard error and the log); the text is finished by the
 * caller and is never used as a format.
 */

/** Reports an error that ends start-up; returns false for the caller to return. */
bool StartupError(const std::string& strText);

/** Reports a tolerated condition; returns true, start-up goes on. */
bool StartupWarning(const std::string& strText);

/** The error of a start-up that ran out of memory (what failed to get it, in strWhat):
 *  that is no damage, nothing is set aside for it, and more memory mends it. */
std::string OutOfMemoryText(const std::string& strWhat);
/** Whether a system error is a shortage of memory (or of what a new thread needs). */
bool IsResourceShortage(const std::error_code& code);

/**
 * The self-tests run once, right after the elliptic-curve library is started: the
 * curve's own sign-and-verify test (which reports its failure), then the memory copy
 * and the standard library (which do not). Stops at the first failure; the caller
 * answers false with its own fatal error.
 */
bool StartupSanityCheck();

#endif // ZELQUENT_STARTUPREPORT_H
