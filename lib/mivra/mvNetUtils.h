#pragma once

#include "lib/mivra/mvRuntimeIntf.h"
#include "platform/win/ScopedOverride.h"

#include <QByteArray>

#include <functional>
#include <optional>
#include <vector>

namespace yb {

// Network questions of this computer, IPv4 only. There is no dynamic-DNS service: asking
// for it raises "动态域名解析服务不可用".
class TmvNetUtils final : public ImvNetUtils {
public:
    // Four dot-separated groups of 1-3 digits, each at most 255, nothing else.
    bool IsIP(const QString& text) override;
    void ResolveHost(const QString& host, QString& address) override;
    // ICMP echo over an unprivileged ICMP socket (raw when permitted); -1 when the system
    // gives neither. A failure part-way ends the measurement with the replies so far.
    int Ping(const QString& host, int count, int timeout) override;
    QString GetComputerName() override;
    QString GetLocalIPAddress() override;
    // The first Ethernet card (interface order) with a non-zero address: "00-1A-2B-3C-4D-5E".
    QString GetMACAddress() override;
    QString GetMachineId() override;
    bool IsLocalHost(const QString& host, bool resolve) override;
    bool IsSameHost(const QString& host1, const QString& host2, bool resolve) override;
    bool IsLocalNetHost(const QString& host) override;
    // The first two numbers decide; a text that is no IPv4 address is False.
    bool IsSameSubnet(const QString& address) override;
    void ResolveHostEx(const QString& host, const QString& password, bool useService,
                       int connectTimeout, int readTimeout, QString& address) override;
    void ResolveHostChecked(const QString& host, const QString& password, bool useService,
                            int connectTimeout, int readTimeout, QString& address) override;
    void SetDNSServer(const QString& host, int port) override;
    bool TakeNetworkErrorFlag() override;

private:
    QString ownAddress();
};

// Seams for tests. Each slot is empty for the real system.

// Name resolution: the IPv4 address of a name; failures raise EIdSocketError with
// "Socket Error # 11001" (no such name), 11002 (try again), 11003 (failure) or 11004 (no
// IPv4 address).
using HostResolver = std::function<QString(const QString& host)>;

class ScopedHostResolver : public TScopedOverride<HostResolver> {
public:
    explicit ScopedHostResolver(HostResolver resolver);
};

// One network interface.
struct TNetInterface {
    QString Name;
    unsigned Flags = 0;    // IFF_UP, IFF_LOOPBACK, ...
    QString Address;       // IPv4, empty when it has none
    int HardwareType = 0;  // ARPHRD_ETHER, ARPHRD_LOOPBACK, ...
    QByteArray HardwareAddress;
};

// The interfaces in index order.
using InterfaceLister = std::function<std::vector<TNetInterface>()>;

class ScopedInterfaceLister : public TScopedOverride<InterfaceLister> {
public:
    explicit ScopedInterfaceLister(InterfaceLister lister);
};

// One echo to an IPv4 address: the round trip in ms, nothing on time-out; raises on failure.
// Without any ICMP socket the real echo raises EIcmpUnavailable.
using EchoSender = std::function<std::optional<int>(const QString& address, int timeout)>;

class ScopedEchoSender : public TScopedOverride<EchoSender> {
public:
    explicit ScopedEchoSender(EchoSender sender);
};

YB_DECLARE_EXCEPTION(EIcmpUnavailable, Exception);

}  // namespace yb
