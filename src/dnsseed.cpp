/*
 * Makes one pass over the active network's DNS seeds and then ends. An optional wait for peers
 * comes first; after it each seed is either looked up, its results going to the address manager as
 * one batch, or handed on by name when a name proxy is in use.
 */
#include "dnsseed.h"

#include "addrman.h"
#include "chainparams.h"
#include "logging.h"
#include "netbase.h"
#include "netproxy.h"
#include "nodelist.h"
#include "protocol.h"
#include "random.h"
#include "util.h"
#include "utiltime.h"

#include <boost/thread/thread.hpp>

#include <vector>

namespace {

// Seeded addresses are dated by this minimum age plus a random part of the spread, so roughly 3 to
// 7 days back.
const int64_t DNSSEED_MIN_AGE = 3 * 24 * 60 * 60;
const int64_t DNSSEED_AGE_SPREAD = 4 * 24 * 60 * 60;

} // namespace

void ThreadDnsSeeding()
{
    if (GetAddrMan().size() > 0 && !GetArgBool("-forcednsseed", DEFAULT_FORCEDNSSEED)) {
        // The mockable clock, so that tests can move the wait on; the sleeps are the
        // interruption points.
        const int64_t nEnd = GetTimeOrMock() + DNSSEED_WAIT_SECONDS;
        while (GetTimeOrMock() < nEnd)
            SleepMillis(50);
        // Held only to the end of this block, so the slow lookups below run without the lock.
        LOCK(cs_vNodes);
        if (vNodes.size() >= 2) {
            LogFormatted("P2P peers available. Skipped DNS seeding.\n");
            return;
        }
    }

    LogFormatted("Loading addresses from DNS seeds (could take a while)\n");
    int found = 0;
    for (const CDnsSeed& seed : Params().DNSSeeds()) {
        boost::this_thread::interruption_point();
        // A local lookup would go around the proxy, so the name itself is passed on. Such seeds
        // add nothing to found.
        if (HaveNameProxy()) {
            AddOneShot(seed.host);
            continue;
        }
        std::vector<CNetAddr> vIPs;
        std::vector<CAddress> vAdd;
        if (LookupHost(seed.host, vIPs, 0, true)) {
            for (const CNetAddr& ip : vIPs) {
                CAddress addr(CService(ip, Params().DefaultPort()), NODE_NETWORK);
                // A draw of 86400 gives 259200 + 86400 = 345600 seconds, an address dated 4 days
                // ago.
                addr.nTime = GetTimeOrMock() - DNSSEED_MIN_AGE - RandUniformUint64(DNSSEED_AGE_SPREAD);
                vAdd.push_back(addr);
                found++;
            }
        }
        // The source resolves through the same resolver; the zero address when it does not.
        GetAddrMan().Add(vAdd, CNetAddr(seed.name, true));
    }
    LogFormatted("%d addresses found from DNS seeds\n", found);
}
