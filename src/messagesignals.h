#ifndef ZELQUENT_MESSAGESIGNALS_H
#define ZELQUENT_MESSAGESIGNALS_H

// Connecting message handling to the node signals of the P2P layer.

struct CNodeSignals;

/** Connects the height getter, ProcessMessages, SendMessages and the peer records'
 *  creation and removal, once each. Start-up calls it before the network threads run. */
void RegisterNodeSignals(CNodeSignals& nodeSignals);

/** Disconnects every connection of those handlers; nothing when none is connected. */
void UnregisterNodeSignals(CNodeSignals& nodeSignals);

#endif // ZELQUENT_MESSAGESIGNALS_H
