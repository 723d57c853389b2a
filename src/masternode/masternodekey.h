#ifndef ZELQUENT_MASTERNODE_MASTERNODEKEY_H
#define ZELQUENT_MASTERNODE_MASTERNODEKEY_H

// The key this node signs with as a masternode (-masternodeprivkey): decoded once by
// start-up into locked memory and read back only through GetMasternodeKey, by everything
// that signs as the local masternode (its pings and broadcasts, payment votes, lock and
// budget votes). The option's text is wiped from the option tables once decoded.

#include "key.h"
#include "pubkey.h"

#include <string>

/**
 * Decodes the secret (a base58-check key of the active network) and keeps the key pair
 * for the process; the previous one is replaced. On failure the decoder's error text, and
 * whatever was kept before is dropped: no key is kept.
 */
bool SetMasternodeKey(const char* pszSecret, std::string& strErrorRet);

/** The kept key pair; false, outputs unchanged, when start-up kept none. */
bool GetMasternodeKey(CKey& keyRet, CPubKey& pubkeyRet);

/** Drops the kept key, as at process start (the tests between cases). */
void ClearMasternodeKey();

#endif // ZELQUENT_MASTERNODE_MASTERNODEKEY_H
