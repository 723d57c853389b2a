#include "validationstate.h"

#include <gtest/gtest.h>

TEST(ValidationState, ScoresAndReasons)
{
    CValidationState state;
    EXPECT_TRUE(state.IsValid());
    EXPECT_EQ(state.GetRejectCode(), 0);
    EXPECT_EQ(state.GetRejectReason(), "");

    EXPECT_FALSE(state.DoS(100, false, REJECT_INVALID, "bad-prevblk"));
    EXPECT_TRUE(state.IsInvalid());
    int nDoS = 0;
    EXPECT_TRUE(state.IsInvalid(nDoS));
    EXPECT_EQ(nDoS, 100);

    // Scores add up; the last code and reason win; the corruption flag follows each call.
    EXPECT_FALSE(state.DoS(10, false, REJECT_DUPLICATE, "duplicate", true));
    EXPECT_TRUE(state.IsInvalid(nDoS));
    EXPECT_EQ(nDoS, 110);
    EXPECT_EQ(state.GetRejectCode(), REJECT_DUPLICATE);
    EXPECT_EQ(state.GetRejectReason(), "duplicate");
    EXPECT_TRUE(state.CorruptionPossible());
    EXPECT_TRUE(state.DoS(0, true)); // the caller's result passes through
    EXPECT_FALSE(state.CorruptionPossible());

    EXPECT_FALSE(state.Invalid(false, REJECT_NONSTANDARD, "non-standard"));
    EXPECT_TRUE(state.IsInvalid(nDoS));
    EXPECT_EQ(nDoS, 110);

    state = CValidationState();
    EXPECT_TRUE(state.IsValid());
    EXPECT_FALSE(state.IsInvalid(nDoS));
    EXPECT_EQ(state.GetRejectReason(), "");
}

TEST(ValidationState, TheLogReasonExplainsTheLastRefusalOnly)
{
    CValidationState state;
    EXPECT_EQ(state.GetLogReason(), "no reason given");
    state.DoS(100, false, REJECT_INVALID, "bad-txns");
    EXPECT_EQ(state.GetLogReason(), "bad-txns");
    // The sender is told nothing; the log is.
    EXPECT_FALSE(state.DoSUntold(50, false, "serial spent twice"));
    int nDoS = 0;
    EXPECT_TRUE(state.IsInvalid(nDoS));
    EXPECT_EQ(nDoS, 150);
    EXPECT_EQ(state.GetRejectCode(), 0);
    EXPECT_EQ(state.GetRejectReason(), "");
    EXPECT_EQ(state.GetLogReason(), "serial spent twice");
    // A later refusal without words of its own does not borrow these.
    state.Invalid(false, 0, "");
    EXPECT_EQ(state.GetLogReason(), "no reason given");
}

TEST(ValidationState, ADeclineKeepsTheStateValidWithItsReason)
{
    CValidationState state;
    EXPECT_FALSE(state.Decline("absurdly-high-fee"));
    EXPECT_TRUE(state.IsValid());
    EXPECT_EQ(state.GetRejectReason(), "absurdly-high-fee");
    EXPECT_EQ(state.GetRejectCode(), 0);
    // An invalid state keeps what made it so.
    state.DoS(10, false, REJECT_INVALID, "bad-txns");
    EXPECT_FALSE(state.Decline("later"));
    EXPECT_TRUE(state.IsInvalid());
    EXPECT_EQ(state.GetRejectReason(), "bad-txns");
}

TEST(ValidationState, ErrorModeIsFinal)
{
    // From invalid: the earlier reason stays.
    CValidationState state;
    state.DoS(20, false, REJECT_INVALID, "bad-txns");
    EXPECT_FALSE(state.Error("disk failure"));
    EXPECT_TRUE(state.IsError());
    EXPECT_EQ(state.GetRejectReason(), "bad-txns");

    // Later rejections replace code and reason but neither score nor mode.
    state.DoS(50, false, REJECT_CHECKPOINT, "checkpoint mismatch", true);
    EXPECT_TRUE(state.IsError());
    int nDoS = -1;
    EXPECT_FALSE(state.IsInvalid(nDoS));
    EXPECT_EQ(nDoS, -1);
    EXPECT_EQ(state.GetRejectReason(), "checkpoint mismatch");
    EXPECT_EQ(state.GetRejectCode(), REJECT_CHECKPOINT);
    state.Invalid(false, REJECT_OBSOLETE, "obsolete");
    EXPECT_TRUE(state.IsError());

    // From valid: the text becomes the reason.
    CValidationState fresh;
    fresh.Error("Failed to write block");
    EXPECT_EQ(fresh.GetRejectReason(), "Failed to write block");
}
