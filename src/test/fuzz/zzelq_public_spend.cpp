// Public coin spends and mint outputs read from peer bytes, as the zerocoin chain state
// reads them. The first byte chooses: even, the rest is the payload of a public spend
// input whose previous output is a fixed mint, parsed and validated; odd, the rest is a
// mint output's script, read as a public coin. Parsing either fails with the stream's
// error or gives an object whose checks run without crashing.
#include "chainparams.h"
#include "primitives/transaction.h"
#include "script/script.h"
#include "validationstate.h"
#include "zerocoin/coinspend.h"
#include "zerocoinfuzz.h"
#include "zzelq/publiccoinspend.h"
#include "zzelq/zerocoinlookups.h"

#include <cstdint>
#include <ios>
#include <vector>

namespace
{

struct PublicSpendFuzzSetup {
    CTxOut mintOutput;
    CTransaction txSpend;
    PublicSpendFuzzSetup()
    {
        SelectParams(CBaseChainParams::REGTEST);
        // Any value of a coin's length: the reader does not validate it.
        CBigNum bnValue(1);
        bnValue <<= 1020;
        mintOutput = CTxOut(10 * COIN, zzelq::ZerocoinMintScript(bnValue + CBigNum(12345)));
        CMutableTransaction tx;
        tx.vout.push_back(CTxOut(10 * COIN, CScript() << OP_TRUE));
        txSpend = CTransaction(tx);
    }
};

const PublicSpendFuzzSetup& GetSetup()
{
    static const PublicSpendFuzzSetup setup;
    return setup;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GetZerocoinFuzzSetup();
    const PublicSpendFuzzSetup& setup = GetSetup();
    if (size == 0)
        return 0;
    if (data[0] % 2 == 1) {
        CTxOut txout(setup.mintOutput.nValue, CScript(data + 1, data + size));
        zerocoin::PublicCoin coin(Params().GetZerocoinParams(false));
        CValidationState state;
        (void)zzelq::TxOutToPublicCoin(txout, coin, state);
        return 0;
    }
    CTxIn in(uint256(7), 0);
    in.scriptSig << OP_ZEROCOINPUBLICSPEND;
    in.scriptSig.PushInt64(static_cast<int64_t>(size - 1));
    in.scriptSig.insert(in.scriptSig.end(), data + 1, data + size);
    in.nSequence = 10;
    CMutableTransaction tx(setup.txSpend);
    tx.vin.push_back(in);
    const CTransaction txSpend(tx);
    PublicCoinSpend spend(Params().GetZerocoinParams(false));
    try {
        if (!zzelq::parseCoinSpend(in, txSpend, setup.mintOutput, spend))
            return 0;
    } catch (const std::ios_base::failure&) {
        return 0;
    }
    (void)spend.GetSignatureHash();
    try {
        (void)spend.validate();
    } catch (const zerocoin::InvalidSerialException&) {
    }
    CDataStream out(SER_TYPE_NETWORK, NETWORK_PROTOCOL_VERSION);
    spend.SerializePayload(out);
    return 0;
}
