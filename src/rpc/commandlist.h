#ifndef ZELQUENT_RPC_COMMANDLIST_H
#define ZELQUENT_RPC_COMMANDLIST_H

#include "rpc/server.h"

#include <cstddef>

/**
 * Every JSON-RPC command the daemon answers, in table order: category, name, handler and
 * the three flags (safe mode allowed, thread safe, needs the wallet). Constant data,
 * initialised before anything runs; each command group adds its rows here once its
 * handlers exist.
 */
extern const CRPCCommand rpcCommandRows[];
extern const size_t nRPCCommandRows;

#endif // ZELQUENT_RPC_COMMANDLIST_H
