/*
 * Tells serial versions apart by their top four bits, checks ranges, and makes a key with its
 * serial from the hash of its public key.
 */
#include "zerocoin/serialnumber.h"

#include "hash.h"
#include "key.h"
#include "zerocoin/params.h"

#include <stdexcept>

namespace
{
const unsigned int SERIAL_MARKER_SHIFT = 252;
} // namespace

int GetSerialVersion(const CBigNum& bnSerial)
{
    uint256 nSerial;
    try {
        nSerial = bnSerial.GetUint256();
    } catch (const std::range_error&) {
        // More than 256 bits counts as version 2; IsValidSerial then refuses it by size.
        return 2;
    }
    return (nSerial >> SERIAL_MARKER_SHIFT) == uint256(0xf) ? 2 : 1;
}

CBigNum SerialWithoutMarker(const CBigNum& bnSerial)
{
    const uint256 mask = (uint256(1) << SERIAL_MARKER_SHIFT) - uint256(1);
    return CBigNum(bnSerial.GetUint256() & mask);
}

bool IsValidSerial(const zerocoin::ZerocoinParams* params, const CBigNum& bnSerial)
{
    // Must come first, since the version check ignores the sign.
    if (bnSerial <= CBigNum(0)) return false;
    if (GetSerialVersion(bnSerial) == 1) return bnSerial < params->coinCommitmentGroup.groupOrder;
    return bnSerial.BitSize() <= 256;
}

bool IsCommitmentInSerialGroupRange(const zerocoin::ZerocoinParams* params, const CBigNum& bnValue)
{
    return bnValue > CBigNum(0) && bnValue < params->serialCommitmentGroup.modulus;
}

bool GenerateSerialKeyPair(const uint256& privkey, CKey& keyOut, CBigNum& bnSerialOut)
{
    // A local key keeps keyOut untouched on failure.
    CKey key;
    if (privkey == uint256(0)) {
        key.MakeNewKey(true);
    } else {
        key.Set(privkey.begin(), privkey.end(), true);
        if (!key.IsValid()) return false;
    }

    const CPubKey pubkey = key.GetPubKey();
    const uint256 hashPubKey = Hash(pubkey.begin(), pubkey.end());
    // A random key can fail here too, so callers must handle false; the same privkey fails again.
    if ((hashPubKey >> SERIAL_MARKER_SHIFT) > uint256(12)) return false;

    // The shift frees the top four bits for the marker: a hash starting 0xC5 gives a serial
    // starting 0xFC5.
    bnSerialOut = CBigNum((hashPubKey >> 4) | (uint256(0xf) << SERIAL_MARKER_SHIFT));
    keyOut = key;
    return true;
}
