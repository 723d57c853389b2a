#ifndef ZELQUENT_WALLET_WALLETZEROCOINSPENDS_H
#define ZELQUENT_WALLET_WALLETZEROCOINSPENDS_H

#include <cstdint>
#include <string>

class CBigNum;
class CBlock;
class CTransaction;

/**
 * What connecting and disconnecting blocks tell the wallet about its own zerocoin spends.
 * The wallet is not built yet; until it is, the installed wallet is the one of a node
 * with no wallet loaded: it knows no serial, so nothing else is asked.
 */
class CWalletZerocoinSpends
{
public:
    virtual ~CWalletZerocoinSpends() {}

    /** Whether a wallet is loaded and its mint tracker knows the serial. */
    virtual bool IsMyZerocoinSpend(const CBigNum& bnSerial) = 0;
    /** Marks the wallet's mint with that serial unspent again; false (logged "%s: did not
     *  find mint") when the wallet has no such mint. */
    virtual bool SetMintUnspent(const CBigNum& bnSerial) = 0;
    /** The wallet's zerocoin-changed notification: the serial in hex, a status text and
     *  the change kind (ChangeType). */
    virtual void NotifyZerocoinChanged(const std::string& strSerialHex, const std::string& strStatus,
                                       int nChangeType) = 0;
    /** Records a transaction of a connected block: a wallet transaction received at
     *  nTimeReceived, linked to the block, added to the wallet (not from loading). */
    virtual void AddBlockTransaction(const CTransaction& tx, const CBlock& block, uint32_t nTimeReceived) = 0;
};

/** The installed wallet; null restores "no wallet loaded". Owner: start-up (the wallet
 *  load) and tests; set before other threads run. */
CWalletZerocoinSpends& GetWalletZerocoinSpends();
void SetWalletZerocoinSpends(CWalletZerocoinSpends* pWallet);

#endif // ZELQUENT_WALLET_WALLETZEROCOINSPENDS_H
