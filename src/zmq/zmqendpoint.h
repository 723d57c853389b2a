#ifndef ZELQUENT_ZMQ_ZMQENDPOINT_H
#define ZELQUENT_ZMQ_ZMQENDPOINT_H

#include <string>

/**
 * What the node checks of a publisher's endpoint address before and after binding it.
 * PUB sockets have no authentication, and binding an ipc endpoint replaces whatever file
 * is at its path.
 */

/**
 * A tcp endpoint whose interface is not loopback: anyone who reaches it may subscribe.
 * Loopback is an IPv4 address in 127.0.0.0/8, [::1] or the interface "lo"; "*", other
 * addresses and other interface names are not. False for other transports.
 */
bool IsPublicTcpEndpoint(const std::string& strAddress);

/**
 * For an ipc endpoint: whether it may be bound, that is whether nothing is at its path or
 * a socket is (a node restarted on the same path). Other transports, the wildcard "*"
 * and abstract names ("@...") are always true.
 */
bool IpcEndpointBindable(const std::string& strAddress);

#endif // ZELQUENT_ZMQ_ZMQENDPOINT_H
