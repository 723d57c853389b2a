#ifndef ZELQUENT_MASTERNODE_RPCMNSYNC_H
#define ZELQUENT_MASTERNODE_RPCMNSYNC_H

#include <univalue.h>

/** mnsync "status"|"reset": the masternode synchronisation's state, or a restart of it. */
UniValue mnsync(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_MASTERNODE_RPCMNSYNC_H
