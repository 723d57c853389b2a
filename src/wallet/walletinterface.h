#ifndef ZELQUENT_WALLET_WALLETINTERFACE_H
#define ZELQUENT_WALLET_WALLETINTERFACE_H

#include "amount.h"
#include "script/standard.h"

#include <cstdint>
#include <memory>
#include <string>

class CBigNum;
class CKeyStore;
class CBlock;
class CTransaction;
class uint256;
struct CNewBlockTemplate;

/**
 * A key of the wallet's pool held for the coinbases of the blocks one command produces;
 * given back to the pool when the object goes, unless it was kept.
 */
class CBlockKeyReservation
{
public:
    virtual ~CBlockKeyReservation() {}
    /** A new template on the active tip whose coinbase pays the reserved key; null when
     *  the pool gives no key or no template can be built. */
    virtual std::unique_ptr<CNewBlockTemplate> CreateNewBlock(bool fProofOfStake) = 0;
    /** Takes the reserved key out of the pool for good: a block paying it was accepted. */
    virtual void KeepKey() = 0;
    /** Why the wallet cannot stake now, in a few words; empty when nothing in the wallet
     *  stands in the way (or nothing is known). */
    virtual std::string WhyNoStake() { return ""; }
};

/** The wallet's figures in the node's general status (getinfo). */
struct CWalletStatus {
    int nVersion = 0;
    CAmount nBalance = 0;
    CAmount nZerocoinBalance = 0;
    int64_t nKeyPoolOldest = 0;
    unsigned int nKeyPoolSize = 0;
    bool fEncrypted = false;
    /** Only for an encrypted wallet: until when a timed unlock lasts, 0 when locked. */
    int64_t nUnlockedUntil = 0;
    /** The fee rate the user asked for, per 1,000 bytes. */
    CAmount nPayTxFeePerK = 0;
};

/**
 * The loaded wallet's keys and records as the node commands read them (validateaddress,
 * createmultisig, signrawtransaction, getinfo), with the wallet's lock held for as long as
 * the object lives: make it after taking cs_main, keep it within one command.
 */
class CWalletKeysView
{
public:
    virtual ~CWalletKeysView() {}
    /** The wallet's keys, redeem scripts and watched scripts; signs with the wallet's keys. */
    virtual const CKeyStore& KeyStore() const = 0;
    /** The ownership class of the destination: 0 not the wallet's, 1 watch-only,
     *  2 multisig, 4 spendable. */
    virtual int IsMine(const CDestination& dest) const = 0;
    /** The label of the destination's address-book entry; false without one. */
    virtual bool GetLabel(const CDestination& dest, std::string& strLabel) const = 0;
    /** Throws -13 unless the wallet's keys may sign (not locked, nor unlocked for staking
     *  and anonymization only). */
    virtual void EnsureUnlocked() const = 0;
    virtual CWalletStatus GetStatus() const = 0;
};

/**
 * What the node asks of the wallet subsystem before that subsystem is built: whether a
 * wallet is loaded (the RPC layer's help list and the before-command hook leave out and
 * refuse the commands that need one), what connecting and disconnecting blocks tell the
 * wallet about its own zerocoin spends, and the wallet's turn after block processing
 * accepted a new block (multisend, dust combining). The default answers as the daemon
 * without a wallet does; the operations after IsWalletLoaded answer so in this base
 * class: no serial or mint is the wallet's, so the other zerocoin operations are never asked, and
 * multisend and dust combining are off.
 *
 * Owner: start-up installs an implementation before the servers start (the wallet, once
 * built); tests install fakes. The object must outlive every caller.
 */
class CWalletInterface
{
public:
    virtual ~CWalletInterface() {}
    /** Whether a wallet is loaded and ready for the commands (the process-wide wallet
     *  exists and start-up has finished loading it). */
    virtual bool IsWalletLoaded() const = 0;
    /** Whether the wallet is enabled but start-up is still loading it: commands that need
     *  it answer the warm-up error then, not "Method not found". */
    virtual bool IsWalletLoading() const { return false; }

    /** Whether the wallet's mint tracker knows the serial. */
    virtual bool IsMyZerocoinSpend(const CBigNum& bnSerial);
    /** Marks the wallet's mint with that serial unspent again; false (logged "%s: did not
     *  find mint") when the wallet has no such mint. */
    virtual bool SetMintUnspent(const CBigNum& bnSerial);
    /** The wallet's zerocoin-changed notification: the serial in hex, a status text and
     *  the change kind (ChangeType). */
    virtual void NotifyZerocoinChanged(const std::string& strSerialHex, const std::string& strStatus,
                                       int nChangeType);
    /** Records a transaction of a connected block: a wallet transaction received at
     *  nTimeReceived, linked to the block, added to the wallet (not from loading). */
    virtual void AddBlockTransaction(const CTransaction& tx, const CBlock& block, uint32_t nTimeReceived);
    /** Whether the wallet's mint tracker holds a mint of that public coin value. */
    virtual bool IsMyMint(const CBigNum& bnValue);
    /** Records that the wallet's mint of that value reached the chain: its height, minting
     *  transaction and denomination (the face value). */
    virtual void UpdateMint(const CBigNum& bnValue, int nHeight, const uint256& txid, int nDenomination);

    // After a new block: multisend runs when a loaded wallet has it on for stakes or for
    // masternode rewards, dust combining when a loaded wallet has it on.
    virtual bool IsMultiSendEnabled() const { return false; }
    virtual void MultiSend() {}
    virtual bool IsAutoCombineDustEnabled() const { return false; }
    virtual void AutoCombineDust() {}

    /** A key reserved for the blocks of one `generate`; null without a wallet. */
    virtual std::unique_ptr<CBlockKeyReservation> ReserveBlockKey();

    /** Switches the proof-of-work miner threads on the loaded wallet (setgenerate):
     *  generation on or off, with that many threads (negative: the network's default or
     *  one per processor thread). Nothing without a wallet. */
    virtual void GenerateCoins(bool /*fGenerate*/, int /*nThreads*/) {}
    /** The staking thread's body on the loaded wallet, until interrupted; returns at once
     *  without a wallet. */
    virtual void RunStakeMinter() {}

    /** The loaded wallet's keys, locked for the caller; null without a wallet. */
    virtual std::unique_ptr<CWalletKeysView> ViewKeys();
};

/** The initial state: no wallet. */
class CNoWallet : public CWalletInterface
{
public:
    bool IsWalletLoaded() const override { return false; }
};

/** The installed implementation, CNoWallet until another is installed. */
CWalletInterface& GetWalletInterface();
/** Installs an implementation; null restores the default. */
void SetWalletInterface(CWalletInterface* pwallet);

#endif // ZELQUENT_WALLET_WALLETINTERFACE_H
