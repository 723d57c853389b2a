#ifndef ZELQUENT_WALLET_ZEROCOINSPENDRECORD_H
#define ZELQUENT_WALLET_ZEROCOINSPENDRECORD_H

// The wallet's record of one zerocoin spend it made, stored under "zcserial" with the
// spent coin's serial. Stored form, in order: serial number (big number), id of the
// spending transaction (32 bytes), public coin value (big number), denomination (4 bytes
// signed, the face value), accumulator checksum (4 bytes unsigned).

#include "serialize.h"
#include "uint256.h"
#include "zerocoin/bignum.h"
#include "zerocoin/denominations.h"

#include <cstdint>

struct CZerocoinSpendRecord {
    CBigNum bnSerial;
    uint256 hashSpendTx;
    CBigNum bnPubcoin;
    ZerocoinDenomination denomination = ZQ_ERROR;
    uint32_t nChecksum = 0;

    const CBigNum& GetSerial() const { return bnSerial; }

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        ::Serialize(s, bnSerial);
        ::Serialize(s, hashSpendTx);
        ::Serialize(s, bnPubcoin);
        ::Serialize(s, static_cast<int32_t>(ZerocoinDenominationToInt(denomination)));
        ::Serialize(s, nChecksum);
    }

    template <typename Stream>
    void Unserialize(Stream& s)
    {
        ::Unserialize(s, bnSerial);
        ::Unserialize(s, hashSpendTx);
        ::Unserialize(s, bnPubcoin);
        int32_t nDenom;
        ::Unserialize(s, nDenom);
        denomination = ZerocoinDenominationFromInt(nDenom);
        ::Unserialize(s, nChecksum);
    }
};

#endif // ZELQUENT_WALLET_ZEROCOINSPENDRECORD_H
