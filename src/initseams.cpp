#include "initseams.h"

#include "blockrecords.h"
#include "rpc/server.h"
#include "rpccommandlist.h"
#include "txmempool.h"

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
    // LATER(wallet): the wallet interface.
}
