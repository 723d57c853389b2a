#ifndef ZELQUENT_HTTPRPC_H
#define ZELQUENT_HTTPRPC_H

#include "allocators.h"

#include <string>

class HTTPRequest;

/**
 * JSON-RPC over HTTP: the handler of "/" (POST only), HTTP Basic authentication against
 * the configured user and password or the cookie, the status of each reply, and the RPC
 * timers on the HTTP event loop.
 *
 * A refused login is answered 401 after 250 ms by the event loop, not by a sleeping
 * worker; at most a few such refusals wait at a time, and further ones are closed without
 * an answer, so wrong passwords can neither hold the workers nor pile up.
 */

/** Sets the credentials up (a new cookie without -rpcpassword), registers "/" and the timer factory. */
bool StartHTTPRPC();
void InterruptHTTPRPC();
/** Unregisters "/" and withdraws and deletes the timer factory. */
void StopHTTPRPC();

/** The handler of "/"; true when a 200 reply was written. */
bool HandleJSONRPCRequest(HTTPRequest* req, const std::string& strPath);

/**
 * Whether an Authorization header value carries the configured credentials: the scheme
 * exactly "Basic ", then strict base64 (blanks around it allowed) of "user:password",
 * compared in time that does not depend on where a difference lies.
 */
bool CheckRPCAuthorization(const std::string& strAuth);

#endif // ZELQUENT_HTTPRPC_H
