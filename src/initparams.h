#ifndef ZELQUENT_INITPARAMS_H
#define ZELQUENT_INITPARAMS_H

#include "amount.h"
#include "checkqueue.h" // MAX_SCRIPTCHECK_THREADS
#include "feerate.h"
#include "netconnect.h" // DEFAULT_CONNECT_TIMEOUT
#include "nodelist.h"   // DEFAULT_MAX_PEER_CONNECTIONS
#include "protocol.h"
#include "txmempool.h" // DEFAULT_MIN_RELAY_TX_FEE

#include <cstdint>
#include <string>

/**
 * Phase 1 of the second start-up stage: turns the options into settings. Apart from
 * starting the socket library it touches neither disk nor network.
 *
 * The log switches (logging.h) and the standardness limit nDatacarrierSizeLimit
 * (script/standard.h) are written in place by AppInitParameterInteraction. Every other
 * result lands in StartupParameters: the values the later phases of start-up read, and
 * the settings of other subsystems under the names their owners give them.
 * ApplyStartupParameters hands over those whose owner is built (chain-state globals,
 * checkpoints, memory pool, the P2P connect time-out and service flags); the groups whose owner does not exist yet (each names it)
 * stay here until it does, and nothing else reads them.
 */

/** Defaults the phase reads and the help text quotes; each owner takes its own over when built. */
static const int64_t DEFAULT_MAX_TIP_AGE = 2147483647; // chain state, seconds
static const CAmount DEFAULT_MIN_TX_FEE = 10000;       // wallet, per 1000 bytes
static const CAmount DEFAULT_PAY_TX_FEE = 0;           // wallet, per 1000 bytes
static const CAmount DEFAULT_MAX_TX_FEE = 1 * COIN;    // wallet
static const bool DEFAULT_ENABLE_VEXLITX = true;       // instant locks (masternode network)
static const int DEFAULT_VEXLITX_DEPTH = 5;            // instant locks (masternode network)

/** What phase 1 decided. Default-constructed, it holds every setting's initial value. */
struct StartupParameters {
    // Read by the later phases of start-up.
    bool fServer = false;
    /** -disablewallet: phases 2, 5 and 6 skip the wallet. */
    bool fDisableWallet = false;
    /** -wallet; phase 2 checks that it names a plain file. */
    std::string strWalletFile = "wallet.dat";
    /** -maxconnections after the limits; the log header prints it, P2P takes it over. */
    int nMaxConnections = DEFAULT_MAX_PEER_CONNECTIONS;
    /** The descriptor limit in force; the log header prints it. */
    int nFileDescriptorLimit = 0;

    // P2P network layer (netconnect.h, localaddresses.h).
    int nConnectTimeout = DEFAULT_CONNECT_TIMEOUT;
    uint64_t nLocalServices = NODE_NETWORK;

    // Chain-state globals (chainstate.h), checkpoints (checkpoints.h).
    CAmount nReserveBalance = 0;
    bool fCheckBlockIndex = false;
    bool fCheckpointsEnabled = true;
    /** Script-check threads including the caller: 0 or 2 to MAX_SCRIPTCHECK_THREADS. */
    int nScriptCheckThreads = 0;
    CFeeRate minRelayTxFee{DEFAULT_MIN_RELAY_TX_FEE};
    bool fIsBareMultisigStd = true;
    bool fAcceptAlerts = true;
    int64_t nMaxTipAge = DEFAULT_MAX_TIP_AGE;

    // Memory pool (its fCheckPool).
    bool fCheckMempool = false;

    // Wallet, when built.
    CFeeRate minTxFee{DEFAULT_MIN_TX_FEE};
    CFeeRate payTxFee{DEFAULT_PAY_TX_FEE};
    CAmount maxTxFee = DEFAULT_MAX_TX_FEE;
    int nTxConfirmTarget = 1;
    bool bSpendZeroConfChange = false;
    bool fDisableSystemNotifications = false;
    bool fSendFreeTransactions = false;
    bool fEnableAutoConvertAddress = true;
};

/**
 * Phase 1, in its fixed order: process environment, log switches, option interactions
 * (each soft-set that takes effect is logged with "AppInit2 : parameter interaction: "),
 * -reservebalance, the connection limit, debug categories, refused legacy options,
 * consistency switches, script-check threads, server and wallet switches, connect
 * time-out, fee options, node switches, service bits and the tip age.
 *
 * Returns false after reporting a StartupError; start-up must then end. Warnings are
 * reported through StartupWarning and do not stop it. Settings made before a failure
 * stay as they are. Runs on the main thread before any other daemon thread exists.
 */
bool AppInitParameterInteraction(StartupParameters& params);

/**
 * Hands the settings of built owners to them: the chain-state switches, the checkpoint
 * switch, -par's thread count, the relay fee rate, the reserve balance, the memory
 * pool's check switch, the connect time-out and the node's service flags. Start-up calls it once, right after phase 1, before any other
 * daemon thread exists.
 */
void ApplyStartupParameters(const StartupParameters& params);

#endif // ZELQUENT_INITPARAMS_H
