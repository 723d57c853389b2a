#ifndef ZELQUENT_WALLET_ISMINE_H
#define ZELQUENT_WALLET_ISMINE_H

// How far an output script or a destination belongs to a key store: not at all, as a
// watched script, as a known multisig script, or spendable with keys the store holds.
// Works through the store's virtual operations, so a wallet's encrypted keys count too.

#include "pubkey.h"
#include "script/script.h"
#include "script/standard.h"

#include <cstdint>
#include <vector>

class CKeyStore;

/** The ownership class of a script; one value per answer. */
enum IsMineType : uint8_t {
    ISMINE_NO = 0,
    ISMINE_WATCH_ONLY = 1,
    ISMINE_MULTISIG = 2,
    ISMINE_SPENDABLE = 4,
    /** Watch-only or spendable; multisig is not part of it. */
    ISMINE_ALL = ISMINE_WATCH_ONLY | ISMINE_SPENDABLE,
};
/** A bit set of ownership classes; an output passes when its class AND the filter is not 0. */
typedef uint8_t IsMineFilter;

/**
 * The class of an output script. The watch-only set wins over everything, then the
 * multisig set; otherwise the solved shape decides: a key or key hash the store holds, a
 * script hash whose known redeem script is itself the store's (recursively), or a bare
 * multisig of which the store holds every key is spendable. Never fails: anything that
 * cannot be solved is ISMINE_NO.
 */
IsMineType IsMine(const CKeyStore& keystore, const CScript& scriptPubKey);
/** The class of the destination's output script (the empty script for CNoDestination). */
IsMineType IsMine(const CKeyStore& keystore, const CDestination& dest);

/** How many of the public-key byte strings the store holds the key of; a string whose
 *  length does not fit its first byte is no key. */
unsigned int CountHeldKeys(const std::vector<std::vector<unsigned char>>& vPubKeys, const CKeyStore& keystore);

/**
 * Collects the ids of the store's keys that a script pays to: every key destination the
 * store holds (once per occurrence), and inside known redeem scripts the same, recursively.
 */
class HeldKeyCollector
{
public:
    HeldKeyCollector(const CKeyStore& keystoreIn, std::vector<CKeyID>& vKeysIn) : keystore(keystoreIn), vKeys(vKeysIn)
    {
    }
    void Process(const CScript& script);

private:
    const CKeyStore& keystore;
    std::vector<CKeyID>& vKeys;
};

#endif // ZELQUENT_WALLET_ISMINE_H
