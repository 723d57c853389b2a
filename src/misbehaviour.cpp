/*
 * Turns penalties into a pending ban and later carries it out. Scoring saturates the peer's total
 * and, when it crosses the threshold, sets a flag in the peer's state and, where a pointer to a
 * second flag exists, that one too. The ban step acts on the state's flag and clears it.
 */
#include "misbehaviour.h"

#include "logging.h"
#include "net.h"
#include "peersyncstate.h"
#include "util.h"

#include <algorithm>
#include <limits>

int BanScoreThreshold()
{
    const int64_t nThreshold = GetArgInt64("-banscore", DEFAULT_BANSCORE_THRESHOLD);
    // Clamped while still 64 bits wide, so the narrowing to int can't change the value.
    return static_cast<int>(std::clamp<int64_t>(nThreshold, 1, std::numeric_limits<int>::max()));
}

void ScoreMisbehaviour(NodeId id, int nHowMuch, const std::string& strReason)
{
    if (nHowMuch <= 0)
        return;
    CPeerState* state = FindPeerState(id);
    if (state == nullptr)
        return;
    const int nOld = state->nMisbehaviour;
    // Compares with the room left before adding, as signed overflow is undefined: 5 below the
    // maximum, a penalty of 10 gives the maximum.
    const int nNew = nOld > std::numeric_limits<int>::max() - nHowMuch ? std::numeric_limits<int>::max()
                                                                      : nOld + nHowMuch;
    state->nMisbehaviour = nNew;
    const int nThreshold = BanScoreThreshold();
    // Holds only on the crossing: with a threshold of 100, 90 to 110 marks the peer, 110 to 120
    // just logs.
    if (nNew >= nThreshold && nOld < nThreshold) {
        LogFormatted("Misbehaving: %s (%d -> %d) BAN THRESHOLD EXCEEDED: %s\n", state->strName, nOld, nNew, strReason);
        state->fBanPending = true;
        if (state->pfBanPendingOnPeer != nullptr)
            *state->pfBanPendingOnPeer = true;
    } else {
        LogFormatted("Misbehaving: %s (%d -> %d): %s\n", state->strName, nOld, nNew, strReason);
    }
}

void ScoreMisbehaviourTakingMain(NodeId id, int nHowMuch, const std::string& strReason)
{
    // Handlers pass their score whatever it is: nothing to add takes no lock.
    if (nHowMuch <= 0)
        return;
    LOCK(cs_main);
    ScoreMisbehaviour(id, nHowMuch, strReason);
}

void RunBanStep(CNode* pnode, CPeerState& state)
{
    if (!state.fBanPending)
        return;
    if (pnode->fWhitelisted) {
        LogFormatted("Warning: not punishing whitelisted peer %s!\n", pnode->addr.ToString());
    } else {
        pnode->fDisconnect = true;
        if (pnode->addr.IsLocal())
            LogFormatted("Warning: not banning local peer %s!\n", pnode->addr.ToString());
        else
            CNode::Ban(static_cast<const CNetAddr&>(pnode->addr), BanReasonNodeMisbehaving);
    }
    state.fBanPending = false;
    pnode->fBanPending = false;
}
