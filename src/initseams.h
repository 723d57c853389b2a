#ifndef ZELQUENT_INITSEAMS_H
#define ZELQUENT_INITSEAMS_H

/**
 * Installs everything start-up plugs into the layers below it, one seam (src/seam.h) after
 * another: the memory pool's transaction lookup, the daemon's RPC command table, the
 * network clock, message handling's peer records, the zerocoin chain state, the
 * masternode, budget, spork and instant-lock objects and the wallet. Called once by
 * start-up (AppInit2) before any thread that reads them starts; what it installs lives
 * until the process ends.
 */
void InstallSeams();

#endif // ZELQUENT_INITSEAMS_H
