#include "masternode/obfuscationpool.h"

#include "base58.h"
#include "blockrecords.h"
#include "chainparams.h"
#include "logging.h"
#include "masternode/masternodesettings.h"
#include "script/standard.h"
#include "utiltime.h"

CObfuscationPool mixingPool;

int64_t CObfuscationPool::NowMs() const
{
    return clock != nullptr ? clock() : GetTimeMilliseconds();
}

unsigned int CObfuscationPool::GetState() const
{
    LOCK(cs_pool);
    return nState;
}

void CObfuscationPool::ClearSessionLocked()
{
    nState = POOL_STATE_IDLE;
    nLastStateChangeMs = NowMs();
}

void CObfuscationPool::ClearSession()
{
    LOCK(cs_pool);
    ClearSessionLocked();
}

void CObfuscationPool::ChangeStateLocked(unsigned int nNewState)
{
    if (fMasterNode && nNewState == POOL_STATE_ERROR)
        return;
    if (nNewState != nState)
        nLastStateChangeMs = NowMs();
    nState = nNewState;
}

void CObfuscationPool::ChangeState(unsigned int nNewState)
{
    LOCK(cs_pool);
    ChangeStateLocked(nNewState);
}

void CObfuscationPool::CheckLocked()
{
    if (nState == POOL_STATE_ERROR && NowMs() - nLastStateChangeMs > 9999) {
        LogIfCategory("obfuscation", "CObfuscationPool::Check() -- timeout, RESETTING\n");
        ClearSessionLocked();
    }
}

void CObfuscationPool::Check()
{
    LOCK(cs_pool);
    CheckLocked();
}

void CObfuscationPool::CheckTimeoutLocked()
{
    if (!fMasterNode && !fEnableZeromint)
        return;
    if (!fMasterNode && nState == POOL_STATE_ERROR) {
        LogIfCategory("obfuscation", "CObfuscationPool::CheckTimeout() -- Pool error -- Running Check()\n");
        CheckLocked();
    }
    const int64_t nSessionMs = fMasterNode ? 30000 : 40000;
    if (NowMs() - nLastStateChangeMs >= nSessionMs) {
        LogIfCategory("obfuscation", "CObfuscationPool::CheckTimeout() -- Session timed out (%ds) -- resetting\n", 30);
        ClearSessionLocked();
        ChangeStateLocked(POOL_STATE_ERROR);
    }
}

void CObfuscationPool::CheckTimeout()
{
    LOCK(cs_pool);
    CheckTimeoutLocked();
}

void CObfuscationPool::NewBlock()
{
    LogIfCategory("obfuscation", "CObfuscationPool::NewBlock \n");
    LOCK(cs_pool);
    const int64_t nNow = GetTimeOrMock();
    if (nNow - nLastNewBlockTime > 9) {
        nLastNewBlockTime = nNow;
        CheckTimeoutLocked();
    }
}

bool CObfuscationPool::SetCollateralAddress(const std::string& strAddress)
{
    CBase58Address address;
    if (!address.SetString(strAddress)) {
        LogFormatted("CObfuscationPool::SetCollateralAddress - Invalid Obfuscation collateral address\n");
        return false;
    }
    const CScript script = GetScriptForDestination(address.Get());
    LOCK(cs_pool);
    scriptCollateral = script;
    return true;
}

CScript CObfuscationPool::GetCollateralScript() const
{
    LOCK(cs_pool);
    return scriptCollateral;
}

CMutableTransaction CObfuscationPool::CollateralTestTransaction(const CTxIn& vin) const
{
    CMutableTransaction tx;
    tx.vin.push_back(vin);
    tx.vout.push_back(CTxOut(MASTERNODE_COLLATERAL_TEST_OUTPUT, GetCollateralScript()));
    return tx;
}

void CObfuscationPool::Reset()
{
    LOCK(cs_pool);
    nState = POOL_STATE_IDLE;
    nLastStateChangeMs = 0;
    nLastNewBlockTime = 0;
    scriptCollateral.clear();
}

void InitMixingCollateral(CObfuscationPool& pool)
{
    // The session timer starts here: the pool is built before main, where no clock is read.
    pool.ClearSession();
    pool.SetCollateralAddress(Params().MixingCollateralAddress());
}

bool IsCollateralOfKey(const CTxIn& vin, const CPubKey& pubkey)
{
    CTransaction tx;
    uint256 hashBlock;
    if (!GetTransaction(vin.prevout.hash, tx, hashBlock, true))
        return false;
    // The output the input spends, not any output of the transaction: another output of
    // 5,000 ZELQ to the same key is another masternode's collateral.
    if (vin.prevout.n >= tx.vout.size())
        return false;
    const CTxOut& out = tx.vout[vin.prevout.n];
    return out.nValue == MASTERNODE_COLLATERAL && out.scriptPubKey == GetScriptForDestination(pubkey.GetID());
}
