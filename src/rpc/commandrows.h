#ifndef ZELQUENT_RPC_COMMANDROWS_H
#define ZELQUENT_RPC_COMMANDROWS_H

#include "rpc/server.h"

#include <vector>

/**
 * The RPC layer's command rows: the table's own commands (help, stop) and the node
 * commands, each with category, name, handler and the three flags (safe mode allowed,
 * thread safe, needs the wallet). The node layer puts them in command-list order beside
 * the rows of the layers above this one.
 */
std::vector<CRPCCommand> RPCLayerCommandRows();

#endif // ZELQUENT_RPC_COMMANDROWS_H
