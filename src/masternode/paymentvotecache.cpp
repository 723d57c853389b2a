#include "masternode/paymentvotecache.h"

#include "logging.h"

CCacheFile<CMasternodePayments> PaymentVoteCacheFile()
{
    return CCacheFile<CMasternodePayments>("mnpayments.dat", "MasternodePayments",
                                           "Invalid masternode payement cache magic message");
}

CacheReadResult LoadPaymentVoteCache()
{
    const CacheReadResult result = PaymentVoteCacheFile().Read(masternodePayments);
    if (result == CacheReadResult::ReadNoFile)
        LogFormatted("Missing masternode payment cache - mnpayments.dat, will try to recreate\n");
    else if (result != CacheReadResult::ReadOk)
        LogFormatted("Error reading mnpayments.dat: %s\n", result == CacheReadResult::ReadBadPayload ?
                                                                "magic is ok but data has invalid format, will try to recreate" :
                                                                "file format is unknown or invalid, it is moved aside at shutdown");
    return result;
}

bool DumpPaymentVoteCache()
{
    return PaymentVoteCacheFile().Dump(masternodePayments);
}
