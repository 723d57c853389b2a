/*
 * Judges endpoint addresses from their text and, for ipc, from what is at the path; it opens no
 * socket itself.
 */
#include "zmq/zmqendpoint.h"

#include "netbase.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

const std::string TCP_PREFIX = "tcp://";
const std::string IPC_PREFIX = "ipc://";

bool HasPrefix(const std::string& str, const std::string& strPrefix)
{
    return str.compare(0, strPrefix.size(), strPrefix) == 0;
}

} // namespace

bool IsPublicTcpEndpoint(const std::string& strAddress)
{
    if (!HasPrefix(strAddress, TCP_PREFIX))
        return false;
    std::string strHost = strAddress.substr(TCP_PREFIX.size());
    // The last colon starts the port, so an IPv6 host keeps its own colons: [::1]:28332 becomes
    // [::1], then ::1 without the brackets.
    const size_t nColon = strHost.rfind(':');
    if (nColon != std::string::npos)
        strHost = strHost.substr(0, nColon);
    if (strHost.size() >= 2 && strHost.front() == '[' && strHost.back() == ']')
        strHost = strHost.substr(1, strHost.size() - 2);
    if (strHost == "lo")
        return false;
    CNetAddr addr;
    // Whatever is not a numeric address, such as "*" or an interface name, counts as public.
    if (!ParseNumericAddress(strHost, addr))
        return true;
    if (addr.IsIPv4())
        return addr.GetByte(3) != 127;
    return !addr.IsLocal();
}

bool IpcEndpointBindable(const std::string& strAddress)
{
    if (!HasPrefix(strAddress, IPC_PREFIX))
        return true;
    const std::string strPath = strAddress.substr(IPC_PREFIX.size());
    if (strPath == "*" || (!strPath.empty() && strPath[0] == '@'))
        return true;
    struct stat st;
    // lstat does not follow a symbolic link, so even a link to a socket is refused.
    if (lstat(strPath.c_str(), &st) != 0)
        return errno == ENOENT;
    return S_ISSOCK(st.st_mode);
}
