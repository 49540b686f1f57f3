#pragma once

// Owner of the relay's message and HTTP channel and of the one cached service proxy, and
// the translation of transport failures into the texts the user sees.

#include "lib/mivra/mvROProxy.h"

#include <QString>

#include <memory>

namespace yb {

class TmvROClient {
public:
    // The proxy to create: the class's "virtual constructor".
    using TProxyClass = std::shared_ptr<TmvROProxy> (*)(std::shared_ptr<TBinMessage>,
                                                        std::shared_ptr<ITransportChannel>);

    // A compressing binary message and an HTTP channel whose time-outs come from the keys
    // RelayConnectTimeout and RelayReadTimeout (milliseconds) of section "System" of
    // mvServer.ini in the library's folder, else 5 s and 60 s.
    TmvROClient();
    // With a given channel (tests); the time-outs are the channel's.
    explicit TmvROClient(std::shared_ptr<ITransportChannel> channel);
    virtual ~TmvROClient();
    TmvROClient(const TmvROClient&) = delete;
    TmvROClient& operator=(const TmvROClient&) = delete;

    // The cached proxy (created on the first call), with the channel pointed at
    // "http://<host>:<port>/bin"; the URL is set on every call.
    std::shared_ptr<TmvROProxy> GetService(const QString& host, int port);
    std::shared_ptr<TmvROProxy> GetService();

    const QString& Host() const { return host_; }
    void SetHost(const QString& host) { host_ = host; }
    int Port() const { return port_; }
    void SetPort(int port) { port_ = port; }

    // Raises a plain Exception with the translated text.
    [[noreturn]] void HandleError(const Exception& e) const;
    // The user's text for a failed call. Transport failures follow the numbered rules;
    // anything else (a server exception included) keeps its own text.
    QString TranslateError(const Exception& e) const;

    int GetConnectTimeout() const;
    int GetReadTimeout() const;
    const std::shared_ptr<TBinMessage>& Message() const { return message_; }
    const std::shared_ptr<ITransportChannel>& Channel() const { return channel_; }

protected:
    virtual TProxyClass ProxyClass() const = 0;

private:
    std::shared_ptr<TBinMessage> message_;
    std::shared_ptr<ITransportChannel> channel_;
    std::shared_ptr<TmvROProxy> service_;
    QString host_;
    int port_ = 0;
};

}  // namespace yb
