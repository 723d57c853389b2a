#ifndef ZELQUENT_PROCESSCRYPTOINIT_H
#define ZELQUENT_PROCESSCRYPTOINIT_H

/**
 * Process-wide OpenSSL set-up, built once before main. OpenSSL 3 locks itself and
 * seeds its own pool, so what remains is: keep OpenSSL from loading a configuration
 * file of its own, then stir the pool with the counter.
 */
// Sets OpenSSL up without its configuration file, once. Every OpenSSL entry point of the
// random source calls it first, because global objects of other files may draw random
// numbers before the process-wide set-up object below is built.
void EnsureOpenSSLSetUp();

class CProcessCryptoInit
{
public:
    CProcessCryptoInit();
    ~CProcessCryptoInit();
    CProcessCryptoInit(const CProcessCryptoInit&) = delete;
    CProcessCryptoInit& operator=(const CProcessCryptoInit&) = delete;
};

#endif // ZELQUENT_PROCESSCRYPTOINIT_H
