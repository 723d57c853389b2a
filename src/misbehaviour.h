#ifndef ZELQUENT_MISBEHAVIOUR_H
#define ZELQUENT_MISBEHAVIOUR_H

// Misbehaviour scores and the ban step: a peer that reaches -banscore is marked, and the
// next send step for it disconnects and bans it (whitelisted peers are only warned, local
// ones only disconnected).

#include "chainlocks.h"
#include "peernetwork.h"

#include <string>

class CNode;
struct CPeerState;

/** -banscore's default. */
static const int DEFAULT_BANSCORE_THRESHOLD = 100;

/** -banscore, read now; at least 1, so that a score of 0 never bans. */
int BanScoreThreshold();

/**
 * Adds the penalty to the peer's score (saturating at the largest int; a negative
 * penalty lowers nothing) and marks the peer for the ban step when the score first
 * reaches the threshold. A penalty of 0, or a peer without a record, changes nothing.
 * The score's log line ends with the reason, so that every score can be told from an
 * honest peer's ordinary traffic. Message handling's own scores go here; block
 * processing reaches it through the peer-state seam.
 */
void ScoreMisbehaviour(NodeId id, int nHowMuch, const std::string& strReason) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

/** The same, taking cs_main for it: message handlers score with no other lock held. */
void ScoreMisbehaviourTakingMain(NodeId id, int nHowMuch, const std::string& strReason) LOCKS_EXCLUDED(cs_main);

/** Acts on a pending ban of the peer and clears it. */
void RunBanStep(CNode* pnode, CPeerState& state) EXCLUSIVE_LOCKS_REQUIRED(cs_main);

#endif // ZELQUENT_MISBEHAVIOUR_H
