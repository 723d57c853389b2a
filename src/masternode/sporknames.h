#ifndef ZELQUENT_MASTERNODE_SPORKNAMES_H
#define ZELQUENT_MASTERNODE_SPORKNAMES_H

// The names of the sporks, as the spork manager reports them in logs and RPC replies.

#include <string>

/** The spork's name, or "Unknown" for an id the table does not know. */
std::string GetSporkNameByID(int nSporkID);

#endif // ZELQUENT_MASTERNODE_SPORKNAMES_H
