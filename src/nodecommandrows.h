#ifndef ZELQUENT_NODECOMMANDROWS_H
#define ZELQUENT_NODECOMMANDROWS_H

#include "rpc/server.h"

#include <vector>

/**
 * The node layer's command rows (category, name, handler, safe mode allowed, thread safe,
 * needs the wallet): the commands that read several layers at once.
 */
std::vector<CRPCCommand> NodeLayerCommandRows();

#endif // ZELQUENT_NODECOMMANDROWS_H
