// The peers.dat reader over any payload (and over the raw bytes as a whole file): it
// either reads a manager whose invariants hold or leaves it empty, and Select and
// GetAddr always return.
#include "addrman.h"
#include "peersfile.h"
#include "test/fuzz/p2pfilefuzz.h"

#include <cstdlib>
#include <memory>

namespace {

void ReadAndUse(const std::vector<char>& vchFile)
{
    auto pAddrman = std::make_unique<CAddrMan>();
    const bool fRead = ReadPeersData(vchFile, *pAddrman);
    if (pAddrman->CheckInvariants() != 0)
        std::abort();
    if (!fRead && pAddrman->size() != 0)
        std::abort(); // never half a table
    pAddrman->Select(false);
    pAddrman->Select(true);
    pAddrman->GetAddr();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SelectMainOnce();
    ReadAndUse(EnvelopedFile(data, size));
    ReadAndUse(std::vector<char>(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size));
    return 0;
}
