#include "initseams.h"

#include "alert.h"
#include "blockrecords.h"
#include "masternode/blockpayeerules.h"
#include "masternode/budgetmanager.h"
#include "masternode/budgetmessages.h"
#include "masternode/instantlockmessages.h"
#include "masternode/instantlockstore.h"
#include "masternode/masternodeblockhooks.h"
#include "masternode/masternodemessages.h"
#include "masternode/masternodepaymentstore.h"
#include "masternode/masternodesignedtxs.h"
#include "masternode/masternodesync.h"
#include "masternode/masternodewallet.h"
#include "masternode/paymentmessages.h"
#include "masternode/sporkmanager.h"
#include "masternode/sporkmessages.h"
#include "nodepeernetwork.h"
#include "peersyncstate.h"
#include "rpc/server.h"
#include "rpccommandlist.h"
#include "timedata.h"
#include "txmempool.h"
#include "wallet/walletbudgetcollateral.h"
#include "wallet/walletmasternode.h"
#include "wallet/walletseam.h"
#include "zzelq/zerocoinchainstate.h"

void InstallSeams()
{
    // Transaction lookups (getrawtransaction among them) find memory-pool transactions.
    SetMempoolTxSource(&ProcessMemPoolTxSource());
    // The HTTP handler and help run commands from the daemon's table.
    SetRPCTable(&DaemonRPCTable());
    // Block, stake and address times follow the median offset that peers report.
    SetNetworkTimeSource(&PeerTimeSource());
    // Block processing and RPC reach the connected peers.
    SetPeerNetwork(&NodePeerNetwork());

    // Block processing reaches message handling's peer records.
    SetPeerStates(&MessagePeerStates());
    // The warning texts and message handling reach the alerts received from peers.
    SetAlertStore(&storedAlerts);
    // The zerocoin chain state: checks, block state, accumulators, chain source, stake-spend
    // checks and start-up repairs, before the block index loads.
    zzelq::InstallZerocoinChainState();
    // Every spork question is answered by the sporks this node has accepted; the peers'
    // spork messages reach the manager through the sporks slot.
    SetSporkSource(&sporkManager);
    SetMessageHandoff(HandoffSlot::Sporks, &sporkHandoff);
    // Masternode broadcasts, pings and list requests reach the list.
    SetMessageHandoff(HandoffSlot::MasternodeList, &masternodeListHandoff);
    // Memory-pool acceptance favours the transactions that listed masternodes signed.
    SetMixingBroadcasts(&masternodeSignedTxs);
    // The payment rules ask the budget manager about superblocks.
    SetBudgetPayments(&budgetManager);
    // Budget proposals, votes and requests reach the budget manager.
    SetMessageHandoff(HandoffSlot::Budgets, &budgetHandoff);
    // A finalized budget this node submits pays its fee from the wallet, when there is one.
    SetBudgetCollateralWallet(&walletBudgetCollateral);
    // The staking thread and the block hooks read the masternode synchronisation; peers'
    // "ssc" reach it through the sync slot.
    SetMasternodeSyncState(&masternodeSync);
    SetMessageHandoff(HandoffSlot::Sync, &masternodeSyncHandoff);
    SetMasternodeBlockHooks(&MasternodeLayerBlockHooks());
    // Pool acceptance and block checks read the locked outpoints, the submit command and
    // the wallet's relay make lock requests, the wallet reads lock votes and depths, and
    // "lq" and "txlvote" reach the lock store through the instant-lock slot.
    SetLockedOutpoints(&instantLockStore);
    SetLockRequestService(&instantLockStore);
    SetTransactionLockVotes(&instantLockStore);
    SetMessageHandoff(HandoffSlot::InstantLocks, &instantLockHandoff);
    // Payment votes and their requests reach the vote store, which the list asks for the
    // payees voted.
    SetMessageHandoff(HandoffSlot::Payments, &paymentVoteHandoff);
    SetPaymentVotes(&masternodePayments);
    // Block checks and block production ask the masternode payment rules.
    SetMasternodePaymentRules(&masternodeBlockPayeeRules);
    SetBlockPayeeFiller(&masternodeBlockPayeeRules);
    // Commands and validation reach the wallet through its seam; phase 5 enables it and
    // publishes the wallet once loaded.
    SetWalletInterface(&walletSeam);
    // The local masternode finds its collateral and keys in the published wallet.
    SetMasternodeWallet(&walletMasternode);
}
