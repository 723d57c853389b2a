#ifndef ZELQUENT_TORCONTROL_H
#define ZELQUENT_TORCONTROL_H

// The Tor controller: publishes the node as an onion service through Tor's control port
// (authentication, "ADD_ONION"), advertises the onion address as a local address and
// keeps the service key in onion_private_key. Everything runs on the "torcontrol"
// thread's event loop.

#include "netbase.h"

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct event_base;
struct bufferevent;

static const char* const DEFAULT_TOR_CONTROL_TARGET = "127.0.0.1:9051";
static const int TOR_COOKIE_LENGTH = 32;
static const int TOR_NONCE_LENGTH = 32;
static const char* const SAFECOOKIE_SERVER_KEY = "Tor safe cookie authentication server-to-controller hash";
static const char* const SAFECOOKIE_CLIENT_KEY = "Tor safe cookie authentication controller-to-server hash";
/** The most bytes of one unterminated line, and of one whole reply (its lines together). */
static const size_t MAX_LINE_LENGTH = 100000;
static const size_t MAX_REPLY_BYTES = 1000000;
/** The most lines of one reply. */
static const size_t MAX_REPLY_LINES = 1000;
static const float RECONNECT_DELAY_START = 1.0;
static const float RECONNECT_DELAY_FACTOR = 1.5;
/** The reconnect delay stops growing here, in seconds. */
static const float RECONNECT_DELAY_MAX = 600.0;
/** The most bytes read of onion_private_key (a key text is far shorter). */
static const size_t MAX_ONION_KEY_FILE = 16384;

/** One complete reply: the final line's code, every line's text after the code. */
struct TorControlReply {
    int code = 0;
    std::vector<std::string> lines;
    void Clear()
    {
        code = 0;
        lines.clear();
    }
};

/**
 * The line assembly of replies, apart from the socket: lines go in, complete replies
 * come out, matched to the queued handlers in sending order. Replies of 600 and up are
 * events, which nothing subscribes to: dropped. False: the reply is over its caps and
 * the connection must go.
 */
class TorReplyAssembler
{
public:
    using Handler = std::function<void(const TorControlReply&)>;

    void Expect(Handler handler) { handlers.push_back(std::move(handler)); }
    /** One line without its end; false when the reply grows past its caps. */
    bool AddLine(const std::string& strLine);
    /** Drops the partial reply and every queued handler (on a disconnection). */
    void Reset();
    size_t PendingHandlers() const { return handlers.size(); }

private:
    TorControlReply pending;
    size_t nPendingBytes = 0;
    std::deque<Handler> handlers;
};

/** The connection to the control port, with its line reading. */
class TorControlConnection
{
public:
    using ConnectionCB = std::function<void(TorControlConnection&)>;
    using ReplyHandler = std::function<void(TorControlConnection&, const TorControlReply&)>;

    explicit TorControlConnection(event_base* base);
    ~TorControlConnection();
    TorControlConnection(const TorControlConnection&) = delete;
    TorControlConnection& operator=(const TorControlConnection&) = delete;

    /** Starts connecting; the outcome arrives through the callables. */
    bool Connect(const std::string& strTarget, const ConnectionCB& connected, const ConnectionCB& disconnected);
    /** Closes the socket; does not run the disconnected callable. */
    bool Disconnect();
    /** Sends the command and CR LF; the handler gets its reply. False without a socket. */
    bool SendCommand(const std::string& strCommand, const ReplyHandler& replyHandler);

private:
    static void ReadCallback(bufferevent* bev, void* ctx);
    static void EventCallback(bufferevent* bev, short what, void* ctx);
    // Frees the socket, drops the reply state and runs the disconnected callable.
    void Dropped();

    ConnectionCB connected;
    ConnectionCB disconnected;
    event_base* base;
    bufferevent* bev = nullptr;
    TorReplyAssembler replies;
};

/** The dialogue: protocol info, authentication, the onion service, reconnection. */
class TorController
{
public:
    TorController(event_base* base, const std::string& strTarget);
    ~TorController();
    TorController(const TorController&) = delete;
    TorController& operator=(const TorController&) = delete;

private:
    void OnConnected(TorControlConnection& conn);
    void OnDisconnected(TorControlConnection& conn);
    void OnProtocolInfo(TorControlConnection& conn, const TorControlReply& reply);
    void OnAuthChallenge(TorControlConnection& conn, const TorControlReply& reply);
    void OnAuthenticate(TorControlConnection& conn, const TorControlReply& reply);
    void OnAddOnion(TorControlConnection& conn, const TorControlReply& reply);
    void RetryConnection();
    static void OnReconnectTimer(int fd, short what, void* arg);

    event_base* base;
    std::string strTarget;
    TorControlConnection conn;
    std::string strPrivateKey;
    std::string strServiceId;
    struct event* reconnectEvent = nullptr;
    float reconnectDelay = RECONNECT_DELAY_START;
    CService service; // the published onion address; invalid when none
    bool fKeyTypeRefusalLogged = false;
    std::vector<unsigned char> vchCookie;
    std::vector<unsigned char> vchClientNonce;
};

/** The first word and the rest after one space. */
std::pair<std::string, std::string> SplitReplyLine(const std::string& strLine);
/** Key-value pairs of a reply line; empty when malformed. */
std::map<std::string, std::string> ParseReplyKeyValues(const std::string& strText);
/** HMAC-SHA256 keyed with the key text over cookie, client nonce and server nonce. */
std::vector<unsigned char> ComputeSafeCookieHash(const std::string& strKey, const std::vector<unsigned char>& vchCookie,
                                                 const std::vector<unsigned char>& vchClientNonce,
                                                 const std::vector<unsigned char>& vchServerNonce);
/** The file's bytes, read in pieces of 128 until more than nMaxSize are in. */
std::pair<bool, std::string> ReadWholeFile(const boost::filesystem::path& path, size_t nMaxSize);
/** Writes the bytes to a new file of mode 0600 beside path, then renames it over path. */
bool WriteFilePrivately(const boost::filesystem::path& path, const std::string& strData);
/** The password between double quotes, with "\" and the quote escaped; false (nothing
 *  to send) when it holds CR or LF, which would end the command early. */
bool QuoteTorPassword(const std::string& strPassword, std::string& strQuoted);
boost::filesystem::path OnionKeyFilePath();

/** Starts the "torcontrol" thread and its event loop (with -listenonion). */
void StartTorControl();
/** Breaks the event loop (with the servers' interruption). */
void InterruptTorControl();
/** Joins the thread and frees the loop (after the thread group). */
void StopTorControl();

#endif // ZELQUENT_TORCONTROL_H
