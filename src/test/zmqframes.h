#ifndef ZELQUENT_TEST_ZMQFRAMES_H
#define ZELQUENT_TEST_ZMQFRAMES_H

#include <zmq.h>

#include <string>
#include <vector>

/** The frames of one multipart message from a SUB socket; empty when none came within the
 *  socket's receive time-out. */
inline std::vector<std::string> ReceiveFrames(void* psocket)
{
    std::vector<std::string> vFrames;
    int nMore = 1;
    while (nMore) {
        zmq_msg_t msg;
        zmq_msg_init(&msg);
        if (zmq_msg_recv(&msg, psocket, 0) < 0) {
            zmq_msg_close(&msg);
            return {};
        }
        vFrames.emplace_back(static_cast<const char*>(zmq_msg_data(&msg)), zmq_msg_size(&msg));
        zmq_msg_close(&msg);
        size_t nSize = sizeof(nMore);
        zmq_getsockopt(psocket, ZMQ_RCVMORE, &nMore, &nSize);
    }
    return vFrames;
}

#endif // ZELQUENT_TEST_ZMQFRAMES_H
