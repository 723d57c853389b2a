/*
 * Drives AppInitParameterInteraction with made-up command lines and checks what comes out: the log
 * lines about options it sets by itself, the messages it reports, and the settings it leaves in a
 * StartupParameters object or in globals. RunPhase does one complete run and returns a PhaseRun,
 * which most tests compare with a row of a table. The option map, the selected network and several
 * globals are shared by the whole process, so RunPhase sets them up before the phase starts and
 * the fixture's TearDown resets them afterwards. The last test skips the phase and hands a
 * StartupParameters straight to ApplyStartupParameters.
 */
#include "initparams.h"

#include "chainparams.h"
#include "localaddresses.h"
#include "netconnect.h"
#include "logging.h"
#include "script/standard.h"
#include "ui_interface.h"
#include "util.h"

#include "test/util/options.h"
#include "test/util/outputcapture.h"

#include <boost/signals2/connection.hpp>
#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One message box request, reduced to its severity and text; the caption is dropped. The equality
// operator lets EXPECT_EQ compare whole vectors of reports, so their order and number count too.
struct Report {
    bool fError;
    std::string strText;
    bool operator==(const Report& o) const { return fError == o.fError && strText == o.strText; }
};

// GoogleTest finds this by argument-dependent lookup and prints a mismatch as text instead of raw
// bytes, so it has to stay in the same namespace as Report.
std::ostream& operator<<(std::ostream& os, const Report& r)
{
    return os << (r.fError ? "error: " : "warning: ") << r.strText;
}

struct PhaseRun {
    bool fResult = false;
    StartupParameters params;
    std::vector<std::string> vInteractionLines;
    std::vector<Report> vReports;
};

/**
 * Runs the phase over a command line, on the main network unless one is given. The log
 * goes to the console (-printtoconsole is added), where it is captured: nothing is
 * written to a data directory.
 */
PhaseRun RunPhase(std::vector<std::string> args, CBaseChainParams::Network network = CBaseChainParams::MAIN)
{
    // The vector is taken by value, so this addition does not reach the caller's table row.
    args.push_back("-printtoconsole");
    // Rows depend on this dropping the options of the run before, including those the phase added:
    // the row with only -zapwallettxes=2 expects -rescan to be set anew, although the row before
    // it had already set it.
    ParseArgs(args);
    SelectParams(network);
    // This limit is a global, not a field of StartupParameters, so it outlives a run. Starting
    // from the default keeps a limit of 40 set by one row out of the next.
    nDatacarrierSizeLimit = DEFAULT_DATACARRIER_SIZE;

    PhaseRun run;
    // The slot writes into run by reference. The connection is declared after run and is therefore
    // cut before run goes away, and it also keeps a later RunPhase from reporting to this one.
    boost::signals2::scoped_connection c = uiSignals.MessageBoxRequest.connect(
        [&](const std::string& strMessage, const std::string&, unsigned int nStyle) {
            EXPECT_TRUE(nStyle == STYLE_ERROR || nStyle == STYLE_WARNING);
            // Any style other than STYLE_ERROR is stored as a warning, so only the check above
            // notices an unexpected style.
            run.vReports.push_back({nStyle == STYLE_ERROR, strMessage});
            return false;
        });
    // The phase runs inside this capture. Once the stream is built, the result, the settings and
    // the reports in run are filled in as well.
    std::istringstream log(CaptureStdout([&] { run.fResult = AppInitParameterInteraction(run.params); }));
    std::string strLine;
    while (std::getline(log, strLine)) {
        // Other log output is skipped, but a matching line is kept whole, so anything printed
        // before "AppInit2" would make the comparison with the tables fail.
        if (strLine.find("parameter interaction") != std::string::npos)
            run.vInteractionLines.push_back(strLine);
    }
    return run;
}

// Undoes what a run leaves in process-wide state, so that the order of the tests does not matter.
// The two logging switches changed by SwitchesAndNetworkDefaults are not covered here; that test
// resets them itself.
class ParameterPhaseTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        ParseArgs({});
        SelectParams(CBaseChainParams::MAIN);
        nDatacarrierSizeLimit = DEFAULT_DATACARRIER_SIZE;
        fDebugCategoriesOn = false;
        fLogToConsole = false;
    }
};

const std::string P = "AppInit2 : parameter interaction: ";

} // namespace

// Each row gives a command line and the exact interaction lines it must log, in order. An option
// the user gave explicitly is left alone and logs nothing, which is why several rows repeat an
// earlier one with one more option and expect fewer lines.
TEST_F(ParameterPhaseTest, InteractionsLogOnlyWhatTheyChange)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> vLines;
    };
    // Interactions chain. In the second row -connect sets -listen=0, and that in turn switches off
    // -upnp, -discover and -listenonion, which makes five lines. With an explicit -listen=1 the
    // chain never starts and only the -dnsseed line is left. Order matters as well: -whitebind
    // sets -listen=1 before -connect is handled, so -connect finds -listen present and cannot turn
    // it off.
    const Case cases[] = {
        {{}, {}},
        {{"-connect=192.0.2.1"},
         {P + "-connect set -> setting -dnsseed=0", P + "-connect set -> setting -listen=0",
          P + "-listen=0 -> setting -upnp=0", P + "-listen=0 -> setting -discover=0", P + "-listen=0 -> setting -listenonion=0"}},
        // An explicit -listen=1 keeps listening on.
        {{"-connect=192.0.2.1", "-listen=1"}, {P + "-connect set -> setting -dnsseed=0"}},
        {{"-connect=192.0.2.1", "-dnsseed=1", "-listen=1"}, {}},
        // -proxy=0 is still present: the interactions apply. Its first two lines have no blank before the colon.
        {{"-proxy=0"},
         {"AppInit2: parameter interaction: -proxy set -> setting -listen=0",
          "AppInit2: parameter interaction: -proxy set -> setting -upnp=0", P + "-proxy set -> setting -discover=0",
          P + "-listen=0 -> setting -listenonion=0"}},
        {{"-bind=192.0.2.1"}, {P + "-bind or -whitebind set -> setting -listen=1"}},
        {{"-whitebind=192.0.2.1", "-connect=192.0.2.2"},
         {P + "-bind or -whitebind set -> setting -listen=1", P + "-connect set -> setting -dnsseed=0"}},
        {{"-externalip=192.0.2.7"}, {P + "-externalip set -> setting -discover=0"}},
        // -rescan is set once; the second interaction finds it present.
        {{"-salvagewallet", "-zapwallettxes=1"}, {P + "-salvagewallet=1 -> setting -rescan=1"}},
        {{"-zapwallettxes=2"}, {P + "-zapwallettxes=<mode> -> setting -rescan=1"}},
        {{"-zapwallettxes=2", "-rescan=0"}, {}},
        {{"-enablevexlitx=0"}, {P + "-enablevexlitx=false -> setting -nVexliTXDepth=0"}},
        {{"-enablevexlitx=0", "-vexlitxdepth=3"}, {}},
        {{"-disablewallet"}, {P + "wallet functionality not enabled -> setting -staking=0"}},
        {{"-disablewallet", "-staking=1"}, {}},
    };
    for (const Case& c : cases) {
        const PhaseRun run = RunPhase(c.args);
        // The first row has no arguments, so args[0] may not be read for it. Rows that start with
        // the same option share a label; the printed lines tell them apart.
        const std::string strCase = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_TRUE(run.fResult) << strCase;
        EXPECT_EQ(run.vInteractionLines, c.vLines) << strCase;
        EXPECT_TRUE(run.vReports.empty()) << strCase;
    }
}

// Checks the options themselves instead of the log. The result of RunPhase is not needed, because
// the values set by the phase stay in the global option map until the next ParseArgs.
TEST_F(ParameterPhaseTest, SoftSetsChangeTheOptionMap)
{
    RunPhase({"-connect=192.0.2.1", "-enablevexlitx=0", "-disablewallet", "-salvagewallet"});
    // "x" is the fallback for an absent option, so a missing interaction shows up as "x" and
    // cannot pass for a real 0 or 1.
    EXPECT_EQ(GetArgString("-dnsseed", "x"), "0");
    EXPECT_EQ(GetArgString("-listen", "x"), "0");
    EXPECT_EQ(GetArgString("-upnp", "x"), "0");
    EXPECT_EQ(GetArgString("-discover", "x"), "0");
    EXPECT_EQ(GetArgString("-listenonion", "x"), "0");
    EXPECT_EQ(GetArgString("-vexlitxdepth", "x"), "0");
    EXPECT_EQ(GetArgString("-staking", "x"), "0");
    EXPECT_EQ(GetArgString("-rescan", "x"), "1");
}

// Each row pairs a command line with the phase's return value and its messages in order. An error
// makes the phase return false; a warning alone leaves it true.
TEST_F(ParameterPhaseTest, RefusalsWarningsAndFeeErrors)
{
    struct Case {
        std::vector<std::string> args;
        bool fResult;
        std::vector<Report> vReports;
    };
    // The default minimum relay rate as the messages print it: 0.0001 coin, the 10000 units per kB
    // that SettingsFromOptions expects. It is the lower bound for -paytxfee and -maxtxfee unless
    // -minrelaytxfee changes it.
    const std::string strMinRelay = "0.00010000 ZELQ/kB";
    // Some old options count by value and others by mere presence: -debugnet=0 and -tor=0 pass
    // silently, while -socks=0 is refused just like -socks=5. The "very high" warnings start
    // strictly above their limit, so 0.1 and 10 are silent and one unit more, 0.10000001 and
    // 10.00000001, warns. For -paytxfee, text that is no amount gets a shorter message than an
    // amount that is merely too low, such as 0.
    const Case cases[] = {
        {{"-debugnet"}, true, {{false, "Warning: Unsupported argument -debugnet ignored, use -debug=net."}}},
        {{"-debugnet=0"}, true, {}},
        {{"-socks=5"}, false, {{true, "Error: Unsupported argument -socks found. Setting SOCKS version isn't possible anymore, only SOCKS5 proxies are supported."}}},
        {{"-socks=0"}, false, {{true, "Error: Unsupported argument -socks found. Setting SOCKS version isn't possible anymore, only SOCKS5 proxies are supported."}}},
        {{"-tor=192.0.2.1:9050"}, false, {{true, "Error: Unsupported argument -tor found, use -onion."}}},
        {{"-tor=0"}, true, {}},
        {{"-checklevel=4"}, false, {{true, "Error: Unsupported argument -checklevel found. Checklevel must be level 4."}}},
        {{"-checklevel=3"}, false, {{true, "Error: Unsupported argument -checklevel found. Checklevel must be level 4."}}},
        {{"-benchmark"}, true, {{false, "Warning: Unsupported argument -benchmark ignored, use -debug=bench."}}},
        // The warning comes first, then the error stops the phase before -benchmark is looked at.
        {{"-debugnet", "-checklevel=4", "-benchmark"}, false,
         {{false, "Warning: Unsupported argument -debugnet ignored, use -debug=net."},
          {true, "Error: Unsupported argument -checklevel found. Checklevel must be level 4."}}},
        {{"-reservebalance=lots"}, false, {{true, "Invalid amount for -reservebalance=<amount>"}}},
        {{"-reservebalance=12.5"}, true, {}},
        {{"-minrelaytxfee=0"}, false, {{true, "Invalid amount for -minrelaytxfee=<amount>: '0'"}}},
        {{"-minrelaytxfee=x"}, false, {{true, "Invalid amount for -minrelaytxfee=<amount>: 'x'"}}},
        {{"-mintxfee=-1"}, false, {{true, "Invalid amount for -mintxfee=<amount>: '-1'"}}},
        {{"-mintxfee=0.0002"}, true, {}},
        {{"-paytxfee=0"}, false, {{true, "Invalid amount for -paytxfee=<amount>: '0' (must be at least " + strMinRelay + ")"}}},
        // The user's text is inserted as it stands, never read as a format.
        {{"-paytxfee=%s%d"}, false, {{true, "Invalid amount for -paytxfee=<amount>: '%s%d'"}}},
        {{"-paytxfee=0.1"}, true, {}},
        {{"-paytxfee=0.10000001"}, true, {{false, "Warning: -paytxfee is set very high! This is the transaction fee you will pay if you send a transaction."}}},
        // Equal to the minimum relay rate is enough, and a lowered relay rate lowers the bar.
        {{"-paytxfee=0.0001"}, true, {}},
        {{"-minrelaytxfee=0.00001", "-paytxfee=0.00001"}, true, {}},
        {{"-maxtxfee=10"}, true, {}},
        {{"-maxtxfee=10.00000001"}, true, {{false, "Warning: -maxtxfee is set very high! Fees this large could be paid on a single transaction."}}},
        {{"-maxtxfee=bad"}, false, {{true, "Invalid amount for -maxtxfee=<amount>: 'bad'"}}},
        {{"-maxtxfee=0.00001"}, false,
         {{true, "Invalid amount for -maxtxfee=<amount>: '0.00001' (must be at least the minrelay fee of " + strMinRelay + " to prevent stuck transactions)"}}},
    };
    for (const Case& c : cases) {
        const PhaseRun run = RunPhase(c.args);
        // No row of this table is empty, so args[0] exists.
        EXPECT_EQ(run.fResult, c.fResult) << c.args[0];
        EXPECT_EQ(run.vReports, c.vReports) << c.args[0];
    }
}

// Each row gives a command line, one setting and its expected number. Field reads that setting
// after the run, whether it lives in StartupParameters or in a global.
TEST_F(ParameterPhaseTest, SettingsFromOptions)
{
    const int64_t nThreads = boost::thread::hardware_concurrency();
    // The expected thread count depends on the machine, so it is computed: one thread or fewer
    // means 0, and 16 is the most. With 4 hardware threads -par=0 gives 4 and -par=-1 gives 3.
    // Where the hardware count is unknown, hardware_concurrency returns 0 and both rows expect 0.
    const auto Threads = [](int64_t n) { return n <= 1 ? 0 : std::min<int64_t>(n, 16); };
    // Converts counts, flags, fee rates and service bits to one integer type, so that a single
    // table can hold them all.
    typedef std::function<int64_t(const StartupParameters&)> Field;
    const Field maxConnections = [](const StartupParameters& p) { return p.nMaxConnections; };
    const Field scriptThreads = [](const StartupParameters& p) { return p.nScriptCheckThreads; };
    const Field timeout = [](const StartupParameters& p) { return p.nConnectTimeout; };
    const Field services = [](const StartupParameters& p) { return static_cast<int64_t>(p.nLocalServices); };
    // Ignores its argument and reads a global, as datacarrier does, so it has to be called before
    // the next run changes that value.
    const Field debug = [](const StartupParameters&) { return fDebugCategoriesOn.load(); };
    const Field datacarrier = [](const StartupParameters&) { return nDatacarrierSizeLimit; };
    const Field minRelay = [](const StartupParameters& p) { return p.minRelayTxFee.GetFeePerK(); };
    const Field payFee = [](const StartupParameters& p) { return p.payTxFee.GetFeePerK(); };
    const Field maxFee = [](const StartupParameters& p) { return p.maxTxFee; };
    const Field reserve = [](const StartupParameters& p) { return p.nReserveBalance; };
    const Field tipAge = [](const StartupParameters& p) { return p.nMaxTipAge; };
    struct Case {
        std::vector<std::string> args;
        Field field;
        int64_t nExpected;
    };
    // Out-of-range input is clamped or replaced, not refused: -maxconnections=-5 becomes 0, and
    // -timeout=0 or a negative one becomes 5000, while 1 is kept. -debug=0 or -nodebug switches
    // the categories off even next to -debug=net. Amounts are expected in the smallest unit, with
    // 100000000 to a coin, so 0.00002 is 2000 and 12.5 is 1250000000.
    const Case cases[] = {
        {{}, maxConnections, 125},
        {{"-maxconnections=5000"}, maxConnections, 1023},
        // Presence of -bind and -whitebind counts, not the number of addresses.
        {{"-maxconnections=5000", "-bind=192.0.2.1", "-bind=192.0.2.2"}, maxConnections, 1023},
        {{"-maxconnections=5000", "-bind=192.0.2.1", "-whitebind=192.0.2.2"}, maxConnections, 1022},
        {{"-maxconnections=-5"}, maxConnections, 0},
        {{"-par=1"}, scriptThreads, 0},
        {{"-par=0"}, scriptThreads, Threads(nThreads)},
        {{"-par=-1"}, scriptThreads, Threads(nThreads - 1)},
        {{"-par=2"}, scriptThreads, 2},
        {{"-par=40"}, scriptThreads, 16},
        {{}, timeout, 5000},
        {{"-timeout=0"}, timeout, 5000},
        {{"-timeout=-3"}, timeout, 5000},
        {{"-timeout=1"}, timeout, 1},
        {{}, services, NODE_NETWORK | NODE_BLOOM},
        {{"-peerbloomfilterszc"}, services, NODE_NETWORK | NODE_BLOOM | NODE_BLOOM_LIGHT_ZC},
        {{"-peerbloomfilters=0"}, services, NODE_NETWORK},
        {{}, debug, 0},
        {{"-debug=net"}, debug, 1},
        {{"-debug=net", "-debug=0"}, debug, 0},
        {{"-debug=net", "-nodebug"}, debug, 0},
        {{}, datacarrier, 83},
        {{"-datacarriersize=40"}, datacarrier, 40},
        // A negative size refuses every data carrier instead of wrapping round to no limit.
        {{"-datacarriersize=-1"}, datacarrier, 0},
        {{}, minRelay, 10000},
        {{"-minrelaytxfee=0.00002"}, minRelay, 2000},
        {{"-paytxfee=0.001"}, payFee, 100000},
        {{"-maxtxfee=2"}, maxFee, 2 * COIN},
        {{"-reservebalance=12.5"}, reserve, 1250000000},
        {{}, tipAge, 2147483647},
        {{"-maxtipage=600"}, tipAge, 600},
    };
    for (const Case& c : cases) {
        const PhaseRun run = RunPhase(c.args);
        // Ends the whole test at the first refused row, since the settings of a phase that stopped
        // early are not worth comparing.
        ASSERT_TRUE(run.fResult) << (c.args.empty() ? "(none)" : c.args[0]);
        // Labels the row by its last argument, because rows here often share the first one, such
        // as -maxconnections=5000 or -debug=net.
        EXPECT_EQ(c.field(run.params), c.nExpected) << (c.args.empty() ? "(none)" : c.args.back());
    }
}

TEST_F(ParameterPhaseTest, SwitchesAndNetworkDefaults)
{
    // With no options at all, the checks below pin the main network's defaults.
    PhaseRun run = RunPhase({});
    EXPECT_FALSE(run.params.fCheckMempool);
    EXPECT_FALSE(run.params.fCheckBlockIndex);
    EXPECT_TRUE(run.params.fCheckpointsEnabled);
    EXPECT_FALSE(run.params.fServer);
    EXPECT_FALSE(run.params.fDisableWallet);
    EXPECT_EQ(run.params.strWalletFile, "wallet.dat");
    EXPECT_TRUE(run.params.fIsBareMultisigStd);
    EXPECT_TRUE(run.params.fAcceptAlerts);
    EXPECT_FALSE(run.params.bSpendZeroConfChange);
    EXPECT_TRUE(run.params.fEnableAutoConvertAddress);
    EXPECT_EQ(run.params.nTxConfirmTarget, 1);
    EXPECT_TRUE(fLogWithTimestamps);
    EXPECT_FALSE(fLogIPs);

    // The regression-test network checks consistency by default; -checkmempool is a flag, not a count.
    run = RunPhase({}, CBaseChainParams::REGTEST);
    EXPECT_TRUE(run.params.fCheckMempool);
    EXPECT_TRUE(run.params.fCheckBlockIndex);
    // Back on the main network, so fCheckMempool can only come from the option, and a false
    // fCheckBlockIndex shows that the regression-test default did not carry over.
    run = RunPhase({"-checkmempool=5", "-checkpoints=0", "-server", "-permitbaremultisig=0", "-alerts=0",
                    "-wallet=other.dat", "-spendzeroconfchange", "-txconfirmtarget=6", "-disablewallet",
                    "-logtimestamps=0", "-logips"});
    EXPECT_TRUE(run.params.fCheckMempool);
    EXPECT_FALSE(run.params.fCheckBlockIndex);
    EXPECT_FALSE(run.params.fCheckpointsEnabled);
    EXPECT_TRUE(run.params.fServer);
    EXPECT_FALSE(run.params.fIsBareMultisigStd);
    EXPECT_FALSE(run.params.fAcceptAlerts);
    EXPECT_TRUE(run.params.fDisableWallet);
    // Wallet switches are read even with the wallet disabled.
    EXPECT_EQ(run.params.strWalletFile, "other.dat");
    EXPECT_TRUE(run.params.bSpendZeroConfChange);
    EXPECT_EQ(run.params.nTxConfirmTarget, 6);
    EXPECT_FALSE(fLogWithTimestamps);
    EXPECT_TRUE(fLogIPs);
    // TearDown does not touch these two globals. The checks above are EXPECT_ ones, which do not
    // end the test, so the reset is reached even after a failure.
    fLogWithTimestamps = true;
    fLogIPs = false;
}

// The P2P layer takes over its settings: -timeout=0 connects with 5,000 ms.
TEST(ApplyStartupParameters, HandsTheConnectTimeoutAndServicesToThePeerLayer)
{
    StartupParameters params;
    // Differs from the default of 5000, so the check below cannot pass unless the value was really
    // handed over.
    params.nConnectTimeout = 1234;
    params.nLocalServices = NODE_NETWORK | NODE_BLOOM_LIGHT_ZC;
    ApplyStartupParameters(params);
    EXPECT_EQ(nConnectTimeout.load(), 1234);
    EXPECT_EQ(nLocalServices.load(), NODE_NETWORK | NODE_BLOOM_LIGHT_ZC);
    // A default-built object carries the default timeout, so this call both tests that and removes
    // the 1234 set above.
    ApplyStartupParameters(StartupParameters());
    EXPECT_EQ(nConnectTimeout.load(), DEFAULT_CONNECT_TIMEOUT);
    EXPECT_EQ(DEFAULT_CONNECT_TIMEOUT, 5000);
    // Clears the service bits this test put into the global, leaving later tests a plain value.
    nLocalServices = NODE_NETWORK;
}
