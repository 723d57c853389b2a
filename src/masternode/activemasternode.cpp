/*
 * Brings this node's own masternode into the running state and keeps it there with pings.
 * ManageStatus is the entry point: it waits for the chain to sync, adopts an entry of the
 * masternode list that has this node's key, or else lets StartFromWallet announce one from the
 * wallet's collateral, and in the started state it sends a ping instead. The CreateBroadcast and
 * GetMasterNodeVin functions supply the signed announcement and the collateral with its keys. The
 * lock cs guards the status, reason, vin, service and public key; it is held only for short reads
 * and writes and released before wallet, chain or network work.
 */
#include "masternode/activemasternode.h"

#include "addrman.h"
#include "base58.h"
#include "chainparams.h"
#include "chainstate.h"
#include "localaddresses.h"
#include "logging.h"
#include "masternode/legacyannounce.h"
#include "masternode/masternodeconfig.h"
#include "masternode/masternodekey.h"
#include "masternode/masternodeman.h"
#include "masternode/masternodeping.h"
#include "masternode/masternodesettings.h"
#include "masternode/masternodesync.h"
#include "masternode/obfuscationpool.h"
#include "masternode/obfuscationsigner.h"
#include "masternode/spork.h"
#include "mempoolaccept.h"
#include "net.h"
#include "networkclock.h"
#include "nodelist.h"
#include "outboundconnections.h"
#include "script/standard.h"
#include "seam.h"
#include "textformat.h"
#include "ui_interface.h"
#include "util.h"

#include <stdexcept>

CActiveMasternode activeMasternode;

namespace {

// Declared before the slot because the slot's constructor takes a reference to it, and objects in
// one source file are constructed in the order of their declaration.
CMasternodeWallet noWallet;
CSeamSlot<CMasternodeWallet> walletSlot(noWallet);

/** Confirmations the collateral needs before this node announces it. */
const int COLLATERAL_CONFIRMATIONS = 20;

// While this is true, GetMasterNodeVin, GetVinFromOutput and the signing CreateBroadcast return
// false without setting an error text.
bool ImportingOrReindexing()
{
    return fImporting || fReindex;
}

/** The kept masternode key, or the error text of its absence. */
bool MasternodeKey(CKey& key, CPubKey& pubkey, std::string& strError)
{
    if (GetMasternodeKey(key, pubkey))
        return true;
    strError = TranslateText("No masternode key is set (-masternodeprivkey).");
    return false;
}

/** Sends the message to every connected peer. */
template <typename... Args>
void PushToAllPeers(const char* pszCommand, const Args&... args)
{
    // Held over the whole loop so that the node list cannot change while it is walked.
    LOCK(cs_vNodes);
    for (CNode* pnode : vNodes)
        pnode->PushMessage(pszCommand, args...);
}

} // namespace

CMasternodeWallet& GetMasternodeWallet()
{
    return walletSlot.Get();
}

void SetMasternodeWallet(CMasternodeWallet* pWallet)
{
    walletSlot.Set(pWallet);
}

int CActiveMasternode::GetStatusCode() const
{
    LOCK(cs);
    return status;
}

CTxIn CActiveMasternode::GetVin() const
{
    LOCK(cs);
    return vin;
}

CService CActiveMasternode::GetService() const
{
    LOCK(cs);
    return service;
}

CPubKey CActiveMasternode::GetPubKeyMasternode() const
{
    LOCK(cs);
    return pubKeyMasternode;
}

// ManageStatus looks this key up in the masternode list, so it must be set before a remotely
// started entry can be recognised as this node's.
void CActiveMasternode::SetPubKeyMasternode(const CPubKey& pubkey)
{
    LOCK(cs);
    pubKeyMasternode = pubkey;
}

// Only the status goes back, while key, vin and service stay. The next ManageStatus therefore
// searches the list again, which it does in the initial state only.
void CActiveMasternode::ResetStatus()
{
    LOCK(cs);
    status = ACTIVE_MASTERNODE_INITIAL;
}

// Unlike ResetStatus this also forgets the public key, so SetPubKeyMasternode has to be called
// again before a list entry can match.
void CActiveMasternode::Reset()
{
    LOCK(cs);
    pubKeyMasternode = CPubKey();
    vin = CTxIn();
    service = CService();
    status = ACTIVE_MASTERNODE_INITIAL;
    notCapableReason.clear();
}

// Takes cs itself, and callers here call it after leaving their own block on cs. The kept reason
// is shown only in the not-capable state.
std::string CActiveMasternode::GetStatus() const
{
    LOCK(cs);
    switch (status) {
    case ACTIVE_MASTERNODE_INITIAL:
        return "Node just started, not yet activated";
    case ACTIVE_MASTERNODE_SYNC_IN_PROGRESS:
        return "Sync in progress. Must wait until sync is complete to start Masternode";
    case ACTIVE_MASTERNODE_INPUT_TOO_NEW:
        return FormatToString("Masternode input must have at least %d confirmations", COLLATERAL_CONFIRMATIONS);
    case ACTIVE_MASTERNODE_NOT_CAPABLE:
        return "Not capable masternode: " + notCapableReason;
    case ACTIVE_MASTERNODE_STARTED:
        return "Masternode successfully started";
    default:
        return "unknown";
    }
}

// Stores the reason and logs it, but leaves the status alone: StartFromWallet has already set it,
// and in the too-new case it must stay ACTIVE_MASTERNODE_INPUT_TOO_NEW. The format must hold
// exactly one %s, which receives the reason.
void CActiveMasternode::NotCapable(const std::string& strReason, const char* pszFormat)
{
    {
        LOCK(cs);
        notCapableReason = strReason;
    }
    LogFormatted(pszFormat, strReason);
}

// One step of the state machine, made to be called again and again. A failed start is not final:
// in the not-capable and too-new states the next call runs StartFromWallet afresh, so a wallet
// unlocked or a collateral matured in the meantime is picked up.
void CActiveMasternode::ManageStatus()
{
    if (!fMasterNode)
        return;
    // Lets one run finish before another begins, since cs is released between the steps and does
    // not protect the sequence as a whole.
    LOCK(csManage);
    if (fDebugCategoriesOn)
        LogFormatted("CActiveMasternode::ManageStatus() - Begin\n");

    // Regtest goes on without waiting for the sync state.
    if (Params().NetworkID() != CBaseChainParams::REGTEST && !masternodeSync.IsBlockchainSynced()) {
        {
            LOCK(cs);
            status = ACTIVE_MASTERNODE_SYNC_IN_PROGRESS;
        }
        LogFormatted("CActiveMasternode::ManageStatus() - %s\n", GetStatus());
        return;
    }

    int nStatus;
    CPubKey pubkey;
    {
        LOCK(cs);
        // Past the sync check the waiting state is over. Going back to the initial state makes the
        // list lookup below run in this same call.
        if (status == ACTIVE_MASTERNODE_SYNC_IN_PROGRESS)
            status = ACTIVE_MASTERNODE_INITIAL;
        nStatus = status;
        pubkey = pubKeyMasternode;
    }

    if (nStatus == ACTIVE_MASTERNODE_INITIAL) {
        if (const std::optional<CMasternode> mn = masternodeMan.Find(pubkey)) {
            // Find gives a copy, which does not show what CheckEntry changes in the list. The
            // entry is therefore looked up again before its state is judged, and it may be gone by
            // then.
            masternodeMan.CheckEntry(mn->vin);
            const std::optional<CMasternode> mnChecked = masternodeMan.Find(mn->vin);
            if (mnChecked && mnChecked->IsEnabled() &&
                mnChecked->nProtocolVersion == ACTIVE_MASTERNODE_PROTOCOL_VERSION)
                EnableHotColdMasterNode(mnChecked->vin, mnChecked->addr);
        }
    }

    // Read anew instead of using nStatus, because EnableHotColdMasterNode may just have set the
    // started state; the first ping then goes out in this same run.
    if (GetStatusCode() == ACTIVE_MASTERNODE_STARTED) {
        std::string errorMessage;
        if (!SendMasternodePing(errorMessage))
            LogFormatted("CActiveMasternode::ManageStatus() - Error on Ping: %s\n", errorMessage);
        return;
    }
    StartFromWallet();
}

// Tries the whole start from the local wallet: address, connection test, collateral, its age, key,
// announcement. Called from ManageStatus with csManage held and the node not started. Each failed
// step returns early and leaves the status set before it.
void CActiveMasternode::StartFromWallet()
{
    {
        LOCK(cs);
        // Set in advance, so that every early return below leaves the node not capable unless it
        // sets another status itself.
        status = ACTIVE_MASTERNODE_NOT_CAPABLE;
        notCapableReason.clear();
    }
    const char* const pszNotCapable = "CActiveMasternode::ManageStatus() - not capable: %s\n";
    CMasternodeWallet& wallet = GetMasternodeWallet();
    if (wallet.IsLocked())
        return NotCapable("Wallet is locked.", pszNotCapable);
    // Also a node without a wallet: it can only be started from elsewhere.
    if (wallet.GetBalance() == 0)
        return NotCapable("Hot node, waiting for remote activation.", pszNotCapable);

    CService serviceNew;
    // An address from the configuration wins; detection through GetLocal is used only without one,
    // and fails when listening is off or no local address is known.
    if (!strMasterNodeAddr.empty()) {
        serviceNew = CService(strMasterNodeAddr);
    } else if (!GetLocal(serviceNew)) {
        return NotCapable("Can't detect external address. Please use the masternodeaddr configuration option.",
                          pszNotCapable);
    }
    {
        LOCK(cs);
        service = serviceNew;
    }
    std::string strError;
    if (!CMasternodeBroadcast::RequireDefaultPort(serviceNew.ToString(), strError, "CActiveMasternode::ManageStatus()"))
        return;

    LogFormatted("CActiveMasternode::ManageStatus() - Checking inbound connection to '%s'\n", serviceNew.ToString());
    // The node connects to its own announced address to see that it can be reached from outside
    // before it announces it.
    CNode* pnode = ConnectNode(CAddress(serviceNew, NODE_NETWORK), nullptr);
    if (pnode == nullptr)
        return NotCapable("Could not connect to " + serviceNew.ToString(), pszNotCapable);
    {
        // Only the success of the connection mattered, so the reference to the node is dropped at
        // once.
        LOCK(cs_vNodes);
        pnode->Release();
    }

    CTxIn vinNew;
    CPubKey pubKeyCollateralAddress;
    CKey keyCollateralAddress;
    if (!GetMasterNodeVin(vinNew, pubKeyCollateralAddress, keyCollateralAddress))
        return NotCapable("Could not find suitable coins!", "CActiveMasternode::ManageStatus() - %s\n");
    {
        LOCK(cs);
        vin = vinNew;
    }
    int nInputAge;
    {
        // The input's age depends on the active chain, so it is read under cs_main. The block ends
        // before cs is taken again, so the two locks are not nested here.
        LOCK(cs_main);
        nInputAge = GetInputAge(vinNew);
    }
    // An age of 19 is refused and 20 is accepted.
    if (nInputAge < COLLATERAL_CONFIRMATIONS) {
        {
            LOCK(cs);
            // Must precede the NotCapable call, whose text is built from GetStatus: at 7
            // confirmations it reads "Masternode input must have at least 20 confirmations - 7
            // confirmations".
            status = ACTIVE_MASTERNODE_INPUT_TOO_NEW;
        }
        return NotCapable(FormatToString("%s - %d confirmations", GetStatus(), nInputAge),
                          "CActiveMasternode::ManageStatus() - %s\n");
    }

    // Ordinary spending leaves the collateral alone from here on, also after a failure.
    wallet.LockCoin(vinNew.prevout);

    CKey keyMasternode;
    CPubKey pubKeyMasternodeKept;
    if (!MasternodeKey(keyMasternode, pubKeyMasternodeKept, strError))
        return NotCapable("Error upon calling SetKey: " + strError, "Register::ManageStatus() - %s\n");

    CMasternodeBroadcast mnb;
    // Fills and signs mnb but does not relay it; that is left to the step below.
    if (!CreateBroadcast(vinNew, serviceNew, keyCollateralAddress, pubKeyCollateralAddress, keyMasternode,
                         pubKeyMasternodeKept, strError, mnb))
        return NotCapable("Error on Register: " + strError, "CActiveMasternode::ManageStatus() - %s\n");

    LogFormatted("CActiveMasternode::ManageStatus() - Relay broadcast vin = %s\n", vinNew.ToString());
    mnb.Relay();
    LogFormatted("CActiveMasternode::ManageStatus() - Is capable master node!\n");
    // The started state is set last, after the relay, so SendMasternodePing refuses to run until
    // the announcement is out. The next ManageStatus sends a ping instead of starting again.
    LOCK(cs);
    status = ACTIVE_MASTERNODE_STARTED;
}

// Signs a ping for the node's vin, writes it into the node's own list entry and relays it, then
// sends the legacy form while the spork is off. On false errorMessage holds the reason. False can
// also come from the legacy part, when the new ping has already been recorded and relayed.
bool CActiveMasternode::SendMasternodePing(std::string& errorMessage)
{
    CTxIn vinOwn;
    CService serviceOwn;
    {
        LOCK(cs);
        if (status != ACTIVE_MASTERNODE_STARTED) {
            errorMessage = "Masternode is not in a running status";
            return false;
        }
        // Copied together under one lock, so vin and service belong to the same start even if
        // another thread changes them while the ping is being signed.
        vinOwn = vin;
        serviceOwn = service;
    }
    CKey keyMasternode;
    CPubKey pubKeyMasternodeKept;
    std::string strError;
    if (!MasternodeKey(keyMasternode, pubKeyMasternodeKept, strError)) {
        errorMessage = FormatToString("Error upon calling SetKey: %s\n", strError);
        return false;
    }

    LogFormatted("CActiveMasternode::SendMasternodePing() - Relay Masternode Ping vin = %s\n", vinOwn.ToString());
    CMasternodePing mnp(vinOwn);
    if (!mnp.Sign(keyMasternode, pubKeyMasternodeKept)) {
        errorMessage = "Couldn't sign Masternode Ping";
        return false;
    }

    const std::optional<CMasternode> mn = masternodeMan.Find(vinOwn);
    // Without a list entry there is nothing to ping for. Leaving the started state ends the
    // pinging, and the next ManageStatus goes to StartFromWallet.
    if (!mn) {
        errorMessage = "Obfuscation Masternode List doesn't include our Masternode, shutting down Masternode pinging "
                       "service! " +
                       vinOwn.ToString();
        LOCK(cs);
        status = ACTIVE_MASTERNODE_NOT_CAPABLE;
        notCapableReason = errorMessage;
        return false;
    }
    // Measured between the signing times of the two pings. An entry without a ping is never too
    // early, and a gap of exactly MASTERNODE_PING_SECONDS is enough.
    if (!mn->lastPing.IsEmpty() && mnp.sigTime - mn->lastPing.sigTime < MASTERNODE_PING_SECONDS) {
        errorMessage = "Too early to send Masternode Ping";
        return false;
    }

    uint256 hashBroadcast;
    // The hash is taken inside the callback, from the entry that already carries the new ping, so
    // that UpdateSeenBroadcastPing below gets the hash of that very entry.
    masternodeMan.Modify(vinOwn, [&](CMasternode& entry) {
        entry.lastPing = mnp;
        hashBroadcast = CMasternodeBroadcast(entry).GetHash();
    });
    masternodeMan.AddSeenPing(mnp);
    masternodeMan.UpdateSeenBroadcastPing(hashBroadcast, mnp);
    // Our own entry takes the ping as every peer's does, checked at once: left to the
    // throttled check, it could stay PRE_ENABLED here while the network lists it ENABLED.
    masternodeMan.CheckEntry(vinOwn, true);
    mnp.Relay();

    if (IsSporkActive(SPORK_10_MASTERNODE_PAY_UPDATED_NODES))
        return true;

    // The legacy ping, for peers that still speak it.
    CLegacyPing mxeep;
    mxeep.vin = vinOwn;
    mxeep.sigTime = GetAdjustedTime();
    // The signed text covers the service as well, which is why it was copied along with the vin.
    // The time must be set before the text is made.
    const std::string strMessage = mxeep.GetSignedText(serviceOwn);
    if (!CObfuScationSigner::SignMessage(strMessage, strError, mxeep.vchSig, keyMasternode)) {
        errorMessage = "mxeep sign message failed: " + strError;
        return false;
    }
    // Checks the fresh signature against the kept public key, so a private key that does not
    // belong to it is noticed here and nothing is sent to the peers.
    if (!CObfuScationSigner::VerifyMessage(pubKeyMasternodeKept, mxeep.vchSig, strMessage, strError)) {
        errorMessage = "mxeep verify message failed: " + strError;
        return false;
    }
    LogIfCategory("masternode", "mxeep - relaying from active mn, %s \n", vinOwn.ToString());
    PushToAllPeers("mxeep", mxeep);
    return true;
}

// Builds the announcement with two keys: the masternode key signs the ping inside it, the
// collateral key signs the announcement itself. The caller relays mnb, whereas the legacy
// announcement goes out to all peers from here. Go by the return value and not by mnb, which stays
// filled when only the legacy part fails.
bool CActiveMasternode::CreateBroadcast(const CTxIn& vinIn, const CService& serviceIn,
                                        const CKey& keyCollateralAddress, const CPubKey& pubKeyCollateralAddress,
                                        const CKey& keyMasternode, const CPubKey& pubKeyMasternodeIn,
                                        std::string& errorMessage, CMasternodeBroadcast& mnb)
{
    if (ImportingOrReindexing())
        return false;

    CMasternodePing mnp(vinIn);
    if (!mnp.Sign(keyMasternode, pubKeyMasternodeIn)) {
        errorMessage = FormatToString("Failed to sign ping, vin: %s", vinIn.ToString());
        LogFormatted("CActiveMasternode::CreateBroadcast() -  %s\n", errorMessage);
        // An empty announcement is handed back, so that one from an earlier call cannot be
        // mistaken for this result.
        mnb = CMasternodeBroadcast();
        return false;
    }
    mnb = CMasternodeBroadcast(serviceIn, vinIn, pubKeyCollateralAddress, pubKeyMasternodeIn,
                               ACTIVE_MASTERNODE_PROTOCOL_VERSION);
    mnb.lastPing = mnp;
    if (!mnb.Sign(keyCollateralAddress)) {
        errorMessage = FormatToString("Failed to sign broadcast, vin: %s", vinIn.ToString());
        LogFormatted("CActiveMasternode::CreateBroadcast() - %s\n", errorMessage);
        mnb = CMasternodeBroadcast();
        return false;
    }

    if (IsSporkActive(SPORK_10_MASTERNODE_PAY_UPDATED_NODES))
        return true;

    // The legacy announcement, for peers that still speak it.
    CLegacyAnnounce mxee;
    mxee.vin = vinIn;
    mxee.addr = serviceIn;
    mxee.sigTime = GetAdjustedTime();
    mxee.pubKeyCollateralAddress = pubKeyCollateralAddress;
    mxee.pubKeyMasternode = pubKeyMasternodeIn;
    // A new announcement counts as last updated at its own signing time.
    mxee.nLastUpdated = mxee.sigTime;
    mxee.nProtocolVersion = ACTIVE_MASTERNODE_PROTOCOL_VERSION;
    // Made only after the fields above are set, since the signature has to match what the peers
    // receive.
    const std::string strMessage = mxee.GetSignedText();
    std::string strError;
    if (!CObfuScationSigner::SignMessage(strMessage, strError, mxee.vchSig, keyCollateralAddress)) {
        errorMessage = "mxee sign message failed: " + strError;
        LogFormatted("CActiveMasternode::Register() - Error: %s\n", errorMessage);
        return false;
    }
    if (!CObfuScationSigner::VerifyMessage(pubKeyCollateralAddress, mxee.vchSig, strMessage, strError)) {
        errorMessage = "mxee verify message failed: " + strError;
        LogFormatted("CActiveMasternode::Register() - Error: %s\n", errorMessage);
        return false;
    }
    PushToAllPeers("mxee", mxee);
    return true;
}

// Announces a masternode described by text values, with its own key instead of the one this node
// keeps, so the masternode may run on another machine. Turns the texts into key, collateral and
// address, then leaves the signing to the other CreateBroadcast. With fOffline the sync check is
// skipped.
bool CActiveMasternode::CreateBroadcast(const std::string& strService, const std::string& strKeyMasternode,
                                        const std::string& strTxHash, const std::string& strOutputIndex,
                                        std::string& errorMessage, CMasternodeBroadcast& mnb, bool fOffline)
{
    const char* const pszFailed = "CActiveMasternode::CreateBroadcast() - %s\n";
    if (!fOffline && !masternodeSync.IsBlockchainSynced()) {
        errorMessage = "Sync in progress. Must wait until sync is complete to start Masternode";
        LogFormatted(pszFailed, errorMessage);
        return false;
    }

    CKey keyMasternode;
    CPubKey pubKeyMasternodeNew;
    std::string strError;
    if (!CObfuScationSigner::SetKey(strKeyMasternode.c_str(), strError, keyMasternode, pubKeyMasternodeNew)) {
        errorMessage = FormatToString("Can't find keys for masternode %s - %s", strService, strError);
        LogFormatted(pszFailed, errorMessage);
        return false;
    }
    CTxIn vinNew;
    CPubKey pubKeyCollateralAddress;
    CKey keyCollateralAddress;
    if (!GetMasterNodeVin(vinNew, pubKeyCollateralAddress, keyCollateralAddress, strTxHash, strOutputIndex)) {
        errorMessage =
            FormatToString("Could not allocate vin %s:%s for masternode %s", strTxHash, strOutputIndex, strService);
        LogFormatted(pszFailed, errorMessage);
        return false;
    }
    if (!CMasternodeBroadcast::RequireDefaultPort(strService, errorMessage, "CActiveMasternode::CreateBroadcast()"))
        return false;

    const CService service(strService);
    // Comes after the port check, so a service with a refused port does not enter the address
    // manager from here.
    GetAddrMan().Add(CAddress(service, NODE_NETWORK), CNetAddr("127.0.0.1"), 2 * 60 * 60);
    return CreateBroadcast(vinNew, service, keyCollateralAddress, pubKeyCollateralAddress, keyMasternode,
                           pubKeyMasternodeNew, errorMessage, mnb);
}

// Finds a collateral output and its keys. With a transaction hash the output must match hash and
// index exactly; with an empty hash the first candidate is taken and the index text is ignored.
bool CActiveMasternode::GetMasterNodeVin(CTxIn& vinRet, CPubKey& pubkeyRet, CKey& secretKeyRet,
                                         const std::string& strTxHash, const std::string& strOutputIndex)
{
    if (ImportingOrReindexing())
        return false;
    // Busy wallet: no candidates, and the tick reports that no coins were found.
    const std::vector<CWalletCollateralOutput> vCandidates = SelectCoinsMasternode();

    const CWalletCollateralOutput* pSelected = nullptr;
    if (!strTxHash.empty()) {
        uint256 txHash;
        txHash.SetHex(strTxHash);
        int nOutputIndex;
        try {
            // Throws for text that is no number, such as "abc", and for one too large for an int,
            // such as "99999999999". Both exceptions derive from std::exception and end in false.
            nOutputIndex = std::stoi(strOutputIndex);
        } catch (const std::exception& e) {
            LogFormatted("%s: %s on strOutputIndex\n", "GetMasterNodeVin", e.what());
            return false;
        }
        for (const CWalletCollateralOutput& out : vCandidates) {
            // Widening the unsigned index keeps its value, so an index text of "-1" does not match
            // output 4294967295, as a 32-bit unsigned comparison would.
            if (out.outpoint.hash == txHash && static_cast<int64_t>(out.outpoint.n) == nOutputIndex) {
                // Points into vCandidates, which therefore must stay alive and unchanged until
                // GetVinFromOutput has used the output.
                pSelected = &out;
                break;
            }
        }
        if (pSelected == nullptr) {
            LogFormatted("CActiveMasternode::GetMasterNodeVin - Could not locate valid vin\n");
            return false;
        }
    } else {
        if (vCandidates.empty()) {
            LogFormatted("CActiveMasternode::GetMasterNodeVin - Could not locate specified vin from possible list\n");
            return false;
        }
        pSelected = &vCandidates[0];
    }
    return GetVinFromOutput(*pSelected, vinRet, pubkeyRet, secretKeyRet);
}

// Derives the input, the private key and the public key from one wallet output. vinRet is filled
// before the key is looked up, so after false it may already hold the outpoint and must not be
// used.
bool CActiveMasternode::GetVinFromOutput(const CWalletCollateralOutput& out, CTxIn& vinRet, CPubKey& pubkeyRet,
                                         CKey& secretKeyRet)
{
    if (ImportingOrReindexing())
        return false;
    vinRet = CTxIn(out.outpoint);

    CDestination dest;
    CKeyID keyId;
    // The output must pay to a single key. A script address names no key that could sign the
    // announcement, so it is refused.
    if (!ExtractDestination(out.txout.scriptPubKey, dest) || !CBase58Address(dest).GetKeyID(keyId)) {
        LogFormatted("CActiveMasternode::GetMasterNodeVin - Address does not refer to a key\n");
        return false;
    }
    if (!GetMasternodeWallet().GetKey(keyId, secretKeyRet)) {
        LogFormatted("CActiveMasternode::GetMasterNodeVin - Private key for address is not known\n");
        return false;
    }
    // Computed from the private key, so the returned pair always belongs together.
    pubkeyRet = secretKeyRet.GetPubKey();
    return true;
}

// Lists the wallet outputs that can serve as collateral. With -mnconflock, which is on by default,
// the outpoints from the masternode configuration are passed along to the wallet; entries whose
// outpoint cannot be read are left out.
std::vector<CWalletCollateralOutput> CActiveMasternode::SelectCoinsMasternode()
{
    std::vector<COutPoint> vConfLocked;
    if (GetArgBool("-mnconflock", true)) {
        for (const CMasternodeEntry& e : masternodeConfig.getEntries()) {
            COutPoint outpoint;
            if (e.GetCollateralOutpoint(outpoint))
                vConfLocked.push_back(outpoint);
        }
    }
    std::vector<CWalletCollateralOutput> vCollaterals;
    const std::optional<std::vector<CWalletCollateralOutput>> vOutputs =
        GetMasternodeWallet().ListSpendableOutputs(vConfLocked);
    // No value means that the wallet gave no list, which callers see as an empty one, just as when
    // no output fits.
    if (!vOutputs)
        return vCollaterals;
    for (const CWalletCollateralOutput& out : *vOutputs) {
        // The amount must be exact: an output one unit larger or smaller is no collateral.
        if (out.txout.nValue == MASTERNODE_COLLATERAL)
            vCollaterals.push_back(out);
    }
    return vCollaterals;
}

// Starts the node from an entry announced elsewhere: it takes over that entry's vin and address,
// and needs neither wallet nor collateral key here. Nothing is announced; the pings signed with
// the kept masternode key follow from the started state.
bool CActiveMasternode::EnableHotColdMasterNode(const CTxIn& vinIn, const CService& addrIn)
{
    if (!fMasterNode)
        return false;
    {
        LOCK(cs);
        // Status, vin and service change under one lock, so SendMasternodePing never sees the
        // started state with the previous vin.
        status = ACTIVE_MASTERNODE_STARTED;
        vin = vinIn;
        service = addrIn;
    }
    LogFormatted("CActiveMasternode::EnableHotColdMasterNode() - Enabled! You may shut down the cold daemon.\n");
    return true;
}
