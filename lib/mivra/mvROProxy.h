#pragma once

// Base of the relay service proxies: holds the message and the transport, and runs the
// one-request-one-answer call of every proxy method.

#include "platform/remoting/BinMessage.h"
#include "platform/remoting/TransportChannel.h"
#include "platform/win/SysUtils.h"

#include <functional>
#include <memory>

namespace yb {

// Raised by HandleException when no error handler is set.
YB_DECLARE_EXCEPTION(EROException, Exception);

class TmvROProxy {
public:
    // Raises the exception that the caller is to see.
    using TErrorHandler = std::function<void(const Exception&)>;

    TmvROProxy(std::shared_ptr<TBinMessage> message, std::shared_ptr<ITransportChannel> channel);
    virtual ~TmvROProxy();
    TmvROProxy(const TmvROProxy&) = delete;
    TmvROProxy& operator=(const TmvROProxy&) = delete;

    // The interface name written into every request.
    virtual QByteArray GetInterfaceName() const = 0;

    const std::shared_ptr<TBinMessage>& GetMessage() const { return message_; }
    const std::shared_ptr<ITransportChannel>& GetTransportChannel() const { return channel_; }

    void SetOnError(TErrorHandler handler) { onError_ = std::move(handler); }

    // Hands a failed dispatch to the error handler; without one raises EROException with
    // the failure's text.
    void HandleException(const Exception& e);

private:
    std::shared_ptr<TBinMessage> message_;
    std::shared_ptr<ITransportChannel> channel_;
    TErrorHandler onError_;
};

// One call of a proxy method: initialises the request, takes the in and var parameters,
// dispatches, and reads "Result" and the var and out parameters from the answer. The
// message is cleared when the call ends, whatever the outcome.
class TROCall {
public:
    TROCall(TmvROProxy& proxy, QByteArray library, QByteArray method);
    ~TROCall();
    TROCall(const TROCall&) = delete;
    TROCall& operator=(const TROCall&) = delete;

    void Write(QByteArray name, TROType type, const QVariant& value, std::uint8_t flags = 0);
    // A transport failure or a server exception goes through the proxy's HandleException;
    // the call then ends with the exception it raises.
    void Dispatch();
    QVariant Read(QByteArrayView name, TROType type, std::uint8_t flags = 0) const;

private:
    TmvROProxy& proxy_;
    TBinMessage& message_;
};

}  // namespace yb
