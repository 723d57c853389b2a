#ifndef ZELQUENT_RPCGETINFO_H
#define ZELQUENT_RPCGETINFO_H

#include <univalue.h>

#include <cstdint>
#include <string>

/** getinfo: the node's general status (versions, the wallet's figures, chain, peers, fees,
 *  the zerocoin supply, staking). */
UniValue getinfo(const UniValue& params, bool fHelp);

/** The services text of getinfo: for bits 0 to 7, lowest first, "NETWORK/" (1),
 *  "BLOOM/" (4), "BLOOM_ZC/" (16 and 32), "UNKNOWN/" (the others). */
std::string ServicesText(uint64_t nServices);

#endif // ZELQUENT_RPCGETINFO_H
