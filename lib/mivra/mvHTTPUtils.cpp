/*
 * Maps transport exceptions to rules and to Chinese user messages. TranslateNetError picks a hint
 * from the form of the host, classifies the exception with NetErrorRule, raises a shared flag for
 * connection-level failures, and formats the text with NetErrorText. TakeNetworkErrorFlag reads
 * and clears that flag.
 */
#include "lib/mivra/mvHTTPUtils.h"

#include "platform/remoting/TransportChannel.h"

#include <atomic>

namespace yb {

namespace {
// Set by TranslateNetError and cleared only by TakeNetworkErrorFlag; it is atomic so threads can
// share it.
std::atomic<bool> networkErrorFlag{false};
}  // namespace

TNetErrorRule NetErrorRule(const Exception& e, bool noAddressIsNotFound) {
    // Only transport errors are classified; anything else is Other and keeps its own message.
    if (!dynamic_cast<const ETransportError*>(&e)) return TNetErrorRule::Other;
    const QString& msg = e.Message();
    const QString className = QString::fromLatin1(e.ClassName());
    // Checks run in order, so a message with several codes takes the first rule that matches.
    if (msg.contains(u"11001") || (noAddressIsNotFound && msg.contains(u"11004")))
        return TNetErrorRule::HostNotFound;
    if (msg.contains(u"10061")) return TNetErrorRule::Refused;
    if (msg.contains(u"10060") || className == u"EIdConnectTimeout")
        return TNetErrorRule::ConnectTimeout;
    if (msg.contains(u"10054")) return TNetErrorRule::Reset;
    if (className == u"EIdReadTimeout") return TNetErrorRule::ReadTimeout;
    if (msg.contains(u"HTTP/1.1 404 ")) return TNetErrorRule::FileNotFound;
    return TNetErrorRule::Other;
}

QString LanHint(const QString& host) {
    return Format(u"，请检查网络连接是否正常、远程服务器%s是否开启", {host});
}

QString NetErrorText(const Exception& e, TNetErrorRule rule, const QString& host, int port,
                     const QString& netHint, int readTimeout, int connectTimeout) {
    const QString portHint = Format(u"，请检查远程服务器%s端口%d是否正常运行", {host, port});
    switch (rule) {
        case TNetErrorRule::HostNotFound:
            return Format(u"错误1101，主机“%s”没找到", {host}) + netHint;
        case TNetErrorRule::Refused:
            return QStringLiteral("错误1061，连接被拒绝") + portHint;
        case TNetErrorRule::ConnectTimeout:
            // Timeouts are given in milliseconds and shown as whole seconds; for example, 1500
            // shows 1.
            return QStringLiteral("错误1060，连接超时(") + QString::number(connectTimeout / 1000) +
                   QStringLiteral("秒)") + netHint;
        case TNetErrorRule::Reset:
            return QStringLiteral("错误1054，对方断开连接") + portHint;
        case TNetErrorRule::ReadTimeout:
            return QStringLiteral("错误2901，接收数据超时(") + QString::number(readTimeout / 1000) +
                   QStringLiteral("秒)") + netHint;
        case TNetErrorRule::FileNotFound:
            return QStringLiteral("错误2902，文件不存在");
        case TNetErrorRule::Other:
            break;
    }
    // Other returns the exception's own message unchanged.
    return e.Message();
}

QString TranslateNetError(const Exception& e, const QString& host, int port, int readTimeout,
                          int connectTimeout) {
    // A host with a dot gets the internet hint, and any other host gets the LAN hint naming it.
    const QString netHint =
        host.contains(u'.') ? QStringLiteral("，请检查互联网连接是否正常") : LanHint(host);
    const TNetErrorRule rule = NetErrorRule(e, true);
    // Rules declared up to Reset in the enum set the flag; read timeouts, missing files and other
    // errors do not.
    if (rule <= TNetErrorRule::Reset) networkErrorFlag = true;
    return NetErrorText(e, rule, host, port, netHint, readTimeout, connectTimeout);
}

bool TakeNetworkErrorFlag() {
    return networkErrorFlag.exchange(false);
}

}  // namespace yb
