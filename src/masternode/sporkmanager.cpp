#include "masternode/sporkmanager.h"

#include "chainparams.h"
#include "logging.h"
#include "masternode/obfuscationsigner.h"
#include "masternode/sporknames.h"
#include "networkclock.h"
#include "payeerefusals.h"
#include "protocol.h"
#include "relay.h"
#include "sporkdb.h"
#include "utilstrencodings.h"
#include "utiltime.h"

#include <ctime>

CSporkManager sporkManager;

namespace
{
/** The first and last id of the spork table (not every id between exists). */
const int SPORK_START = SPORK_2_VEXLITX;
const int SPORK_END = SPORK_16_ZEROCOIN_MAINTENANCE_MODE;
} // namespace

int64_t CSporkManager::GetSporkValue(int nSporkId) const
{
    {
        LOCK(cs_sporks);
        const auto it = mapSporksById.find(nSporkId);
        if (it != mapSporksById.end())
            return it->second.nValue;
    }
    const int64_t nValue = GetSporkDefaultValue(nSporkId);
    if (nValue == -1)
        LogFormatted("%s : Unknown Spork %d\n", "GetSporkValue", nSporkId);
    return nValue;
}

std::string CSporkManager::GetSporkNameByID(int nSporkId)
{
    return ::GetSporkNameByID(nSporkId);
}

int CSporkManager::GetSporkIDByName(const std::string& strName)
{
    for (int nSporkId = SPORK_START; nSporkId <= SPORK_END; nSporkId++) {
        const std::string strSporkName = GetSporkNameByID(nSporkId);
        if (strSporkName != "Unknown" && strSporkName == strName)
            return nSporkId;
    }
    return -1;
}

CPubKey CSporkManager::SporkPubKey(bool fOld)
{
    const std::vector<unsigned char> vch = HexToBytes(fOld ? Params().SporkKeyOld() : Params().SporkKey());
    return CPubKey(vch.begin(), vch.end());
}

bool CSporkManager::CheckSporkSignature(const CSporkMessage& spork, bool fRequireNew) const
{
    const std::string strMessage = spork.GetSignedText();
    std::string strError;
    if (CObfuScationSigner::VerifyMessage(SporkPubKey(false), spork.vchSignature, strMessage, strError))
        return true;
    if (fRequireNew)
        return false;
    if (GetAdjustedTime() < Params().OldSporkKeyEndTime())
        return CObfuScationSigner::VerifyMessage(SporkPubKey(true), spork.vchSignature, strMessage, strError);
    return false;
}

bool CSporkManager::IsValidSpork(const CSporkMessage& spork) const
{
    // Only a 65-byte signature can recover a key; anything else is refused before hashing.
    if (spork.vchSignature.size() != 65)
        return false;
    const bool fRequireNew = spork.nSignedTime >= Params().NewSporkKeyTime();
    return CheckSporkSignature(spork, fRequireNew);
}

bool CSporkManager::SignSpork(CSporkMessage& spork) const
{
    CKey key;
    {
        LOCK(cs_sporks);
        if (pSignerKey)
            key = *pSignerKey;
    }
    const std::string strMessage = spork.GetSignedText();
    std::string strError;
    if (!key.IsValid()) {
        // The key itself never reaches the log.
        LogFormatted("CSporkManager::SignSpork - ERROR: invalid spork signing key\n");
        return false;
    }
    if (!CObfuScationSigner::SignMessage(strMessage, strError, spork.vchSignature, key)) {
        LogFormatted("CSporkManager::SignSpork - Sign message failed\n");
        return false;
    }
    if (!CObfuScationSigner::VerifyMessage(key.GetPubKey(), spork.vchSignature, strMessage, strError)) {
        LogFormatted("CSporkManager::SignSpork - Verify message failed\n");
        return false;
    }
    return true;
}

void CSporkManager::AnnounceSpork(const CSporkMessage& spork)
{
    RelayInv(CInv(MSG_SPORK, spork.GetHash()));
}

bool CSporkManager::SetPrivKey(const char* pszSecret)
{
    std::string strError;
    CKey key;
    CPubKey pubkey;
    CObfuScationSigner::SetKey(pszSecret, strError, key, pubkey);
    {
        LOCK(cs_sporks);
        pSignerKey = std::make_unique<CKey>(key);
    }
    CSporkMessage test;
    SignSpork(test);
    if (!CheckSporkSignature(test, true))
        return false;
    LogFormatted("CSporkManager::SetPrivKey - Successfully initialized as spork signer\n");
    return true;
}

bool CSporkManager::IssueSpork(int nSporkId, int64_t nValue)
{
    CSporkMessage spork;
    spork.nSporkId = nSporkId;
    spork.nValue = nValue;
    spork.nSignedTime = GetTimeOrMock();
    if (!SignSpork(spork))
        return false;
    if (!Accept(spork))
        return false;
    // Not stored: after a restart the signer learns its sporks back from its peers.
    AnnounceSpork(spork);
    return true;
}

bool CSporkManager::Accept(const CSporkMessage& spork)
{
    int64_t nValueBefore;
    {
        LOCK(cs_sporks);
        const auto it = mapSporksById.find(spork.nSporkId);
        if (it != mapSporksById.end() && it->second.nSignedTime >= spork.nSignedTime)
            return false;
        nValueBefore = it != mapSporksById.end() ? it->second.nValue : GetSporkDefaultValue(spork.nSporkId);
        mapSporksByHash[spork.GetHash()] = spork;
        mapSporksById[spork.nSporkId] = spork;
    }
    // These decide which payee a block must have.
    const bool fPayeeSpork = spork.nSporkId == SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT ||
                             spork.nSporkId == SPORK_9_MASTERNODE_BUDGET_ENFORCEMENT ||
                             spork.nSporkId == SPORK_13_ENABLE_SUPERBLOCKS;
    if (fPayeeSpork && spork.nValue != nValueBefore)
        NotePayeeViewChange();
    return true;
}

bool CSporkManager::HaveNewerOrEqual(int nSporkId, int64_t nSignedTime) const
{
    LOCK(cs_sporks);
    const auto it = mapSporksById.find(nSporkId);
    return it != mapSporksById.end() && it->second.nSignedTime >= nSignedTime;
}

bool CSporkManager::GetSporkByHash(const uint256& hash, CSporkMessage& sporkRet) const
{
    LOCK(cs_sporks);
    const auto it = mapSporksByHash.find(hash);
    if (it == mapSporksByHash.end())
        return false;
    sporkRet = it->second;
    return true;
}

bool CSporkManager::HaveSpork(const uint256& hash) const
{
    LOCK(cs_sporks);
    return mapSporksByHash.count(hash) > 0;
}

std::vector<CSporkMessage> CSporkManager::GetNewestSporks() const
{
    LOCK(cs_sporks);
    std::vector<CSporkMessage> vSporks;
    for (const auto& entry : mapSporksById)
        vSporks.push_back(entry.second);
    return vSporks;
}

void CSporkManager::Clear()
{
    LOCK(cs_sporks);
    mapSporksByHash.clear();
    mapSporksById.clear();
    pSignerKey.reset();
}

void LoadSporksFromDB()
{
    for (int nSporkId = SPORK_START; nSporkId <= SPORK_END; nSporkId++) {
        const std::string strName = GetSporkNameByID(nSporkId);
        if (strName == "Unknown")
            continue;
        CSporkMessage spork;
        if (pSporkDB == nullptr || !pSporkDB->ReadSpork(nSporkId, spork)) {
            LogFormatted("%s : no previous value for %s found in database\n", "LoadSporksFromDB", strName);
            continue;
        }
        // A record is only as good as its signature: a damaged or planted one must not
        // switch the network's features.
        if (GetSporkNameByID(spork.nSporkId) == "Unknown" || !sporkManager.IsValidSpork(spork)) {
            LogFormatted("%s : dropping stored spork %s: invalid signature\n", "LoadSporksFromDB", strName);
            continue;
        }
        sporkManager.Accept(spork);
        const std::string strLoadedName = GetSporkNameByID(spork.nSporkId);
        if (spork.nValue > 1000000) {
            char buf[64] = {};
            const time_t nTime = static_cast<time_t>(spork.nValue);
            if (ctime_r(&nTime, buf) == nullptr)
                buf[0] = '\0';
            LogFormatted("%s : loaded spork %s with value %d : %s", "LoadSporksFromDB", strLoadedName, spork.nValue,
                         std::string(buf));
        } else {
            LogFormatted("%s : loaded spork %s with value %d\n", "LoadSporksFromDB", strLoadedName, spork.nValue);
        }
    }
}
