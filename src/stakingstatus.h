#ifndef ZELQUENT_STAKINGSTATUS_H
#define ZELQUENT_STAKINGSTATUS_H

// Whether this node is staking, as the status commands (getinfo, getstakingstatus) report it.

/**
 * Staking counts as active when the last kernel search was on the tip's height, or on the
 * height below it with a search window that was not 0 (the staking loop zeroes the window
 * while it waits). Takes cs_main.
 */
bool IsStakingActive();

#endif // ZELQUENT_STAKINGSTATUS_H
