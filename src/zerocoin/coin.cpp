/*
 * Builds zerocoin coins: a public coin is a prime commitment value with a denomination, and a
 * private coin holds the serial, randomness and key behind one. Minting fixes a serial, then
 * varies the randomness until the commitment is prime and in range. Coins can also be rebuilt from
 * a known serial and randomness, which checks neither primality nor range, so callers rely on the
 * validity checks afterwards. Signing reloads the stored private key on each call.
 */
#include "zerocoin/coin.h"

#include "logging.h"
#include "zerocoin/commitment.h"
#include "zerocoin/serialnumber.h"

#include <stdexcept>

namespace zerocoin
{
namespace
{
const int MINT_PRIME_ROUNDS = 20;
const int MINT_MAX_ATTEMPTS = 10000;

// Returns its argument so that constructors can check the parameters inside their initializer
// lists, before anything reads them.
const ZerocoinParams* RequireInitialized(const ZerocoinParams* p)
{
    if (p == nullptr || !p->initialized) throw std::runtime_error("Params are not initialized");
    return p;
}
} // namespace

// ZQ_ERROR marks a coin not filled in yet; a private coin built without minting holds one.
PublicCoin::PublicCoin(const ZerocoinParams* p) : params(RequireInitialized(p)), denomination(ZQ_ERROR)
{
}

PublicCoin::PublicCoin(const ZerocoinParams* p, const CBigNum& coin, const ZerocoinDenomination d)
    : params(RequireInitialized(p)), value(coin), denomination(d)
{
    if (denomination == ZQ_ERROR) {
        LogIfCategory("zero", "denom does not exist\n");
        throw std::runtime_error("Denomination does not exist");
    }
}

bool PublicCoin::validate() const
{
    const AccumulatorParams& acc = params->accumulatorParams;
    // The lower bound itself is refused, the upper bound accepted. These cheap comparisons spare
    // out-of-range values the primality test.
    if (acc.coinValueLowerBound >= value)
        return LogError("%s: ERROR: PublicCoin::validate value is too low: %s", "validate", value);
    if (value > acc.coinValueUpperBound)
        return LogError("%s: ERROR: PublicCoin::validate value is too high, max: %s, received: %s", "validate",
                        acc.coinValueUpperBound, value);
    if (!value.IsPrime(static_cast<int>(params->proofRounds)))
        return LogError("%s: ERROR: PublicCoin::validate value is not prime. Value: %s, Iterations: %d", "validate",
                        value, params->proofRounds);
    return true;
}

PrivateCoin::PrivateCoin(const ZerocoinParams* p, const ZerocoinDenomination denomination, bool fMintNow)
    : params(p), publicCoin(p)
{
    if (fMintNow) Mint(denomination);
    version = 2;
}

PrivateCoin::PrivateCoin(const ZerocoinParams* p, const ZerocoinDenomination denomination, const CBigNum& bnSerial,
                         const CBigNum& bnRandomness)
    : params(p), publicCoin(p), randomness(bnRandomness), serialNumber(bnSerial)
{
    const Commitment commitment(&params->coinCommitmentGroup, serialNumber, randomness);
    publicCoin = PublicCoin(params, commitment.GetValue(), denomination);
}

// Members are written only once a candidate passes, so running out of attempts leaves the coin as
// it was.
void PrivateCoin::Mint(const ZerocoinDenomination denomination)
{
    CKey key;
    CBigNum s;
    while (!GenerateSerialKeyPair(uint256(0), key, s)) {
    }

    const IntegerGroupParams& group = params->coinCommitmentGroup;
    const CBigNum& p = group.modulus;
    const AccumulatorParams& acc = params->accumulatorParams;
    // The serial stays fixed; only the randomness moves, one exponentiation a candidate.
    CBigNum r = CBigNum::RandomBelow(group.groupOrder);
    CBigNum c = group.g.PowMod(s, p).MulMod(group.h.PowMod(r, p), p);
    for (int nAttempt = 0; nAttempt < MINT_MAX_ATTEMPTS; ++nAttempt) {
        if (c.IsPrime(MINT_PRIME_ROUNDS) && acc.coinValueLowerBound <= c && c <= acc.coinValueUpperBound) {
            serialNumber = s;
            randomness = r;
            publicCoin = PublicCoin(params, c, denomination);
            privateKey = key.GetPrivKey();
            version = 2;
            return;
        }
        const CBigNum step = CBigNum::RandomBelow(group.groupOrder);
        // Keeps c equal to g^s * h^r mod p. As h has the group order, r may wrap: with order 11, r
        // = 9 and step 5 give r = 3, and h^14 equals h^3.
        r = (r + step) % group.groupOrder;
        c = c.MulMod(group.h.PowMod(step, p), p);
    }
    throw std::runtime_error("Unable to mint a new Zerocoin (too many attempts)");
}

bool PrivateCoin::IsValid() const
{
    if (!IsValidSerial(params, serialNumber)) {
        LogIfCategory("zero", "Serial not valid\n");
        return false;
    }
    return publicCoin.validate();
}

CPubKey PrivateCoin::GetPubKey() const
{
    CKey key;
    // A stored key that does not load yields a default-constructed public key, not an exception.
    if (!key.SetPrivKey(privateKey, true)) return CPubKey();
    return key.GetPubKey();
}

bool PrivateCoin::SignHash(const uint256& hash, std::vector<unsigned char>& vchSig) const
{
    CKey key;
    if (!key.SetPrivKey(privateKey, true)) return false;
    return key.Sign(hash, vchSig);
}

} // namespace zerocoin
