#include "initseams.h"

#include "blockrecords.h"
#include "rpc/server.h"
#include "rpccommandlist.h"
#include "txmempool.h"
#include "wallet/walletseam.h"

void InstallSeams()
{
    // Transaction lookups (getrawtransaction among them) find memory-pool transactions.
    SetMempoolTxSource(&ProcessMemPoolTxSource());
    // The HTTP handler and help run commands from the daemon's table.
    SetRPCTable(&DaemonRPCTable());

    // LATER(p2p): the peer network, the peer states, the network clock and the alert store.
    // LATER(zzelq): the zerocoin start-up, chain source, accumulators, checks, stake-spend
    // checks and block state.
    // LATER(masternode): the block payee filler, block hooks, payment rules, spork source,
    // lock requests, locked outpoints and mixing broadcasts.
    // Commands and validation reach the wallet through its seam; phase 5 enables it and
    // publishes the wallet once loaded.
    SetWalletInterface(&walletSeam);
}
