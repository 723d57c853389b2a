#ifndef ZELQUENT_WALLET_CREATETRANSACTION_H
#define ZELQUENT_WALLET_CREATETRANSACTION_H

// Transaction creation's limits and the failure a caller tells apart from the others.
// CWallet::CreateTransaction itself is declared in wallet.h.

#include <string>

/** A created transaction must serialize to fewer bytes than this. */
static const unsigned int MAX_CREATED_TX_SIZE = 100000;
/** A transaction of at most this many bytes may go free. */
static const unsigned int MAX_FREE_CREATED_TX_SIZE = 1000;

/** Whether a creation failed for want of a change key (the commands answer -12). */
bool IsKeypoolRanOutFailure(const std::string& strFailReason);

#endif // ZELQUENT_WALLET_CREATETRANSACTION_H
