#include "wallet/blockwithkey.h"

#include "script/script.h"
#include "wallet/wallet.h"

#include <vector>

std::unique_ptr<CNewBlockTemplate> CreateNewBlockWithKey(CReserveKey& reservekey, CWallet* pwallet, bool fProofOfStake)
{
    // A staked block's coinbase pays nothing: a key reserved for it, and kept once the
    // block is submitted, would leave the pool for good and drain it block by block.
    if (fProofOfStake)
        return CreateNewBlock(CScript(), pwallet, true);
    CPubKey pubkey;
    if (!reservekey.GetReservedKey(pubkey))
        return nullptr;
    const CScript scriptPubKey = CScript() << std::vector<unsigned char>(pubkey.begin(), pubkey.end()) << OP_CHECKSIG;
    return CreateNewBlock(scriptPubKey, pwallet, false);
}
