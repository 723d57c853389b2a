// Locks taken against doc/lockorder.md, for the build.lockorder test: as it stands this
// file passes the lock analysis, and each INVERT_* switch adds one inversion that the
// analysis must refuse. It is compiled by that test only, never built or linked.

#include "chainstate.h"
#include "sync.h"
#include "txmempool.h"

void TakeInListOrder(CTxMemPool& pool)
{
    LOCK(cs_main);
    LOCK(cs_LastBlockFile);
    LOCK(pool.cs);
}

#ifdef INVERT_POOL_THEN_MAIN
void TakePoolThenMain(CTxMemPool& pool)
{
    LOCK(pool.cs);
    LOCK(cs_main);
}
#endif

#ifdef INVERT_BLOCKFILE_THEN_MAIN
void TakeBlockFileThenMain()
{
    LOCK(cs_LastBlockFile);
    LOCK(cs_main);
}
#endif
