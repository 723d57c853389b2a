#ifndef ZELQUENT_MASTERNODE_RPCMASTERNODELOCAL_H
#define ZELQUENT_MASTERNODE_RPCMASTERNODELOCAL_H

#include <univalue.h>

/**
 * The operator's commands for the local masternode and the masternode tools: its status
 * (getmasternodestatus, masternodedebug), masternode.conf (listmasternodeconf), the
 * wallet's collateral outputs (getmasternodeoutputs), a new masternode key
 * (createmasternodekey), a connection to a masternode (masternodeconnect) and the mixing
 * pool (getpoolinfo). Category "zelquent"; none needs the wallet to be loaded.
 */

UniValue getmasternodestatus(const UniValue& params, bool fHelpOnly);
UniValue masternodedebug(const UniValue& params, bool fHelpOnly);
UniValue listmasternodeconf(const UniValue& params, bool fHelpOnly);
UniValue getmasternodeoutputs(const UniValue& params, bool fHelpOnly);
UniValue createmasternodekey(const UniValue& params, bool fHelpOnly);
UniValue masternodeconnect(const UniValue& params, bool fHelpOnly);
UniValue getpoolinfo(const UniValue& params, bool fHelpOnly);

#endif // ZELQUENT_MASTERNODE_RPCMASTERNODELOCAL_H
