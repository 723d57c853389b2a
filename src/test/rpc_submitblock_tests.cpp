#include "rpc/submitblock.h"

#include "primitives/block.h"
#include "validationinterface.h"
#include "validationstate.h"

#include <univalue.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

CValidationState Invalid(const std::string& strReason, int nDoS = 100)
{
    CValidationState state;
    state.DoS(nDoS, false, REJECT_INVALID, strReason, true);
    return state;
}

CValidationState Error(const std::string& strReason)
{
    CValidationState state;
    state.Error(strReason);
    return state;
}

CBlock BlockWithTime(uint32_t nTime)
{
    CBlock block;
    block.nTime = nTime;
    return block;
}

TEST(SubmitBlock, BIP22Results)
{
    EXPECT_TRUE(ValidationStateToBIP22Result(CValidationState()).isNull());
    EXPECT_EQ(ValidationStateToBIP22Result(Invalid("bad-txns-inputs-missingorspent")).get_str(),
              "bad-txns-inputs-missingorspent");
    EXPECT_EQ(ValidationStateToBIP22Result(Invalid("")).get_str(), "rejected");
    try {
        ValidationStateToBIP22Result(Error("disk full"));
        ADD_FAILURE() << "an error state gave a result";
    } catch (const UniValue& objError) {
        EXPECT_EQ(objError.write(), "{\"code\":-25,\"message\":\"disk full\"}");
    }
}

TEST(SubmitBlock, ResultOfASubmission)
{
    const CValidationState valid;
    const CValidationState badSig = Invalid("bad-cb-height");
    const struct {
        const char* pszCase;
        bool fKnown;
        bool fAccepted;
        CValidationState state;
        bool fCaught;
        CValidationState stateCaught;
        const char* pszResult; // null: JSON null
    } cases[] = {
        {"new, accepted and checked", false, true, valid, true, valid, nullptr},
        {"new, accepted without a check (a side branch)", false, true, valid, false, valid, "inconclusive"},
        {"new, connection failed", false, true, valid, true, badSig, "bad-cb-height"},
        {"new, refused with a reason", false, false, Invalid("high-hash"), false, valid, "high-hash"},
        {"new, refused with an invalid state and no reason", false, false, Invalid(""), false, valid, "rejected"},
        // A refusal the state does not record (a bad block signature, a wrong target) is
        // no success.
        {"new, refused with a valid state", false, false, valid, false, valid, "rejected"},
        {"known header, accepted without a check", true, true, valid, false, valid, "duplicate-inconclusive"},
        {"known header, accepted and checked", true, true, valid, true, valid, "duplicate"},
        // A block whose header was known and that now fails reports why.
        {"known header, connection failed", true, true, valid, true, badSig, "bad-cb-height"},
        {"known header, refused", true, false, Invalid("bad-txnmrklroot"), false, valid, "bad-txnmrklroot"},
        {"known header, refused with a valid state", true, false, valid, false, valid, "rejected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        const UniValue result = SubmitBlockResult(c.fKnown, c.fAccepted, c.state, c.fCaught, c.stateCaught);
        if (c.pszResult == nullptr)
            EXPECT_TRUE(result.isNull()) << result.write();
        else
            EXPECT_EQ(result.write(), std::string("\"") + c.pszResult + "\"");
    }
}

TEST(SubmitBlock, CatcherHearsOnlyItsBlock)
{
    const CBlock awaited = BlockWithTime(1);
    submitblock_StateCatcher catcher(awaited.GetHash());
    CValidationState caught;
    catcher.BlockChecked(BlockWithTime(2), Invalid("other"));
    EXPECT_FALSE(catcher.GetCaught(caught));

    catcher.BlockChecked(awaited, Invalid("bad-blk-sigops", 37));
    ASSERT_TRUE(catcher.GetCaught(caught));
    int nDoS = 0;
    EXPECT_TRUE(caught.IsInvalid(nDoS));
    EXPECT_EQ(nDoS, 37);
    EXPECT_EQ(caught.GetRejectReason(), "bad-blk-sigops");
    EXPECT_EQ(caught.GetRejectCode(), REJECT_INVALID);
    EXPECT_TRUE(caught.CorruptionPossible());
}

TEST(SubmitBlock, ScopedCatcherListensOnlyWhileItLives)
{
    CMainSignals& signals = GetMainSignals();
    const size_t nSlotsBefore = signals.BlockChecked.num_slots();
    const CBlock block = BlockWithTime(3);
    {
        CScopedStateCatcher catcher(block.GetHash());
        EXPECT_EQ(signals.BlockChecked.num_slots(), nSlotsBefore + 1);
        CValidationState caught;
        EXPECT_FALSE(catcher.GetCaught(caught));
        signals.BlockChecked(block, CValidationState());
        EXPECT_TRUE(catcher.GetCaught(caught));
        EXPECT_TRUE(caught.IsValid());
    }
    EXPECT_EQ(signals.BlockChecked.num_slots(), nSlotsBefore);

    // Left by an exception, too.
    try {
        CScopedStateCatcher catcher(block.GetHash());
        throw std::runtime_error("submission failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(signals.BlockChecked.num_slots(), nSlotsBefore);
}

TEST(SubmitBlock, ChecksReportedOnAnotherThreadMeanwhile)
{
    // Another thread reports checks without pause while catchers come and go: a catcher
    // is read on its own thread and may end while a report is under way.
    const CBlock awaited = BlockWithTime(4);
    const CBlock other = BlockWithTime(5);
    std::atomic<bool> fStop{false};
    std::thread reporter([&]() {
        for (uint32_t i = 0; !fStop; i++)
            GetMainSignals().BlockChecked(i % 2 ? awaited : other, Invalid("from the peer"));
    });
    int nCaught = 0;
    for (int i = 0; i < 500; i++) {
        CScopedStateCatcher catcher(awaited.GetHash());
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        CValidationState caught;
        if (catcher.GetCaught(caught)) {
            EXPECT_EQ(caught.GetRejectReason(), "from the peer");
            nCaught++;
        }
    }
    fStop = true;
    reporter.join();
    EXPECT_GT(nCaught, 0);
}

} // namespace
