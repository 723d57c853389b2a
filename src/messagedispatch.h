#ifndef ZELQUENT_MESSAGEDISPATCH_H
#define ZELQUENT_MESSAGEDISPATCH_H

// The "msghand" thread: hands each peer to message handling through the node signals,
// to process what it received and to send what is due.

/** One pass over the peers, then the recheck of blocks refused for their payee when one
 *  is due; true when no peer had complete work (the thread then sleeps up to 100 ms or
 *  until a message completes). */
bool MessageDispatchPass();

/** The thread body: passes until the thread is interrupted. */
void ThreadMessageDispatch();

#endif // ZELQUENT_MESSAGEDISPATCH_H
