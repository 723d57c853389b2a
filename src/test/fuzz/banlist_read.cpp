// The banlist.dat reader over any payload: a map that writes back to a file reading as
// the same map, or an empty one.
#include "banlistfile.h"
#include "clientversion.h"
#include "streams.h"
#include "test/fuzz/p2pfilefuzz.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SelectMainOnce();
    banmap_t banMap;
    if (!ReadBanListData(EnvelopedFile(data, size), banMap)) {
        if (!banMap.empty())
            std::abort(); // never half a list
        return 0;
    }
    CDataStream ss(SER_TYPE_DISK, nClientVersionNumber);
    ss << banMap;
    const std::vector<unsigned char> vchPayload(ss.begin(), ss.end());
    banmap_t banMapAgain;
    if (!ReadBanListData(EnvelopedFile(vchPayload.data(), vchPayload.size()), banMapAgain))
        std::abort();
    if (banMapAgain.size() != banMap.size())
        std::abort();
    return 0;
}
