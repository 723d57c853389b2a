#include "masternode/rpcbudgetvote.h"

#include "chainlocks.h"
#include "masternode/activemasternode.h"
#include "masternode/budgetmanager.h"
#include "masternode/masternodeconfig.h"
#include "masternode/masternodekey.h"
#include "masternode/masternodeman.h"
#include "masternode/obfuscationsigner.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "textformat.h"
#include "ui_interface.h"
#include "utilstrencodings.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
/** A masternode that this node can vote for: its alias and its key text. */
struct CVoterKey {
    std::string strAlias;
    std::string strPrivKey;
};

std::vector<CVoterKey> ConfiguredVoters()
{
    std::vector<CVoterKey> vVoters;
    for (const CMasternodeEntry& e : masternodeConfig.getEntries())
        vVoters.push_back({e.getAlias(), e.getPrivKey()});
    return vVoters;
}

/** The local masternode's key, decoded at start-up, and its collateral input; false with
 *  the decoder's reason when start-up kept no key (no or a bad -masternodeprivkey). */
bool LocalVoter(CKey& key, CPubKey& pubkey, CTxIn& vin, std::string& strError)
{
    vin = activeMasternode.GetVin();
    if (GetMasternodeKey(key, pubkey))
        return true;
    strError = TranslateText("Invalid private key.");
    return false;
}

std::string Summary(int nSuccessful, int nFailed)
{
    return FormatToString("Voted successfully %d time(s) and failed %d time(s).", nSuccessful, nFailed);
}

int VoteValue(const std::string& strVote)
{
    if (strVote == "yes")
        return CBudgetVote::VOTE_YES;
    if (strVote == "no")
        return CBudgetVote::VOTE_NO;
    return -1;
}

/** A proposal vote accepted by the manager is remembered as seen and relayed. */
bool CastProposalVote(const CBudgetVote& vote, std::string& strError)
{
    if (!budgetManager.UpdateProposal(vote, nullptr, strError))
        return false;
    {
        LOCK(budgetManager.csBudgets);
        budgetManager.mapSeenProposalVotes.emplace(vote.GetHash(), vote);
    }
    vote.Relay();
    return true;
}

bool CastFinalizedVote(const CFinalizedBudgetVote& vote, std::string& strError)
{
    if (!budgetManager.UpdateFinalizedBudget(vote, nullptr, strError))
        return false;
    {
        LOCK(budgetManager.csBudgets);
        budgetManager.mapSeenFinalizedVotes.emplace(vote.GetHash(), vote);
    }
    vote.Relay();
    return true;
}

std::string MnBudgetVoteHelp()
{
    return "mnbudgetvote \"local|many|alias\" \"votehash\" \"yes|no\" ( \"alias\" )\n"
           "\nVote on a budget proposal\n"
           "\nArguments:\n"
           "1. \"mode\"      (string, required) The voting mode. 'local' for voting directly from a masternode, 'many' "
           "for voting with a MN controller and casting the same vote for each MN, 'alias' for voting with a MN "
           "controller and casting a vote for a single MN\n"
           "2. \"votehash\"  (string, required) The vote hash for the proposal\n"
           "3. \"votecast\"  (string, required) Your vote. 'yes' to vote for the proposal, 'no' to vote against\n"
           "4. \"alias\"     (string, required for 'alias' mode) The MN alias to cast a vote for.\n"
           "\nResult:\n"
           "{\n"
           "  \"overall\": \"xxxx\",      (string) The overall status message for the vote cast\n"
           "  \"detail\": [\n"
           "    {\n"
           "      \"node\": \"xxxx\",      (string) 'local' or the MN alias\n"
           "      \"result\": \"xxxx\",    (string) Either 'Success' or 'Failed'\n"
           "      \"error\": \"xxxx\",     (string) Error message, if vote failed\n"
           "    }\n"
           "    ,...\n"
           "  ]\n"
           "}\n"
           "\nExamples:\n" +
           HelpExampleCli("mnbudgetvote",
                          "\"local\" \"ed2f83cedee59a91406f5f47ec4d60bf5a7f9ee6293913c82976bd2d3a658041\" \"yes\"") +
           HelpExampleRpc("mnbudgetvote",
                          "\"local\" \"ed2f83cedee59a91406f5f47ec4d60bf5a7f9ee6293913c82976bd2d3a658041\" \"yes\"");
}
} // namespace

UniValue mnbudgetvote(const UniValue& params, bool fHelpOnly)
{
    std::string strMode = params.size() >= 1 ? params[0].get_str() : "";
    if (strMode == "vote")
        strMode = "local";
    else if (strMode == "vote-many")
        strMode = "many";
    else if (strMode == "vote-alias")
        strMode = "alias";
    if (fHelpOnly || (params.size() == 3 && strMode != "local" && strMode != "many") ||
        (params.size() == 4 && strMode != "alias") || (params.size() != 3 && params.size() != 4))
        throw std::runtime_error(MnBudgetVoteHelp());

    const uint256 nProposalHash = ParseHashV(params[1], "parameter 1");
    const int nVote = VoteValue(params[2].get_str());
    if (nVote < 0)
        return "You can only vote 'yes' or 'no'";

    int nSuccessful = 0;
    int nFailed = 0;
    UniValue detail(UniValue::VARR);
    // A vote by the masternode of the key; pvinLocal names the local masternode's input.
    const auto attempt = [&](const std::string& strNode, bool fKey, const std::string& strKeyError,
                             const CKey& keyMasternode, const CPubKey& pubKeyMasternode, const CTxIn* pvinLocal) {
        const auto status = [&](bool fOk, const std::string& strError) {
            (fOk ? nSuccessful : nFailed)++;
            UniValue obj(UniValue::VOBJ);
            obj.pushKV("node", strNode);
            obj.pushKV("result", fOk ? "success" : "failed");
            obj.pushKV("error", strError);
            detail.push_back(obj);
        };
        if (!fKey)
            return status(false, "Masternode signing error, could not set key correctly: " + strKeyError);
        std::string strError;
        const std::optional<CMasternode> mn =
            pvinLocal != nullptr ? masternodeMan.Find(*pvinLocal) : masternodeMan.Find(pubKeyMasternode);
        if (!mn)
            return status(false, pvinLocal != nullptr ? "Failure to find masternode in list : " + pvinLocal->ToString()
                                                      : "Can't find masternode by pubkey");
        CBudgetVote vote(pvinLocal != nullptr ? *pvinLocal : mn->vin, nProposalHash, nVote);
        if (!vote.Sign(keyMasternode, pubKeyMasternode))
            return status(false, "Failure to sign.");
        if (!CastProposalVote(vote, strError))
            return status(false, pvinLocal != nullptr ? "Error voting : " + strError : strError);
        status(true, "");
    };

    if (strMode == "local") {
        CKey key;
        CPubKey pubkey;
        CTxIn vinLocal;
        std::string strKeyError;
        const bool fKey = LocalVoter(key, pubkey, vinLocal, strKeyError);
        attempt("local", fKey, strKeyError, key, pubkey, &vinLocal);
    } else {
        for (const CVoterKey& voter : ConfiguredVoters()) {
            if (strMode != "many" && voter.strAlias != params[3].get_str())
                continue;
            CKey key;
            CPubKey pubkey;
            std::string strKeyError;
            const bool fKey = CObfuScationSigner::SetKey(voter.strPrivKey.c_str(), strKeyError, key, pubkey);
            attempt(voter.strAlias, fKey, strKeyError, key, pubkey, nullptr);
        }
    }
    UniValue ret(UniValue::VOBJ);
    ret.pushKV("overall", Summary(nSuccessful, nFailed));
    ret.pushKV("detail", detail);
    return ret;
}

UniValue mnbudgetrawvote(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 6)
        throw std::runtime_error(
            "mnbudgetrawvote \"masternode-tx-hash\" masternode-tx-index \"proposal-hash\" yes|no time \"vote-sig\"\n"
            "\nCompile and relay a proposal vote with provided external signature instead of signing vote "
            "internally\n"
            "\nArguments:\n"
            "1. \"masternode-tx-hash\"  (string, required) Transaction hash for the masternode\n"
            "2. masternode-tx-index   (numeric, required) Output index for the masternode\n"
            "3. \"proposal-hash\"       (string, required) Proposal vote hash\n"
            "4. yes|no                (boolean, required) Vote to cast\n"
            "5. time                  (numeric, required) Time since epoch in seconds\n"
            "6. \"vote-sig\"            (string, required) External signature\n"
            "\nResult:\n"
            "\"status\"     (string) Vote status or error message\n"
            "\nExamples:\n" +
            HelpExampleCli("mnbudgetrawvote", "") + HelpExampleRpc("mnbudgetrawvote", ""));
    const uint256 hashMnTx = ParseHashV(params[0], "mn tx hash");
    const int nMnTxIndex = params[1].get_int();
    const CTxIn vin(COutPoint(hashMnTx, static_cast<uint32_t>(nMnTxIndex)));
    const uint256 nProposalHash = ParseHashV(params[2], "Proposal hash");
    const int nVote = VoteValue(params[3].get_str());
    if (nVote < 0)
        return "You can only vote 'yes' or 'no'";
    const int64_t nTime = params[4].get_int64();
    bool fInvalid = false;
    const std::vector<unsigned char> vchSig = Base64ToBytes(params[5].get_str().c_str(), &fInvalid);
    if (fInvalid)
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Malformed base64 encoding");
    if (!masternodeMan.Find(vin))
        return "Failure to find masternode in list : " + vin.ToString();
    CBudgetVote vote(vin, nProposalHash, nVote);
    vote.nTime = nTime;
    vote.vchSig = vchSig;
    if (!vote.SignatureValid(true))
        return "Failure to verify signature.";
    std::string strError;
    if (!CastProposalVote(vote, strError))
        return "Error voting : " + strError;
    return "Voted successfully";
}

UniValue mnfinalbudget(const UniValue& params, bool fHelpOnly)
{
    const std::string strCommand = params.size() >= 1 ? params[0].get_str() : "";
    if (fHelpOnly || (strCommand != "suggest" && strCommand != "vote-many" && strCommand != "vote" &&
                      strCommand != "show" && strCommand != "getvotes"))
        throw std::runtime_error("mnfinalbudget \"command\"... ( \"passphrase\" )\n"
                                 "\nVote or show current budgets\n"
                                 "\nAvailable commands:\n"
                                 "  vote-many   - Vote on a finalized budget\n"
                                 "  vote        - Vote on a finalized budget\n"
                                 "  show        - Show existing finalized budgets\n"
                                 "  getvotes     - Get vote information for each finalized budget\n");
    if (strCommand == "suggest")
        return NullUniValue;

    if (strCommand == "vote-many") {
        if (params.size() != 2)
            throw std::runtime_error("Correct usage is 'mnfinalbudget vote-many BUDGET_HASH'");
        uint256 nBudgetHash;
        nBudgetHash.SetHex(params[1].get_str());
        int nSuccessful = 0;
        int nFailed = 0;
        UniValue detail(UniValue::VOBJ);
        for (const CVoterKey& voter : ConfiguredVoters()) {
            UniValue status(UniValue::VOBJ);
            std::string strError;
            CKey keyMasternode;
            CPubKey pubKeyMasternode;
            std::optional<CMasternode> mn;
            std::string strFailure;
            if (!CObfuScationSigner::SetKey(voter.strPrivKey.c_str(), strError, keyMasternode, pubKeyMasternode)) {
                strFailure = "Masternode signing error, could not set key correctly: " + strError;
            } else if (!(mn = masternodeMan.Find(pubKeyMasternode))) {
                strFailure = "Can't find masternode by pubkey";
            }
            CFinalizedBudgetVote vote;
            if (strFailure.empty()) {
                vote = CFinalizedBudgetVote(mn->vin, nBudgetHash);
                if (!vote.Sign(keyMasternode, pubKeyMasternode))
                    strFailure = "Failure to sign.";
            }
            if (!strFailure.empty()) {
                nFailed++;
                status.pushKV("result", "failed");
                status.pushKV("errorMessage", strFailure);
            } else if (CastFinalizedVote(vote, strError)) {
                nSuccessful++;
                status.pushKV("result", "success");
            } else {
                nFailed++;
                status.pushKV("result", strError);
            }
            detail.pushKV(voter.strAlias, status);
        }
        UniValue ret(UniValue::VOBJ);
        ret.pushKV("overall", Summary(nSuccessful, nFailed));
        ret.pushKV("detail", detail);
        return ret;
    }

    if (strCommand == "vote") {
        if (params.size() != 2)
            throw std::runtime_error("Correct usage is 'mnfinalbudget vote BUDGET_HASH'");
        uint256 nBudgetHash;
        nBudgetHash.SetHex(params[1].get_str());
        CKey keyMasternode;
        CPubKey pubKeyMasternode;
        CTxIn vinLocal;
        std::string strError;
        if (!LocalVoter(keyMasternode, pubKeyMasternode, vinLocal, strError))
            return "Error upon calling SetKey";
        if (!masternodeMan.Find(vinLocal))
            return "Failure to find masternode in list : " + vinLocal.ToString();
        CFinalizedBudgetVote vote(vinLocal, nBudgetHash);
        if (!vote.Sign(keyMasternode, pubKeyMasternode))
            return "Failure to sign.";
        if (!CastFinalizedVote(vote, strError))
            return "Error voting : " + strError;
        return "success";
    }

    if (strCommand == "show") {
        UniValue ret(UniValue::VOBJ);
        LOCK2(cs_main, budgetManager.csBudgets);
        for (CFinalizedBudget* pBudget : budgetManager.ListFinalizedBudgets()) {
            UniValue obj(UniValue::VOBJ);
            obj.pushKV("FeeTX", pBudget->nFeeTXHash.ToString());
            obj.pushKV("Hash", pBudget->GetHash().ToString());
            obj.pushKV("BlockStart", pBudget->GetBlockStart());
            obj.pushKV("BlockEnd", pBudget->GetBlockEnd());
            obj.pushKV("Proposals", pBudget->GetProposals());
            obj.pushKV("VoteCount", pBudget->GetVoteCount());
            obj.pushKV("Status", pBudget->GetStatus());
            std::string strError;
            obj.pushKV("IsValid", pBudget->IsValid(strError, true));
            obj.pushKV("IsValidReason", strError);
            ret.pushKV(pBudget->strBudgetName, obj);
        }
        return ret;
    }

    // getvotes
    if (params.size() != 2)
        throw std::runtime_error("Correct usage is 'mnbudget getvotes budget-hash'");
    uint256 nBudgetHash;
    nBudgetHash.SetHex(params[1].get_str());
    LOCK(budgetManager.csBudgets);
    const CFinalizedBudget* pBudget = budgetManager.FindFinalizedBudget(nBudgetHash);
    if (pBudget == nullptr)
        return "Unknown budget hash";
    UniValue ret(UniValue::VOBJ);
    for (const auto& entry : pBudget->mapVotes) {
        UniValue obj(UniValue::VOBJ);
        obj.pushKV("nHash", entry.first.ToString());
        obj.pushKV("nTime", entry.second.nTime);
        obj.pushKV("fValid", entry.second.fValid);
        ret.pushKV(entry.second.vin.prevout.ToStringShort(), obj);
    }
    return ret;
}
