#ifndef ZELQUENT_TEST_HTTPTESTSERVER_H
#define ZELQUENT_TEST_HTTPTESTSERVER_H

#include "chainparams.h"
#include "compat/stopsignal.h"
#include "httpserver.h"
#include "logging.h"
#include "util.h"

#include "test/httptestclient.h"
#include "test/util/options.h"
#include "test/util/tempdir.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The in-process HTTP server on a free loopback port, with a fresh data directory for
// the log and the cookie; the option tables are reset afterwards.
class HTTPServerTest : public ::testing::Test
{
protected:
    std::unique_ptr<TemporaryDirectory> dataDir;
    boost::filesystem::path pathDataDir;
    int nPort = 0;

    void SetUp() override
    {
        dataDir = std::make_unique<TemporaryDirectory>("zelq-http");
        pathDataDir = dataDir->Path();
        IgnoreBrokenPipeSignal();
    }

    void TearDown() override
    {
        InterruptHTTPServer();
        StopHTTPServer();
        for (const auto& entry : vRegistered)
            UnregisterHTTPHandler(entry.first, entry.second);
        ResetOptions();
        dataDir.reset();
    }

    // Options for the server (the port and data directory are added); then InitHTTPServer.
    bool InitServer(std::vector<std::string> vArgs)
    {
        nPort = FreeLoopbackPort();
        vArgs.push_back("-rpcport=" + std::to_string(nPort));
        vArgs.push_back("-datadir=" + pathDataDir.string());
        vArgs.push_back("-regtest");
        ParseArgs(vArgs);
        SelectParams(CBaseChainParams::REGTEST);
        ResetDataDirectoryCache();
        return InitHTTPServer();
    }

    void Register(const std::string& strPrefix, bool fExact, const HTTPRequestHandler& handler)
    {
        RegisterHTTPHandler(strPrefix, fExact, handler);
        vRegistered.emplace_back(strPrefix, fExact);
    }

    // One request on a new connection.
    HTTPTestClient::Reply Call(const std::string& strMethod, const std::string& strPath, const std::string& strBody = "",
                               const std::string& strHeaders = "")
    {
        HTTPTestClient client(nPort);
        HTTPTestClient::Reply reply;
        EXPECT_TRUE(client.SendRaw(HTTPTestClient::Request(strMethod, strPath, strBody, strHeaders)));
        EXPECT_TRUE(client.ReadReply(reply));
        return reply;
    }

private:
    std::vector<std::pair<std::string, bool>> vRegistered;
};

#endif // ZELQUENT_TEST_HTTPTESTSERVER_H
