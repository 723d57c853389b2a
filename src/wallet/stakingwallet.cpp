/*
 * Gives the zerocoin operations of the staking interface a default that logs the operation's name
 * and fails, so a wallet that overrides none of them still links and refuses cleanly.
 */
#include "wallet/stakingwallet.h"

#include "logging.h"

namespace
{
// Relies on LogError returning false, which becomes the result of every caller. Output parameters
// stay untouched.
bool ZerocoinWalletUnavailable(const char* pszOperation)
{
    return LogError("%s: zerocoin wallet not available", pszOperation);
}
} // namespace

bool CStakingWallet::GetMintSerialFromStakeHash(const uint256&, CBigNum&) const
{
    return ZerocoinWalletUnavailable("GetMintSerialFromStakeHash");
}

bool CStakingWallet::MintToTxIn(const uint256&, const uint256&, CTxIn&, std::string& strStatus, uint8_t,
                                const CBlockIndex*, bool)
{
    // The one operation here with a reason to hand back, so the text is set for the caller as well
    // as logged.
    strStatus = "zerocoin wallet not available";
    return ZerocoinWalletUnavailable("MintToTxIn");
}

bool CStakingWallet::CreateZerocoinOutput(ZerocoinDenomination, CTxOut&, uint256&)
{
    return ZerocoinWalletUnavailable("CreateZerocoinOutput");
}

bool CStakingWallet::RecordNewMint(const uint256&)
{
    return ZerocoinWalletUnavailable("RecordNewMint");
}

bool CStakingWallet::GetPubcoinHashFromStakeHash(const uint256&, uint256&) const
{
    return ZerocoinWalletUnavailable("GetPubcoinHashFromStakeHash");
}

bool CStakingWallet::SetPubcoinUsed(const uint256&, const uint256&)
{
    return ZerocoinWalletUnavailable("SetPubcoinUsed");
}

bool CStakingWallet::GetZerocoinKey(const CBigNum&, CKey&) const
{
    return ZerocoinWalletUnavailable("GetZerocoinKey");
}
