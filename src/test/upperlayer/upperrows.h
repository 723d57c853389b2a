#ifndef ZELQUENT_TEST_UPPERLAYER_UPPERROWS_H
#define ZELQUENT_TEST_UPPERLAYER_UPPERROWS_H

#include "rpc/server.h"

#include <vector>

/**
 * The command rows of a test layer above the RPC layer, exported the way the masternode
 * and wallet layers will export theirs, with stand-in handlers that answer their own
 * names: "control"/"getinfo" (flags 100), which the command list puts before the RPC
 * layer's help, a masternode command ("zelquent"/"mnsync", 110) and a wallet command
 * ("wallet"/"getbalance", 001).
 */
std::vector<CRPCCommand> UpperLayerCommandRows();

#endif // ZELQUENT_TEST_UPPERLAYER_UPPERROWS_H
