#include "masternode/blockpayee.h"

#include "chainstate.h"
#include "logging.h"
#include "seam.h"

namespace {

// No masternode is known and no budget is finalised, so no payee can be found.
class CNoPayeeFiller : public CBlockPayeeFiller
{
public:
    void FillBlockPayee(CMutableTransaction&, CAmount, bool) override
    {
        LOCK(cs_main);
        if (chainActive.Tip() == nullptr)
            return;
        LogIfCategory("masternode", "CreateNewBlock: Failed to detect masternode to pay\n");
    }
};

CNoPayeeFiller defaultFiller;
CSeamSlot<CBlockPayeeFiller> blockPayeeFillerSlot(defaultFiller);

} // namespace

void SetBlockPayeeFiller(CBlockPayeeFiller* pFiller)
{
    blockPayeeFillerSlot.Set(pFiller);
}

void FillBlockPayee(CMutableTransaction& tx, CAmount nFees, bool fProofOfStake)
{
    blockPayeeFillerSlot.Get().FillBlockPayee(tx, nFees, fProofOfStake);
}
