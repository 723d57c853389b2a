#ifndef ZELQUENT_RPC_BLOCKWAIT_H
#define ZELQUENT_RPC_BLOCKWAIT_H

#include <univalue.h>

/**
 * The block-wait commands (category "hidden"): each sleeps on cond_notifiedBlock
 * (rpc/blockchange.h) until its condition holds, its time-out in milliseconds passes (0:
 * none) or the RPC layer stops running, then reports the latest notified block as
 * {"hash", "height"}. They hold cs_notifiedBlock alone while they wait, never cs_main.
 */

UniValue waitfornewblock(const UniValue& params, bool fHelpOnly);
UniValue waitforblock(const UniValue& params, bool fHelpOnly);
UniValue waitforblockheight(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_RPC_BLOCKWAIT_H
