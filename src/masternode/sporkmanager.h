#ifndef ZELQUENT_MASTERNODE_SPORKMANAGER_H
#define ZELQUENT_MASTERNODE_SPORKMANAGER_H

// The spork manager: the accepted spork messages, by hash and newest per id, behind the
// spork seam (masternode/spork.h), and the signing side for the node that holds the key.
//
// Acceptance: a spork counts when the network's current spork key signed it, or when the
// previous key signed it, its nSignedTime is before NewSporkKeyTime and the adjusted time
// is before OldSporkKeyEndTime. A newer nSignedTime replaces the value of its id; an
// equal or older one is ignored. Only messages that passed that check are held, served or
// stored, so a forgery sharing a genuine message's hash (the hash leaves the signature
// out) never takes its place.

#include "key.h"
#include "masternode/spork.h"
#include "masternode/sporkmessage.h"
#include "pubkey.h"
#include "sync.h"
#include "uint256.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CSporkManager : public CSporkSource
{
public:
    /** The newest accepted value of the id, else its default; an unknown id is logged
     *  and gives -1. */
    int64_t GetSporkValue(int nSporkId) const override;

    static std::string GetSporkNameByID(int nSporkId);
    /** The id of an exact, case-sensitive name, or -1. */
    static int GetSporkIDByName(const std::string& strName);
    /** The network's current (fOld false) or previous spork public key. */
    static CPubKey SporkPubKey(bool fOld);

    /** Decodes the signing key (kept in locked memory; the text is not kept) and tests
     *  that it signs like the network's current spork key. */
    bool SetPrivKey(const char* pszSecret);
    /** Signs, holds and announces a new value signed now (not stored: the peers hand it
     *  back after a restart); false without a working signing key. */
    bool IssueSpork(int nSporkId, int64_t nValue);

    /** Whether the message's signature counts (fRequireNew: by the current key only). */
    bool CheckSporkSignature(const CSporkMessage& spork, bool fRequireNew) const;
    /** The acceptance rule above. */
    bool IsValidSpork(const CSporkMessage& spork) const;
    bool SignSpork(CSporkMessage& spork) const;
    static void AnnounceSpork(const CSporkMessage& spork);

    /** Holds a checked message when it is newer than the one of its id; false otherwise. */
    bool Accept(const CSporkMessage& spork);
    /** Whether the signing time of the held message of the id is at or after nSignedTime. */
    bool HaveNewerOrEqual(int nSporkId, int64_t nSignedTime) const;
    bool GetSporkByHash(const uint256& hash, CSporkMessage& sporkRet) const;
    bool HaveSpork(const uint256& hash) const;
    /** The newest message of every id, in ascending id order. */
    std::vector<CSporkMessage> GetNewestSporks() const;

    /** No spork held, no signing key (the tests, between cases). */
    void Clear();

private:
    // A leaf: nothing is called while it is held; see doc/lockorder.md.
    mutable CMutex cs_sporks;
    std::map<uint256, CSporkMessage> mapSporksByHash GUARDED_BY(cs_sporks);
    std::map<int, CSporkMessage> mapSporksById GUARDED_BY(cs_sporks);
    // Null until SetPrivKey; built then, not before main (a key allocates locked memory).
    std::unique_ptr<CKey> pSignerKey GUARDED_BY(cs_sporks);
};

/**
 * The sporks this node knows. Guard: its own cs_sporks. Owner: start-up sets the signing
 * key, loads the stored sporks and installs it as the spork source before the network
 * threads run; message handling and the spork command add to it; the tests between cases
 * clear it.
 */
extern CSporkManager sporkManager;

/** Loads the stored sporks of the eleven ids from the spork database, dropping records
 *  whose signature does not count. */
void LoadSporksFromDB();

#endif // ZELQUENT_MASTERNODE_SPORKMANAGER_H
