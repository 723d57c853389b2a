#ifndef ZELQUENT_VALIDATIONSTATE_H
#define ZELQUENT_VALIDATIONSTATE_H

#include <string>

/** Reject codes of the "reject" message, carried by a CValidationState (0: none given). */
static const unsigned char REJECT_MALFORMED = 0x01;
static const unsigned char REJECT_INVALID = 0x10;
static const unsigned char REJECT_OBSOLETE = 0x11;
static const unsigned char REJECT_DUPLICATE = 0x12;
static const unsigned char REJECT_NONSTANDARD = 0x40;
static const unsigned char REJECT_INSUFFICIENTFEE = 0x42;
static const unsigned char REJECT_CHECKPOINT = 0x43;

/**
 * The result of a consensus or policy check. Checks take it by reference, record the
 * decisive outcome and return a success flag.
 *
 * Modes: valid, invalid (the object broke a rule; nDoS is the score its sender earned)
 * and error (an internal failure such as a disk or database error stopped the check).
 * Valid may become invalid or error, invalid may become error; error is final: later
 * DoS and Invalid calls still replace the code, the reason and the corruption flag, but
 * neither add to the score nor leave error mode. Repeated DoS calls add their scores;
 * the last call's code and reason win.
 *
 * corruptionPossible: the failure may come from data damaged in transit rather than
 * from a broken rule, so the block must not be marked failed.
 *
 * Log reason: the words a misbehaviour line gives for the refusal where the reject
 * reason sent to the peer is empty by rule; set after the DoS call it explains, and
 * cleared by the next DoS or Invalid call.
 */
class CValidationState
{
public:
    enum Mode : int {
        MODE_VALID = 0,
        MODE_INVALID = 1,
        MODE_ERROR = 2,
    };

    CValidationState() = default;

    /** Records code, reason and corruption flag; unless in error mode, adds the score
     *  and goes invalid. Returns ret (false at every call site). */
    bool DoS(int level, bool ret = false, unsigned char chRejectCodeIn = 0,
             const std::string& strRejectReasonIn = "", bool corruptionIn = false)
    {
        chRejectCode = chRejectCodeIn;
        strRejectReason = strRejectReasonIn;
        strLogReason.clear();
        corruptionPossible = corruptionIn;
        if (mode == MODE_ERROR)
            return ret;
        nDoS += level;
        mode = MODE_INVALID;
        return ret;
    }

    /** DoS with reject code 0 and no reject reason, the answer such a refusal gets, and
     *  strLogReasonIn as its log reason. Returns ret. */
    bool DoSUntold(int level, bool ret, const std::string& strLogReasonIn)
    {
        DoS(level, ret);
        SetLogReason(strLogReasonIn);
        return ret;
    }

    /** DoS with a score of 0 and the corruption flag cleared. */
    bool Invalid(bool ret = false, unsigned char chRejectCodeIn = 0, const std::string& strRejectReasonIn = "")
    {
        return DoS(0, ret, chRejectCodeIn, strRejectReasonIn);
    }

    /** A refusal that breaks no rule ("not now"): the state stays valid, and while it is
     *  the text becomes the reason, for the caller to name. Returns false. */
    bool Decline(const std::string& strRejectReasonIn)
    {
        if (mode == MODE_VALID)
            strRejectReason = strRejectReasonIn;
        return false;
    }

    /** Error mode; the text becomes the reason only when the state was still valid. */
    bool Error(const std::string& strRejectReasonIn = "")
    {
        if (mode == MODE_VALID)
            strRejectReason = strRejectReasonIn;
        mode = MODE_ERROR;
        return false;
    }

    bool IsValid() const { return mode == MODE_VALID; }
    bool IsInvalid() const { return mode == MODE_INVALID; }
    bool IsError() const { return mode == MODE_ERROR; }

    /** Invalid mode, with the accumulated score copied out. */
    bool IsInvalid(int& nDoSOut) const
    {
        if (IsInvalid()) {
            nDoSOut = nDoS;
            return true;
        }
        return false;
    }

    /** Sets the log reason of the last refusal. Returns false. */
    bool SetLogReason(const std::string& strLogReasonIn)
    {
        strLogReason = strLogReasonIn;
        return false;
    }

    bool CorruptionPossible() const { return corruptionPossible; }
    unsigned char GetRejectCode() const { return chRejectCode; }
    const std::string& GetRejectReason() const { return strRejectReason; }
    /** The log reason, else the reject reason; "no reason given" when both are empty. */
    std::string GetLogReason() const
    {
        if (!strLogReason.empty())
            return strLogReason;
        return strRejectReason.empty() ? "no reason given" : strRejectReason;
    }

private:
    Mode mode = MODE_VALID;
    int nDoS = 0;
    std::string strRejectReason;
    std::string strLogReason;
    unsigned char chRejectCode = 0;
    bool corruptionPossible = false;
};

#endif // ZELQUENT_VALIDATIONSTATE_H
