#ifndef ZELQUENT_INITSEAMS_H
#define ZELQUENT_INITSEAMS_H

/**
 * Installs everything start-up plugs into the layers below it: the process-wide memory
 * pool's transaction lookup, the daemon's RPC command table and the network clock of the
 * peer layer. The seams of the
 * subsystems not built yet keep their defaults until those subsystems install themselves
 * here (the LATER lines). Called once by start-up (AppInit2) before any thread that reads
 * them starts; what it installs lives until the process ends.
 */
void InstallSeams();

#endif // ZELQUENT_INITSEAMS_H
