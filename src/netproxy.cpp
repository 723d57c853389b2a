/*
 * Keeps the proxy settings in file-local variables that are read and written under one lock.
 * Setters check validity first and replace a whole setting, so an entry is either the zero value
 * or valid. Getters test and copy under one lock hold, so address and credentials flag come from
 * the same setter call.
 */
#include "netproxy.h"

#include "sync.h"

#include <cassert>

namespace {

// The proxy table (see netproxy.h). A leaf lock: held only to copy a setting
// (doc/lockorder.md).
CCriticalSection cs_proxyInfos;
ProxySetting proxyInfo[NET_MAX] GUARDED_BY(cs_proxyInfos);
ProxySetting nameProxy GUARDED_BY(cs_proxyInfos);

} // namespace

bool SetProxy(Network net, const ProxySetting& setting)
{
    assert(net >= 0 && net < NET_MAX);
    if (!setting.IsValid())
        return false;
    LOCK(cs_proxyInfos);
    proxyInfo[net] = setting;
    return true;
}

bool GetProxy(Network net, ProxySetting& settingOut)
{
    assert(net >= 0 && net < NET_MAX);
    LOCK(cs_proxyInfos);
    // On false, settingOut keeps what the caller had in it.
    if (!proxyInfo[net].IsValid())
        return false;
    settingOut = proxyInfo[net];
    return true;
}

bool IsProxy(const CNetAddr& addr)
{
    LOCK(cs_proxyInfos);
    for (const ProxySetting& setting : proxyInfo) {
        if (addr == static_cast<const CNetAddr&>(setting.proxy))
            return true;
    }
    return false;
}

bool SetNameProxy(const ProxySetting& setting)
{
    if (!setting.IsValid())
        return false;
    LOCK(cs_proxyInfos);
    nameProxy = setting;
    return true;
}

bool GetNameProxy(ProxySetting& settingOut)
{
    LOCK(cs_proxyInfos);
    if (!nameProxy.IsValid())
        return false;
    settingOut = nameProxy;
    return true;
}

bool HaveNameProxy()
{
    LOCK(cs_proxyInfos);
    // Only a snapshot: the setting can change once the lock is released.
    return nameProxy.IsValid();
}

void ResetProxySettings()
{
    LOCK(cs_proxyInfos);
    for (ProxySetting& setting : proxyInfo)
        setting = ProxySetting();
    nameProxy = ProxySetting();
}
