#ifndef ZELQUENT_LIGHTCLIENTSERVICE_H
#define ZELQUENT_LIGHTCLIENTSERVICE_H

// What message handling asks of the zerocoin chain state, which sits above it, to serve
// light clients ("accvalue", "genwit", getdata items of type 17; only with the service bit
// NODE_BLOOM_LIGHT_ZC). Until the chain state installs itself, every call fails closed
// with a std::runtime_error, which the handlers report.

#include <string>
#include <vector>

#include "chainlocks.h"
#include "streams.h"
#include "zerocoin/bignum.h"
#include "zerocoin/denominations.h"

class CBlockIndex;
class CNode;

/** What became of a "genwit" request. */
enum class LightRequestOutcome {
    QUEUED,     // the worker answers it later
    INVALID,    // refused by the validity test
    NOT_QUEUED, // valid, but the worker did not take it
};

class CLightClientService
{
public:
    virtual ~CLightClientService() = default;
    /** The denomination's accumulator value at the height; false when none is known. */
    virtual bool GetAccumulatorValue(int nHeight, ZerocoinDenomination denomination, CBigNum& bnValue) = 0;
    /** Reads a "genwit" request from the stream, holds the peer in it and queues it when
     *  valid at the active chain's height. nRequestNum is the request's number once read;
     *  a malformed payload throws. */
    virtual LightRequestOutcome QueueWitnessRequest(CNode* pfrom, CDataStream& vRecv, int& nRequestNum) = 0;
    /** The "pubcoins" payload listing the coins minted in the block; a std::exception
     *  when they cannot be collected. */
    virtual std::vector<unsigned char> BlockCoinsPayload(const CBlockIndex* pindex)
        EXCLUSIVE_LOCKS_REQUIRED(cs_main) = 0;
};

/** The installed service, or the failing default. Set by start-up before the network
 *  threads run and by tests; null restores the default. */
CLightClientService& GetLightClientService();
void SetLightClientService(CLightClientService* pService);

#endif // ZELQUENT_LIGHTCLIENTSERVICE_H
