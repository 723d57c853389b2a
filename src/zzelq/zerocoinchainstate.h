#ifndef ZELQUENT_ZZELQ_ZEROCOINCHAINSTATE_H
#define ZELQUENT_ZZELQ_ZEROCOINCHAINSTATE_H

// The zerocoin chain state behind the seams the layers below call (zerocoinchecks.h,
// zerocoinblockstate.h, accumulators.h, zerocoinchain.h, stakespendchecks.h,
// zerocoinstartup.h, zerocoinqueries.h) and message handling reaches for light clients
// (lightclientservice.h). Start-up installs it before the block index loads; tests install
// and remove it around their cases.

namespace zzelq
{
/** Installs the zerocoin chain state in every one of its seams. */
void InstallZerocoinChainState();
/** Restores every one of those seams to its default. */
void RemoveZerocoinChainState();
} // namespace zzelq

#endif // ZELQUENT_ZZELQ_ZEROCOINCHAINSTATE_H
