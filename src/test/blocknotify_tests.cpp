/*
 * Checks that the hash and size are filled into the user's command templates and that the commands
 * run when the global signals in uiSignals fire. The fixture supplies a temporary directory and
 * shell commands that write a file there, so a test sees a command's effect by polling for its
 * file. Options must be parsed before ConnectBlockNotifyCommands(), which connects a handler for a
 * configured option. The signals and options outlive a test, so TearDown() clears both.
 */
#include "blocknotify.h"

#include "ui_interface.h"
#include "uint256.h"
#include "util.h"

#include "test/util/options.h"
#include "test/util/tempdir.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <string>

namespace fs = boost::filesystem;

namespace {

// The leading zeros matter: a conversion that dropped them would shorten the 64 digits and fail
// the comparison in Placeholders.
uint256 TestHash()
{
    uint256 hash;
    hash.SetHex("00000a1b2c3d4e5f60718293a4b5c6d7e8f90123456789abcdef0123456789ab");
    return hash;
}

class BlockNotifyTest : public ::testing::Test
{
protected:
    TemporaryDirectory dir{"zelq-blocknotify"};
    // Initialised from dir, so it must stay declared after it.
    const fs::path pathDir = dir.Path();

    void TearDown() override
    {
        // A handler left connected would be counted by num_slots() in the next test and run its
        // command again. Disconnecting one that was not connected does nothing.
        uiSignals.ChainTipChanged.disconnect(&RunBlockNotifyCommand);
        uiSignals.BlockSizeNotice.disconnect(&RunBlockSizeNotifyCommand);
        ResetOptions();
    }

    /** The file's text once a command has written it whole (it renames into place); "" after 20 s. */
    std::string WaitForFile(const std::string& strName)
    {
        const fs::path path = pathDir / strName;
        for (int i = 0; i < 2000 && !fs::exists(path); i++)
            boost::this_thread::sleep_for(boost::chrono::milliseconds(10));
        return ReadFileContents(path);
    }

    /** A shell command that writes text to a file in the test directory, atomically. */
    std::string WriteCommand(const std::string& strText, const std::string& strName) const
    {
        const std::string strPath = (pathDir / strName).string();
        // The single quotes keep the shell from expanding the text, so neither text nor path may
        // contain one. Placeholders are filled in before the shell sees the line. echo adds the
        // newline the tests expect.
        return "echo '" + strText + "' > '" + strPath + ".tmp' && mv '" + strPath + ".tmp' '" + strPath + "'";
    }
};

} // namespace

TEST_F(BlockNotifyTest, Placeholders)
{
    const std::string strHash = TestHash().GetHex();
    ASSERT_EQ(strHash, "00000a1b2c3d4e5f60718293a4b5c6d7e8f90123456789abcdef0123456789ab");
    struct Case {
        const char* pszTemplate;
        bool fSize;
        std::string strExpected;
    };
    // Without a size, %d is no placeholder and stays as typed; with one, each %d and %s is
    // replaced, repeated ones too.
    const Case cases[] = {
        {"notify %s", false, "notify " + strHash},
        {"%s and %s", false, strHash + " and " + strHash},
        // No escape: "%%s" is a percent sign and the hash.
        {"a%%sb", false, "a%" + strHash + "b"},
        {"size %d hash %s", false, "size %d hash " + strHash},
        {"no placeholders", false, "no placeholders"},
        {"", false, ""},
        {"size %d hash %s %d", true, "size 1000001 hash " + strHash + " 1000001"},
        {"%s", true, strHash},
    };
    for (const Case& c : cases) {
        const std::string strCommand = c.fSize ? FormatBlockSizeNotifyCommand(c.pszTemplate, 1000001, TestHash())
                                               : FormatBlockNotifyCommand(c.pszTemplate, TestHash());
        EXPECT_EQ(strCommand, c.strExpected) << c.pszTemplate;
    }
    EXPECT_EQ(FormatBlockSizeNotifyCommand("%d", -1, TestHash()), "-1");
}

TEST_F(BlockNotifyTest, NothingConnectedWithoutTheOptions)
{
    ParseArgs({});
    ConnectBlockNotifyCommands();
    EXPECT_EQ(uiSignals.ChainTipChanged.num_slots(), 0u);
    EXPECT_EQ(uiSignals.BlockSizeNotice.num_slots(), 0u);
}

TEST_F(BlockNotifyTest, CommandsRunForTheHubSignals)
{
    ParseArgs({"-blocknotify=" + WriteCommand("tip %s", "tip"), "-blocksizenotify=" + WriteCommand("big %s %d", "big")});
    ConnectBlockNotifyCommands();
    ASSERT_EQ(uiSignals.ChainTipChanged.num_slots(), 1u);
    ASSERT_EQ(uiSignals.BlockSizeNotice.num_slots(), 1u);

    uiSignals.ChainTipChanged(TestHash());
    EXPECT_EQ(WaitForFile("tip"), "tip " + TestHash().GetHex() + "\n");

    uiSignals.BlockSizeNotice(1000001, TestHash());
    EXPECT_EQ(WaitForFile("big"), "big " + TestHash().GetHex() + " 1000001\n");
}

TEST_F(BlockNotifyTest, TemplateIsReadAgainAtEveryRun)
{
    ParseArgs({"-blocknotify=" + WriteCommand("first", "first")});
    ConnectBlockNotifyCommands();
    // Changed after connecting: a handler that had kept the template would write "first", and the
    // wait for "second" would time out with "".
    SetArgValue("-blocknotify", WriteCommand("second %s", "second"));
    uiSignals.ChainTipChanged(TestHash());
    EXPECT_EQ(WaitForFile("second"), "second " + TestHash().GetHex() + "\n");
    EXPECT_FALSE(fs::exists(pathDir / "first"));
}

TEST_F(BlockNotifyTest, HandlerDoesNotWaitForTheCommand)
{
    // The command writes its file only once the test has created "go", which the test does
    // after the signal returned; a handler that waited would leave the file unwritten.
    const std::string strGo = (pathDir / "go").string();
    // The loop ends by itself after 400 sleeps of 0.05 s, about 20 s, so no shell is left behind.
    // The second test for "go" keeps a loop that ran out from writing "done".
    const std::string strCommand = "i=0; while [ ! -e '" + strGo + "' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done; "
                                   "[ -e '" + strGo + "' ] && " + WriteCommand("%s", "done");
    ParseArgs({"-blocknotify=" + strCommand});
    ConnectBlockNotifyCommands();
    uiSignals.ChainTipChanged(TestHash());
    fs::ofstream(pathDir / "go").close();
    EXPECT_EQ(WaitForFile("done"), TestHash().GetHex() + "\n");
}
