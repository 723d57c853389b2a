#ifndef ZELQUENT_VALIDATIONINTERFACE_H
#define ZELQUENT_VALIDATIONINTERFACE_H

#include "primitives/block.h"
#include "primitives/transaction.h"
#include "uint256.h"
#include "validationstate.h"

#include <boost/signals2/signal.hpp>

class CBlockIndex;

/**
 * A listener of the validation notifications: override the handlers you care about and
 * register the object; the others keep their empty defaults. A registered listener must
 * stay alive until it is unregistered; the hub owns nothing.
 *
 * Handlers run synchronously on the firing thread, in registration order, under whatever
 * locks the firer holds (most hold cs_main): take your own locks after those.
 */
class CValidationInterface
{
public:
    virtual ~CValidationInterface() = default;

    /** The tip moved (outside initial block download). */
    virtual void UpdatedBlockTip(const CBlockIndex* /*pindexNew*/) {}
    /** A transaction entered the memory pool (pblock null), left a disconnected block
     *  (null) or arrived in a connected block (that block). */
    virtual void SyncTransaction(const CTransaction& /*tx*/, const CBlock* /*pblock*/) {}
    /** A transaction lock collected its signatures. */
    virtual void NotifyTransactionLock(const CTransaction& /*tx*/) {}
    /** The chain state was flushed; the locator of the active tip. */
    virtual void SetBestChain(const CBlockLocator& /*locator*/) {}
    /** A block was connected; the first transaction hash of the block connected before. */
    virtual bool UpdatedTransaction(const uint256& /*hash*/) { return false; }
    /** An inventory item was requested or announced. */
    virtual void Inventory(const uint256& /*hash*/) {}
    /** The periodic chance to rebroadcast the wallet's transactions. */
    virtual void ResendWalletTransactions() {}
    /** A tip block's connection was attempted; its result. */
    virtual void BlockChecked(const CBlock& /*block*/, const CValidationState& /*state*/) {}
    /** The miner found and processed a block. */
    virtual void BlockFound(const uint256& /*hash*/) {}
};

/**
 * The hub: one thread-safe multicast signal per notification. Connecting and
 * disconnecting are safe while another thread fires; firing calls a snapshot of the
 * connected slots without holding the signal's mutex, so a handler may fire again.
 * UpdatedTransaction yields the last handler's result, or no value with none connected.
 */
struct CMainSignals {
    boost::signals2::signal<void(const CBlockIndex*)> UpdatedBlockTip;
    boost::signals2::signal<void(const CTransaction&, const CBlock*)> SyncTransaction;
    boost::signals2::signal<void(const CTransaction&)> NotifyTransactionLock;
    boost::signals2::signal<bool(const uint256&)> UpdatedTransaction;
    boost::signals2::signal<void(const CBlockLocator&)> SetBestChain;
    boost::signals2::signal<void(const uint256&)> Inventory;
    boost::signals2::signal<void()> ResendWalletTransactions;
    boost::signals2::signal<void(const CBlock&, const CValidationState&)> BlockChecked;
    boost::signals2::signal<void(const uint256&)> BlockFound;
};

/** The one hub, built on first use and destroyed at exit. */
CMainSignals& GetMainSignals();

/** Connects all nine handlers of the listener, each behind the signal's other slots. No
 *  duplicate check: registering twice delivers everything twice. */
void RegisterValidationInterface(CValidationInterface* pwalletIn);
/** Disconnects every slot of this listener (both, when registered twice); others stay. */
void UnregisterValidationInterface(CValidationInterface* pwalletIn);
/** Disconnects every slot of every signal. Owner: shutdown, before the wallet is deleted. */
void UnregisterAllValidationInterfaces();

/** Fires SyncTransaction; every firer of that signal goes through here. */
void SyncWithWallets(const CTransaction& tx, const CBlock* pblock);

#endif // ZELQUENT_VALIDATIONINTERFACE_H
