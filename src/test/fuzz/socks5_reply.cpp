// The SOCKS5 client against any proxy answer: the first byte chooses a login (bit 0) and
// a failing send after that many sends (bits 1-3, 0 never); the rest is what the proxy
// sends. The exchange ends, never reading past what it asked for.
#include "socks5.h"

#include <cstdlib>
#include <cstring>

namespace {

class CScriptedChannel : public CSocks5Channel
{
public:
    CScriptedChannel(const uint8_t* pIn, size_t nIn, int nFailSendIn) : p(pIn), n(nIn), nFailSend(nFailSendIn) {}

    bool Send(const unsigned char*, size_t nLen) override
    {
        if (nLen == 0)
            std::abort();
        return ++nSends != nFailSend;
    }
    bool Recv(unsigned char* pch, size_t nLen) override
    {
        if (nLen > n)
            return false;
        std::memcpy(pch, p, nLen);
        p += nLen;
        n -= nLen;
        return true;
    }

private:
    const uint8_t* p;
    size_t n;
    int nFailSend;
    int nSends = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const ProxyLogin login{"1234", "-56789"};
    CScriptedChannel channel(data + 1, size - 1, (data[0] >> 1) & 7);
    Socks5Exchange("pg6mmjiyjmcrsslv.onion", 37020, (data[0] & 1) != 0 ? &login : nullptr, channel);
    return 0;
}
