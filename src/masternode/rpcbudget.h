#ifndef ZELQUENT_MASTERNODE_RPCBUDGET_H
#define ZELQUENT_MASTERNODE_RPCBUDGET_H

// The budget proposal and query commands: submitbudget, getbudgetvotes, getnextsuperblock,
// getbudgetprojection, getbudgetinfo, checkbudgets (preparebudget, which pays from the
// wallet, is the wallet layer's). The handlers hold cs_main and the budget lock while they
// read proposals: the manager's prune may drop any of them otherwise.

#include "masternode/budgetproposal.h"

#include <univalue.h>

/** The six proposal parameters of preparebudget and submitbudget, checked in the order
 *  and with the messages both share; the proposal with a zero fee transaction id. */
CBudgetProposalBroadcast ProposalFromParams(const UniValue& params, int nTipHeight);
/** The next budget payment block after nHeight. */
int NextSuperblock(int nHeight);

UniValue submitbudget(const UniValue& params, bool fHelpOnly);
UniValue getbudgetvotes(const UniValue& params, bool fHelpOnly);
UniValue getnextsuperblock(const UniValue& params, bool fHelpOnly);
UniValue getbudgetprojection(const UniValue& params, bool fHelpOnly);
UniValue getbudgetinfo(const UniValue& params, bool fHelpOnly);
UniValue checkbudgets(const UniValue& params, bool fHelpOnly);

/** The help text of preparebudget, beside submitbudget's. */
std::string PrepareBudgetHelp();

#endif // ZELQUENT_MASTERNODE_RPCBUDGET_H
