#pragma once

#include "platform/remoting/TransportChannel.h"

#include <cstddef>
#include <memory>

namespace yb {

// HTTP POST of the relay message through libcurl. One connection handle per channel, run by a
// multi handle of its own, so that successive calls reuse the kept-alive connection. No proxy
// is ever used (the relay is local); host names resolve to IPv4 only ("LocalHost" is
// 127.0.0.1). Each call sends the token of the server on the URL's port (RelayToken.h) when
// its file is there, and ends at the latest when the connect and read time-outs have both
// passed. A call to this machine goes out only to a server of the same user (refused
// otherwise), and polls for its answer for a moment before it sleeps.
class THttpChannel final : public ITransportChannel {
public:
    static constexpr int DefaultConnectTimeout = 5'000;
    static constexpr int DefaultReadTimeout = 60'000;
    // Answers larger than this are refused while they arrive.
    static constexpr std::size_t MaxAnswerSize = std::size_t{256} * 1024 * 1024;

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
