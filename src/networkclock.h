#ifndef ZELQUENT_NETWORKCLOCK_H
#define ZELQUENT_NETWORKCLOCK_H

#include <cstdint>

/**
 * The network-adjusted clock of the P2P layer: the local clock corrected by the median
 * offset that peers report. Start-up installs the P2P layer's source (timedata.h); until
 * then, and in tests of the layers below, the default is a node without peers, whose
 * offset is 0.
 */
class CNetworkTimeSource
{
public:
    virtual ~CNetworkTimeSource() {}
    // Seconds since 1970 (GetTimeOrMock) plus the network time offset.
    virtual int64_t GetAdjustedTime() const = 0;
};

/** Installs the source; null restores the default. Set before other threads run. */
void SetNetworkTimeSource(CNetworkTimeSource* pSource);

int64_t GetAdjustedTime();

#endif // ZELQUENT_NETWORKCLOCK_H
