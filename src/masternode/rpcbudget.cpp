/*
 * Implements the budget commands: parsing and submitting a proposal, listing proposals and their
 * votes, projecting the next payments and running a check by hand. Submission goes through
 * ProposalFromParams, which does the checks that need only the arguments and the tip height, then
 * through the fee check and into the budget manager. The listing commands turn the manager's
 * proposals into JSON through ProposalToJSON. Commands that read or add proposals hold cs_main and
 * then csBudgets, in that order, for as long as they use the manager's pointers.
 */
#include "masternode/rpcbudget.h"

#include "base58.h"
#include "chain.h"
#include "chainlocks.h"
#include "chainparams.h"
#include "chainstate.h"
#include "masternode/budgetcollateral.h"
#include "masternode/budgetmanager.h"
#include "masternode/masternodesync.h"
#include "rpc/protocol.h"
#include "rpc/valuehelpers.h"
#include "script/standard.h"
#include "utilstrencodings.h"

#include <limits>
#include <stdexcept>

namespace
{
// Holds the six arguments that ProposalFromParams reads, in the same order; submitbudget's seventh
// is added through pszExtra. A change in the parser's parameter order has to be made here too.
const char* const PROPOSAL_ARGUMENTS =
    "\nArguments:\n"
    "1. \"proposal-name\":  (string, required) Desired proposal name (20 character limit)\n"
    "2. \"url\":            (string, required) URL of proposal details (64 character limit)\n"
    "3. payment-count:    (numeric, required) Total number of monthly payments\n"
    "4. block-start:      (numeric, required) Starting super block height\n"
    "5. \"zelquent-address\":   (string, required) ZELQuent address to send payments to\n"
    "6. monthly-payment:  (numeric, required) Monthly payment amount\n";
const char* const PROPOSAL_EXAMPLE_ARGS =
    "\"test-proposal\" \"https://forum.zelquent.org/t/test-proposal\" 2 820800 \"ZQ1exampleaddressxxxxxxxxxxxxxxxxx\" 500";

// The object and the array are left open on purpose: getbudgetprojection appends two more fields
// before closing them, while getbudgetinfo closes them at once. The keys mirror those pushed by
// ProposalToJSON.
const char* const PROPOSAL_RESULT_KEYS =
    "[\n"
    "  {\n"
    "    \"Name\": \"xxxx\",               (string) Proposal Name\n"
    "    \"URL\": \"xxxx\",                (string) Proposal URL\n"
    "    \"Hash\": \"xxxx\",               (string) Proposal vote hash\n"
    "    \"FeeHash\": \"xxxx\",            (string) Proposal fee hash\n"
    "    \"BlockStart\": n,              (numeric) Proposal starting block\n"
    "    \"BlockEnd\": n,                (numeric) Proposal ending block\n"
    "    \"TotalPaymentCount\": n,       (numeric) Number of payments\n"
    "    \"RemainingPaymentCount\": n,   (numeric) Number of remaining payments\n"
    "    \"PaymentAddress\": \"xxxx\",     (string) ZELQuent address of payment\n"
    "    \"Ratio\": x.xxx,               (numeric) Ratio of yeas vs nays\n"
    "    \"Yeas\": n,                    (numeric) Number of yea votes\n"
    "    \"Nays\": n,                    (numeric) Number of nay votes\n"
    "    \"Abstains\": n,                (numeric) Number of abstains\n"
    "    \"TotalPayment\": xxx.xxx,      (numeric) Total payment amount\n"
    "    \"MonthlyPayment\": xxx.xxx,    (numeric) Monthly payment amount\n"
    "    \"IsEstablished\": true|false,  (boolean) Established (true) or (false)\n"
    "    \"IsValid\": true|false,        (boolean) Valid (true) or Invalid (false)\n"
    "    \"IsValidReason\": \"xxxx\",      (string) Error message, if any\n"
    "    \"fValid\": true|false,         (boolean) Valid (true) or Invalid (false)\n";

// Expects a script that pays to a single destination, which is the kind GetScriptForDestination
// builds in ProposalFromParams.
std::string PaymentAddress(const CScript& payee)
{
    CDestination dest;
    ExtractDestination(payee, dest);
    CBase58Address address;
    address.Set(dest);
    return address.ToString();
}

// Both callers hold csBudgets as well as cs_main, because the proposal belongs to the manager and
// its votes and flags are read here.
UniValue ProposalToJSON(CBudgetProposal& proposal) EXCLUSIVE_LOCKS_REQUIRED(cs_main)
{
    UniValue obj(UniValue::VOBJ);
    obj.pushKV("Name", proposal.strProposalName);
    obj.pushKV("URL", proposal.strURL);
    obj.pushKV("Hash", proposal.GetHash().ToString());
    obj.pushKV("FeeHash", proposal.nFeeTXHash.ToString());
    obj.pushKV("BlockStart", proposal.nBlockStart);
    obj.pushKV("BlockEnd", proposal.nBlockEnd);
    obj.pushKV("TotalPaymentCount", proposal.GetTotalPaymentCount());
    obj.pushKV("RemainingPaymentCount", proposal.GetRemainingPaymentCount());
    obj.pushKV("PaymentAddress", PaymentAddress(proposal.payee));
    obj.pushKV("Ratio", proposal.GetRatio());
    obj.pushKV("Yeas", proposal.GetYeas());
    obj.pushKV("Nays", proposal.GetNays());
    obj.pushKV("Abstains", proposal.GetAbstains());
    CAmount nTotal = 0;
    // On overflow the builtin stores the wrapped product, so the total is replaced by the largest
    // amount. For example, 5,000,000,000,000 units times 2,000,000 payments is 10^19, above the
    // 64-bit limit of about 9.22 x 10^18, and the maximum is shown instead of a negative number.
    if (__builtin_mul_overflow(proposal.nAmount, static_cast<CAmount>(proposal.GetTotalPaymentCount()), &nTotal))
        nTotal = std::numeric_limits<CAmount>::max();
    obj.pushKV("TotalPayment", ValueFromAmount(nTotal));
    obj.pushKV("MonthlyPayment", ValueFromAmount(proposal.nAmount));
    obj.pushKV("IsEstablished", proposal.IsEstablished());
    std::string strError;
    // This call fills strError, so it has to come before the line that reports the reason. fValid
    // below is the proposal's stored flag and is reported separately from this result.
    obj.pushKV("IsValid", proposal.IsValid(strError, true));
    obj.pushKV("IsValidReason", strError);
    obj.pushKV("fValid", proposal.fValid);
    return obj;
}

// Assembles usage, description, shared arguments, extra arguments, result and examples. The
// example arguments are the same for each command that uses it, so they show the six common ones
// only.
std::string ProposalArgumentsHelp(const char* pszUsage, const char* pszDescription, const char* pszExtra,
                                  const char* pszResult, const char* pszCommand)
{
    return std::string(pszUsage) + "\n\n" + pszDescription + "\n" + PROPOSAL_ARGUMENTS + pszExtra + "\nResult:\n" +
           pszResult + HelpExamples(pszCommand, PROPOSAL_EXAMPLE_ARGS);
}
} // namespace

int NextSuperblock(int nHeight)
{
    const int nCycle = Params().BudgetCycleBlocks();
    // The result is strictly above nHeight, even when nHeight is itself a superblock: with a cycle
    // of 100, height 250 gives 300 and height 300 gives 400. Callers must handle a missing tip
    // themselves, since a negative height isn't treated specially here.
    return nHeight - nHeight % nCycle + nCycle;
}

// Reads params[0] to params[5] without checking their number, so the caller has to do that first.
// Any bad argument ends the call with an exception, and no shared budget state is touched. The
// returned proposal is built with a null hash as its last argument; submitbudget sets nFeeTXHash
// afterwards.
CBudgetProposalBroadcast ProposalFromParams(const UniValue& params, int nTipHeight)
{
    const int nCycle = Params().BudgetCycleBlocks();
    // The limits for name and URL apply to the filtered text, which is also what gets stored, not
    // to the raw argument.
    const std::string strName = FilterToSafeChars(params[0].get_str());
    if (strName.size() > 20)
        throw std::runtime_error("Invalid proposal name, limit of 20 characters.");
    const std::string strURL = FilterToSafeChars(params[1].get_str());
    if (strURL.size() > 64)
        throw std::runtime_error("Invalid url, limit of 64 characters.");
    const int nPaymentCount = params[2].get_int();
    if (nPaymentCount < 1)
        throw std::runtime_error("Invalid payment count, must be more than zero.");
    // A negative tip height means there is no tip. The lower bound then becomes 0, since
    // NextSuperblock would give no meaningful answer.
    const int nNext = nTipHeight < 0 ? 0 : NextSuperblock(nTipHeight);
    const int nBlockStart = params[3].get_int();
    // With a cycle of 100 and the tip at 250, nNext is 300: a start of 350 fails here as no
    // multiple, 200 passes here but fails the next test, and 300 passes both. A negative multiple
    // such as -200 also gets past this line and is stopped by the next one, as nNext is never
    // below 0 for a valid tip or none.
    if (nBlockStart % nCycle != 0)
        throw std::runtime_error(
            FormatToString("Invalid block start - must be a budget cycle block. Next valid block: %d", nNext));
    if (nBlockStart < nNext)
        throw std::runtime_error("Invalid block start, must be more than current height.");
    // In 64 bits: a start and count from the caller must not wrap past the end checks.
    const int64_t nEnd = static_cast<int64_t>(nBlockStart) + static_cast<int64_t>(nCycle) * nPaymentCount;
    if (nEnd < nTipHeight)
        throw std::runtime_error("Invalid ending block, starting block + (payment_cycle*payments) must be more "
                                 "than current height.");
    // Counts one block more per payment than nEnd does, so it is slightly stricter than the end
    // height alone. With a cycle of 43200, a start of 864000 and 49690 payments, nEnd is
    // 2147472000 and would still fit an int, but this sum is 2147521690, above 2147483647, and the
    // proposal is refused.
    if (static_cast<int64_t>(nBlockStart) + static_cast<int64_t>(nCycle + 1) * nPaymentCount >
        std::numeric_limits<int>::max())
        throw std::runtime_error("Invalid payment count, too many payments.");
    const CBase58Address address(params[4].get_str());
    // Unlike the plain runtime errors above, this one carries its own RPC error code, so a client
    // can tell a bad address from the other refusals.
    if (!address.IsValid())
        throw JSONRPCError(RPC_INVALID_ADDRESS_OR_KEY, "Invalid ZELQuent address");
    const CScript payee = GetScriptForDestination(address.Get());
    const CAmount nAmount = AmountFromValue(params[5]);
    return CBudgetProposalBroadcast(strName, strURL, nPaymentCount, payee, nAmount, nBlockStart, uint256());
}

// Kept beside submitbudget's help so that both are built from the same argument table. The extra
// text is empty because this command takes just the six common arguments.
std::string PrepareBudgetHelp()
{
    return ProposalArgumentsHelp(
        "preparebudget \"proposal-name\" \"url\" payment-count block-start \"zelquent-address\" monthy-payment",
        "Prepare proposal for network by signing and creating tx", "",
        "\"xxxx\"       (string) proposal fee hash (if successful) or error message (if failed)\n", "preparebudget");
}

UniValue submitbudget(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 7)
        throw std::runtime_error(ProposalArgumentsHelp(
            "submitbudget \"proposal-name\" \"url\" payment-count block-start \"zelquent-address\" monthy-payment "
            "\"fee-tx\"",
            "Submit proposal to the network",
            "7. \"fee-tx\":         (string, required) Transaction hash from preparebudget command\n",
            "\"xxxx\"       (string) proposal hash (if successful) or error message (if failed)\n", "submitbudget"));
    // The arguments are parsed before the locks are taken, so a malformed call throws without
    // holding up block processing.
    CBudgetProposalBroadcast proposal = ProposalFromParams(params, ActiveChainHeight());
    proposal.nFeeTXHash = ParseHashV(params[6], "parameter 1");
    const uint256 nHash = proposal.GetHash();

    // cs_main comes first, as in the other commands here that take both; the reverse order in one
    // place could deadlock with them. Both stay held until the return, so the fee check and the
    // insertion see the same chain and budget state.
    LOCK2(cs_main, budgetManager.csBudgets);
    std::string strError;
    int nConf = 0;
    // nHash ties the fee transaction to this very proposal, so it is computed from the complete
    // proposal before the check. nConf is needed only for the call and isn't read afterwards.
    if (!IsBudgetCollateralValid(proposal.nFeeTXHash, nHash, strError, proposal.nTime, nConf, false))
        throw std::runtime_error("Proposal FeeTX is not valid - " + proposal.nFeeTXHash.ToString() + " - " + strError);
    // Comes after the fee check, so a bad fee transaction is reported even while the node is still
    // syncing.
    if (!masternodeSync.IsBlockchainSynced())
        throw std::runtime_error("Must wait for client to sync with masternode network. Try again in a minute or so.");
    // An existing entry under this hash stays as it is, because emplace doesn't overwrite.
    budgetManager.mapSeenProposalBroadcasts.emplace(nHash, proposal);
    proposal.Relay();
    CBudgetProposal budgetProposal(proposal);
    if (!budgetManager.AddProposal(budgetProposal))
        throw std::runtime_error("Invalid proposal, see debug.log for details.");
    return nHash.ToString();
}

UniValue getbudgetvotes(const UniValue& params, bool /*fHelpOnly*/)
{
    // The parameter count alone decides whether the help is thrown, so a help request reaches it
    // by coming without arguments.
    if (params.size() != 1)
        throw std::runtime_error(
            "getbudgetvotes \"proposal-name\"\n"
            "\nPrint vote information for a budget proposal\n"
            "\nArguments:\n"
            "1. \"proposal-name\":      (string, required) Name of the proposal\n"
            "\nResult:\n"
            "[\n"
            "  {\n"
            "    \"mnId\": \"xxxx\",        (string) Hash of the masternode's collateral transaction\n"
            "    \"nHash\": \"xxxx\",       (string) Hash of the vote\n"
            "    \"Vote\": \"YES|NO\",      (string) Vote cast ('YES' or 'NO')\n"
            "    \"nTime\": xxxx,         (numeric) Time in seconds since epoch the vote was cast\n"
            "    \"fValid\": true|false,  (boolean) 'true' if the vote is valid, 'false' otherwise\n"
            "  }\n"
            "  ,...\n"
            "]\n"
            "\nExamples:\n" +
            HelpExampleCli("getbudgetvotes", "\"test-proposal\"") + HelpExampleRpc("getbudgetvotes", "\"test-proposal\""));
    const std::string strName = FilterToSafeChars(params[0].get_str());
    LOCK2(cs_main, budgetManager.csBudgets);
    // The pointer leads into the manager's own data and is good only while csBudgets is held,
    // which covers the whole loop below. The name is filtered in the same way as on submission, or
    // a stored name might not match.
    const CBudgetProposal* pProposal = budgetManager.FindProposal(strName);
    if (pProposal == nullptr)
        throw std::runtime_error("Unknown proposal name");
    UniValue ret(UniValue::VARR);
    // Votes whose fValid is false are listed too; the flag in the output tells them apart. A
    // proposal without votes gives an empty array, not an error.
    for (const auto& entry : pProposal->mapVotes) {
        const CBudgetVote& vote = entry.second;
        UniValue obj(UniValue::VOBJ);
        obj.pushKV("mnId", vote.vin.prevout.hash.ToString());
        obj.pushKV("nHash", entry.first.ToString());
        // Any value other than yes or no is shown as ABSTAIN.
        obj.pushKV("Vote", vote.nVote == CBudgetVote::VOTE_YES ? "YES" : vote.nVote == CBudgetVote::VOTE_NO ? "NO" : "ABSTAIN");
        obj.pushKV("nTime", vote.nTime);
        obj.pushKV("fValid", vote.fValid);
        ret.push_back(obj);
    }
    return ret;
}

UniValue getnextsuperblock(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error("getnextsuperblock\n"
                                 "\nPrint the next super block height\n"
                                 "\nResult:\n"
                                 "n      (numeric) Block height of the next super block\n"
                                 "\nExamples:\n" +
                                 HelpExampleCli("getnextsuperblock", "") + HelpExampleRpc("getnextsuperblock", ""));
    const int nHeight = ActiveChainHeight();
    // Without a tip the reply is a string instead of a number, so clients have to accept both
    // types.
    if (nHeight < 0)
        return "unknown";
    return NextSuperblock(nHeight);
}

UniValue getbudgetprojection(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error(std::string("getbudgetprojection\n"
                                             "\nShow the projection of which proposals will be paid the next cycle\n"
                                             "\nResult:\n") +
                                 PROPOSAL_RESULT_KEYS +
                                 "    \"Alloted\": xxx.xxx,           (numeric) Amount alloted in current period\n"
                                 "    \"TotalBudgetAlloted\": xxx.xxx (numeric) Total alloted\n"
                                 "  }\n"
                                 "  ,...\n"
                                 "]\n"
                                 "\nExamples:\n" +
                                 HelpExampleCli("getbudgetprojection", "") + HelpExampleRpc("getbudgetprojection", ""));
    UniValue ret(UniValue::VARR);
    LOCK2(cs_main, budgetManager.csBudgets);
    CAmount nTotalAllotted = 0;
    // The running total follows the order in which GetBudget returns the proposals: allotments of
    // 500 and 300 show totals of 500 and 800, so the last entry holds the sum of all.
    for (CBudgetProposal* pProposal : budgetManager.GetBudget()) {
        nTotalAllotted += pProposal->nAlloted;
        UniValue obj = ProposalToJSON(*pProposal);
        obj.pushKV("Alloted", ValueFromAmount(pProposal->nAlloted));
        obj.pushKV("TotalBudgetAlloted", ValueFromAmount(nTotalAllotted));
        ret.push_back(obj);
    }
    return ret;
}

// Returns an array in both forms, with one element when a name is given. A proposal asked for by
// name is shown even if its fValid is false, so its reason can be read; the full list leaves such
// proposals out.
UniValue getbudgetinfo(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() > 1)
        throw std::runtime_error(std::string("getbudgetinfo ( \"proposal\" )\n"
                                             "\nShow current masternode budgets\n"
                                             "\nArguments:\n"
                                             "1. \"proposal\"    (string, optional) Proposal name\n"
                                             "\nResult:\n") +
                                 PROPOSAL_RESULT_KEYS +
                                 "  }\n"
                                 "  ,...\n"
                                 "]\n"
                                 "\nExamples:\n" +
                                 HelpExampleCli("getbudgetinfo", "") + HelpExampleRpc("getbudgetinfo", ""));
    UniValue ret(UniValue::VARR);
    LOCK2(cs_main, budgetManager.csBudgets);
    if (params.size() == 1) {
        CBudgetProposal* pProposal = budgetManager.FindProposal(FilterToSafeChars(params[0].get_str()));
        if (pProposal == nullptr)
            throw std::runtime_error("Unknown proposal name");
        ret.push_back(ProposalToJSON(*pProposal));
        return ret;
    }
    for (CBudgetProposal* pProposal : budgetManager.GetAllProposals())
        if (pProposal->fValid)
            ret.push_back(ProposalToJSON(*pProposal));
    return ret;
}

UniValue checkbudgets(const UniValue& params, bool fHelpOnly)
{
    if (fHelpOnly || params.size() != 0)
        throw std::runtime_error("checkbudgets\n"
                                 "\nInitiates a buddget check cycle manually\n"
                                 "\nExamples:\n" +
                                 HelpExampleCli("checkbudgets", "") + HelpExampleRpc("checkbudgets", ""));
    // The check runs within the call and cs_main stays held until it is done, so work that needs
    // this lock waits. The null reply says only that the check ran, not what it removed.
    LOCK(cs_main);
    budgetManager.CheckAndRemove();
    return NullUniValue;
}
