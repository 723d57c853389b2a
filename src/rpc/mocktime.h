#ifndef ZELQUENT_RPC_MOCKTIME_H
#define ZELQUENT_RPC_MOCKTIME_H

#include <univalue.h>

/** setmocktime: sets the mock clock (utiltime.h) on the networks that mine on demand; 0
 *  returns to the system clock. A handler of the command table (RPCHandlerFn). */
UniValue setmocktime(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_RPC_MOCKTIME_H
