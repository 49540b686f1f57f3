#include "lib/mivra/mvROClient.h"

#include "platform/remoting/HttpChannel.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModulePath.h"

#include <QDir>

namespace yb {

namespace {

std::shared_ptr<ITransportChannel> configuredHttpChannel() {
    auto channel = std::make_shared<THttpChannel>();
    const TIniFile ini(QDir(LibraryFolder()).filePath(QStringLiteral("mvServer.ini")));
    // Values of 0 or less keep the channel's defaults.
    channel->SetConnectTimeout(ini.ReadInteger(u"System", u"RelayConnectTimeout", 0));
    channel->SetReadTimeout(ini.ReadInteger(u"System", u"RelayReadTimeout", 0));
    return channel;
}

}  // namespace

TmvROClient::TmvROClient() : TmvROClient(configuredHttpChannel()) {}

TmvROClient::TmvROClient(std::shared_ptr<ITransportChannel> channel)
    : message_(std::make_shared<TBinMessage>()), channel_(std::move(channel)) {
    message_->SetUseCompression(true);
}

TmvROClient::~TmvROClient() {
    // A proxy still held elsewhere must not call back into this object.
    if (service_) service_->SetOnError({});
    service_.reset();
    message_.reset();
    channel_.reset();
}

std::shared_ptr<TmvROProxy> TmvROClient::GetService(const QString& host, int port) {
    if (!service_) {
        service_ = ProxyClass()(message_, channel_);
        service_->SetOnError([this](const Exception& e) { HandleError(e); });
    }
    host_ = host;
    port_ = port;
    channel_->SetTargetUrl(Format(u"http://%s:%d/bin", {host, port}));
    return service_;
}

std::shared_ptr<TmvROProxy> TmvROClient::GetService() {
    return GetService(host_, port_);
}

void TmvROClient::HandleError(const Exception& e) const {
    throw Exception(TranslateError(e));
}

QString TmvROClient::TranslateError(const Exception& e) const {
    const QString& msg = e.Message();
    // Server exceptions and local faults keep their text, whatever numbers it contains.
    if (!dynamic_cast<const ETransportError*>(&e)) return msg;

    const QString className = QString::fromLatin1(e.ClassName());
    const QString netHint = Format(u"，请检查网络连接是否正常、远程服务器%s是否开启", {host_});
    const QString portHint = Format(u"，请检查远程服务器%s端口%d是否正常运行", {host_, port_});
    if (msg.contains(u"11001")) return Format(u"错误1101，主机“%s”没找到", {host_}) + netHint;
    if (msg.contains(u"10061")) return QStringLiteral("错误1061，连接被拒绝") + portHint;
    if (msg.contains(u"10060") || className == u"EIdConnectTimeout") {
        return QStringLiteral("错误1060，连接超时(") + QString::number(GetConnectTimeout() / 1000) +
               QStringLiteral("秒)") + netHint;
    }
    if (msg.contains(u"10054")) return QStringLiteral("错误1054，对方断开连接") + portHint;
    if (className == u"EIdReadTimeout") {
        return QStringLiteral("错误2901，接收数据超时(") +
               QString::number(GetReadTimeout() / 1000) + QStringLiteral("秒)") + netHint;
    }
    if (msg.contains(u"HTTP/1.1 404 ")) return QStringLiteral("错误2902，文件不存在");
    return msg;
}

int TmvROClient::GetConnectTimeout() const {
    return channel_->ConnectTimeout();
}
int TmvROClient::GetReadTimeout() const {
    return channel_->ReadTimeout();
}

}  // namespace yb
