/*
 * Turns the network options of the command line into the settings of the P2P layer, then opens the
 * listening ports. AppInitNetwork works in one pass whose order matters: limits on networks and
 * the DNS setting come first, since the proxy lookups and the wildcard binds depend on them, and
 * local addresses and seed nodes come last. The first bad option ends the pass with a reported
 * error and a false result, and settings already made are not undone. BindAddress carries out each
 * bind and decides from its flags whether a failure is reported or left to the caller.
 */
#include "initnetwork.h"

#include "clientversion.h"
#include "listensockets.h"
#include "localaddresses.h"
#include "messagesignals.h"
#include "net.h"
#include "netconnect.h"
#include "netproxy.h"
#include "nodelist.h"
#include "nodesignals.h"
#include "startupreport.h"
#include "textformat.h"
#include "ui_interface.h"
#include "util.h"
#include "utilstrencodings.h"

#include <netinet/in.h>

#include <set>
#include <vector>

namespace {
// Used when -proxy or -onion names a host without a port.
const int DEFAULT_PROXY_PORT = 9050;

// Reports the error and gives the caller its false result in one statement. The format is
// translated before the value goes in, so it must be fixed text with one %s.
bool Fail(const char* pszFormat, const std::string& strValue)
{
    return StartupError(FormatToString(TranslateText(pszFormat), strValue));
}
} // namespace

// Without BF_EXPLICIT an address on a limited network is skipped silently: with -onlynet=ipv4 the
// IPv6 wildcard returns false and no error appears. An address bound with BF_EXPLICIT ignores the
// limits.
bool BindAddress(const CService& addr, unsigned int flags)
{
    if (!(flags & BF_EXPLICIT) && IsLimited(addr))
        return false;
    std::string strError;
    if (!BindListenPort(addr, strError, (flags & BF_WHITELIST) != 0)) {
        if (flags & BF_REPORT_ERROR)
            return StartupError(strError);
        return false;
    }
    return true;
}

bool AppInitNetwork()
{
    // Message handling first: every peer the network threads create gets its record.
    RegisterNodeSignals(GetNodeSignals());

    std::vector<std::string> vComments;
    for (const std::string& strComment : GetArgValueList("-uacomment")) {
        // A comment that filtering would change is refused, not silently shortened.
        if (strComment != FilterToSafeChars(strComment, SafeTextRule::AgentComment))
            return Fail("User Agent comment (%s) contains unsafe characters.", strComment);
        vComments.push_back(strComment);
    }
    strSubVersion = FormatClientSubversion(strClientName, nClientVersionNumber, vComments);
    if (strSubVersion.size() > MAX_SUBVERSION_LENGTH)
        return StartupError(FormatToString(TranslateText("Total length of network version string (%i) exceeds maximum "
                                                         "length (%i). Reduce the number or size of uacomments."),
                                           strSubVersion.size(), MAX_SUBVERSION_LENGTH));

    if (IsArgSet("-onlynet")) {
        std::set<Network> nets;
        for (const std::string& strNet : GetArgValueList("-onlynet")) {
            const Network net = ParseNetwork(strNet);
            if (net == NET_UNROUTABLE)
                return Fail("Unknown network specified in -onlynet: '%s'", strNet);
            nets.insert(net);
        }
        // Naming one network limits all the others; repeated options add up, as the set gathers
        // them before any limit is applied.
        for (int n = 0; n < NET_MAX; n++) {
            if (!nets.count(static_cast<Network>(n)))
                SetLimited(static_cast<Network>(n));
        }
    }

    for (const std::string& strNet : GetArgValueList("-whitelist")) {
        const CSubNet subnet(strNet);
        if (!subnet.IsValid())
            return Fail("Invalid netmask specified in -whitelist: '%s'", strNet);
        CNode::AddWhitelistedRange(subnet);
    }

    // Read before the lookups below, which use it to decide whether host names may be resolved.
    fNameLookup = GetArgBool("-dns", true);
    const bool fRandomize = GetArgBool("-proxyrandomize", true);
    const std::string strProxy = GetArgString("-proxy", "");
    // Onion is off unless a proxy turns it on.
    SetLimited(NET_ONION);
    // Both an empty value and "0" mean no proxy.
    if (!strProxy.empty() && strProxy != "0") {
        CService addrProxy;
        if (!Lookup(strProxy, addrProxy, DEFAULT_PROXY_PORT, fNameLookup))
            return Fail("Lookup(): Invalid -proxy address or hostname: '%s'", strProxy);
        const ProxySetting proxy(addrProxy, fRandomize);
        if (!addrProxy.IsValid())
            return Fail("isValid(): Invalid -proxy address or hostname: '%s'", strProxy);
        SetProxy(NET_IPV4, proxy);
        SetProxy(NET_IPV6, proxy);
        SetProxy(NET_ONION, proxy);
        SetNameProxy(proxy);
        SetLimited(NET_ONION, false);
    }

    // Handled after -proxy so that it wins for onion alone: "0" limits onion again, an address
    // replaces the proxy just set, and an empty value keeps what -proxy chose.
    const std::string strOnion = GetArgString("-onion", "");
    if (strOnion == "0") {
        SetLimited(NET_ONION);
    } else if (!strOnion.empty()) {
        CService addrOnion;
        if (!Lookup(strOnion, addrOnion, DEFAULT_PROXY_PORT, fNameLookup) || !addrOnion.IsValid())
            return Fail("Invalid -onion address or hostname: '%s'", strOnion);
        SetProxy(NET_ONION, ProxySetting(addrOnion, fRandomize));
        SetLimited(NET_ONION, false);
    }

    fListen = GetArgBool("-listen", true);
    fDiscover = GetArgBool("-discover", true);

    if (fListen) {
        bool fBound = false;
        // Either option replaces the wildcard binds altogether.
        if (IsArgSet("-bind") || IsArgSet("-whitebind")) {
            for (const std::string& strBind : GetArgValueList("-bind")) {
                CService addrBind;
                if (!Lookup(strBind, addrBind, GetListenPort(), false))
                    return Fail("Cannot resolve -bind address: '%s'", strBind);
                // An address the user named that cannot be bound ends start-up.
                if (!BindAddress(addrBind, BF_EXPLICIT | BF_REPORT_ERROR))
                    return false;
                fBound = true;
            }
            for (const std::string& strBind : GetArgValueList("-whitebind")) {
                CService addrBind;
                // The default port 0 marks a missing port, which the next check refuses.
                if (!Lookup(strBind, addrBind, 0, false))
                    return Fail("Cannot resolve -whitebind address: '%s'", strBind);
                if (addrBind.GetPort() == 0)
                    return Fail("Need to specify a port with -whitebind: '%s'", strBind);
                if (!BindAddress(addrBind, BF_EXPLICIT | BF_REPORT_ERROR | BF_WHITELIST))
                    return false;
                fBound = true;
            }
        } else {
            struct in_addr inaddr_any;
            inaddr_any.s_addr = INADDR_ANY;
            fBound = BindAddress(CService(in6addr_any, GetListenPort()), BF_NONE);
            // An IPv4 failure is reported only when IPv6 did not bind; otherwise one working
            // socket is enough.
            fBound |= BindAddress(CService(inaddr_any, GetListenPort()), fBound ? BF_NONE : BF_REPORT_ERROR);
        }
        if (!fBound)
            return StartupError(TranslateText("Failed to listen on any port. Use -listen=0 if you want this."));
    }

    for (const std::string& strAddr : GetArgValueList("-externalip")) {
        const CService addrLocal(strAddr.c_str(), GetListenPort(), fNameLookup);
        if (!addrLocal.IsValid())
            return Fail("Cannot resolve -externalip address: '%s'", strAddr);
        AddLocal(addrLocal, LOCAL_MANUAL);
    }

    for (const std::string& strDest : GetArgValueList("-seednode"))
        AddOneShot(strDest);
    return true;
}
