/*
 * Passes calls from the mining, staking and chain code on to the published wallet. Each method
 * reads the seam's pointer once and works on that copy; with no wallet it returns null or false or
 * does nothing, except where it defers to the base class. Objects handed out keep a plain pointer
 * or reference to the wallet, so they must be gone before it is deleted. Where both locks are
 * taken, cs_main comes before cs_wallet.
 */
#include "wallet/walletseam.h"

#include "chainlocks.h"
#include "miner.h"
#include "minerloop.h"
#include "wallet/blockwithkey.h"
#include "wallet/ismine.h"
#include "wallet/stakeblocker.h"
#include "wallet/wallet.h"
#include "wallet/walletrelock.h"
#include "wallet/walletrpcguards.h"
#include "wallet/walletsettings.h"

namespace {

// One CReserveKey lives as long as this object, so the key CreateNewBlock() used for the block is
// the one a later KeepKey() acts on.
class CWalletBlockKey : public CBlockKeyReservation
{
public:
    explicit CWalletBlockKey(CWallet* pwalletIn) : pwallet(pwalletIn), reservekey(pwalletIn) {}
    std::unique_ptr<CNewBlockTemplate> CreateNewBlock(bool fProofOfStake) override
    {
        return CreateNewBlockWithKey(reservekey, pwallet, fProofOfStake);
    }
    void KeepKey() override { reservekey.KeepKey(); }
    // The :: reaches the free function, which this member's own name hides.
    std::string WhyNoStake() override { return ::WhyNoStake(*pwallet); }

private:
    CWallet* pwallet;
    CReserveKey reservekey;
};

// Holds cs_wallet from construction to destruction, so successive answers describe one wallet
// state and RelockWallet() on another thread cannot lock the keys in between; it retries a second
// later. Keep a view short-lived, as other users of cs_wallet wait for it.
class CWalletKeysOfWallet : public CWalletKeysView
{
public:
    explicit CWalletKeysOfWallet(CWallet& walletIn)
        : wallet(walletIn), lockWallet(walletIn.cs_wallet, "cs_wallet", __FILE__, __LINE__)
    {
    }
    const CKeyStore& KeyStore() const override { return wallet; }
    int IsMine(const CDestination& dest) const override { return ::IsMine(wallet, dest); }
    bool GetLabel(const CDestination& dest, std::string& strLabel) const override
    {
        // A lookup with find() adds no entry for an unknown address; strLabel is then left as it
        // was.
        const auto it = wallet.mapAddressBook.find(dest);
        if (it == wallet.mapAddressBook.end())
            return false;
        strLabel = it->second.name;
        return true;
    }
    void EnsureUnlocked() const override { EnsureWalletIsUnlocked(); }
    CWalletStatus GetStatus() const override
    {
        CWalletStatus status;
        status.nVersion = wallet.GetVersion();
        status.nBalance = wallet.GetBalance();
        status.nZerocoinBalance = wallet.GetZerocoinBalance(true);
        status.nKeyPoolOldest = wallet.GetOldestKeyPoolTime();
        status.nKeyPoolSize = wallet.GetKeyPoolSize();
        status.fEncrypted = wallet.IsCrypted();
        // An unencrypted wallet has no deadline, so the field keeps its initial value. The
        // deadline's lock is taken here after cs_wallet, the required order.
        if (status.fEncrypted)
            status.nUnlockedUntil = WalletUnlockedUntil();
        status.nPayTxFeePerK = payTxFee.GetFeePerK();
        return status;
    }

private:
    CWallet& wallet;
    CScopedLock<CCriticalSection> lockWallet;
};

} // namespace

CWalletSeam walletSeam;

std::unique_ptr<CWalletKeysView> CWalletSeam::ViewKeys()
{
    CWallet* const pwallet = GetWallet();
    if (pwallet == nullptr)
        return nullptr;
    return std::unique_ptr<CWalletKeysView>(new CWalletKeysOfWallet(*pwallet));
}

void CWalletSeam::AddBlockTransaction(const CTransaction& tx, const CBlock& block, uint32_t nTimeReceived)
{
    CWallet* const pwallet = GetWallet();
    if (pwallet == nullptr)
        return;
    LOCK(cs_main);
    CWalletTx wtx(pwallet, tx);
    // The time and the block link are set first because AddToWallet() gets the entry as it stands.
    wtx.nTimeReceived = nTimeReceived;
    wtx.SetMerkleBranch(block);
    pwallet->AddToWallet(wtx);
}

std::unique_ptr<CBlockKeyReservation> CWalletSeam::ReserveBlockKey()
{
    CWallet* const pwallet = GetWallet();
    if (pwallet == nullptr)
        return nullptr;
    return std::unique_ptr<CBlockKeyReservation>(new CWalletBlockKey(pwallet));
}

void CWalletSeam::GenerateCoins(bool fGenerate, int nThreads)
{
    CWallet* const pwallet = GetWallet();
    if (pwallet != nullptr)
        ::GenerateCoins(fGenerate, pwallet, nThreads);
}

void CWalletSeam::RunStakeMinter()
{
    // The wallet must be published before this runs; otherwise the call returns at once and does
    // not wait for one.
    if (GetWallet() != nullptr)
        ThreadStakeMinter();
}

// The chain code calls these under cs_main; the zerocoin wallet and the tracker are used
// under cs_main then cs_wallet only.

bool CWalletSeam::IsMyZerocoinSpend(const CBigNum& bnSerial)
{
    CWallet* const pwallet = GetWallet();
    if (pwallet == nullptr)
        return false;
    // Callers already holding cs_main take it again, which the recursive lock allows; naming it
    // first keeps the lock order for callers that do not.
    LOCK2(cs_main, pwallet->cs_wallet);
    return pwallet->IsMyZerocoinSpend(bnSerial);
}

bool CWalletSeam::SetMintUnspent(const CBigNum& bnSerial)
{
    CWallet* const pwallet = GetWallet();
    // The interface's own default decides the result without a wallet, unlike the fixed false of
    // the neighbouring queries.
    if (pwallet == nullptr)
        return CWalletInterface::SetMintUnspent(bnSerial);
    LOCK2(cs_main, pwallet->cs_wallet);
    return pwallet->SetMintUnspent(bnSerial);
}

bool CWalletSeam::IsMyMint(const CBigNum& bnValue)
{
    CWallet* const pwallet = GetWallet();
    if (pwallet == nullptr)
        return false;
    LOCK2(cs_main, pwallet->cs_wallet);
    return pwallet->IsMyMint(bnValue);
}

void CWalletSeam::UpdateMint(const CBigNum& bnValue, int nHeight, const uint256& txid, int nDenomination)
{
    CWallet* const pwallet = GetWallet();
    if (pwallet == nullptr)
        return;
    LOCK2(cs_main, pwallet->cs_wallet);
    pwallet->UpdateMint(bnValue, nHeight, txid, ZerocoinDenominationFromInt(nDenomination));
}

bool CWalletSeam::IsMultiSendEnabled() const
{
    CWallet* const pwallet = GetWallet();
    return pwallet != nullptr && (pwallet->fMultiSendStake || pwallet->fMultiSendMasternodeReward);
}

// Does not look at the multisend flags; IsMultiSendEnabled() is the separate question for that.
void CWalletSeam::MultiSend()
{
    CWallet* const pwallet = GetWallet();
    if (pwallet != nullptr)
        pwallet->MultiSend();
}

bool CWalletSeam::IsAutoCombineDustEnabled() const
{
    CWallet* const pwallet = GetWallet();
    return pwallet != nullptr && pwallet->fCombineDust;
}

void CWalletSeam::AutoCombineDust()
{
    CWallet* const pwallet = GetWallet();
    if (pwallet != nullptr)
        pwallet->AutoCombineDust();
}
