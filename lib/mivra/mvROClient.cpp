/*
 * Builds the relay client and turns its transport failures into user texts. The default
 * constructor reads the relay time-outs from mvServer.ini in the library's folder into a new HTTP
 * channel, then delegates to the channel constructor, which pairs that channel with a compressing
 * binary message. GetService creates the proxy once through the subclass's ProxyClass, routes the
 * proxy's errors to HandleError and retargets the channel on every call. HandleError rethrows with
 * the text from TranslateError, which also reports the host, port and the channel's current
 * time-outs.
 */
#include "lib/mivra/mvROClient.h"

#include "lib/mivra/mvHTTPUtils.h"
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
        // ProxyClass is virtual, so this must not run from the constructor; the first GetService
        // call is the earliest point where the subclass's factory is reachable.
        service_ = ProxyClass()(message_, channel_);
        service_->SetOnError([this](const Exception& e) { HandleError(e); });
    }
    host_ = host;
    port_ = port;
    channel_->SetTargetUrl(Format(u"http://%s:%d/bin", {host, port}));
    return service_;
}

std::shared_ptr<TmvROProxy> TmvROClient::GetService() {
    // Reuses the host and port from the last GetService(host, port) or from SetHost and SetPort;
    // before either, the host is empty and the port is 0.
    return GetService(host_, port_);
}

void TmvROClient::HandleError(const Exception& e) const {
    throw Exception(TranslateError(e));
}

QString TmvROClient::TranslateError(const Exception& e) const {
    // Server exceptions and local faults keep their text, whatever numbers it contains.
    return NetErrorText(e, NetErrorRule(e, false), host_, port_, LanHint(host_), GetReadTimeout(),
                        GetConnectTimeout());
}

int TmvROClient::GetConnectTimeout() const {
    return channel_->ConnectTimeout();
}
int TmvROClient::GetReadTimeout() const {
    return channel_->ReadTimeout();
}

}  // namespace yb
