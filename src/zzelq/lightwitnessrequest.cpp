/*
 * Checks a decoded witness request against the chain height and the chain parameters, and builds
 * the byte payloads that answer light clients. The three replies to a witness request share one
 * opening, the request number, and differ in what follows, so a client tells them apart by length
 * and content. The reply for a block's coins stands apart and opens with part of the block hash
 * instead.
 */
#include "zzelq/lightwitnessrequest.h"

#include "chainparams.h"
#include "logging.h"
#include "streams.h"
#include "version.h"

namespace
{
CDataStream ReplyStream(int nRequestNum)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss << static_cast<int32_t>(nRequestNum);
    return ss;
}

std::vector<unsigned char> Payload(const CDataStream& ss)
{
    return std::vector<unsigned char>(ss.begin(), ss.end());
}
} // namespace

bool CLightWitnessRequest::isValid(int nHeight) const
{
    const char* const FUNC = "isValid";
    if (denom == ZQ_ERROR)
        return LogError("%s: ERROR: invalid denomination", FUNC);
    if (!filter.IsWithinSizeConstraints())
        return LogError("%s: ERROR: filter not within size constraints", FUNC);
    if (filter.Data().empty() || filter.HashFuncs() == 0)
        return LogError("%s: ERROR: empty filter", FUNC);
    const CChainParams& params = Params();
    if (nStartHeight < params.ZerocoinV2Height())
        return LogError("%s: ERROR: starting height before V2 activation", FUNC);
    if (bnAccWit <= CBigNum(0) || bnAccWit >= params.GetZerocoinParams(false)->accumulatorParams.accumulatorModulus)
        return LogError("%s: ERROR: invalid accWit value", FUNC);
    // At height 1000 the limit is 980, so a start of 979 passes and 980 is refused. On a chain of
    // 20 blocks or fewer the limit is zero or negative and no start from 0 up passes.
    return nStartHeight < nHeight - 20;
}

std::string CLightWitnessRequest::ToString() const
{
    return "From: " + (pPeer != nullptr ? pPeer->GetName() : std::string("(none)")) + ",\n" +
           "Height: " + std::to_string(nStartHeight) + ",\n" + "accWit: " + bnAccWit.GetHex();
}

std::vector<unsigned char> LightReplyRefused(int nRequestNum)
{
    return Payload(ReplyStream(nRequestNum));
}

std::vector<unsigned char> LightReplyRejected(int nRequestNum, LightWitnessError nError)
{
    // Request 7 rejected with LIGHT_ERROR_OTHER gives the eight bytes 07 00 00 00 01 00 00 00.
    CDataStream ss = ReplyStream(nRequestNum);
    ss << static_cast<int32_t>(nError);
    return Payload(ss);
}

std::vector<unsigned char> LightReplyWitness(int nRequestNum, const CBigNum& bnAccumulator, const CBigNum& bnWitness,
                                             const std::list<CBigNum>& listCoins, int nHeightStop)
{
    CDataStream ss = ReplyStream(nRequestNum);
    // Only a capacity hint to save reallocations; the stream still grows when the values need
    // more.
    ss.reserve(32 * listCoins.size());
    // The cast fixes the count at four bytes on the wire, whatever the width of size_t.
    ss << bnAccumulator << bnWitness << static_cast<uint32_t>(listCoins.size());
    for (const CBigNum& bnCoin : listCoins)
        ss << bnCoin;
    ss << static_cast<int32_t>(nHeightStop);
    return Payload(ss);
}

std::vector<unsigned char> LightReplyBlockCoins(const uint256& hashBlock,
                                                const std::list<zerocoin::PublicCoin>& listCoins)
{
    CDataStream ss(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    ss.reserve(2000);
    ss.write(reinterpret_cast<const char*>(hashBlock.begin()), 4);
    // This count is eight bytes wide, unlike the four-byte one in LightReplyWitness, so the two
    // layouts need separate readers.
    ss << static_cast<uint64_t>(listCoins.size());
    for (const zerocoin::PublicCoin& coin : listCoins)
        ss << coin.GetValue();
    return Payload(ss);
}
