/*
 * Checks how command-line arguments and a configuration file become option values, and how the
 * data directory and the config file paths follow from those values. ParseArgs fills two shared
 * tables, one with a single value per name and one with the list of given values, and the typed
 * getters read them back. LoadConfigFileOptions then merges a file into the tables it is handed,
 * below what is already there. The tests that touch the disk share a fixture with a temporary
 * directory. The chosen network and the cached data directory are process-wide too, so the order
 * is: select the network, parse, then ask for paths.
 */
#include "chainparamsbase.h"
#include "compat/appdata.h"
#include "configfile.h"
#include "util.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>

#include "test/util/options.h"
#include "test/util/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <pwd.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace {


// A fresh data directory per test, with the option tables and caches reset around it.
class DataDirTest : public ::testing::Test
{
protected:
    // Must stay declared before pathDataDir: members are initialised in declaration order, and the
    // path is read from this object.
    TemporaryDirectory dataDir{"zelq-options"};
    const fs::path pathDataDir = dataDir.Path();

    void SetUp() override
    {
        // The tests that need another network select it themselves, so this also undoes what an
        // earlier test chose.
        SelectBaseParams(CBaseChainParams::MAIN);
        ResetDataDirectoryCache();
    }

    void TearDown() override { ResetOptions(); }

    std::string DataDirArg() const { return "-datadir=" + pathDataDir.string(); }

    // Replaces any earlier content of the file. Binary mode keeps the line ends as written, and
    // the stream closes when the method returns, so the text is on disk before a loader opens it.
    void WriteConfig(const std::string& strText, const std::string& strName = "zelquent.conf")
    {
        fs::ofstream stream(pathDataDir / strName, std::ios_base::binary);
        stream << strText;
    }
};

} // namespace

TEST(Options, CommandLineParsing)
{
    // The whole map is compared, so a name that should not have been stored fails a case just as a
    // wrong value does.
    struct Case {
        std::vector<std::string> args;
        OptionValueMap expected;
    };
    // The lists hold no program name; their first element is already an argument. Names are
    // lower-cased but values keep their case. Parsing ends at the first argument that is not an
    // option, so {"-a", "x", "-b"} stores -a alone. Only the first "=" splits, so "-x=a=b" gives
    // "a=b". A "no" prefix inverts the value: "-nofoo=0" becomes -foo with "1", while a bare "-no"
    // has no name left after the prefix and stays as it is.
    const Case cases[] = {
        {{"-NoDebug"}, {{"-debug", "0"}}},
        {{"/datadir=C:\\x"}, {{"-datadir", "C:\\x"}}},
        {{"--testnet"}, {{"-testnet", ""}}},
        {{"-Name=MixedCase"}, {{"-name", "MixedCase"}}},
        {{"-a", "x", "-b"}, {{"-a", ""}}},
        {{"-a", "", "-b"}, {{"-a", ""}}},
        {{"-a", "=b", "-c"}, {{"-a", ""}}},
        {{"zelquent:abc", "-help"}, {}},
        {{"-x=a=b"}, {{"-x", "a=b"}}},
        {{"-x= padded "}, {{"-x", " padded "}}},
        {{"-nofoo"}, {{"-foo", "0"}}},
        {{"-nofoo=1"}, {{"-foo", "0"}}},
        {{"-nofoo=0"}, {{"-foo", "1"}}},
        {{"-no"}, {{"-no", ""}}},
        {{"-nod"}, {{"-d", "0"}}},
        {{"--foo=1", "-foo=2"}, {{"-foo", "2"}}},
    };
    for (const Case& c : cases) {
        ParseArgs(c.args);
        // The table is compared directly and not through a getter, so the test takes its lock
        // itself, once ParseArgs has returned.
        LOCK(csOptionTables);
        EXPECT_EQ(OptionValues, c.expected) << "first argument: " << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST(Options, RepeatedCommandLineOptionKeepsEveryValue)
{
    // On the command line the last value wins for the single-value getter, while the list keeps
    // both in the order given. In a config file the first value wins instead, as the merge test
    // below expects.
    ParseArgs({"-x=1", "-x=2"});
    EXPECT_EQ(GetArgString("-x", ""), "2");
    EXPECT_EQ(GetArgValueList("-x"), (std::vector<std::string>{"1", "2"}));

    // A new parse starts from empty tables.
    ParseArgs({"-y"});
    EXPECT_FALSE(IsArgSet("-x"));
    EXPECT_TRUE(GetArgValueList("-x").empty());
}

TEST(Options, NegatedOptionRule)
{
    struct Case {
        const char *name, *value, *expectName, *expectValue;
    };
    // The value counts as a number here: "2" is true and is negated to "0", while "abc" reads as 0
    // and is negated to "1". An empty value means the bare option, hence true. The prefix test is
    // purely textual, so "-node" turns into "-de". It is also case-sensitive, and "-NoFoo" stays
    // untouched, because lower-casing belongs to ParseArgs.
    const Case cases[] = {
        {"-nofoo", "", "-foo", "0"},  {"-nofoo", "1", "-foo", "0"},
        {"-nofoo", "2", "-foo", "0"}, {"-nofoo", "0", "-foo", "1"},
        {"-nofoo", "abc", "-foo", "1"}, {"-no", "", "-no", ""},
        {"-node", "x", "-de", "1"},   {"-foo", "1", "-foo", "1"},
        {"-NoFoo", "", "-NoFoo", ""},
    };
    for (const Case& c : cases) {
        // Copies, because the function rewrites both strings in place and the messages below still
        // need the original pair.
        std::string name = c.name, value = c.value;
        ResolveNegatedOption(name, value);
        EXPECT_EQ(name, c.expectName) << c.name << "=" << c.value;
        EXPECT_EQ(value, c.expectValue) << c.name << "=" << c.value;
    }
}

TEST(Options, TypedReads)
{
    // One option per way a value can be odd: missing, empty, not a number, a number with trailing
    // text, a leading blank, and one too large for 64 bits.
    ParseArgs({"-bare", "-empty=", "-zero=0", "-yes=yes", "-two=2", "-n=12abc", "-abc=abc", "-neg= -5",
               "-huge=99999999999999999999"});

    // For options that are set, the default passed is the opposite of the expected answer, so a
    // getter that wrongly fell back to it would be noticed. An empty value is true; other text is
    // true only if it reads as a non-zero number, which makes "yes" false.
    EXPECT_TRUE(GetArgBool("-bare", false));
    EXPECT_TRUE(GetArgBool("-empty", false));
    EXPECT_FALSE(GetArgBool("-zero", true));
    EXPECT_FALSE(GetArgBool("-yes", true));
    EXPECT_TRUE(GetArgBool("-two", false));
    EXPECT_TRUE(GetArgBool("-absent", true));
    EXPECT_FALSE(GetArgBool("-absent", false));

    // Leading digits count and the rest is dropped, so "12abc" gives 12. Text without digits gives
    // 0, not the default of 7, which is kept for absent names. Too large a number is held at the
    // 64-bit maximum instead of wrapping.
    EXPECT_EQ(GetArgInt64("-n", 7), 12);
    EXPECT_EQ(GetArgInt64("-abc", 7), 0);
    EXPECT_EQ(GetArgInt64("-neg", 7), -5);
    EXPECT_EQ(GetArgInt64("-huge", 7), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(GetArgInt64("-absent", 7), 7);

    EXPECT_EQ(GetArgString("-n", "d"), "12abc");
    EXPECT_EQ(GetArgString("-absent", "d"), "d");
}

TEST(Options, SoftSetsOnlyFillAbsentNames)
{
    ParseArgs({"-listen=1"});
    // The result tells whether the value was stored. A name the user already gave refuses it and
    // keeps "1".
    EXPECT_FALSE(SetBoolArgIfUnset("-listen", false));
    EXPECT_EQ(GetArgString("-listen", ""), "1");

    EXPECT_TRUE(SetBoolArgIfUnset("-upnp", false));
    EXPECT_EQ(GetArgString("-upnp", ""), "0");
    EXPECT_TRUE(SetArgIfUnset("-rescan", "1"));
    // A value stored by an earlier soft set counts as present, so the first of two soft sets wins.
    EXPECT_FALSE(SetArgIfUnset("-rescan", "2"));
    EXPECT_EQ(GetArgString("-rescan", ""), "1");
    // The list table records what the user gave, not derived settings.
    EXPECT_TRUE(GetArgValueList("-upnp").empty());

    // The plain setter has no such check and overwrites whatever is there.
    SetArgValue("-gen", "1");
    SetArgValue("-gen", "0");
    EXPECT_EQ(GetArgString("-gen", ""), "0");
}

TEST_F(DataDirTest, ConfigFileMergesUnderCommandLine)
{
    WriteConfig("x=file\n"
                "y=1\n"
                "y=2\n"
                "nolisten=1\n"
                "nofoo=0\n"
                "DataDir=elsewhere\n"
                "# a comment line\n"
                "\n"
                "  spaced \t=  value with blanks  # trailing comment\n"
                "bare=\n"
                "[sec]\n"
                "k=v\n");
    // Parsing comes before loading, so that the command-line value of -x is in the table first and
    // the one from the file cannot displace it.
    ParseArgs({DataDirArg(), "-x=cmd"});
    // Fatal on purpose: the loader looks for its file in this directory, so with a wrong one the
    // rest of the test would say nothing.
    ASSERT_EQ(GetDataDirectory(false), pathDataDir);

    LoadConfigFileOptions(OptionValues, OptionValueLists);

    EXPECT_EQ(GetArgString("-x", ""), "cmd");
    // Although "cmd" wins the single value, the file's entry is still appended to the list, after
    // the one from the command line.
    EXPECT_EQ(GetArgValueList("-x"), (std::vector<std::string>{"cmd", "file"}));
    // Within the file the first of two values wins, by the same rule that protects the command
    // line: a name already present is left alone.
    EXPECT_EQ(GetArgString("-y", ""), "1");
    EXPECT_EQ(GetArgValueList("-y"), (std::vector<std::string>{"1", "2"}));
    // The "no" prefix works in the file as well: nolisten=1 is stored as -listen with "0", and
    // nofoo=0 as -foo with "1".
    EXPECT_EQ(GetArgString("-listen", ""), "0");
    EXPECT_EQ(GetArgString("-foo", ""), "1");
    // File names keep their case: DataDir is not -datadir.
    EXPECT_EQ(GetArgString("-DataDir", ""), "elsewhere");
    EXPECT_EQ(GetArgString("-datadir", ""), pathDataDir.string());
    // Blanks around the name and the value go, as does the trailing comment, but blanks inside the
    // value stay.
    EXPECT_EQ(GetArgString("-spaced", ""), "value with blanks");
    EXPECT_TRUE(IsArgSet("-bare"));
    EXPECT_TRUE(GetArgBool("-bare", false));
    // A key below a section header is stored with the section name and a dot in front.
    EXPECT_EQ(GetArgString("-sec.k", ""), "v");
}

TEST_F(DataDirTest, ConfigFileDataDirAppliesAfterLoading)
{
    const fs::path pathOther = pathDataDir / "other";
    fs::create_directories(pathOther);
    WriteConfig("datadir=" + pathOther.string() + "\n");
    // The file is named by its full path, so it is found without a -datadir on the command line;
    // the only datadir is then the one inside the file.
    ParseArgs({"-conf=" + (pathDataDir / "zelquent.conf").string()});
    SelectBaseParams(CBaseChainParams::TESTNET);
    LoadConfigFileOptions(OptionValues, OptionValueLists);
    // The cache was emptied by the reader, so the file's datadir is in force.
    EXPECT_EQ(GetDataDirectory(false), pathOther);
    EXPECT_EQ(GetDataDirectory(true), pathOther / "testnet4");
}

TEST_F(DataDirTest, MissingConfigFileIsCreatedEmpty)
{
    ParseArgs({DataDirArg(), "-x=1"});
    const fs::path pathConfig = pathDataDir / "zelquent.conf";
    ASSERT_FALSE(fs::exists(pathConfig));

    // Local tables take the place of the shared ones, which also hold -datadir, so that the
    // comparison below can be exact.
    OptionValueMap values{{"-x", "1"}};
    OptionValueListMap lists;
    LoadConfigFileOptions(values, lists);

    // The loader creates the file itself and treats it as empty: nothing is thrown and both tables
    // stay as they were.
    EXPECT_TRUE(fs::is_regular_file(pathConfig));
    EXPECT_EQ(fs::file_size(pathConfig), 0u);
    EXPECT_EQ(values, (OptionValueMap{{"-x", "1"}}));
    EXPECT_TRUE(lists.empty());
}

TEST_F(DataDirTest, ConfigSyntaxErrorThrowsNamingTheLineAndStoresNothing)
{
    struct Case {
        const char* pszText;
        const char* pszWhere; // the error starts with it
    };
    const Case cases[] = {
        {"a=1\nthis line has no equals sign\n", "zelquent.conf, line 2: "},
        {"=value\n", "zelquent.conf, line 1: "},
        {"# a comment\n\nb=2\n=secret", "zelquent.conf, line 4: "},
    };
    for (const Case& c : cases) {
        WriteConfig(c.pszText);
        ParseArgs({DataDirArg()});
        OptionValueMap values;
        OptionValueListMap lists;
        // Stays empty if nothing is thrown, in which case the prefix check below fails.
        std::string strError;
        try {
            LoadConfigFileOptions(values, lists);
        } catch (const std::exception& e) {
            strError = e.what();
        }
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // starts-with test.
        EXPECT_EQ(strError.rfind(c.pszWhere, 0), 0u) << c.pszText << " gave " << strError;
        // The line's text is not repeated: it may hold a password.
        EXPECT_EQ(strError.find("secret"), std::string::npos) << strError;
        EXPECT_TRUE(values.empty());
        EXPECT_TRUE(lists.empty());
    }
}

TEST_F(DataDirTest, DataDirThatIsNotADirectory)
{
    const fs::path pathFile = pathDataDir / "plainfile";
    // The stream is a temporary, so the file is written and closed by the end of this statement.
    fs::ofstream(pathFile) << "x";
    const fs::path pathMissing = pathDataDir / "missing";

    ParseArgs({"-datadir=" + pathFile.string()});
    // An empty path is how the failure is reported; a plain file and a missing folder are treated
    // alike.
    EXPECT_TRUE(GetDataDirectory(false).empty());

    ParseArgs({"-datadir=" + pathMissing.string()});
    EXPECT_TRUE(GetDataDirectory(false).empty());
    EXPECT_FALSE(fs::exists(pathMissing)) << "nothing may be created for a bad -datadir";

    // The empty result is not cached: once the folder exists it is found.
    fs::create_directories(pathMissing);
    // No new parse comes before this call, so the same -datadir is looked at again.
    EXPECT_EQ(GetDataDirectory(false), pathMissing);
}

TEST_F(DataDirTest, RelativeDataDirIsMadeAbsolute)
{
    fs::create_directories(pathDataDir / "rel");
    // The working directory belongs to the whole process, so it is saved and put back before the
    // checks. A result that was still relative would by then point somewhere else.
    const fs::path pathSaved = fs::current_path();
    fs::current_path(pathDataDir);
    ParseArgs({"-datadir=rel"});
    const fs::path pathResult = GetDataDirectory(false);
    fs::current_path(pathSaved);
    EXPECT_TRUE(pathResult.is_absolute());
    // Compares the folders themselves and not their spelling, so a symbolic link in the temporary
    // path makes no difference.
    EXPECT_TRUE(fs::equivalent(pathResult, pathDataDir / "rel"));
}

TEST_F(DataDirTest, NetworkSubFolders)
{
    ParseArgs({DataDirArg()});

    SelectBaseParams(CBaseChainParams::MAIN);
    EXPECT_EQ(GetDataDirectory(false), pathDataDir);
    // The main network has no folder of its own, so both calls give the same path.
    EXPECT_EQ(GetDataDirectory(true), pathDataDir);

    const struct {
        CBaseChainParams::Network network;
        const char* folder;
    } cases[] = {
        {CBaseChainParams::TESTNET, "testnet4"},
        {CBaseChainParams::REGTEST, "regtest"},
        {CBaseChainParams::UNITTEST, "unittest"},
    };
    for (const auto& c : cases) {
        SelectBaseParams(c.network);
        // The path is cached, so without this the folder of the network before could come back.
        ResetDataDirectoryCache();
        // Shows that the folder comes from the call on the next line and was not there already.
        EXPECT_FALSE(fs::exists(pathDataDir / c.folder));
        EXPECT_EQ(GetDataDirectory(true), pathDataDir / c.folder);
        EXPECT_TRUE(fs::is_directory(pathDataDir / c.folder)) << "created on first use";
        EXPECT_EQ(GetDataDirectory(false), pathDataDir);
    }
}

TEST_F(DataDirTest, ConfigFilePaths)
{
    SelectBaseParams(CBaseChainParams::TESTNET);
    ParseArgs({DataDirArg()});
    EXPECT_EQ(GetConfigFilePath(), pathDataDir / "zelquent.conf");
    // The two files live in different places: the general one in the base directory, whatever the
    // network, and the masternode one in the folder of the network.
    EXPECT_EQ(GetMasternodeConfigFilePath(), pathDataDir / "testnet4" / "masternode.conf");

    // Relative names are resolved against the same two folders, while an absolute path, as in the
    // last case, is used unchanged.
    ParseArgs({DataDirArg(), "-conf=other.conf", "-mnconf=x.conf"});
    EXPECT_EQ(GetConfigFilePath(), pathDataDir / "other.conf");
    EXPECT_EQ(GetMasternodeConfigFilePath(), pathDataDir / "testnet4" / "x.conf");

    ParseArgs({DataDirArg(), "-conf=/etc/zelq/a.conf"});
    EXPECT_EQ(GetConfigFilePath(), fs::path("/etc/zelq/a.conf"));
}

TEST_F(DataDirTest, DefaultDataDirectoryUnderHome)
{
    const char* pszSaved = std::getenv("HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after the setenv
    // below. An unset HOME is remembered through the null pointer, not through the empty string.
    const std::string strSaved = pszSaved ? pszSaved : "";

    setenv("HOME", pathDataDir.string().c_str(), 1);
    // With no arguments there is no -datadir, so the default directory is used, and created when
    // it is first asked for.
    ParseArgs({});
    EXPECT_EQ(GetDefaultDataDirectory(), pathDataDir / ".zelquent");
    EXPECT_EQ(GetDataDirectory(false), pathDataDir / ".zelquent");
    EXPECT_TRUE(fs::is_directory(pathDataDir / ".zelquent"));

    // Without HOME the password database names the home folder.
    unsetenv("HOME");
    const struct passwd* pw = getpwuid(getuid());
    // A user id may have no entry in the password database, or one without a home folder; the
    // comparison is then skipped.
    if (pw != nullptr && pw->pw_dir != nullptr && pw->pw_dir[0] != '\0') {
        EXPECT_EQ(fs::path(GetUserAppDataFolder()), fs::path(pw->pw_dir) / ".zelquent");
    }

    // If HOME was not set at the start, it is simply left unset.
    if (pszSaved)
        setenv("HOME", strSaved.c_str(), 1);
}

TEST(Options, HelpTextPieces)
{
    EXPECT_EQ(FormatHelpGroup("Options:"), "Options:\n\n");
    const std::string strWord(10, 'w');
    std::string strText;
    for (int i = 0; i < 7; i++)
        strText += strWord + " ";
    // Six 10-letter words fit in 72 columns (6 * 11 - 1 = 65); the seventh wraps.
    const std::string strLine = strWord + " " + strWord + " " + strWord + " " + strWord + " " +
                                strWord + " " + strWord;
    // The seventh word would end at column 6 * 11 + 10 = 76. Wrapped lines get the same
    // seven-blank indent as the first, and the blank at the end of the input does not show up in
    // the output.
    EXPECT_EQ(FormatHelpOption("-x=<n>", strText),
              "  -x=<n>\n       " + strLine + "\n       " + strWord + "\n\n");
}
