#ifndef ZELQUENT_MASTERNODE_MASTERNODESETTINGS_H
#define ZELQUENT_MASTERNODE_MASTERNODESETTINGS_H

// The options the masternode network reads from start-up. Guard: atomics. Owner: start-up
// sets them before the network threads run; the tests between cases put them back to
// the values below.

#include <atomic>
#include <string>

/** -litemode: the node runs none of the masternode network (its message handlers ignore
 *  every command). Default false. */
extern std::atomic<bool> fLiteMode;
/** -masternode: this node runs a masternode. Default false. */
extern std::atomic<bool> fMasterNode;
/** -enablezeromint: automatic zerocoin minting. Default true. */
extern std::atomic<bool> fEnableZeromint;

/** -masternodeaddr: the address and port this masternode announces; empty for none.
 *  Guard: constant after start-up, which sets it before the network threads run; the
 *  tests between cases empty it. */
extern std::string strMasterNodeAddr;

#endif // ZELQUENT_MASTERNODE_MASTERNODESETTINGS_H
