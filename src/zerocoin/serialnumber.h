#ifndef ZELQUENT_ZEROCOIN_SERIALNUMBER_H
#define ZELQUENT_ZEROCOIN_SERIALNUMBER_H

#include "uint256.h"
#include "zerocoin/bignum.h"

class CKey;

namespace zerocoin
{
class ZerocoinParams;
}

/**
 * Serial numbers come in two versions, read from the number itself. Version 2: the top
 * four bits of the 256-bit form are all set (0xF), or the serial is longer than 256 bits;
 * a version-2 serial is 0xF * 2^252 plus the double SHA-256 of the coin's compressed
 * public key shifted right by 4 bits. Version 1: any other serial.
 */

/** 1 or 2 as above; the sign is ignored. */
int GetSerialVersion(const CBigNum& bnSerial);

/** The serial with the top four bits of its 256-bit form cleared; a serial of more than
 *  256 bits throws std::range_error. */
CBigNum SerialWithoutMarker(const CBigNum& bnSerial);

/** Positive, and below the coin group's order (version 1) or of at most 256 bits
 *  (version 2). */
bool IsValidSerial(const zerocoin::ZerocoinParams* params, const CBigNum& bnSerial);

/** 0 < value < serialCommitmentGroup.modulus. */
bool IsCommitmentInSerialGroupRange(const zerocoin::ZerocoinParams* params, const CBigNum& bnValue);

/**
 * A compressed secp256k1 key (privkey, or a fresh random key when privkey is 0) and its
 * version-2 serial. False, with neither output written, when the key's public-key hash
 * has its top four bits above 12 (the marker would not fit) or when privkey is not a
 * valid secret.
 */
bool GenerateSerialKeyPair(const uint256& privkey, CKey& keyOut, CBigNum& bnSerialOut);

#endif // ZELQUENT_ZEROCOIN_SERIALNUMBER_H
