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
 * The method and the credentials are checked on the event loop, before the request takes
 * a place in the work queue, so wrong passwords never crowd out the right ones. A refused
 * login is answered 401 by a timer of the loop, not by a sleeping worker, 250 ms after its
 * turn: 32 refusals are in their delay at a time, 32 more wait for a turn, and further ones
 * are closed without an answer, so wrong passwords can neither hold the workers nor pile
 * up; a connection waiting for its 401 gives way to a new one at -rpcmaxconnections.
 */

/** Sets the credentials up (a new cookie without -rpcpassword), registers "/" and the timer factory. */
bool StartHTTPRPC();
void InterruptHTTPRPC();
/** Unregisters "/" and withdraws and deletes the timer factory. */
void StopHTTPRPC();

/** The handler of "/", for the requests the loop's check let through; true when a 200
 *  reply was written. */
bool HandleJSONRPCRequest(HTTPRequest* req, const std::string& strPath);

/**
 * Whether an Authorization header value carries the configured credentials: the scheme
 * exactly "Basic ", then strict base64 (blanks around it allowed) of "user:password",
 * compared in time that does not depend on where a difference lies.
 */
bool CheckRPCAuthorization(const std::string& strAuth);

#endif // ZELQUENT_HTTPRPC_H
