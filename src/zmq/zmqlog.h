#ifndef ZELQUENT_ZMQ_ZMQLOG_H
#define ZELQUENT_ZMQ_ZMQLOG_H

#include <string>

/**
 * "zmq: Error: <message>, errno=<text>" with the text of the calling thread's error
 * number (zmq_strerror), taken even when nothing is written. LogZmqError writes in the
 * debug category "zmq"; LogZmqSetupError always, because a failed set-up leaves the
 * node without ZeroMQ and an operator must be able to see why.
 */
void LogZmqError(const std::string& strMessage);
void LogZmqSetupError(const std::string& strMessage);

#endif // ZELQUENT_ZMQ_ZMQLOG_H
