#include "initseams.h"

#include "blockrecords.h"
#include "rpc/server.h"
#include "rpccommandlist.h"
#include "timedata.h"
#include "txmempool.h"
#include "zzelq/zerocoinchainstate.h"

void InstallSeams()
{
    // Transaction lookups (getrawtransaction among them) find memory-pool transactions.
    SetMempoolTxSource(&ProcessMemPoolTxSource());
    // The HTTP handler and help run commands from the daemon's table.
    SetRPCTable(&DaemonRPCTable());
    // Block, stake and address times follow the median offset that peers report.
    SetNetworkTimeSource(&PeerTimeSource());

    // LATER(p2p): the peer network, the peer states and the alert store.
    // The zerocoin chain state: checks, block state, accumulators, chain source, stake-spend
    // checks and start-up repairs, before the block index loads.
    zzelq::InstallZerocoinChainState();
    // LATER(masternode): the block payee filler, block hooks, payment rules, spork source,
    // lock requests, locked outpoints and mixing broadcasts.
    // LATER(wallet): the wallet interface.
}
