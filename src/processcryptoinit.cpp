#include "processcryptoinit.h"

#include <openssl/crypto.h>

#include "random.h"

void EnsureOpenSSLSetUp()
{
    // Must come before any other OpenSSL call: later calls would load the
    // system's configuration file implicitly.
    static const bool fDone = OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;
    (void)fDone;
}

CProcessCryptoInit::CProcessCryptoInit()
{
    EnsureOpenSSLSetUp();
    SeedRandFromPerfCounter();
}

CProcessCryptoInit::~CProcessCryptoInit()
{
    // OpenSSL 3 frees its pool and locks in its own exit handler.
}
