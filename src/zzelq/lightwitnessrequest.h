#ifndef ZELQUENT_ZZELQ_LIGHTWITNESSREQUEST_H
#define ZELQUENT_ZZELQ_LIGHTWITNESSREQUEST_H

// A light client's request ("genwit") to bring the accumulator witness of its coin
// forward, and the "pubcoins" payloads that answer it.
//
// "genwit" payload, integers little endian: the bloom filter (compact-size byte count and
// bytes, 4-byte number of hash functions, 4-byte tweak, 1-byte flags), 4-byte start
// height, 4-byte denomination (its face value; any other value reads as ZQ_ERROR), 4-byte
// request number, the witness value as a big number (compact-size count, then the
// little-endian magnitude with the sign in the top bit).
//
// "pubcoins" payloads start with the request number: nothing after it for a request the
// handler refused or could not queue (4 bytes); a 4-byte error code for one the worker
// rejected (8 bytes); else the accumulator value, the witness value, the 4-byte number of
// coins handed back, the coins, and the 4-byte stop height. For a block's coins (getdata
// type 17): the block hash's low 32 bits, an 8-byte coin count, then the coins.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bloom.h"
#include "lightpeer.h"
#include "serialize.h"
#include "uint256.h"
#include "zerocoin/bignum.h"
#include "zerocoin/coin.h"
#include "zerocoin/denominations.h"


/** Error codes of a rejected request. */
enum LightWitnessError : int32_t {
    LIGHT_ERROR_NOT_ENOUGH_MINTS = 0,
    LIGHT_ERROR_OTHER = 1,
};

class CLightWitnessRequest
{
public:
    CLightWitnessRequest() = default;
    CLightWitnessRequest(const CBloomFilter& filterIn, int nStartHeightIn, ZerocoinDenomination denomIn,
                         int nRequestNumIn, const CBigNum& bnAccWitIn)
        : filter(filterIn), nStartHeight(nStartHeightIn), denom(denomIn), nRequestNum(nRequestNumIn),
          bnAccWit(bnAccWitIn)
    {
    }

    /**
     * Whether the request can be served at chain height nHeight: a denomination, a filter
     * within the size limits that has data and hash functions (an empty one would take
     * an index modulo 0), a start at or above the version-2 height, a witness value in
     * (0, N), and a start more than 20 blocks below nHeight (no log line for that one).
     * The first failure is logged.
     */
    bool isValid(int nHeight) const;
    /** "From: <peer>,\nHeight: <start>,\naccWit: <hex>"; "(none)" without a peer. */
    std::string ToString() const;

    const CBloomFilter& GetFilter() const { return filter; }
    int GetStartHeight() const { return nStartHeight; }
    ZerocoinDenomination GetDenom() const { return denom; }
    int GetRequestNum() const { return nRequestNum; }
    const CBigNum& GetAccWit() const { return bnAccWit; }
    /** The sending peer, held (a counted reference) by every copy of the request: the
     *  queued copy keeps it until the worker has replied. */
    const std::shared_ptr<CLightPeer>& GetPeer() const { return pPeer; }
    void SetPeer(std::shared_ptr<CLightPeer> pPeerIn) { pPeer = std::move(pPeerIn); }

    template <typename Stream>
    void Serialize(Stream& s) const
    {
        ::Serialize(s, filter);
        ::Serialize(s, nStartHeight);
        ::Serialize(s, ZerocoinDenominationToInt(denom));
        ::Serialize(s, nRequestNum);
        ::Serialize(s, bnAccWit);
    }
    /** The filter is then always tested bit by bit (its full flag cleared). */
    template <typename Stream>
    void Unserialize(Stream& s)
    {
        ::Unserialize(s, filter);
        filter.SetNotFull();
        ::Unserialize(s, nStartHeight);
        int32_t nDenom = 0;
        ::Unserialize(s, nDenom);
        denom = ZerocoinDenominationFromInt(nDenom);
        ::Unserialize(s, nRequestNum);
        ::Unserialize(s, bnAccWit);
    }

private:
    CBloomFilter filter;
    int32_t nStartHeight = 0;
    ZerocoinDenomination denom = ZQ_ERROR;
    int32_t nRequestNum = 0;
    CBigNum bnAccWit = CBigNum(0);
    std::shared_ptr<CLightPeer> pPeer;
};

/** "pubcoins" for a request refused or not queued: the request number alone. */
std::vector<unsigned char> LightReplyRefused(int nRequestNum);
/** "pubcoins" for a request the worker rejected. */
std::vector<unsigned char> LightReplyRejected(int nRequestNum, LightWitnessError nError);
/** "pubcoins" with a computed witness. */
std::vector<unsigned char> LightReplyWitness(int nRequestNum, const CBigNum& bnAccumulator, const CBigNum& bnWitness,
                                             const std::list<CBigNum>& listCoins, int nHeightStop);
/** "pubcoins" with a block's coins, for getdata type 17. */
std::vector<unsigned char> LightReplyBlockCoins(const uint256& hashBlock,
                                                const std::list<zerocoin::PublicCoin>& listCoins);

#endif // ZELQUENT_ZZELQ_LIGHTWITNESSREQUEST_H
