/*
 * Publishes the node as a Tor onion service through Tor's control port, on a libevent loop in its
 * own thread. Bytes from the socket become lines in the connection's read callback, the assembler
 * joins them into replies, and each reply goes to the handler queued with its command. The
 * controller chains those handlers: protocol info, authentication with an optional cookie
 * challenge, then the onion request, whose result is advertised and its key saved. A dropped
 * connection withdraws the address and arms a growing retry timer. StartTorControl,
 * InterruptTorControl and StopTorControl must be called in that order.
 */
#include "torcontrol.h"

#include "crypto/hmac_sha256.h"
#include "localaddresses.h"
#include "logging.h"
#include "namedthread.h"
#include "netproxy.h"
#include "netsocket.h"
#include "random.h"
#include "textformat.h"
#include "util.h"
#include "utilstrencodings.h"

#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/event.h>
#include <event2/thread.h>
#include <event2/util.h>

#include <boost/filesystem.hpp>
#include <boost/thread/thread.hpp>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = boost::filesystem;

// --- Reply assembly ----------------------------------------------------------------

bool TorReplyAssembler::AddLine(const std::string& strLine)
{
    // Four characters are the minimum: three digits of code and a separator. Shorter lines are
    // skipped without ending the pending reply.
    if (strLine.size() < 4)
        return true;
    pending.code = std::atoi(strLine.substr(0, 3).c_str());
    // For "250-AUTH METHODS=NULL" the stored text is "AUTH METHODS=NULL". The code is overwritten
    // by each line, so the last line's code is the reply's.
    pending.lines.push_back(strLine.substr(4));
    nPendingBytes += strLine.size();
    // A server that never ends its reply would otherwise grow it without bound.
    if (pending.lines.size() > MAX_REPLY_LINES || nPendingBytes > MAX_REPLY_BYTES)
        return false;
    // A space after the code marks the final line, so "250-..." keeps collecting and "250 OK"
    // completes the reply, with "OK" as its last entry.
    if (strLine[3] != ' ')
        return true;
    TorControlReply reply;
    // The swap empties the pending reply before any handler runs, so the next line starts a fresh
    // one.
    std::swap(reply, pending);
    nPendingBytes = 0;
    // Events are not answers to a command. Handing one to the front handler would shift each later
    // reply to the wrong command.
    if (reply.code >= 600)
        return true; // an event: nothing subscribes
    if (handlers.empty()) {
        LogIfCategory("tor", "tor: Received unexpected sync reply %i\n", reply.code);
        return true;
    }
    // Taken off the queue before the call, because the handler may send another command, which
    // appends to the queue, or disconnect, which clears it.
    Handler handler = std::move(handlers.front());
    handlers.pop_front();
    handler(reply);
    return true;
}

// Waiting handlers are discarded without being called. Code that needs to know about a lost
// connection relies on the disconnected callback instead.
void TorReplyAssembler::Reset()
{
    pending.Clear();
    nPendingBytes = 0;
    handlers.clear();
}

// --- The connection ----------------------------------------------------------------

TorControlConnection::TorControlConnection(event_base* baseIn) : base(baseIn) {}

// Frees the socket without calling the disconnected callback, so destroying the connection never
// re-enters its owner.
TorControlConnection::~TorControlConnection()
{
    if (bev)
        bufferevent_free(bev);
}

// True means only that the attempt has started. Success or failure arrives later through
// EventCallback, which calls connectedIn or disconnectedIn. Any earlier connection is closed
// first, without its disconnected callback.
bool TorControlConnection::Connect(const std::string& strTarget, const ConnectionCB& connectedIn,
                                   const ConnectionCB& disconnectedIn)
{
    Disconnect();
    struct sockaddr_storage connect_to_addr;
    int connect_to_addrlen = sizeof(connect_to_addr);
    // Parses numeric addresses only; no name is resolved here.
    if (evutil_parse_sockaddr_port(strTarget.c_str(), reinterpret_cast<struct sockaddr*>(&connect_to_addr),
                                   &connect_to_addrlen) < 0) {
        LogFormatted("tor: Error parsing socket address %s\n", strTarget);
        return false;
    }
    // With -1 in place of a descriptor, the socket is created by the connect call below. The
    // option makes bufferevent_free close it, so no other code needs to.
    bev = bufferevent_socket_new(base, -1, BEV_OPT_CLOSE_ON_FREE);
    if (!bev)
        return false;
    bufferevent_setcb(bev, ReadCallback, nullptr, EventCallback, this);
    bufferevent_enable(bev, EV_READ | EV_WRITE);
    // Stored before connecting, so that EventCallback finds the callbacks of this attempt and not
    // those of the last one.
    connected = connectedIn;
    disconnected = disconnectedIn;
    if (bufferevent_socket_connect(bev, reinterpret_cast<struct sockaddr*>(&connect_to_addr), connect_to_addrlen) < 0) {
        LogFormatted("tor: Error connecting to address %s\n", strTarget);
        return false;
    }
    return true;
}

// A deliberate close: it is harmless when nothing is open, and the disconnected callback is left
// to Dropped.
bool TorControlConnection::Disconnect()
{
    if (bev)
        bufferevent_free(bev);
    bev = nullptr;
    // Replies on a later connection answer its own commands, not these.
    replies.Reset();
    return true;
}

// Queues the command and its handler together. Tor answers commands in the order received, so the
// front handler belongs to the next reply. The command must hold no line break of its own, or Tor
// would read two commands and send a reply that no handler expects. True means buffered, not sent.
bool TorControlConnection::SendCommand(const std::string& strCommand, const ReplyHandler& replyHandler)
{
    if (!bev)
        return false;
    struct evbuffer* output = bufferevent_get_output(bev);
    if (!output)
        return false;
    evbuffer_add(output, strCommand.data(), strCommand.size());
    evbuffer_add(output, "\r\n", 2);
    // Capturing this is sound because the handler lives in a member of this connection and goes
    // away with it.
    replies.Expect([this, replyHandler](const TorControlReply& reply) { replyHandler(*this, reply); });
    return true;
}

// Handles a connection lost or given up on. It cleans up first, so the callback sees a closed
// connection with no waiting handlers and may schedule a retry.
void TorControlConnection::Dropped()
{
    Disconnect();
    if (disconnected)
        disconnected(*this);
}

void TorControlConnection::ReadCallback(bufferevent* bev, void* ctx)
{
    TorControlConnection* self = static_cast<TorControlConnection*>(ctx);
    struct evbuffer* input = bufferevent_get_input(bev);
    assert(input && "input");
    size_t n_read_out = 0;
    char* line;
    // Takes out complete lines only, ended by LF with or without CR. An unfinished line stays in
    // the buffer until more data arrives. The returned line is heap memory that must be released
    // with free.
    while ((line = evbuffer_readln(input, &n_read_out, EVBUFFER_EOL_CRLF)) != nullptr) {
        const std::string strLine(line, n_read_out);
        free(line);
        if (!self->replies.AddLine(strLine)) {
            LogFormatted("tor: Disconnecting because a reply exceeds %u lines or %u bytes\n",
                         (unsigned int)MAX_REPLY_LINES, (unsigned int)MAX_REPLY_BYTES);
            // Dropped frees the bufferevent and its input buffer, so the loop must not touch
            // either again.
            self->Dropped();
            return;
        }
        // The comparison also catches a handler that has already opened a new connection. In both
        // cases input belonged to the old one and is gone.
        if (self->bev != bev)
            return; // a handler closed the connection
    }
    // All complete lines have been consumed by now, so what remains is a single unfinished line,
    // and this caps how far it can grow.
    if (evbuffer_get_length(input) > MAX_LINE_LENGTH) {
        LogFormatted("tor: Disconnecting because MAX_LINE_LENGTH exceeded\n");
        self->Dropped();
    }
}

// A refused connection and a later failure arrive as the same error bit, so both go through
// Dropped and lead to the same retry path.
void TorControlConnection::EventCallback(bufferevent*, short what, void* ctx)
{
    TorControlConnection* self = static_cast<TorControlConnection*>(ctx);
    if (what & BEV_EVENT_CONNECTED) {
        LogIfCategory("tor", "tor: Successfully connected!\n");
        if (self->connected)
            self->connected(*self);
    } else if (what & (BEV_EVENT_EOF | BEV_EVENT_ERROR)) {
        if (what & BEV_EVENT_ERROR)
            LogIfCategory("tor", "tor: Error connecting to Tor control socket\n");
        else
            LogIfCategory("tor", "tor: End of stream\n");
        self->Dropped();
    }
}

// --- Support -----------------------------------------------------------------------

std::pair<std::string, std::string> SplitReplyLine(const std::string& strLine)
{
    const size_t nSpace = strLine.find(' ');
    if (nSpace == std::string::npos)
        return {strLine, ""};
    return {strLine.substr(0, nSpace), strLine.substr(nSpace + 1)};
}

namespace {

bool IsOctal(char c)
{
    return c >= '0' && c <= '7';
}

// The escapes of a quoted value: \n \t \r, octal of one to three digits (three only from
// a first digit 0 to 3), and a backslash before anything else giving that character.
std::string Unescape(const std::string& strIn)
{
    std::string strOut;
    for (size_t i = 0; i < strIn.size(); i++) {
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (strIn[i] != '\\' || i + 1 >= strIn.size()) {
            strOut += strIn[i];
            continue;
        }
        const char c = strIn[++i];
        if (c == 'n') {
            strOut += '\n';
        } else if (c == 't') {
            strOut += '\t';
        } else if (c == 'r') {
            strOut += '\r';
        } else if (IsOctal(c)) {
            size_t nDigits = 1;
            // The first digit limits the length so that the value fits a byte: \101 is 64 + 1 =
            // 65, the letter A, and \377 is 255. In \400 only \40 is taken, giving 32, a space,
            // and the last 0 stays as plain text.
            if (c <= '3' && i + 2 < strIn.size() && IsOctal(strIn[i + 1]) && IsOctal(strIn[i + 2]))
                nDigits = 3;
            else if (i + 1 < strIn.size() && IsOctal(strIn[i + 1]))
                nDigits = 2;
            int nValue = 0;
            for (size_t j = 0; j < nDigits; j++)
                nValue = nValue * 8 + (strIn[i + j] - '0');
            strOut += static_cast<char>(nValue);
            // The loop's own increment steps over the last digit, so one less is added here.
            i += nDigits - 1;
        } else {
            strOut += c;
        }
    }
    return strOut;
}

} // namespace

// Reads KEY=value pairs separated by single spaces, with values either bare or quoted. For
// METHODS=NULL COOKIEFILE="/a b" it yields two entries, the second being /a b. Malformed text
// gives an empty map, never a partial one, so callers can treat empty as failure. A repeated key
// keeps its last value.
std::map<std::string, std::string> ParseReplyKeyValues(const std::string& strText)
{
    std::map<std::string, std::string> mapResult;
    size_t p = 0;
    while (p < strText.size()) {
        std::string strKey;
        while (p < strText.size() && strText[p] != '=' && strText[p] != ' ')
            strKey += strText[p++];
        // The text ended inside a key without an equals sign, as in a plain "OK".
        if (p == strText.size())
            return std::map<std::string, std::string>();
        // Unlike the malformed cases, the pairs read so far are kept.
        if (strText[p] == ' ')
            break; // free-form arguments follow
        ++p; // the "="
        std::string strValue;
        if (p < strText.size() && strText[p] == '"') {
            ++p;
            bool fEscapeNext = false;
            for (; p < strText.size() && (fEscapeNext || strText[p] != '"'); ++p) {
                // Tracks whether the next character is escaped, so \" does not end the value,
                // while in \\" the second backslash is itself escaped and the quote does end it.
                // The escapes are copied unchanged and decoded by Unescape afterwards.
                fEscapeNext = !fEscapeNext && strText[p] == '\\';
                strValue += strText[p];
            }
            // The closing quote never came.
            if (p == strText.size())
                return std::map<std::string, std::string>();
            ++p; // the closing quote
            if (p < strText.size() && strText[p] == ' ')
                ++p;
            strValue = Unescape(strValue);
        } else {
            while (p < strText.size() && strText[p] != ' ')
                strValue += strText[p++];
            if (p < strText.size())
                ++p;
        }
        mapResult[strKey] = strValue;
    }
    return mapResult;
}

// HMAC-SHA256 keyed with strKey over cookie, client nonce and server nonce. Both sides must use
// this same order for the hashes to agree. The parts are joined without lengths, so callers check
// the cookie and the server nonce for their fixed sizes beforehand. The server's and the client's
// hash differ only in strKey.
std::vector<unsigned char> ComputeSafeCookieHash(const std::string& strKey, const std::vector<unsigned char>& vchCookie,
                                                 const std::vector<unsigned char>& vchClientNonce,
                                                 const std::vector<unsigned char>& vchServerNonce)
{
    CHMAC_SHA256 hmac(reinterpret_cast<const unsigned char*>(strKey.data()), strKey.size());
    std::vector<unsigned char> vchHash(CHMAC_SHA256::OUTPUT_SIZE);
    hmac.Write(vchCookie.data(), vchCookie.size());
    hmac.Write(vchClientNonce.data(), vchClientNonce.size());
    hmac.Write(vchServerNonce.data(), vchServerNonce.size());
    hmac.Finalize(vchHash.data());
    return vchHash;
}

// Returns false with no data when the file cannot be opened or read. An oversized file still
// returns true: reading stops once the limit is passed, so the result is longer than nMaxSize by
// at most one buffer, and callers detect this by its size. With a limit of 32, a 40-byte file
// comes back as 40 bytes.
std::pair<bool, std::string> ReadWholeFile(const fs::path& path, size_t nMaxSize)
{
    FILE* f = std::fopen(path.string().c_str(), "rb");
    if (f == nullptr)
        return {false, ""};
    std::string strRet;
    char buffer[128];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) {
        strRet.append(buffer, n);
        if (strRet.size() > nMaxSize)
            break;
    }
    // Checked before fclose, after which the stream can no longer be asked.
    const bool fError = std::ferror(f) != 0;
    std::fclose(f);
    if (fError)
        return {false, ""};
    return {true, strRet};
}

// Writes a temporary file beside the target and renames it into place. On failure the target keeps
// its old content and the temporary file is removed.
bool WriteFilePrivately(const fs::path& path, const std::string& strData)
{
    // A new file, so that no earlier mode or owner carries over; the rename leaves either
    // the old key or the whole new one.
    const fs::path pathTemp = path.string() + ".new";
    ::unlink(pathTemp.string().c_str());
    // O_EXCL makes the open fail if anything still has this name, so the file written is newly
    // created, with access for the owner only.
    const int fd = ::open(pathTemp.string().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t nWritten = 0;
    while (nWritten < strData.size()) {
        // A write may take only part of the data, so the loop continues from the count reached.
        const ssize_t n = ::write(fd, strData.data() + nWritten, strData.size() - nWritten);
        if (n <= 0)
            break;
        nWritten += n;
    }
    // Flushed to disk before the rename, so that a crash does not leave the final name on a file
    // whose data was never stored.
    const bool fOk = nWritten == strData.size() && ::fsync(fd) == 0;
    // The order matters: close runs in each case, so the descriptor is not leaked after a failed
    // write, and the rename is reached only when all before it succeeded.
    if (::close(fd) != 0 || !fOk || ::rename(pathTemp.string().c_str(), path.string().c_str()) != 0) {
        ::unlink(pathTemp.string().c_str());
        return false;
    }
    return true;
}

// Builds the quoted form for AUTHENTICATE: a"b becomes "a\"b". A password with CR or LF is
// refused, since quoting would not stop the line from ending there, and strQuoted is then left
// untouched.
bool QuoteTorPassword(const std::string& strPassword, std::string& strQuoted)
{
    if (strPassword.find_first_of("\r\n") != std::string::npos)
        return false;
    strQuoted = "\"";
    for (char c : strPassword) {
        if (c == '\\' || c == '"')
            strQuoted += '\\';
        strQuoted += c;
    }
    strQuoted += "\"";
    return true;
}

fs::path OnionKeyFilePath()
{
    return GetDataDirectory() / "onion_private_key";
}

// --- The controller ----------------------------------------------------------------

TorController::TorController(event_base* baseIn, const std::string& strTargetIn)
    : base(baseIn), strTarget(strTargetIn), conn(baseIn)
{
    // A plain timer without a descriptor or the persist flag: it fires once for each event_add. If
    // creation fails the controller still runs, but OnDisconnected then schedules no retry.
    reconnectEvent = event_new(base, -1, 0, OnReconnectTimer, this);
    if (!reconnectEvent)
        LogFormatted("tor: Failed to create event for reconnection: out of memory?\n");
    // Whatever listens there is sent the onion service's private key.
    CService addrTarget;
    // Only a warning; the connection is attempted regardless.
    if (LookupNumeric(strTarget, addrTarget) && !addrTarget.IsLocal())
        LogFormatted("tor: Warning: -torcontrol %s is not a loopback address: whoever listens there receives "
                     "the onion service's private key\n",
                     strTarget);
    if (!conn.Connect(
            strTarget, [this](TorControlConnection& c) { OnConnected(c); },
            [this](TorControlConnection& c) { OnDisconnected(c); }))
        LogFormatted("tor: Initiating connection to Tor control port %s failed\n", strTarget);
    // The key may be read after Connect because replies are handled only once the event loop runs,
    // and that starts after this constructor has returned.
    const std::pair<bool, std::string> pkf = ReadWholeFile(OnionKeyFilePath(), MAX_ONION_KEY_FILE);
    if (pkf.first) {
        if (pkf.second.size() > MAX_ONION_KEY_FILE) {
            LogFormatted("tor: %s is larger than %u bytes and not used; asking Tor for a new key\n",
                         OnionKeyFilePath().string(), (unsigned int)MAX_ONION_KEY_FILE);
        } else {
            LogIfCategory("tor", "tor: Reading cached private key from %s\n", OnionKeyFilePath().string());
            // Used unchanged in ADD_ONION, which gives the node the same onion address as before.
            // An empty file leaves the string empty, and a new key is then requested.
            strPrivateKey = pkf.second;
        }
    }
}

// event_free also cancels a pending retry, so the timer cannot fire on a destroyed controller. The
// onion address is withdrawn here because the connection's own destructor does not call
// OnDisconnected.
TorController::~TorController()
{
    if (reconnectEvent) {
        event_free(reconnectEvent);
        reconnectEvent = nullptr;
    }
    if (service.IsValid())
        RemoveLocal(service);
}

void TorController::OnConnected(TorControlConnection& c)
{
    // Reaching the port is enough to restart the backoff, before authentication is tried.
    reconnectDelay = RECONNECT_DELAY_START;
    if (!c.SendCommand("PROTOCOLINFO 1", [this](TorControlConnection& cc, const TorControlReply& r) {
            OnProtocolInfo(cc, r);
        }))
        LogFormatted("tor: Error sending initial protocolinfo command\n");
}

// Collects the offered methods and the cookie path, then picks one way to authenticate. A
// configured password is used alone, with no fallback; otherwise NULL is preferred, then
// SAFECOOKIE. The failure branches only log and send nothing, and a retry follows only when the
// connection drops.
void TorController::OnProtocolInfo(TorControlConnection& c, const TorControlReply& reply)
{
    if (reply.code != 250) {
        LogFormatted("tor: Requesting protocol info failed\n");
        return;
    }
    std::set<std::string> methods;
    std::string strCookieFile;
    for (const std::string& s : reply.lines) {
        const std::pair<std::string, std::string> l = SplitReplyLine(s);
        if (l.first == "AUTH") {
            const std::map<std::string, std::string> m = ParseReplyKeyValues(l.second);
            auto i = m.find("METHODS");
            if (i != m.end()) {
                std::string strMethods = i->second;
                size_t nStart = 0;
                // Splits the comma list: in "COOKIE,SAFECOOKIE" the first comma is at 6, so
                // "COOKIE" is inserted and the search resumes at 7. The last name runs to the end
                // of the text.
                while (true) {
                    const size_t nComma = strMethods.find(',', nStart);
                    methods.insert(strMethods.substr(nStart, nComma == std::string::npos ? std::string::npos : nComma - nStart));
                    if (nComma == std::string::npos)
                        break;
                    nStart = nComma + 1;
                }
            }
            i = m.find("COOKIEFILE");
            if (i != m.end())
                strCookieFile = i->second;
        } else if (l.first == "VERSION") {
            const std::map<std::string, std::string> m = ParseReplyKeyValues(l.second);
            auto i = m.find("Tor");
            if (i != m.end())
                LogIfCategory("tor", "tor: Connected to Tor version %s\n", i->second);
        }
    }
    for (const std::string& strMethod : methods)
        LogIfCategory("tor", "tor: Supported authentication method: %s\n", strMethod);

    const auto onAuthenticate = [this](TorControlConnection& cc, const TorControlReply& r) { OnAuthenticate(cc, r); };
    const std::string strPassword = GetArgString("-torpassword", "");
    if (!strPassword.empty()) {
        if (methods.count("HASHEDPASSWORD")) {
            std::string strQuoted;
            if (!QuoteTorPassword(strPassword, strQuoted)) {
                LogFormatted("tor: -torpassword holds a line break, which would end the command; not sent\n");
                return;
            }
            LogIfCategory("tor", "tor: Using HASHEDPASSWORD authentication\n");
            c.SendCommand("AUTHENTICATE " + strQuoted, onAuthenticate);
        } else {
            LogFormatted("tor: Password provided with -torpassword, but HASHEDPASSWORD authentication is not available\n");
        }
    } else if (methods.count("NULL")) {
        // Tor asks nothing of us: a server that offers NULL beside SAFECOOKIE proves no
        // more by the challenge than one that offers NULL alone.
        LogIfCategory("tor", "tor: Using NULL authentication\n");
        c.SendCommand("AUTHENTICATE", onAuthenticate);
    } else if (methods.count("SAFECOOKIE")) {
        LogIfCategory("tor", "tor: Using SAFECOOKIE authentication, reading cookie authentication from %s\n",
                      strCookieFile);
        const std::pair<bool, std::string> status_cookie = ReadWholeFile(strCookieFile, TOR_COOKIE_LENGTH);
        // Reading stops past the limit, so a longer file also shows up as a wrong size here.
        if (status_cookie.first && status_cookie.second.size() == (size_t)TOR_COOKIE_LENGTH) {
            // The cookie and the nonce are kept in members because OnAuthChallenge needs the same
            // bytes to check the server's hash and to compute its own.
            vchCookie.assign(status_cookie.second.begin(), status_cookie.second.end());
            vchClientNonce.assign(TOR_NONCE_LENGTH, 0);
            GetRandBytes(vchClientNonce.data(), TOR_NONCE_LENGTH);
            c.SendCommand("AUTHCHALLENGE SAFECOOKIE " + BytesToHex(vchClientNonce),
                          [this](TorControlConnection& cc, const TorControlReply& r) { OnAuthChallenge(cc, r); });
        } else if (status_cookie.first) {
            LogFormatted("tor: Authentication cookie %s is not exactly %i bytes, as is required by the spec\n",
                         strCookieFile, TOR_COOKIE_LENGTH);
        } else {
            LogFormatted("tor: Authentication cookie %s could not be opened (check permissions)\n", strCookieFile);
        }
    } else if (methods.count("HASHEDPASSWORD")) {
        LogFormatted("tor: The only supported authentication mechanism left is password, but no password provided "
                     "with -torpassword\n");
    } else {
        LogFormatted("tor: No supported authentication method\n");
    }
}

// Second step of SAFECOOKIE. Tor must first prove that it knows the cookie through its hash over
// both nonces; only then is the client's hash computed and sent. The cookie itself never crosses
// the connection.
void TorController::OnAuthChallenge(TorControlConnection& c, const TorControlReply& reply)
{
    if (reply.code != 250) {
        LogFormatted("tor: SAFECOOKIE authentication challenge failed\n");
        return;
    }
    LogIfCategory("tor", "tor: SAFECOOKIE authentication challenge successful\n");
    // A 250 reply could carry no lines, so the empty case is covered before the first is read.
    const std::pair<std::string, std::string> l = SplitReplyLine(reply.lines.empty() ? "" : reply.lines[0]);
    if (l.first != "AUTHCHALLENGE") {
        LogFormatted("tor: Invalid reply to AUTHCHALLENGE\n");
        return;
    }
    const std::map<std::string, std::string> m = ParseReplyKeyValues(l.second);
    if (m.empty()) {
        LogFormatted("tor: Error parsing AUTHCHALLENGE parameters: %s\n", FilterToSafeChars(l.second));
        return;
    }
    // A missing key reads as an empty string and is then caught by the size check or the hash
    // comparison below.
    auto Value = [&](const char* pszKey) {
        auto i = m.find(pszKey);
        return i == m.end() ? std::string() : i->second;
    };
    const std::vector<unsigned char> serverHash = HexToBytes(Value("SERVERHASH"));
    const std::vector<unsigned char> serverNonce = HexToBytes(Value("SERVERNONCE"));
    LogIfCategory("tor", "tor: AUTHCHALLENGE ServerHash %s ServerNonce %s\n", BytesToHex(serverHash),
                  BytesToHex(serverNonce));
    if (serverNonce.size() != (size_t)TOR_NONCE_LENGTH) {
        LogFormatted("tor: ServerNonce is not 32 bytes, as required by spec\n");
        return;
    }
    const std::vector<unsigned char> computedServerHash =
        ComputeSafeCookieHash(SAFECOOKIE_SERVER_KEY, vchCookie, vchClientNonce, serverNonce);
    // Must pass before anything derived from the cookie is sent to a server that may not know it.
    if (computedServerHash != serverHash) {
        LogFormatted("tor: ServerHash %s does not match expected ServerHash %s\n", BytesToHex(serverHash),
                     BytesToHex(computedServerHash));
        return;
    }
    const std::vector<unsigned char> computedClientHash =
        ComputeSafeCookieHash(SAFECOOKIE_CLIENT_KEY, vchCookie, vchClientNonce, serverNonce);
    c.SendCommand("AUTHENTICATE " + BytesToHex(computedClientHash),
                  [this](TorControlConnection& cc, const TorControlReply& r) { OnAuthenticate(cc, r); });
}

// Once authenticated, sets up outgoing onion connections and then requests the onion service.
void TorController::OnAuthenticate(TorControlConnection& c, const TorControlReply& reply)
{
    if (reply.code != 250) {
        LogFormatted("tor: Authentication failed\n");
        return;
    }
    LogIfCategory("tor", "tor: Authentication successful\n");
    // An explicit -onion setting takes precedence. Without it, onion addresses are routed through
    // a local proxy on port 9050 and the network is opened for use.
    if (GetArgString("-onion", "").empty()) {
        CService resolved;
        const bool fResolved = LookupNumeric("127.0.0.1", resolved, 9050);
        assert(fResolved && "LookupNumeric(\"127.0.0.1\", resolved, 9050)");
        SetProxy(NET_ONION, ProxySetting(resolved, false));
        SetLimited(NET_ONION, false);
    }
    // This text takes the place of a key in ADD_ONION and asks Tor to create one. It stays in
    // strPrivateKey until a reply brings the real key, and OnAddOnion compares against the same
    // text to recognise a refused request.
    if (strPrivateKey.empty())
        strPrivateKey = "NEW:RSA1024";
    c.SendCommand(FormatToString("ADD_ONION %s Port=%i,127.0.0.1:%i", strPrivateKey, GetListenPort(), GetListenPort()),
                  [this](TorControlConnection& cc, const TorControlReply& r) { OnAddOnion(cc, r); });
}

// On success this takes the service name and key from the reply, saves the key and advertises the
// address. When no PrivateKey entry comes back, the key already held stays in use.
void TorController::OnAddOnion(TorControlConnection&, const TorControlReply& reply)
{
    if (reply.code == 250) {
        LogIfCategory("tor", "tor: ADD_ONION successful\n");
        for (const std::string& s : reply.lines) {
            const std::map<std::string, std::string> m = ParseReplyKeyValues(s);
            auto i = m.find("ServiceID");
            if (i != m.end())
                strServiceId = i->second;
            i = m.find("PrivateKey");
            if (i != m.end())
                strPrivateKey = i->second;
        }
        if (strServiceId.empty()) {
            LogFormatted("tor: Error parsing ADD_ONION parameters:\n");
            for (const std::string& s : reply.lines) {
                if (ParseReplyKeyValues(s).count("PrivateKey"))
                    continue; // never logged
                LogFormatted("    %s\n", FilterToSafeChars(s));
            }
            return;
        }
        // The address is resolved into the member, not a local, so that OnDisconnected and the
        // destructor can withdraw exactly what was advertised.
        LookupNumeric(strServiceId + ".onion", service, GetListenPort());
        LogFormatted("tor: Got service ID %s, advertising service %s\n", strServiceId, service.ToString());
        // Saved on each success, also when the key came from this file. A failed write is only
        // logged, and the service is still advertised for this run.
        if (WriteFilePrivately(OnionKeyFilePath(), strPrivateKey))
            LogIfCategory("tor", "tor: Cached service private key to %s\n", OnionKeyFilePath().string());
        else
            LogFormatted("tor: Error writing service private key to %s\n", OnionKeyFilePath().string());
        AddLocal(service, LOCAL_MANUAL);
    } else if (reply.code == 510) {
        LogFormatted("tor: Add onion failed with unrecognized command (You probably need to upgrade Tor)\n");
    } else if (strPrivateKey == "NEW:RSA1024") {
        // Current Tor offers only version 3 services; each reconnection would ask again.
        if (!fKeyTypeRefusalLogged)
            LogFormatted("tor: Tor refused the onion service key type RSA1024 (error code %d); it no longer offers "
                         "that service version. The node runs on without an onion address.\n",
                         reply.code);
        // Remembered for the controller's lifetime, so later reconnections do not repeat the
        // message.
        fKeyTypeRefusalLogged = true;
    } else {
        LogFormatted("tor: Add onion failed; error code %d\n", reply.code);
    }
}

// Withdraws the address, which is unreachable without the control connection, and schedules the
// next attempt.
void TorController::OnDisconnected(TorControlConnection&)
{
    if (service.IsValid())
        RemoveLocal(service);
    // Clearing it keeps the destructor, or a second disconnect, from removing the same address
    // again.
    service = CService();
    LogIfCategory("tor", "tor: Not connected to Tor control port %s, trying to reconnect\n", strTarget);
    if (!reconnectEvent)
        return;
    // The delay is in seconds, so 1.5 becomes 1500 milliseconds. This wait uses the current value,
    // and the growth below applies only to the next one.
    struct timeval time = MillisecondsToTimeval(int64_t(reconnectDelay * 1000.0));
    event_add(reconnectEvent, &time);
    // Capped: uncapped, a day without Tor would mean half a day before the next try.
    reconnectDelay = std::min(reconnectDelay * RECONNECT_DELAY_FACTOR, RECONNECT_DELAY_MAX);
}

// Starts over with the same callbacks, so a successful attempt goes through the whole sequence
// from OnConnected again, with the private key still in memory.
void TorController::RetryConnection()
{
    if (!conn.Connect(
            strTarget, [this](TorControlConnection& c) { OnConnected(c); },
            [this](TorControlConnection& c) { OnDisconnected(c); }))
        LogFormatted("tor: Re-initiating connection to Tor control port %s failed\n", strTarget);
}

void TorController::OnReconnectTimer(int, short, void* arg)
{
    static_cast<TorController*>(arg)->RetryConnection();
}

// --- The thread --------------------------------------------------------------------

namespace {

// The controller's event loop, its stop event and its thread. Guard: start-up creates
// them before the thread runs and shutdown frees them after it ended; the only
// cross-thread call, event_active on the stop event, is thread-safe (evthread).
// Owner: StartTorControl, InterruptTorControl and StopTorControl.
struct event_base* gBase = nullptr;
struct event* gStopEvent = nullptr;
std::unique_ptr<boost::thread> gTorControlThread;

// Runs inside the event loop, on the Tor thread, so the break reaches a loop that is certainly
// running.
void OnStopEvent(int, short, void*)
{
    event_base_loopbreak(gBase);
}

void RunTorControlLoop()
{
    // The controller lives on this thread's stack and is destroyed when the loop returns. Its
    // events and its connection are therefore freed before StopTorControl, which joins first,
    // releases gBase.
    TorController ctrl(gBase, GetArgString("-torcontrol", DEFAULT_TOR_CONTROL_TARGET));
    event_base_dispatch(gBase);
}

} // namespace

void StartTorControl()
{
    // Starting again requires StopTorControl first, which clears gBase.
    assert(!gBase && "!gBase");
    // Must precede event_base_new: only a base created afterwards gets the locking that lets
    // another thread activate the stop event.
    evthread_use_pthreads();
    gBase = event_base_new();
    if (!gBase) {
        LogFormatted("tor: Unable to create event_base\n");
        return;
    }
    // Activated from shutdown's thread: unlike a loop break, it takes effect even when
    // the loop has not started yet.
    gStopEvent = event_new(gBase, -1, 0, OnStopEvent, nullptr);
    gTorControlThread = std::make_unique<boost::thread>([] { RunNamedThread("torcontrol", &RunTorControlLoop); });
}

// Asks the loop to end and returns without waiting. It does nothing when Tor control was never
// started or has already been stopped.
void InterruptTorControl()
{
    if (gBase) {
        LogFormatted("tor: Thread interrupt\n");
        if (gStopEvent)
            event_active(gStopEvent, 0, 0);
        else
            event_base_loopbreak(gBase);
    }
}

// Waits for the thread, so InterruptTorControl must come first or the join may block indefinitely.
// Without a start it does nothing, and a second call is harmless because gBase is cleared.
void StopTorControl()
{
    if (gBase) {
        gTorControlThread->join();
        gTorControlThread.reset();
        // Freed only after the join, when the loop can no longer use it, and before the base it is
        // attached to.
        if (gStopEvent)
            event_free(gStopEvent);
        gStopEvent = nullptr;
        event_base_free(gBase);
        gBase = nullptr;
    }
}
