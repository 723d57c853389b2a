#include "test/util/setup.h"

#include "chainparams.h"
#include "test/util/options.h"
#include "util.h"
#include "utiltime.h"

void BasicTestingSetup::SetUp()
{
    dataDir = std::make_unique<TemporaryDirectory>("zelq-unittest");
    ParseArgs({"-datadir=" + dataDir->Path().string()});
    ResetDataDirectoryCache();
    SetMockedTime(0);
    SelectParams(CBaseChainParams::UNITTEST);
}

void BasicTestingSetup::TearDown()
{
    ResetOptions();
    SetMockedTime(0);
    dataDir.reset();
}
