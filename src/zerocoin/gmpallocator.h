#ifndef ZELQUENT_ZEROCOIN_GMPALLOCATOR_H
#define ZELQUENT_ZEROCOIN_GMPALLOCATOR_H

/**
 * Makes GMP wipe every block it releases or moves: coin secrets, nonces and the
 * intermediate values of exponentiations pass through its memory. Must run before the
 * first GMP number exists (the daemon's and the test programs' main do it first); the
 * functions allocate with malloc, as GMP's own do, so a block made before is still
 * released correctly. Calling it again changes nothing.
 */
void InstallWipingGmpAllocator();

#endif // ZELQUENT_ZEROCOIN_GMPALLOCATOR_H
