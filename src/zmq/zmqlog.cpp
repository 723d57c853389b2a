/*
 * Logs a caller's message with the text of the current ZeroMQ error, which is fetched before the
 * logging call could change errno.
 */
#include "zmq/zmqlog.h"

#include "logging.h"

#include <zmq.h>

#include <cerrno>

void LogZmqError(const std::string& strMessage)
{
    const std::string strError = zmq_strerror(errno);
    LogIfCategory("zmq", "zmq: Error: %s, errno=%s\n", strMessage, strError);
}

void LogZmqSetupError(const std::string& strMessage)
{
    const std::string strError = zmq_strerror(errno);
    LogFormatted("zmq: Error: %s, errno=%s\n", strMessage, strError);
}
