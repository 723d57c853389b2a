/*
 * Signs blocks and checks their signatures against the key that the stake names. Signing turns an
 * output script into a key id, fetches the private key for that id from the key store and signs
 * the block hash. Checking has no key store to ask, so it needs the full public key, taken from
 * the coin-stake's output script or from its zerocoin spend. Since the signature covers the hash,
 * a change to the hash after signing makes it invalid.
 */
#include "blocksignature.h"

#include "chain.h"
#include "chainstate.h"
#include "logging.h"
#include "script/standard.h"
#include "stakeinput.h"
#include "sync.h"
#include "utilstrencodings.h"
#include "zzelq/zerocoinchain.h"

#include <string>
#include <vector>

bool GetOutputKeyID(const CTxOut& txout, CKeyID& keyID)
{
    std::vector<std::vector<unsigned char>> vSolutions;
    TxnOutType whichType;
    if (!Solver(txout.scriptPubKey, whichType, vSolutions))
        return false;
    // A pay-to-public-key script holds the key itself, which must be hashed into an id; a
    // pay-to-key-hash script already holds the hash.
    if (whichType == TX_PUBKEY)
        keyID = CPubKey(vSolutions[0]).GetID();
    else if (whichType == TX_PUBKEYHASH)
        keyID = CKeyID(uint160(vSolutions[0]));
    return true;
}

bool SignBlockWithKey(CBlock& block, const CKey& key)
{
    if (!key.Sign(block.GetHash(), block.vchBlockSig))
        return LogError("%s: failed to sign block hash with key", "SignBlockWithKey");
    return true;
}

bool SignBlock(CBlock& block, const CKeyStore& keystore)
{
    CKeyID keyID;
    if (block.IsProofOfStake()) {
        // Relies on IsProofOfStake for the presence of a second transaction with a second output;
        // neither index is checked here.
        if (!GetOutputKeyID(block.vtx[1].vout[1], keyID))
            return LogError("%s: failed to find key for PoS", "SignBlock");
    } else {
        bool fFound = false;
        if (!block.vtx.empty()) {
            for (const CTxOut& txout : block.vtx[0].vout) {
                if (GetOutputKeyID(txout, keyID)) {
                    fFound = true;
                    break;
                }
            }
        }
        if (!fFound)
            return LogError("%s: failed to find key for PoW", "SignBlock");
    }

    CKey key;
    if (!keystore.GetKey(keyID, key))
        return LogError("%s: failed to get key from keystore", "SignBlock");
    return SignBlockWithKey(block, key);
}

bool CheckBlockSignature(const CBlock& block)
{
    if (block.IsProofOfWork())
        return block.vchBlockSig.empty();
    if (block.vchBlockSig.empty())
        return LogError("%s: vchBlockSig is empty!", "CheckBlockSignature");

    CPubKey pubkey;
    const CTransaction& txCoinStake = block.vtx[1];
    if (txCoinStake.vin[0].IsZerocoinSpend()) {
        int nHeight;
        {
            // The height is copied out so that cs_main is not held while the spend is parsed and
            // the signature verified.
            LOCK(cs_main);
            nHeight = chainActive.Height();
        }
        CParsedCoinSpend spend;
        std::string strError;
        if (ParseStakeSpend(txCoinStake.vin[0], nHeight, spend, strError) != StakeSpendParse::OK)
            return LogError("%s: failed to read the zerocoin spend: %s", "CheckBlockSignature", strError);
        pubkey = spend.pubkey;
    } else {
        std::vector<std::vector<unsigned char>> vSolutions;
        TxnOutType whichType;
        if (!Solver(txCoinStake.vout[1].scriptPubKey, whichType, vSolutions))
            return false;
        // A key hash never forms a valid key, so such an output fails below.
        if (whichType == TX_PUBKEY || whichType == TX_PUBKEYHASH)
            pubkey = CPubKey(vSolutions[0]);
    }

    // Also stops an output of another standard type, for which pubkey is still as
    // default-constructed.
    if (!pubkey.IsValid())
        return LogError("%s: invalid pubkey %s", "CheckBlockSignature", BytesToHex(pubkey.begin(), pubkey.end()));
    return pubkey.Verify(block.GetHash(), block.vchBlockSig);
}
