#ifndef ZELQUENT_MASTERNODE_OBFUSCATIONSIGNER_H
#define ZELQUENT_MASTERNODE_OBFUSCATIONSIGNER_H

// The masternode network's message signer: every signed object of the network (sporks,
// broadcasts, pings, votes) signs the text form of its fields through it. The signature
// is the 65-byte compact form over the signed-message hash ("Nelvoid Signed Message:\n"
// and the text, each with its compact-size length, double SHA-256); it counts when key
// recovery gives a key with the expected key id, so a compressed and an uncompressed
// encoding of one point are different signers.
//
// Stateless: any thread may call it. Error texts pass through TranslateText.

#include "key.h"
#include "pubkey.h"

#include <string>
#include <vector>

class CObfuScationSigner
{
public:
    /** Decodes a base58-check secret of the active network (32 bytes, or 33 ending in
     *  0x01 for a compressed key). On failure: "Invalid private key.", outputs unchanged. */
    static bool SetKey(const char* pszSecret, std::string& strErrorRet, CKey& keyRet, CPubKey& pubkeyRet);
    /** The 65-byte compact signature of the text. An invalid key: "Signing failed.",
     *  vchSigRet unchanged. */
    static bool SignMessage(const std::string& strMessage, std::string& strErrorRet,
                            std::vector<unsigned char>& vchSigRet, const CKey& key);
    /** Whether vchSig is the text's signature by pubkey's key id. A signature that does not
     *  recover: "Error recovering public key."; another signer: false, error unchanged. */
    static bool VerifyMessage(const CPubKey& pubkey, const std::vector<unsigned char>& vchSig,
                              const std::string& strMessage, std::string& strErrorRet);
};

#endif // ZELQUENT_MASTERNODE_OBFUSCATIONSIGNER_H
