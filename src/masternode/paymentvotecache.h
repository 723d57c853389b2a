#ifndef ZELQUENT_MASTERNODE_PAYMENTVOTECACHE_H
#define ZELQUENT_MASTERNODE_PAYMENTVOTECACHE_H

// mnpayments.dat: the payment-vote store between runs (magic text "MasternodePayments").

#include "masternode/cachefile.h"
#include "masternode/masternodepaymentstore.h"

#include <cstdint>

template <>
struct CacheFileObject<CMasternodePayments> {
    static constexpr const char* strName = "Masternode payments manager";
    /** Above what the store can write: its votes with their keys and its heights of at
     *  most 10 payees each, every record at several times its standard size (a vote under
     *  300 bytes, a payee under 64). */
    static constexpr uint64_t nMaxFileBytes = CMasternodePayments::MAX_PAYMENT_VOTES * (32 + 300) +
                                              CMasternodePayments::MAX_BLOCK_PAYEES * (8 + 10 * 64) + (1 << 20);
    static constexpr const char* strMissing = "Missing masternode payment cache - mnpayments.dat, will try to recreate\n";
    static constexpr const char* strDumpName = "Masternode payments";
    static void CleanUp(CMasternodePayments& payments) { payments.CleanPaymentList(); }
};

/** mnpayments.dat of the network's data directory. */
CCacheFile<CMasternodePayments> PaymentVoteCacheFile();

/** Start-up: loads the live store and prunes it; a refusal is logged, the store then as
 *  the read left it. */
CacheReadResult LoadPaymentVoteCache();
/** Shutdown, once the threads that change the store have been joined. */
bool DumpPaymentVoteCache();

#endif // ZELQUENT_MASTERNODE_PAYMENTVOTECACHE_H
