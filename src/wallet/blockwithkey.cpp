#include "wallet/blockwithkey.h"

#include "script/script.h"
#include "wallet/wallet.h"

#include <vector>

std::unique_ptr<CNewBlockTemplate> CreateNewBlockWithKey(CReserveKey& reservekey, CWallet* pwallet, bool fProofOfStake)
{
    CPubKey pubkey;
    if (!reservekey.GetReservedKey(pubkey))
        return nullptr;
    const CScript scriptPubKey = CScript() << std::vector<unsigned char>(pubkey.begin(), pubkey.end()) << OP_CHECKSIG;
    return CreateNewBlock(scriptPubKey, pwallet, fProofOfStake);
}
