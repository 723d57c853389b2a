#ifndef ZELQUENT_COMPAT_SOCKETINIT_H
#define ZELQUENT_COMPAT_SOCKETINIT_H

/** Starts the socket library. POSIX sockets need no start, so this always succeeds. */
bool CompatStartSockets();

#endif // ZELQUENT_COMPAT_SOCKETINIT_H
