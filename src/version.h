#ifndef ZELQUENT_VERSION_H
#define ZELQUENT_VERSION_H

// Protocol versions that stream formats may consult.
//
// Disk streams and files carry the client version instead: nClientVersionNumber of
// clientversion.h.

// The version spoken on the wire; network and hashing streams carry it.
static constexpr int NETWORK_PROTOCOL_VERSION = 70916;

// The version of a fresh send stream, until the peer's "version" has been answered.
static constexpr int INIT_PROTO_VERSION = 209;

#endif // ZELQUENT_VERSION_H
