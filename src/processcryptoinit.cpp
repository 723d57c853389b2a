#include "processcryptoinit.h"

#include <openssl/crypto.h>

#include "random.h"

CProcessCryptoInit::CProcessCryptoInit()
{
    // Must come before any other OpenSSL call: later calls would load the
    // system's configuration file implicitly.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    SeedRandFromPerfCounter();
}

CProcessCryptoInit::~CProcessCryptoInit()
{
    // OpenSSL 3 frees its pool and locks in its own exit handler.
}
