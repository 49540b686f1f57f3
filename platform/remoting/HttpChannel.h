#pragma once

#include "platform/remoting/TransportChannel.h"

#include <memory>

namespace yb {

// HTTP POST of the relay message through libcurl. One connection handle per channel, so
// that successive calls reuse the kept-alive connection. No proxy is ever used (the relay
// is local); host names resolve to IPv4 only ("LocalHost" is 127.0.0.1).
class THttpChannel final : public ITransportChannel {
public:
    static constexpr int DefaultConnectTimeout = 5'000;
    static constexpr int DefaultReadTimeout = 60'000;

    THttpChannel();
    ~THttpChannel() override;
    THttpChannel(const THttpChannel&) = delete;
    THttpChannel& operator=(const THttpChannel&) = delete;

    QByteArray Dispatch(const QByteArray& request) override;

    QString TargetUrl() const override;
    void SetTargetUrl(const QString& url) override;
    int ConnectTimeout() const override;
    // Values of zero or less restore the default.
    void SetConnectTimeout(int msecs) override;
    int ReadTimeout() const override;
    void SetReadTimeout(int msecs) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace yb
