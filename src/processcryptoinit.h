#ifndef ZELQUENT_PROCESSCRYPTOINIT_H
#define ZELQUENT_PROCESSCRYPTOINIT_H

/**
 * Process-wide OpenSSL set-up. OpenSSL 3 locks itself and seeds its own pool, so what
 * remains is: keep OpenSSL from loading a configuration file of its own, then stir the
 * pool with the counter.
 */

/**
 * Sets OpenSSL up without its configuration file, once; it must come before every other
 * OpenSSL call. Nothing built before main calls OpenSSL, and the daemon's main builds its
 * CProcessCryptoInit first, so the daemon needs no other call. The random source still
 * calls it before its own OpenSSL calls: it is where binaries without that start-up
 * (tests, benchmarks, tools) reach OpenSSL first.
 */
void EnsureOpenSSLSetUp();

/** Owned by main, built before anything else runs and kept for the process's life. */
class CProcessCryptoInit
{
public:
    CProcessCryptoInit();
    ~CProcessCryptoInit();
    CProcessCryptoInit(const CProcessCryptoInit&) = delete;
    CProcessCryptoInit& operator=(const CProcessCryptoInit&) = delete;
};

#endif // ZELQUENT_PROCESSCRYPTOINIT_H
