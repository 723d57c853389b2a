#include "masternode/obfuscationsigner.h"

#include "base58.h"
#include "logging.h"
#include "rpc/addresscommands.h"
#include "ui_interface.h"

bool CObfuScationSigner::SetKey(const char* pszSecret, std::string& strErrorRet, CKey& keyRet, CPubKey& pubkeyRet)
{
    CBase58Secret secret;
    CKey key;
    if (secret.SetString(pszSecret))
        key = secret.GetKey();
    if (!key.IsValid()) {
        strErrorRet = TranslateText("Invalid private key.");
        return false;
    }
    keyRet = key;
    pubkeyRet = key.GetPubKey();
    return true;
}

bool CObfuScationSigner::SignMessage(const std::string& strMessage, std::string& strErrorRet,
                                     std::vector<unsigned char>& vchSigRet, const CKey& key)
{
    std::vector<unsigned char> vchSig;
    if (!key.IsValid() || !key.SignCompact(SignedMessageHash(strMessage), vchSig)) {
        strErrorRet = TranslateText("Signing failed.");
        return false;
    }
    vchSigRet = vchSig;
    return true;
}

bool CObfuScationSigner::VerifyMessage(const CPubKey& pubkey, const std::vector<unsigned char>& vchSig,
                                       const std::string& strMessage, std::string& strErrorRet)
{
    CPubKey pubkeySigner;
    if (vchSig.size() != 65 || !pubkeySigner.RecoverCompact(SignedMessageHash(strMessage), vchSig)) {
        strErrorRet = TranslateText("Error recovering public key.");
        return false;
    }
    // An invalid given key never matches, whatever its bytes hash to.
    const bool fMatch = pubkey.IsValid() && pubkeySigner.GetID() == pubkey.GetID();
    if (!fMatch && fDebugCategoriesOn)
        LogFormatted("CObfuScationSigner::VerifyMessage -- keys don't match: %s %s\n", pubkeySigner.GetID().ToString(),
                     pubkey.GetID().ToString());
    return fMatch;
}
