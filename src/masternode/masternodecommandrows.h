#ifndef ZELQUENT_MASTERNODE_MASTERNODECOMMANDROWS_H
#define ZELQUENT_MASTERNODE_MASTERNODECOMMANDROWS_H

#include "rpc/server.h"

#include <vector>

/**
 * The masternode layer's command rows (category, name, handler, safe mode allowed, thread
 * safe, needs the wallet), one per built command; the node layer puts them in
 * command-list order beside the other layers' rows.
 */
std::vector<CRPCCommand> MasternodeLayerCommandRows();

#endif // ZELQUENT_MASTERNODE_MASTERNODECOMMANDROWS_H
