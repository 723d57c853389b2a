// The Tor controller's parts apart from a socket: reply assembly, key-value parsing, the
// SAFECOOKIE hash against Python's hmac, password quoting and the key file's handling.

#include "torcontrol.h"

#include "test/util/setup.h"
#include "test/util/tempdir.h"
#include "utilstrencodings.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <sys/stat.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Records the replies a handler receives. The handler captures this, so the object must stay in
// place for as long as the assembler may call it.
struct Collected {
    std::vector<TorControlReply> vReplies;
    TorReplyAssembler::Handler Handler()
    {
        // The reply comes by reference and is copied, so later lines fed to the assembler do not
        // affect what was recorded.
        return [this](const TorControlReply& r) { vReplies.push_back(r); };
    }
};

TEST(TorControl, RepliesAreAssembledAndMatchedInOrder)
{
    struct Case {
        const char* name;
        std::vector<std::string> vLines;
        // Handlers are registered before the first line is fed in, and a finished reply uses up
        // the oldest one.
        size_t nHandlers;
        std::vector<std::pair<int, std::vector<std::string>>> vExpected; // replies handed out, in order
        size_t nHandlersLeft;
    };
    // A line is a three-character code, a separator and text. A '-' or '+' continues the reply and
    // a space ends it, so "250-A" and "250 OK" together give code 250 with the lines "A" and "OK".
    // Ignored and dropped lines still make AddLine return true.
    const std::vector<Case> vCases = {
        {"middle line then end", {"250-A", "250 OK"}, 1, {{250, {"A", "OK"}}}, 0},
        {"data line and its data belong to the reply", {"250+X", "250-data", "250 OK"}, 1,
         {{250, {"X", "data", "OK"}}}, 0},
        {"an event consumes no handler", {"650 CIRC 1 BUILT"}, 1, {}, 1},
        {"two replies, two handlers, in order", {"250 first", "550 second"}, 2,
         {{250, {"first"}}, {550, {"second"}}}, 0},
        {"short lines are ignored", {"25", "", "250 OK"}, 1, {{250, {"OK"}}}, 0},
        {"a non-numeric code reads as 0", {"abc x"}, 1, {{0, {"x"}}}, 0},
        {"no handler: dropped", {"250 OK"}, 0, {}, 0},
    };
    for (const Case& c : vCases) {
        SCOPED_TRACE(c.name);
        TorReplyAssembler assembler;
        Collected got;
        for (size_t i = 0; i < c.nHandlers; i++)
            assembler.Expect(got.Handler());
        for (const std::string& strLine : c.vLines)
            EXPECT_TRUE(assembler.AddLine(strLine));
        // A wrong count has to stop the test here, because the loop below indexes both vectors.
        ASSERT_EQ(got.vReplies.size(), c.vExpected.size());
        for (size_t i = 0; i < c.vExpected.size(); i++) {
            EXPECT_EQ(got.vReplies[i].code, c.vExpected[i].first);
            EXPECT_EQ(got.vReplies[i].lines, c.vExpected[i].second);
        }
        EXPECT_EQ(assembler.PendingHandlers(), c.nHandlersLeft);
    }
}

TEST(TorControl, AReplyPastItsCapsIsRefusedAndResetDropsHandlers)
{
    // No line here ends the reply, so all of them count towards the same one.
    TorReplyAssembler lines;
    for (size_t i = 0; i < MAX_REPLY_LINES; i++)
        ASSERT_TRUE(lines.AddLine("250-x"));
    EXPECT_FALSE(lines.AddLine("250-x"));

    TorReplyAssembler bytes;
    // Six bytes below MAX_LINE_LENGTH, so that no single line is too long by itself.
    const std::string strLong = "250-" + std::string(MAX_LINE_LENGTH - 10, 'a');
    bool fRefused = false;
    // The bound is one line more than MAX_REPLY_BYTES can hold, which ends the loop even if
    // nothing is refused.
    for (size_t i = 0; i < MAX_REPLY_BYTES / strLong.size() + 1 && !fRefused; i++)
        fRefused = !bytes.AddLine(strLong);
    EXPECT_TRUE(fRefused);

    // A handler left from a dropped connection does not take the next connection's reply.
    TorReplyAssembler assembler;
    Collected old;
    assembler.Expect(old.Handler());
    assembler.AddLine("250-partial");
    assembler.Reset();
    EXPECT_EQ(assembler.PendingHandlers(), 0u);
    Collected fresh;
    assembler.Expect(fresh.Handler());
    assembler.AddLine("250 OK");
    EXPECT_TRUE(old.vReplies.empty());
    ASSERT_EQ(fresh.vReplies.size(), 1u);
    // "partial" is missing here because Reset also discards the unfinished reply, not just the
    // handlers.
    EXPECT_EQ(fresh.vReplies[0].lines, std::vector<std::string>{"OK"});
}

TEST(TorControl, SplitAndKeyValues)
{
    // The split is at the first space, which belongs to neither half; without one the whole line
    // is the first half.
    EXPECT_EQ(SplitReplyLine("AUTH METHODS=NULL"), std::make_pair(std::string("AUTH"), std::string("METHODS=NULL")));
    EXPECT_EQ(SplitReplyLine("WORD"), std::make_pair(std::string("WORD"), std::string("")));
    EXPECT_EQ(SplitReplyLine(" x"), std::make_pair(std::string(""), std::string("x")));

    using Map = std::map<std::string, std::string>;
    struct Case {
        std::string text;
        Map expected;
    };
    // A bare word followed by a space ends parsing and keeps the pairs so far, while a bare word
    // at the very end or an open quote empties the result. Octal escapes take up to three digits,
    // but two if the first is above 3: \101 is 'A', and \477 is \47, an apostrophe, followed by
    // '7'. A repeated key keeps its last value.
    const std::vector<Case> vCases = {
        {"A=1 B=2", {{"A", "1"}, {"B", "2"}}},
        {"A=1 FLAG B=2", {{"A", "1"}}},
        {"A=x=y", {{"A", "x=y"}}},
        {"A=", {{"A", ""}}},
        {"A=1 KEY", {}},
        {"A=\"unterminated", {}},
        {"A=\"say \\\"hi\\\"\" B=2", {{"A", "say \"hi\""}, {"B", "2"}}},
        {"A=\"back\\\\\" B=2", {{"A", "back\\"}, {"B", "2"}}},
        {"A=\"\\101\\60\"", {{"A", "A0"}}},
        {"A=\"\\477\"", {{"A", "'7"}}},
        {"A=\"x\\ny\\tz\\r\"", {{"A", "x\ny\tz\r"}}},
        {"A=1 A=2", {{"A", "2"}}},
        {"COOKIEFILE=\"/home/x/.tor/control_auth_cookie\" METHODS=SAFECOOKIE,NULL",
         {{"COOKIEFILE", "/home/x/.tor/control_auth_cookie"}, {"METHODS", "SAFECOOKIE,NULL"}}},
    };
    for (const Case& c : vCases)
        EXPECT_EQ(ParseReplyKeyValues(c.text), c.expected) << c.text;
}

TEST(TorControl, SafeCookieHashMatchesPythonHmac)
{
    std::vector<unsigned char> cookie, clientNonce, serverNonce;
    // The three inputs hold 0 to 31, 32 to 63 and 64 to 95, so mixing up their order would change
    // the hash.
    for (int i = 0; i < 32; i++) {
        cookie.push_back(i);
        clientNonce.push_back(32 + i);
        serverNonce.push_back(64 + i);
    }
    // hmac.new(key, cookie + client_nonce + server_nonce, hashlib.sha256).hexdigest()
    EXPECT_EQ(BytesToHex(ComputeSafeCookieHash(SAFECOOKIE_SERVER_KEY, cookie, clientNonce, serverNonce)),
              "3c8780ab52365c0d080750447e5f64dabc00428c6c434579c2043e18c1f85389");
    // The message is the same as above, so the different digest comes from the key alone.
    EXPECT_EQ(BytesToHex(ComputeSafeCookieHash(SAFECOOKIE_CLIENT_KEY, cookie, clientNonce, serverNonce)),
              "b47642df2d5abb84f69e6d02d41bed6b44aee33e69562528a82166fc98bc0b1e");
}

TEST(TorControl, PasswordQuoting)
{
    std::string strQuoted;
    ASSERT_TRUE(QuoteTorPassword("pa\"ss\\word", strQuoted));
    EXPECT_EQ(strQuoted, "\"pa\\\"ss\\\\word\"");
    // The control protocol is line based: a line break inside the password would end the command
    // early, so such a password is refused rather than escaped.
    EXPECT_FALSE(QuoteTorPassword("x\r\nSIGNAL HALT", strQuoted));
    EXPECT_FALSE(QuoteTorPassword("x\n", strQuoted));
}

TEST(TorControl, KeyFileIsPrivateAndReadsAreCapped)
{
    TemporaryDirectory dir("zelq-tor");
    const boost::filesystem::path path = dir.Path() / "onion_private_key";
    {
        // An existing file readable by all must not keep its mode.
        std::ofstream(path.string()) << "old";
        boost::filesystem::permissions(path, boost::filesystem::perms(0644));
    }
    ASSERT_TRUE(WriteFilePrivately(path, "ED25519-V3:secret"));
    struct stat st;
    ASSERT_EQ(stat(path.string().c_str(), &st), 0);
    // The mask removes the file type bits, leaving read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadWholeFile(path, 1000), std::make_pair(true, std::string("ED25519-V3:secret")));
    // No ".new" file may be left next to the key once the write has succeeded.
    EXPECT_FALSE(boost::filesystem::exists(path.string() + ".new"));

    // Cookies: 31 and 33 bytes come back whole; a large file stops after the first piece.
    for (size_t nSize : {31, 33}) {
        // The temporary stream is destroyed at the end of the statement, which flushes the data
        // before it is read back.
        std::ofstream(path.string(), std::ios::trunc) << std::string(nSize, 'c');
        // The limit does not cut the result to size, so a caller can tell a cookie of the wrong
        // length from a proper one.
        EXPECT_EQ(ReadWholeFile(path, TOR_COOKIE_LENGTH).second.size(), nSize);
    }
    std::ofstream(path.string(), std::ios::trunc) << std::string(100000, 'c');
    // Reading goes in pieces of 128 bytes and stops once the limit has been reached.
    EXPECT_EQ(ReadWholeFile(path, TOR_COOKIE_LENGTH).second.size(), 128u);
    EXPECT_FALSE(ReadWholeFile(dir.Path() / "missing", 10).first);
}

} // namespace
