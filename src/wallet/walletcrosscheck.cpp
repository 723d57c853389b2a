/*
 * Compares answers the wallet keeps with answers worked out by a full walk, and aborts the process
 * at the first difference. A process-wide flag tells callers whether to ask for the comparison;
 * the check functions themselves do not look at it. Sums are passed in as two functions and run
 * here, so that a failure of either can be compared too, while listings and selection candidates
 * arrive already built. Every difference ends in the same place, which reports it and does not
 * return.
 */
#include "wallet/walletcrosscheck.h"

#include "logging.h"
#include "textformat.h"
#include "wallet/availablecoins.h"
#include "wallet/coinselection.h"
#include "wallet/wallettx.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

/** Whether the reads are cross-checked. Guard: atomic. Owner: start-up (-checkwalletcoins)
 *  and the test programs, as they start; off until then. */
std::atomic<bool> fWalletCrossCheck(false);

/** A kept answer that differs from the walk's: the process stops where the fault shows. */
[[noreturn]] void Mismatch(const std::string& strWhat)
{
    // The line goes to the log and to stderr before the abort, since abort runs no destructors and
    // no code after it could report anything.
    const std::string strLine = "CWalletCoins cross-check: " + strWhat + "\n";
    LogFormatted("%s", strLine);
    std::fputs(strLine.c_str(), stderr);
    std::abort();
}

/** The sum, or the failure's text (empty: none). */
CAmount Outcome(const std::function<CAmount()>& fnSum, std::string& strError)
{
    // Only a runtime_error becomes text; another kind of exception passes through to the caller.
    // The 0 returned on failure lets two failed sums compare equal, and the text tells them from a
    // true sum of 0.
    try {
        return fnSum();
    } catch (const std::runtime_error& e) {
        strError = e.what();
        return 0;
    }
}

} // namespace

bool WalletCrossCheckOn()
{
    // Relaxed order is enough because the flag stands alone: no other data is published through
    // it.
    return fWalletCrossCheck.load(std::memory_order_relaxed);
}

void SetWalletCrossCheck(bool fOn)
{
    fWalletCrossCheck.store(fOn, std::memory_order_relaxed);
}

// Both functions run once, the kept one first, and neither failure leaves before the other has
// been tried. Sums of 5 and 5 return 5; 5 and 7 abort; a failure on one side only aborts, even if
// the other side's sum is 0.
CAmount CrossCheckSum(const char* pszOperation, const std::function<CAmount()>& fnKept,
                      const std::function<CAmount()>& fnWalked)
{
    std::string strKeptError;
    std::string strWalkedError;
    const CAmount nKept = Outcome(fnKept, strKeptError);
    const CAmount nWalked = Outcome(fnWalked, strWalkedError);
    // Only whether each side failed is compared, not the wording, so two failures with different
    // texts agree.
    if (strKeptError.empty() != strWalkedError.empty() || nKept != nWalked)
        Mismatch(FormatToString("%s kept %d (%s), walked %d (%s)", pszOperation, nKept, strKeptError, nWalked,
                                strWalkedError));
    // Both sides failed here, so the caller sees the failure it would have met without the check,
    // as a runtime_error with the kept side's text.
    if (!strKeptError.empty())
        throw std::runtime_error(strKeptError);
    return nKept;
}

void CrossCheckListing(const std::vector<COutput>& vKept, const std::vector<COutput>& vWalked)
{
    // The sizes are compared first because the loop below indexes both lists with one counter.
    if (vKept.size() != vWalked.size())
        Mismatch(FormatToString("AvailableCoins kept %u outputs, walked %u", vKept.size(), vWalked.size()));
    for (size_t i = 0; i < vKept.size(); i++) {
        const COutput& kept = vKept[i];
        const COutput& walked = vWalked[i];
        // Transactions are compared by address, so both listings must point at the same
        // transaction objects and not at equal copies.
        if (kept.tx != walked.tx || kept.i != walked.i || kept.nDepth != walked.nDepth ||
            kept.fSpendable != walked.fSpendable || kept.Value() != walked.Value())
            Mismatch(FormatToString("AvailableCoins output %u: kept %s, walked %s", i, kept.ToString(),
                                    walked.ToString()));
        // A negative answer means the kept output does not know whether its transaction spends the
        // wallet's outputs, so it claims nothing that could be wrong.
        if (kept.KnownFromMe() < 0)
            continue;
        std::string strError;
        const CAmount nDebit = Outcome([&]() { return walked.tx->GetDebit(ISMINE_ALL); }, strError);
        // The kept answer is yes or no, the walked one an amount: a kept 1 agrees with any debit
        // above 0, a kept 0 with a debit of 0. Where the debit itself cannot be worked out, there
        // is nothing to compare with.
        if (strError.empty() && (kept.KnownFromMe() == 1) != (nDebit > 0))
            Mismatch(FormatToString("AvailableCoins output %s: kept debit %d, walked %d", kept.ToString(),
                                    kept.KnownFromMe(), nDebit));
    }
}

// Works in two passes over the listing: the first finds the lowest large values selection could
// need, the second checks that the candidates are an ordered part of the listing and that no
// needed output was left out.
void CrossCheckCandidates(const std::vector<COutput>& vKept, const std::vector<COutput>& vListing,
                          CAmount nTargetValue)
{
    // The lowest values above the target that each pass (confirmations of the wallet's own
    // transactions, of others) can take: any, and no mixing denomination.
    const int anConf[3][2] = {{1, 6}, {1, 1}, {0, 1}};
    // With a target of 10 CENT, values below 11 CENT are needed whatever they are. From 11 CENT up
    // only the lowest counts: of 12 and 15 CENT it is 12, and if 12 were a mixing denomination, 15
    // would be needed as well.
    const CAmount nLarge = nTargetValue + CENT;
    CAmount anLowest[3][2];
    // A pass that no output qualifies for keeps this maximum, which then matches no real output's
    // value below.
    for (auto& lowest : anLowest)
        lowest[0] = lowest[1] = std::numeric_limits<CAmount>::max();
    for (const COutput& output : vListing) {
        if (!output.fSpendable || output.Value() < nLarge)
            continue;
        const bool fFromMe = output.FromMe();
        for (int p = 0; p < 3; p++) {
            // An output of another's transaction at depth 3 fails the first pass, which asks for
            // 6, and counts in the other two; the wallet's own at depth 0 counts only in the last.
            if (output.nDepth < anConf[p][fFromMe ? 0 : 1])
                continue;
            anLowest[p][0] = std::min(anLowest[p][0], output.Value());
            if (!IsMixingDenomination(output.Value()))
                anLowest[p][1] = std::min(anLowest[p][1], output.Value());
        }
    }
    // The index moves on only at a match, so a candidate that is foreign to the listing or out of
    // order stays where it is and blocks those behind it.
    size_t k = 0;
    for (const COutput& output : vListing) {
        if (k < vKept.size() && vKept[k].tx == output.tx && vKept[k].i == output.i) {
            const COutput& kept = vKept[k++];
            if (kept.nDepth != output.nDepth || kept.fSpendable != output.fSpendable ||
                kept.Value() != output.Value() || kept.KnownFromMe() != output.KnownFromMe())
                Mismatch(FormatToString("selection candidate %s, listed %s", kept.ToString(), output.ToString()));
            continue;
        }
        // Small outputs are needed even when they are not spendable. Large ones are matched by
        // value alone, so every spendable output that ties with a lowest value is needed, even one
        // too shallow for that pass itself.
        bool fNeeded = output.Value() < nLarge;
        for (const auto& lowest : anLowest)
            fNeeded = fNeeded || (output.fSpendable && (output.Value() == lowest[0] || output.Value() == lowest[1]));
        if (fNeeded)
            Mismatch(FormatToString("selection at %d left out %s", nTargetValue, output.ToString()));
    }
    // The index never passes the end of the candidates, so when it differs from their number it
    // names the first one that found no match.
    if (k != vKept.size())
        Mismatch(FormatToString("selection at %d: candidate %s not listed, or out of order", nTargetValue,
                                vKept[k].ToString()));
}
