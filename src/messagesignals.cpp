#include "messagesignals.h"

#include "nodesignals.h"
#include "peersyncstate.h"
#include "processmessages.h"
#include "sendmessages.h"

void RegisterNodeSignals(CNodeSignals& nodeSignals)
{
    nodeSignals.GetHeight.connect(&GetHeight);
    nodeSignals.ProcessMessages.connect(&ProcessMessages);
    nodeSignals.SendMessages.connect(&SendMessages);
    nodeSignals.InitializeNode.connect(&InitializePeerState);
    nodeSignals.FinalizeNode.connect(&FinalizePeerState);
}

void UnregisterNodeSignals(CNodeSignals& nodeSignals)
{
    nodeSignals.GetHeight.disconnect(&GetHeight);
    nodeSignals.ProcessMessages.disconnect(&ProcessMessages);
    nodeSignals.SendMessages.disconnect(&SendMessages);
    nodeSignals.InitializeNode.disconnect(&InitializePeerState);
    nodeSignals.FinalizeNode.disconnect(&FinalizePeerState);
}
