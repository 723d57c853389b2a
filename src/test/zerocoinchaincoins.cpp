/*
 * Computes deterministic zerocoin coins and rebuilds stored ones. MakeChainCoin derives key,
 * serial and randomness from hashed text, so the same index gives the same coin. ChainCoins parses
 * the stored hexadecimal fields once and throws if a key or a coin value disagrees with them.
 * MintRecordOf turns such a coin into a wallet record.
 */
#include "test/zerocoinchaincoins.h"

#include <stdexcept>
#include <string>

#include "chainparams.h"
#include "hash.h"
#include "key.h"
#include "test/data/zerocoin_chain_coins.h"
#include "zerocoin/serialnumber.h"

namespace
{

CBigNum HashNumber(const std::string& str)
{
    return CBigNum(Hash(str.begin(), str.end()));
}

CBigNum FromHex(const char* psz)
{
    CBigNum bn;
    bn.SetHex(psz);
    return bn;
}

} // namespace

zerocoin::PrivateCoin MakeChainCoin(int nIndex, ZerocoinDenomination denomination)
{
    const zerocoin::ZerocoinParams* params = Params(CBaseChainParams::REGTEST).GetZerocoinParams(false);
    const std::string strCoin = "zerocoin chain coin " + std::to_string(nIndex);
    CKey key;
    CBigNum bnSerial;
    // Not every seed yields a serial, so the counter moves on until one does; the loop has no
    // upper limit.
    for (int k = 0;; ++k) {
        const std::string strKey = strCoin + " key " + std::to_string(k);
        if (GenerateSerialKeyPair(Hash(strKey.begin(), strKey.end()), key, bnSerial))
            break;
    }
    const zerocoin::IntegerGroupParams& group = params->coinCommitmentGroup;
    const zerocoin::AccumulatorParams& acc = params->accumulatorParams;
    const CBigNum& p = group.modulus;
    CBigNum r = HashNumber(strCoin + " randomness") % group.groupOrder;
    // The value is g^serial * h^r mod p, kept in c so that the search can update it without
    // raising g again.
    CBigNum c = group.g.PowMod(bnSerial, p).MulMod(group.h.PowMod(r, p), p);
    for (int j = 0; j < 100000; ++j) {
        if (c.IsPrime(80) && acc.coinValueLowerBound <= c && c <= acc.coinValueUpperBound) {
            zerocoin::PrivateCoin coin(params, denomination, bnSerial, r);
            coin.SetVersion(2);
            coin.SetPrivKey(key.GetPrivKey());
            return coin;
        }
        const CBigNum step = HashNumber(strCoin + " step " + std::to_string(j)) % group.groupOrder;
        // Multiplying c by h^step adds step to the exponent of h: with r = 5 and step = 3, h^5 *
        // h^3 = h^8. Both updates must stay together, or the coin would be built with randomness
        // that does not give the tested value.
        r = (r + step) % group.groupOrder;
        c = c.MulMod(group.h.PowMod(step, p), p);
    }
    throw std::runtime_error("no prime coin value for chain coin " + std::to_string(nIndex));
}

const std::vector<zerocoin::PrivateCoin>& ChainCoins()
{
    // Built on the first call; if the lambda throws, the next call tries again.
    static const std::vector<zerocoin::PrivateCoin> coins = [] {
        const zerocoin::ZerocoinParams* params = Params(CBaseChainParams::REGTEST).GetZerocoinParams(false);
        std::vector<zerocoin::PrivateCoin> v;
        for (const ZerocoinChainCoin& data : ZEROCOIN_CHAIN_COINS) {
            const CBigNum bnSecret = FromHex(data.pszSecret);
            CKey key;
            CBigNum bnSerial;
            // The serial is compared only once generation has succeeded, since || stops at the
            // first true operand.
            if (!GenerateSerialKeyPair(bnSecret.GetUint256(), key, bnSerial) || bnSerial != FromHex(data.pszSerial))
                throw std::runtime_error("chain coin data does not match its key");
            zerocoin::PrivateCoin coin(params, ZerocoinDenominationFromInt(data.nDenomination), bnSerial,
                                       FromHex(data.pszRandomness));
            if (coin.GetPublicCoin().GetValue() != FromHex(data.pszValue))
                throw std::runtime_error("chain coin data does not match its value");
            coin.SetVersion(2);
            coin.SetPrivKey(key.GetPrivKey());
            v.push_back(coin);
        }
        return v;
    }();
    return coins;
}

CZerocoinMint MintRecordOf(const zerocoin::PrivateCoin& coin, const uint256& txid, int nOutput)
{
    CZerocoinMint mint(coin.GetPublicCoin().GetDenomination(), coin.GetPublicCoin().GetValue(), coin.GetRandomness(),
                       coin.GetSerialNumber(), false, coin.GetVersion(), &coin.GetPrivKey());
    mint.SetTxHash(txid);
    mint.SetOutputIndex(nOutput);
    return mint;
}
