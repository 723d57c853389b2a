#include "zerocoin/serialsignature.h"

#include "crypto/sha256.h"
#include "hashwriter.h"
#include "logging.h"
#include "zerocoin/publicarith.h"
#include "zerocoin/serialnumber.h"

#include <cstring>
#include <stdexcept>

namespace zerocoin
{
namespace
{
// SHA-256 of a 32-byte digest, as a uint256 image (digest bytes in order).
uint256 Sha256Of32(const unsigned char* data)
{
    uint256 result;
    CSHA256().Write(data, 32).Finalize(result.begin());
    return result;
}

void WriteCompactSizeBytes(CSHA256& ctx, uint64_t n)
{
    unsigned char buf[9];
    size_t len = 1;
    if (n < 253) {
        buf[0] = static_cast<unsigned char>(n);
    } else {
        buf[0] = 0xfd;
        len = 3;
        if (n > 0xffff) {
            buf[0] = 0xfe;
            len = 5;
        }
        if (n > 0xffffffffULL) {
            buf[0] = 0xff;
            len = 9;
        }
        for (size_t i = 1; i < len; ++i)
            buf[i] = static_cast<unsigned char>(n >> (8 * (i - 1)));
    }
    ctx.Write(buf, len);
}

bool ChallengeBit(const uint256& hash, uint32_t i)
{
    return ((hash.begin()[i / 8] >> (i % 8)) & 1) != 0;
}
} // namespace

CBigNum ExpandSeed(uint256 seed)
{
    // One hash writer whose double SHA-256 step leaves it holding the state after its
    // second pass: each later round hashes the previous first digest, padded as SHA-256
    // pads a 32-byte message, followed by the byte vector so far. Written out here on the
    // SHA-256 primitive: F0 = SHA-256(seed), Fi = SHA-256(pad(F(i-1)) || size || V),
    // and each Hi = SHA-256(Fi) extends V.
    static const unsigned char PAD32[32] = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    unsigned char first[32];
    CSHA256().Write(seed.begin(), 32).Finalize(first);
    std::vector<unsigned char> vch = CBigNum(Sha256Of32(first)).GetByteVector();
    for (int i = 0; i < 3; ++i) {
        CSHA256 ctx;
        ctx.Write(first, 32).Write(PAD32, 32);
        WriteCompactSizeBytes(ctx, vch.size());
        ctx.Write(vch.data(), vch.size());
        ctx.Finalize(first);
        const std::vector<unsigned char> next = CBigNum(Sha256Of32(first)).GetByteVector();
        vch.insert(vch.end(), next.begin(), next.end());
    }
    return CBigNum(vch);
}

uint256 SerialNumberSignatureOfKnowledge::ChallengeHash(const ZerocoinParams& params,
                                                        const CBigNum& valueOfCommitmentToCoin,
                                                        const CBigNum& coinSerialNumber, const uint256& msghash,
                                                        const std::vector<CBigNum>& announcements)
{
    CHashWriter hasher(SER_TYPE_HASH, NETWORK_PROTOCOL_VERSION);
    hasher << params << valueOfCommitmentToCoin << coinSerialNumber << msghash;
    for (const CBigNum& announcement : announcements)
        hasher << announcement;
    return hasher.GetHash();
}

SerialNumberSignatureOfKnowledge::SerialNumberSignatureOfKnowledge(const ZerocoinParams* p) : params(p)
{
}

SerialNumberSignatureOfKnowledge::SerialNumberSignatureOfKnowledge(const ZerocoinParams* p, const PrivateCoin& coin,
                                                                   const Commitment& commitmentToCoin,
                                                                   uint256 msghash)
    : params(p), sexp(p->proofRounds), sprime(p->proofRounds)
{
    const IntegerGroupParams& coinGroup = params->coinCommitmentGroup;
    const IntegerGroupParams& serialGroup = params->serialCommitmentGroup;
    if (coinGroup.modulus != serialGroup.groupOrder) throw std::runtime_error("Groups are not structured correctly.");

    const CBigNum& a = coinGroup.g;
    const CBigNum& b = coinGroup.h;
    const CBigNum& Q = coinGroup.modulus; // also the serial group's order
    const CBigNum& qc = coinGroup.groupOrder;
    const CBigNum& g = serialGroup.g;
    const CBigNum& h = serialGroup.h;
    const CBigNum& P = serialGroup.modulus;
    const CBigNum& serial = coin.GetSerialNumber();
    const CBigNum& rho = coin.GetRandomness();
    const CBigNum& rhoPrime = commitmentToCoin.GetRandomness();
    const uint32_t n = params->proofRounds;

    std::vector<CBigNum> r(n), seeds(n), expansions(n);
    const CBigNum seedBound = (CBigNum(1) << 256) - CBigNum(1);
    for (uint32_t i = 0; i < n; ++i) {
        r[i] = CBigNum::RandomBelow(qc);
        do {
            seeds[i] = CBigNum::RandomBelow(seedBound);
            expansions[i] = ExpandSeed(seeds[i].GetUint256());
        } while (expansions[i] > Q);
    }

    const CBigNum aPowSerial = a.PowMod(serial, Q);
    std::vector<CBigNum> announcements(n);
    for (uint32_t i = 0; i < n; ++i) {
        const CBigNum x = aPowSerial.MulMod(b.PowMod(r[i], Q), Q);
        announcements[i] = g.PowMod(x, P).MulMod(h.PowMod(expansions[i], P), P);
    }
    hash = ChallengeHash(*params, commitmentToCoin.GetValue(), serial, msghash, announcements);

    for (uint32_t i = 0; i < n; ++i) {
        if (ChallengeBit(hash, i)) {
            sexp[i] = r[i];
            sprime[i] = seeds[i];
        } else {
            // Reduced: b has order qc modulo Q and h order Q modulo P, so the verifier's
            // powers are unchanged, while E - rho' * y unreduced would give rho' away to
            // anyone who knows the public y = b^sexp.
            sexp[i] = (r[i] - rho) % qc;
            sprime[i] = (expansions[i] - rhoPrime * b.PowMod(sexp[i], Q)) % Q;
        }
    }
}

bool SerialNumberSignatureOfKnowledge::Verify(const CBigNum& coinSerialNumber, const CBigNum& valueOfCommitmentToCoin,
                                              const uint256 msghash, bool fCheckRanges) const
{
    if (params == nullptr) return false;
    const uint32_t n = params->proofRounds;
    // Each iteration needs its pair; a short proof is refused, never read past.
    if (sexp.size() < n || sprime.size() < n) return false;

    if (fCheckRanges) {
        if (!IsValidSerial(params, coinSerialNumber)) return LogError("Invalid serial range");
        if (!IsCommitmentInSerialGroupRange(params, valueOfCommitmentToCoin))
            return LogError("Invalid commitment to coin range");
    }

    const IntegerGroupParams& coinGroup = params->coinCommitmentGroup;
    const IntegerGroupParams& serialGroup = params->serialCommitmentGroup;
    const CBigNum& a = coinGroup.g;
    const CBigNum& b = coinGroup.h;
    const CBigNum& Q = coinGroup.modulus;
    const CBigNum& qc = coinGroup.groupOrder;
    const CBigNum& g = serialGroup.g;
    const CBigNum& h = serialGroup.h;
    const CBigNum& P = serialGroup.modulus;
    const CBigNum& C = valueOfCommitmentToCoin;

    std::vector<CBigNum> announcements(n);
    const CBigNum aPowSerial = PublicGroupPow(a, coinSerialNumber, Q, qc);
    for (uint32_t i = 0; i < n; ++i) {
        CBigNum& T = announcements[i];
        if (!ChallengeBit(hash, i)) {
            // Exponents of b reduced modulo its order qc, of h modulo its order Q.
            CBigNum powC;
            if (!PublicPrimePowMod(C, PublicGroupPow(b, sexp[i], Q, qc), P, powC)) return false;
            T = powC.MulMod(PublicGroupPow(h, sprime[i], P, Q), P);
        } else {
            if (sprime[i].BitSize() > 256) return LogError("SoK Verify() :: sprime invalid range.");
            const CBigNum expansion = ExpandSeed(sprime[i].GetUint256());
            if (fCheckRanges && expansion > Q) return LogError("SoK Verify() :: sprime in pos %d not in valid range", i);
            const CBigNum x = aPowSerial.MulMod(PublicGroupPow(b, sexp[i], Q, qc), Q);
            T = PublicGroupPow(g, x, P, Q).MulMod(PublicGroupPow(h, expansion, P, Q), P);
        }
    }
    return ChallengeHash(*params, C, coinSerialNumber, msghash, announcements) == hash;
}

} // namespace zerocoin
