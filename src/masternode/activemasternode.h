#ifndef ZELQUENT_MASTERNODE_ACTIVEMASTERNODE_H
#define ZELQUENT_MASTERNODE_ACTIVEMASTERNODE_H

// The masternode this node runs itself (-masternode): its collateral input, announced
// address and state. Its tick (ManageStatus) either finds that the masternode was started
// from another wallet (hot/cold: our key is listed, or a broadcast for it arrives) or
// starts it from this node's wallet, and once started pings every tick. It also builds
// the signed broadcasts of the start commands.
//
// Locks: csManage serialises the ticks and the start attempts and is taken before
// everything the tick takes (cs_main, the wallet's, the list's, the node list); cs guards
// the fields and is a leaf, never held while calling out.

#include "masternode/masternodebroadcast.h"
#include "masternode/masternodewallet.h"
#include "netbase.h"
#include "primitives/transaction.h"
#include "pubkey.h"
#include "sync.h"

#include <string>
#include <vector>

static const int ACTIVE_MASTERNODE_INITIAL = 0;
static const int ACTIVE_MASTERNODE_SYNC_IN_PROGRESS = 1;
static const int ACTIVE_MASTERNODE_INPUT_TOO_NEW = 2;
static const int ACTIVE_MASTERNODE_NOT_CAPABLE = 3;
static const int ACTIVE_MASTERNODE_STARTED = 4;

/** The protocol version this node's broadcasts carry. */
static const int ACTIVE_MASTERNODE_PROTOCOL_VERSION = 70916;
/** Pings of the local masternode are at least this far apart (seconds). */
static const int64_t MASTERNODE_PING_SECONDS = 300;

class CActiveMasternode
{
public:
    /** The tick: hot/cold discovery, the ping of a started masternode, or a start from
     *  this node's wallet. Does nothing without -masternode. */
    void ManageStatus() LOCKS_EXCLUDED(csManage, cs);

    /** The text of the current state. */
    std::string GetStatus() const LOCKS_EXCLUDED(cs);

    /** Signs a ping with the masternode key, applies it to our list entry and relays it
     *  (with the legacy "mxeep" while spork 10 is off). */
    bool SendMasternodePing(std::string& errorMessage) LOCKS_EXCLUDED(cs);

    /** A broadcast of the given keys signed now, with a signed ping; mnb emptied when a
     *  signature fails. While spork 10 is off the legacy "mxee" goes to every peer. */
    bool CreateBroadcast(const CTxIn& vin, const CService& service, const CKey& keyCollateralAddress,
                         const CPubKey& pubKeyCollateralAddress, const CKey& keyMasternode,
                         const CPubKey& pubKeyMasternode, std::string& errorMessage, CMasternodeBroadcast& mnb);

    /** The same from the texts of the start commands: the masternode key's text, the
     *  collateral in the wallet. Unless fOffline, the chain must be synced. */
    bool CreateBroadcast(const std::string& strService, const std::string& strKeyMasternode,
                         const std::string& strTxHash, const std::string& strOutputIndex, std::string& errorMessage,
                         CMasternodeBroadcast& mnb, bool fOffline);

    /** A collateral output of the wallet and its key: the first candidate, or the one of
     *  strTxHash and strOutputIndex. False while importing, with a busy wallet, or none. */
    bool GetMasterNodeVin(CTxIn& vinRet, CPubKey& pubkeyRet, CKey& secretKeyRet, const std::string& strTxHash = "",
                          const std::string& strOutputIndex = "");

    /** The input spending the output and the wallet's key of the address it pays. */
    bool GetVinFromOutput(const CWalletCollateralOutput& out, CTxIn& vinRet, CPubKey& pubkeyRet,
                          CKey& secretKeyRet);

    /** The wallet's outputs of exactly the collateral amount, masternode.conf's locked
     *  collaterals included (they stay locked). Empty on a busy wallet. */
    std::vector<CWalletCollateralOutput> SelectCoinsMasternode();

    /** With -masternode: started with the given input and address (a start from elsewhere). */
    bool EnableHotColdMasterNode(const CTxIn& vinIn, const CService& addrIn) LOCKS_EXCLUDED(cs);

    // The fields, read as one consistent copy each.
    int GetStatusCode() const LOCKS_EXCLUDED(cs);
    CTxIn GetVin() const LOCKS_EXCLUDED(cs);
    CService GetService() const LOCKS_EXCLUDED(cs);
    CPubKey GetPubKeyMasternode() const LOCKS_EXCLUDED(cs);
    /** Set by start-up from the masternode key. */
    void SetPubKeyMasternode(const CPubKey& pubkey) LOCKS_EXCLUDED(cs);

    /** Back to ACTIVE_MASTERNODE_INITIAL, so that the next tick starts over (the local
     *  start command). */
    void ResetStatus() LOCKS_EXCLUDED(cs);

    /** The state as built (the tests between cases). */
    void Reset() LOCKS_EXCLUDED(cs);

private:
    /** The start from this node's wallet (the tick's last step). */
    void StartFromWallet() EXCLUSIVE_LOCKS_REQUIRED(csManage) LOCKS_EXCLUDED(cs);
    void NotCapable(const std::string& strReason, const char* pszFormat) LOCKS_EXCLUDED(cs);

    // Taken before cs_main (doc/lockorder.md).
    CMutex csManage;
    mutable CMutex cs;
    CPubKey pubKeyMasternode GUARDED_BY(cs);
    CTxIn vin GUARDED_BY(cs);
    CService service GUARDED_BY(cs);
    int status GUARDED_BY(cs) = ACTIVE_MASTERNODE_INITIAL;
    std::string notCapableReason GUARDED_BY(cs);
};

/**
 * The local masternode. Guard: its own locks. Owner: built before main as an idle
 * masternode; start-up sets its key, the maintenance thread and the commands drive it; the
 * tests between cases reset it.
 */
extern CActiveMasternode activeMasternode;

#endif // ZELQUENT_MASTERNODE_ACTIVEMASTERNODE_H
