#ifndef ZELQUENT_RPC_AUTHCOOKIE_H
#define ZELQUENT_RPC_AUTHCOOKIE_H

#include "allocators.h"

#include <boost/filesystem/path.hpp>

/**
 * The RPC authentication cookie: without a configured RPC password the daemon makes a
 * random one at every start and writes it to a file that only its own user can read.
 *
 * File format: exactly "__cookie__:" followed by the password, 32 random bytes in
 * standard base64 (44 characters, the last "="), 55 characters, no line end. Mode 0600.
 * The file is written to a fresh temporary file beside it, synced and renamed into
 * place, so neither an old file's mode nor a symbolic link at the path is ever reused.
 */

/** The user name of cookie credentials. */
extern const char* const COOKIEAUTH_USER;

/** -rpccookiefile (default ".cookie"); a relative path lies in the network's data directory. */
boost::filesystem::path GetAuthCookieFile();

/** Makes a new password and writes the cookie file; false (logged) when it cannot be written. */
bool GenerateAuthCookie(LockedString* pstrCookieOut);

/** The first line of the cookie file; false when the file cannot be opened. */
bool GetAuthCookie(LockedString* pstrCookieOut);

/** Removes the cookie file; a failure is only logged. */
void DeleteAuthCookie();

#endif // ZELQUENT_RPC_AUTHCOOKIE_H
