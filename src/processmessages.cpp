/*
 * Takes the messages queued for a peer, checks their framing and passes them by command to
 * handlers. ProcessMessages walks the queue and stops after one message has been handed on.
 * HandleOneMessage wraps that call so that exceptions, apart from a thread interruption, end
 * there. ProcessMessage then picks the handler, and its result only decides whether a failure line
 * is logged: it never reaches the caller of ProcessMessages. Log lines about failed handling share
 * one static filter keyed by kind, not by peer.
 */
#include "processmessages.h"

#include "alertmessage.h"
#include "bloomfiltermessages.h"
#include "blockmessage.h"
#include "chainparams.h"
#include "chainstate.h"
#include "exceptionreport.h"
#include "getblocks.h"
#include "getdata.h"
#include "inventory.h"
#include "lightclientmessages.h"
#include "localaddresses.h"
#include "logging.h"
#include "messagehandlers.h"
#include "messagehandoff.h"
#include "messageheader.h"
#include "misbehaviour.h"
#include "net.h"
#include "protocol.h"
#include "random.h"
#include "rejectmessage.h"
#include "repeatedlinefilter.h"
#include "textformat.h"
#include "txmessages.h"
#include "util.h"
#include "utilstrencodings.h"
#include "utiltime.h"

#include <boost/thread/thread.hpp>

#include <cstring>
#include <ios>

namespace {

// A peer sends as many malformed messages as the socket takes: the lines they cause are
// written at most once per kind in this interval, so that no peer can fill the disk.
const int64_t PEER_LINE_REPEAT_MICROS = 10 * 1000000LL;

/** Built on first use; the message handler thread is its only user, ResetPeerLineFilter
 *  (tests) empties it. */
RepeatedLineFilter& PeerLineFilter()
{
    static RepeatedLineFilter filter(PEER_LINE_REPEAT_MICROS);
    return filter;
}

/** A line caused by what a peer sent, filtered by its format. */
template <typename... Args>
void LogPeerCaused(const char* pszFormat, const Args&... args)
{
    std::string strLine = textformat::FormatToString(pszFormat, args...);
    // The newline goes because the loop below adds its own to each line it writes.
    if (!strLine.empty() && strLine.back() == '\n')
        strLine.pop_back();
    // The format text is the key, so the same failure counts as one kind whichever peer or command
    // caused it. The finished line is passed as an argument to "%s\n", never as a format, so a
    // percent sign sent by a peer stays plain text.
    for (const std::string& strWritten : PeerLineFilter().FilterKind(pszFormat, strLine, GetTimeMicroseconds()))
        LogFormatted("%s\n", strWritten);
}

// Stream failures carry fixed texts; the two a short or overlong message causes get
// their own lines.
void LogStreamFailure(const std::string& strCommand, unsigned int nSize, const std::ios_base::failure& e)
{
    // The cases are told apart only by the exception's text. If the stream code changes its
    // wording, the failure silently moves to the last branch.
    const std::string strWhat = e.what();
    if (strWhat.find("end of data") != std::string::npos)
        LogPeerCaused("ProcessMessages(%s, %u bytes): Exception '%s' caught, normally caused by a message being "
                      "shorter than its stated length\n",
                      FilterToSafeChars(strCommand), nSize, strWhat);
    else if (strWhat.find("size too large") != std::string::npos)
        LogPeerCaused("ProcessMessages(%s, %u bytes): Exception '%s' caught\n", FilterToSafeChars(strCommand), nSize,
                      strWhat);
    else if (!PeerLineFilter().FilterKind("ProcessMessages() report", strWhat, GetTimeMicroseconds()).empty())
        ReportExceptionAndContinue(&e, "ProcessMessages()"); // at most once per interval, uncounted
}

// Turns whatever ProcessMessage throws, except a thread interruption, into a false result, so that
// one bad payload does not end the message thread.
bool HandleOneMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv, int64_t nTime)
    EXCLUSIVE_LOCKS_REQUIRED(pfrom->cs_vRecvMsg)
{
    // Taken before the handler reads, because reading consumes the stream and the log lines need
    // the full payload size.
    const unsigned int nSize = vRecv.size();
    bool fRet = false;
    try {
        fRet = ProcessMessage(pfrom, strCommand, vRecv, nTime);
        // Lets a requested stop of the thread take effect between messages.
        boost::this_thread::interruption_point();
    } catch (const std::ios_base::failure& e) {
        pfrom->PushMessage("reject", strCommand, REJECT_MALFORMED, std::string("error parsing message"));
        LogStreamFailure(strCommand, nSize, e);
    } catch (const boost::thread_interrupted&) {
        // boost::thread_interrupted does not derive from std::exception. Without this clause,
        // catch (...) would swallow it and the thread would not stop.
        throw;
    } catch (const std::exception& e) {
        ReportExceptionAndContinue(&e, "ProcessMessages()");
    } catch (...) {
        ReportExceptionAndContinue(nullptr, "ProcessMessages()");
    }
    // An exception leaves fRet at false, so a malformed payload causes this line as well as the
    // one for its exception.
    if (!fRet)
        LogPeerCaused("ProcessMessage(%s, %u bytes) FAILED peer=%d\n", FilterToSafeChars(strCommand), nSize,
                      pfrom->GetId());
    return fRet;
}

} // namespace

void ResetPeerLineFilter()
{
    PeerLineFilter().Clear();
}

bool ProcessMessages(CNode* pfrom)
{
    if (!pfrom->vRecvGetData.empty())
        ProcessGetData(pfrom);
    // Requests still waiting hold back new messages. This keeps the answers in the order asked and
    // stops a peer from adding requests faster than they are served.
    if (!pfrom->vRecvGetData.empty())
        return true;
    if (pfrom->fDisconnect || pfrom->fBanPending)
        return true;

    bool fOk = true;
    // Marks the end of the consumed messages. Nothing is erased inside the loop, so the reference
    // to the current message stays valid while its handler runs.
    auto it = pfrom->vRecvMsg.begin();
    while (it != pfrom->vRecvMsg.end()) {
        // Checked before the message is consumed: with a full send buffer it stays queued for a
        // later call.
        if (pfrom->SendBufferFull())
            break;
        CNetMessage& msg = *it;
        if (!msg.complete())
            break;
        ++it; // consumed from here on

        const CMessageHeader& hdr = msg.hdr;
        const std::string strCommand = hdr.GetCommand();
        // This is the only path that makes the result false. Unlike the two checks below, it ends
        // the loop.
        if (std::memcmp(hdr.pchMessageStart, Params().MessageStart(), CMessageHeader::MESSAGE_START_SIZE) != 0) {
            LogFormatted("PROCESSMESSAGE: INVALID MESSAGESTART %s peer=%d\n", FilterToSafeChars(strCommand),
                         pfrom->GetId());
            fOk = false;
            break;
        }
        // A bad header or checksum only costs the message: the next one is looked at.
        if (!hdr.IsValid()) {
            LogFormatted("PROCESSMESSAGE: ERRORS IN HEADER %s peer=%d\n", FilterToSafeChars(strCommand),
                         pfrom->GetId());
            if (pfrom->fDisconnect)
                return true;
            continue;
        }
        CDataStream& vRecv = msg.vRecv;
        const unsigned char* pbegin = reinterpret_cast<const unsigned char*>(vRecv.data());
        // The range hashed is the length stated in the header, which is why complete() has to be
        // tested first.
        const uint32_t nChecksum = MessageChecksum(pbegin, pbegin + hdr.nMessageSize);
        if (nChecksum != hdr.nChecksum) {
            LogFormatted("ProcessMessages(%s, %u bytes): CHECKSUM ERROR nChecksum=%08x hdr.nChecksum=%08x\n",
                         FilterToSafeChars(strCommand), hdr.nMessageSize, nChecksum, hdr.nChecksum);
            if (pfrom->fDisconnect)
                return true;
            continue;
        }
        fOk = true;
        // The result is dropped: a refused message is still consumed, and fOk speaks only of the
        // magic.
        HandleOneMessage(pfrom, strCommand, vRecv, msg.nTime);
        break;
    }

    // Erases all that was consumed in one go. With a bad checksum, then two good messages queued,
    // the first is skipped, the second handled, both are erased here and the third waits for the
    // next call. Once fDisconnect is set, the queue and the iterator are left alone.
    if (!pfrom->fDisconnect)
        pfrom->vRecvMsg.erase(pfrom->vRecvMsg.begin(), it);
    return fOk;
}

bool ProcessMessage(CNode* pfrom, const std::string& strCommand, CDataStream& vRecv, int64_t nTimeReceived)
{
    RandAddSeedPerfmon();
    LogIfCategory("net", "received: %s (%u bytes) peer=%d\n", FilterToSafeChars(strCommand), vRecv.size(),
                  pfrom->GetId());
    if (IsArgSet("-dropmessagestest")) {
        // A negative setting is raised to 0 first, since the cast to unsigned would turn -1 into
        // 18446744073709551615.
        const int64_t nChance = std::max<int64_t>(0, GetArgInt64("-dropmessagestest", 0));
        if (RandUniformUint64(static_cast<uint64_t>(nChance)) == 0) {
            LogFormatted("dropmessagestest DROPPING RECV MESSAGE\n");
            return true;
        }
    }

    // nVersion stays 0 until the peer's "version" has been handled. A "ping" sent first adds 1 to
    // the peer's score and is refused.
    if (strCommand != "version" && pfrom->nVersion == 0) {
        ScoreMisbehaviourTakingMain(pfrom->GetId(), 1,
                                    FormatToString("\"%s\" before \"version\"", FilterToSafeChars(strCommand)));
        return false;
    }

    if (strCommand == "version") {
        // A "version" that cannot be handled whole costs the connection.
        try {
            return ProcessVersionMessage(pfrom, vRecv);
        } catch (...) {
            // The rethrow lets HandleOneMessage still send the reject and log the failure.
            pfrom->fDisconnect = true;
            throw;
        }
    }
    if (strCommand == "verack")
        return ProcessVerackMessage(pfrom);
    if (strCommand == "addr")
        return ProcessAddrMessage(pfrom, vRecv);
    if (strCommand == "inv")
        return ProcessInvMessage(pfrom, vRecv);
    if (strCommand == "getdata")
        return ProcessGetDataMessage(pfrom, vRecv);
    if (strCommand == "getblocks" || strCommand == "getheaders")
        return ProcessGetBlocksMessage(pfrom, strCommand, vRecv);
    if (strCommand == "tx" || strCommand == "mxtx")
        return ProcessTxMessage(pfrom, strCommand, vRecv);
    // During an import or reindex the condition fails, so the block goes on down the chain to
    // HandOffMessage. The extra conditions on "getaddr" and "alert" work the same way.
    if (strCommand == "block" && !fImporting && !fReindex)
        return ProcessBlockMessage(pfrom, strCommand, vRecv);
    // The light-client requests, served only with the light-client service.
    if (strCommand == "accvalue" || strCommand == "genwit") {
        ProcessLightClientMessage(pfrom, strCommand, vRecv);
        return true;
    }
    if (strCommand == "getaddr" && pfrom->fInbound)
        return ProcessGetAddrMessage(pfrom);
    if (strCommand == "mempool")
        return ProcessMempoolMessage(pfrom);
    if (strCommand == "ping")
        return ProcessPingMessage(pfrom, vRecv);
    if (strCommand == "pong")
        return ProcessPongMessage(pfrom, vRecv, nTimeReceived);
    if (strCommand == "alert" && fAcceptAlerts)
        return ProcessAlertMessage(pfrom, vRecv);
    // Has to stay ahead of the three filter branches below, which rely on it and do not test the
    // service flag themselves.
    if ((strCommand == "filterload" || strCommand == "filteradd" || strCommand == "filterclear") &&
        !(nLocalServices & NODE_BLOOM)) {
        LogFormatted("bloom message=%s\n", FilterToSafeChars(strCommand));
        ScoreMisbehaviourTakingMain(pfrom->GetId(), 100,
                                    FormatToString("\"%s\" without the bloom service", FilterToSafeChars(strCommand)));
        return true;
    }
    if (strCommand == "filterload")
        return ProcessFilterLoadMessage(pfrom, vRecv);
    if (strCommand == "filteradd")
        return ProcessFilterAddMessage(pfrom, vRecv);
    if (strCommand == "filterclear")
        return ProcessFilterClearMessage(pfrom);
    if (strCommand == "reject")
        return ProcessRejectMessage(vRecv);

    HandOffMessage(pfrom, strCommand, vRecv);
    return true;
}
