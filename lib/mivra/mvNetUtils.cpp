/*
 * Answers IPv4 network questions about this computer and other hosts: name resolution, interface
 * addresses, MAC address, ICMP round-trip time, and whether a host is local or on the same subnet.
 * Resolution, interface listing and ICMP echo each check a function slot first; when a test fills
 * the slot through one of the scoped classes at the end, that function replaces the system call
 * (getaddrinfo, getifaddrs or an ICMP socket). The host checks build on ResolveHost, the computer
 * name and the first non-loopback interface address. They catch Exception and answer false or
 * empty, while ResolveHost itself raises.
 */
#include "lib/mivra/mvNetUtils.h"

#include "lib/mivra/mvHTTPUtils.h"
#include "platform/remoting/TransportChannel.h"

#include <QElapsedTimer>
#include <QMap>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <memory>

namespace yb {

namespace {

// Function-local static: an empty std::function means the system resolver is used, and only
// ScopedHostResolver fills it.
HostResolver& resolverOverride() {
    static HostResolver instance;
    return instance;
}

InterfaceLister& listerOverride() {
    static InterfaceLister instance;
    return instance;
}

EchoSender& echoOverride() {
    static EchoSender instance;
    return instance;
}

// Returns empty when inet_ntop fails. The buffer of INET_ADDRSTRLEN always fits a dotted quad plus
// its terminator.
QString ipv4Text(const in_addr& address) {
    std::array<char, INET_ADDRSTRLEN> text{};
    if (!::inet_ntop(AF_INET, &address, text.data(), text.size())) return {};
    return QString::fromLatin1(text.data());
}

[[noreturn]] void raiseResolveError(int code, const char* text) {
    throw EIdSocketError(
        TTransportFailure::HostNotFound,
        QStringLiteral("Socket Error # %1\n%2").arg(code).arg(QString::fromLocal8Bit(text)));
}

// Asks only for AF_INET so that every result is IPv4. SOCK_STREAM keeps getaddrinfo from listing
// the same address once per socket type.
QString systemResolve(const QString& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &list);
    // Maps getaddrinfo codes to the numbers in the message: EAI_NONAME to 11001, EAI_AGAIN to
    // 11002, EAI_NODATA and EAI_ADDRFAMILY (where defined) to 11004, and anything else to 11003.
    // ResolveHostChecked tests the message for "11001".
    if (rc != 0) {
        int code = 11003;
        if (rc == EAI_NONAME) code = 11001;
        if (rc == EAI_AGAIN) code = 11002;
#ifdef EAI_NODATA
        if (rc == EAI_NODATA) code = 11004;
#endif
#ifdef EAI_ADDRFAMILY
        if (rc == EAI_ADDRFAMILY) code = 11004;
#endif
        raiseResolveError(code, ::gai_strerror(rc));
    }
    // The list is freed only on the success path. The error branch above raises before the list
    // was ever allocated.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(list, &::freeaddrinfo);
    for (const addrinfo* a = list; a; a = a->ai_next) {
        // Returns the first IPv4 entry. The family check only guards the memcpy, since the hints
        // already ask for AF_INET.
        if (a->ai_family != AF_INET) continue;
        sockaddr_in address{};
        std::memcpy(&address, a->ai_addr, sizeof address);
        return ipv4Text(address.sin_addr);
    }
    raiseResolveError(11004, "no IPv4 address");
}

// getifaddrs yields one record per address family per interface, so records are merged by
// interface index. QMap keeps the indexes sorted, which gives index order. When if_nametoindex
// fails, it returns 0 and such names share entry 0.
std::vector<TNetInterface> systemInterfaces() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owner(list, &::freeifaddrs);
    QMap<unsigned, TNetInterface> byIndex;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) continue;
        const unsigned index = ::if_nametoindex(a->ifa_name);
        // Name and flags are written again by every record of the interface. A record without an
        // address still creates the entry.
        TNetInterface& entry = byIndex[index];
        entry.Name = QString::fromLocal8Bit(a->ifa_name);
        entry.Flags = a->ifa_flags;
        if (!a->ifa_addr) continue;
        // Only the first IPv4 address of an interface is kept; later aliases are ignored.
        if (a->ifa_addr->sa_family == AF_INET && entry.Address.isEmpty()) {
            sockaddr_in address{};
            std::memcpy(&address, a->ifa_addr, sizeof address);
            entry.Address = ipv4Text(address.sin_addr);
        } else if (a->ifa_addr->sa_family == AF_PACKET) {
            sockaddr_ll link{};
            std::memcpy(&link, a->ifa_addr, sizeof link);
            entry.HardwareType = link.sll_hatype;
            entry.HardwareAddress = QByteArray(reinterpret_cast<const char*>(link.sll_addr),
                                               qMin<int>(link.sll_halen, 8));
        }
    }
    return {byIndex.cbegin(), byIndex.cend()};
}

std::vector<TNetInterface> interfaces() {
    if (const InterfaceLister& lister = listerOverride()) return lister();
    return systemInterfaces();
}

// Internet checksum: sums big-endian 16-bit words, pads an odd last byte, folds carries, then
// complements. For an echo request with id 0x1234 and sequence 1, the words 0x0800, 0x1234 and
// 0x0001 sum to 0x1A35, and the result is 0xE5CA. A fold turns 0x1FFFE into 0xFFFF.
std::uint16_t checksum(const unsigned char* data, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += (data[i] << 8) | data[i + 1];
    if (size % 2) sum += data[size - 1] << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// Owns a socket descriptor and closes it on every exit from systemEcho, including throws. It
// cannot be copied, so the descriptor is closed once.
class TSocket {
public:
    explicit TSocket(int fd) : fd_(fd) {}
    ~TSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Returns the elapsed milliseconds, or nullopt on time-out. It throws EIcmpUnavailable when
// neither socket type can be opened, and Exception on a bad address or a send/receive error.
std::optional<int> systemEcho(const QString& address, int timeout) {
    bool raw = false;
    // Tries the datagram ICMP socket first; only when that fails does it try a raw socket. `raw`
    // records which one is used, because raw replies arrive with their IP header.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        raw = true;
    }
    if (fd < 0) throw EIcmpUnavailable(QString::fromLocal8Bit(std::strerror(errno)));
    const TSocket socket(fd);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &target.sin_addr) != 1)
        throw Exception(QStringLiteral("'%1' is no IPv4 address").arg(address));

    // The counter is shared by all calls and wraps from 65535 to 0. Replies are matched by
    // sequence, so a late reply to an earlier echo is not counted.
    static std::uint16_t sequence = 0;
    const std::uint16_t seq = ++sequence;
    const auto id = static_cast<std::uint16_t>(::getpid());
    std::array<unsigned char, 16> request{};
    request[0] = ICMP_ECHO;
    request[4] = static_cast<unsigned char>(id >> 8);
    request[5] = static_cast<unsigned char>(id);
    request[6] = static_cast<unsigned char>(seq >> 8);
    request[7] = static_cast<unsigned char>(seq);
    // The checksum is taken while bytes 2-3 are still zero, as the algorithm requires, and is then
    // stored there big-endian.
    const std::uint16_t sum = checksum(request.data(), request.size());
    request[2] = static_cast<unsigned char>(sum >> 8);
    request[3] = static_cast<unsigned char>(sum);

    QElapsedTimer timer;
    timer.start();
    if (::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&target),
                 sizeof target) < 0) {
        throw Exception(QString::fromLocal8Bit(std::strerror(errno)));
    }
    std::array<unsigned char, 1500> reply{};
    for (;;) {
        // The remaining time is computed again on each pass, so foreign packets do not extend the
        // wait. With timeout 1000 and 300 ms gone, poll waits at most 700.
        const qint64 left = timeout - timer.elapsed();
        if (left <= 0) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
        const ssize_t n = ::recv(fd, reply.data(), reply.size(), 0);
        if (n < 0) throw Exception(QString::fromLocal8Bit(std::strerror(errno)));
        std::size_t offset = 0;
        // On a raw socket the low nibble of the first byte is the IP header length in 32-bit
        // words: 0x45 gives an offset of 20.
        if (raw && n > 0) offset = static_cast<std::size_t>(reply[0] & 0x0F) * 4;
        // Packets too short to hold an ICMP header are skipped. So are other ICMP types (such as
        // the request itself on a raw socket) and other sequences, below.
        if (static_cast<std::size_t>(n) < offset + 8) continue;
        const unsigned char* icmp = reply.data() + offset;
        const auto gotSeq = static_cast<std::uint16_t>((icmp[6] << 8) | icmp[7]);
        if (icmp[0] == ICMP_ECHOREPLY && gotSeq == seq) return static_cast<int>(timer.elapsed());
    }
}

std::optional<int> echo(const QString& address, int timeout) {
    if (const EchoSender& sender = echoOverride()) return sender(address, timeout);
    return systemEcho(address, timeout);
}

bool isLoopbackName(const QString& host, const QString& computerName) {
    return host.compare(u"localhost", Qt::CaseInsensitive) == 0 || host == u"127.0.0.1" ||
           (!computerName.isEmpty() && host.compare(computerName, Qt::CaseInsensitive) == 0);
}

}  // namespace

bool TmvNetUtils::IsIP(const QString& text) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return false;
    for (int i = 1; i <= 4; ++i) {
        if (match.captured(i).toInt() > 255) return false;
    }
    return true;
}

void TmvNetUtils::ResolveHost(const QString& host, QString& address) {
    // A text that already is an address is returned without any lookup, even under a resolver
    // override.
    if (IsIP(host)) {
        address = host;
        return;
    }
    if (const HostResolver& resolver = resolverOverride()) {
        address = resolver(host);
        return;
    }
    address = systemResolve(host);
}

// Returns the integer mean over replies only: replies of 10, 11 and 13 ms give 34 / 3 = 11. Lost
// echoes do not count; with no reply at all the result is -1.
int TmvNetUtils::Ping(const QString& host, int count, int timeout) {
    int total = 0;
    int replies = 0;
    try {
        QString address;
        ResolveHost(host, address);
        for (int i = 0; i < count; ++i) {
            if (const std::optional<int> ms = echo(address, timeout)) {
                total += *ms;
                ++replies;
            }
        }
    } catch (const Exception&) {
        // The measurement ends with the replies so far.
    }
    return replies == 0 ? -1 : total / replies;
}

// The short host name (up to the first dot), at most 15 characters, in upper case.
QString TmvNetUtils::GetComputerName() {
    std::array<char, 256> buffer{};
    // Passing size - 1 leaves the last byte of the zeroed buffer as a terminator even if the name
    // is cut. "myhost.example.org" becomes "MYHOST".
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
    const QString name = QString::fromLocal8Bit(buffer.data()).section(u'.', 0, 0);
    return name.left(15).toUpper();
}

// The first IPv4 address of an interface that is up and not the loopback.
QString TmvNetUtils::GetLocalIPAddress() {
    for (const TNetInterface& i : interfaces()) {
        if (i.Address.isEmpty() || !(i.Flags & IFF_UP) || (i.Flags & IFF_LOOPBACK)) continue;
        return i.Address;
    }
    // Falls back to the loopback address when no interface qualifies, so callers never get an
    // empty text.
    return QStringLiteral("127.0.0.1");
}

QString TmvNetUtils::GetMACAddress() {
    for (const TNetInterface& i : interfaces()) {
        if (i.HardwareType != ARPHRD_ETHER || i.HardwareAddress.size() < 6) continue;
        const QByteArray mac = i.HardwareAddress.left(6);
        // An all-zero address is skipped. toHex('-') gives lower-case pairs joined by '-', which
        // are then upper-cased.
        if (mac == QByteArray(6, '\0')) continue;
        return QString::fromLatin1(mac.toHex('-').toUpper());
    }
    return {};
}

// The MAC address when one is found, otherwise the computer name.
QString TmvNetUtils::GetMachineId() {
    const QString mac = GetMACAddress();
    return mac.isEmpty() ? GetComputerName() : mac;
}

// Resolves this computer's own name. It is empty when that fails, and callers then skip the
// comparison.
QString TmvNetUtils::ownAddress() {
    try {
        QString address;
        ResolveHost(GetComputerName(), address);
        return address;
    } catch (const Exception&) {
        return {};
    }
}

// Checks from cheap to costly: loopback names, then the own address, then resolving `host`.
// ownAddress resolves the computer name even when `resolve` is false.
bool TmvNetUtils::IsLocalHost(const QString& host, bool resolve) {
    if (isLoopbackName(host, GetComputerName())) return true;
    const QString own = ownAddress();
    if (!own.isEmpty() && host == own) return true;
    if (!resolve) return false;
    try {
        QString address;
        ResolveHost(host, address);
        return address == u"127.0.0.1" || (!own.isEmpty() && address == own);
    } catch (const Exception&) {
        return false;
    }
}

bool TmvNetUtils::IsSameHost(const QString& host1, const QString& host2, bool resolve) {
    // Equal names match case-insensitively before anything else. Two names that are both local
    // also match, for example "localhost" and the computer name.
    if (host1.compare(host2, Qt::CaseInsensitive) == 0) return true;
    if (IsLocalHost(host1, resolve) && IsLocalHost(host2, resolve)) return true;
    if (!resolve) return false;
    try {
        QString address1;
        QString address2;
        ResolveHost(host1, address1);
        ResolveHost(host2, address2);
        return address1 == address2;
    } catch (const Exception&) {
        return false;
    }
}

// Any resolution failure answers false. A loopback name answers true without resolving.
bool TmvNetUtils::IsLocalNetHost(const QString& host) {
    if (isLoopbackName(host, GetComputerName())) return true;
    try {
        QString address;
        ResolveHost(host, address);
        return IsSameSubnet(address);
    } catch (const Exception&) {
        return false;
    }
}

bool TmvNetUtils::IsSameSubnet(const QString& address) {
    const QString own = GetLocalIPAddress();
    if (address == u"127.0.0.1" || address == own) return true;
    if (!IsIP(address) || !IsIP(own)) return false;
    return address.section(u'.', 0, 1).compare(own.section(u'.', 0, 1), Qt::CaseInsensitive) == 0;
}

void TmvNetUtils::ResolveHostEx(const QString& host, const QString& /*password*/, bool useService,
                                int /*connectTimeout*/, int /*readTimeout*/, QString& address) {
    // Password and both timeouts are unused. Asking for the service always throws, and the lookup
    // is never tried.
    if (useService) throw Exception(QStringLiteral("动态域名解析服务不可用"));
    ResolveHost(host, address);
}

void TmvNetUtils::ResolveHostChecked(const QString& host, const QString& password, bool useService,
                                     int connectTimeout, int readTimeout, QString& address) {
    // `address` is cleared before and after a failure, so on throw it is always empty.
    address.clear();
    try {
        ResolveHostEx(host, password, useService, connectTimeout, readTimeout, address);
    } catch (const Exception& e) {
        address.clear();
        // With the service requested, the message is prefixed with error 2002. Otherwise it
        // becomes error 2001, naming the host.
        if (useService) throw Exception(QStringLiteral("错误2002，") + e.Message());
        QString text =
            QStringLiteral("错误2001") +
            Format(u"，无法连接到服务器，请检查网络连接是否正常、远程服务器“%s”是否开启", {host});
        // The detail is appended unless the message holds "11001", the code systemResolve gives
        // for an unknown name.
        if (!e.Message().contains(u"11001"))
            text += QStringLiteral("\r\r(详细错误信息：\r") + e.Message() + u')';
        throw Exception(text);
    }
}

// Stores host and port in the "System" settings; nothing here reads them back.
void TmvNetUtils::SetDNSServer(const QString& host, int port) {
    const auto settings = GetRegistry(QStringLiteral("System"));
    settings->WriteString(QStringLiteral("TrelmDNSServerHost"), host);
    settings->WriteInteger(QStringLiteral("TrelmDNSServerPort"), port);
}

bool TmvNetUtils::TakeNetworkErrorFlag() {
    return ::yb::TakeNetworkErrorFlag();
}

// Hands the resolver slot and the new function to TScopedOverride; the other two constructors do
// the same for their slots.
ScopedHostResolver::ScopedHostResolver(HostResolver resolver)
    : TScopedOverride(resolverOverride(), std::move(resolver)) {}

ScopedInterfaceLister::ScopedInterfaceLister(InterfaceLister lister)
    : TScopedOverride(listerOverride(), std::move(lister)) {}

ScopedEchoSender::ScopedEchoSender(EchoSender sender)
    : TScopedOverride(echoOverride(), std::move(sender)) {}

}  // namespace yb
