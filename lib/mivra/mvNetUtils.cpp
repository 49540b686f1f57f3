#include "lib/mivra/mvNetUtils.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <memory>

namespace yb {

// The short host name (up to the first dot), at most 15 characters, in upper case.
QString TmvNetUtils::GetComputerName() {
    std::array<char, 256> buffer{};
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
    const QString name = QString::fromLocal8Bit(buffer.data()).section(u'.', 0, 0);
    return name.left(15).toUpper();
}

// The first IPv4 address of an interface that is up and not the loopback.
QString TmvNetUtils::GetLocalIPAddress() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return QStringLiteral("127.0.0.1");
    const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owner(list, &::freeifaddrs);
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
        sockaddr_in address{};
        std::memcpy(&address, a->ifa_addr, sizeof address);
        std::array<char, INET_ADDRSTRLEN> text{};
        if (::inet_ntop(AF_INET, &address.sin_addr, text.data(), text.size())) {
            return QString::fromLatin1(text.data());
        }
    }
    return QStringLiteral("127.0.0.1");
}

}  // namespace yb
