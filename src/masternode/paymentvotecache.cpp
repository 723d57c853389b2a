/*
 * Binds the live vote store to its cache file; load and dump build the same file object, so name
 * and magic text agree.
 */
#include "masternode/paymentvotecache.h"

CCacheFile<CMasternodePayments> PaymentVoteCacheFile()
{
    return CCacheFile<CMasternodePayments>("mnpayments.dat", "MasternodePayments",
                                           "Invalid masternode payement cache magic message");
}

CacheReadResult LoadPaymentVoteCache()
{
    return PaymentVoteCacheFile().Load(masternodePayments);
}

bool DumpPaymentVoteCache()
{
    return PaymentVoteCacheFile().Dump(masternodePayments);
}
