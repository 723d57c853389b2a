#ifndef ZELQUENT_WALLET_WALLETCOMMANDROWS_H
#define ZELQUENT_WALLET_WALLETCOMMANDROWS_H

#include "rpc/server.h"

#include <vector>

/**
 * The wallet layer's command rows (category, name, handler, safe mode allowed, thread
 * safe, needs the wallet), one per built command; the node layer puts them in
 * command-list order beside the other layers' rows.
 */
std::vector<CRPCCommand> WalletLayerCommandRows();

#endif // ZELQUENT_WALLET_WALLETCOMMANDROWS_H
