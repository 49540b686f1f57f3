/*
 * Runs one relay call over the proxy's shared message and channel. TROCall writes the request
 * header with the proxy's interface name, collects the parameters, sends the finalised bytes and
 * loads the answer for Read. Failures pass through TmvROProxy::HandleException, either to the
 * installed handler or into an EROException.
 */
#include "lib/mivra/mvROProxy.h"

namespace yb {

TmvROProxy::TmvROProxy(std::shared_ptr<TBinMessage> message,
                       std::shared_ptr<ITransportChannel> channel)
    : message_(std::move(message)), channel_(std::move(channel)) {}

TmvROProxy::~TmvROProxy() = default;

void TmvROProxy::HandleException(const Exception& e) {
    if (onError_) {
        onError_(e);
        return;
    }
    throw EROException(e.Message());
}

TROCall::TROCall(TmvROProxy& proxy, QByteArray library, QByteArray method)
    : proxy_(proxy), message_(*proxy.GetMessage()) {
    message_.InitializeRequest(std::move(library), proxy.GetInterfaceName(), std::move(method));
}

TROCall::~TROCall() {
    // Runs on every exit, including after Dispatch throws, so the next call on the same proxy
    // never sees this call's parameters or answer.
    message_.Clear();
}

void TROCall::Write(QByteArray name, TROType type, const QVariant& value, std::uint8_t flags) {
    message_.Write(std::move(name), type, value, flags);
}

void TROCall::Dispatch() {
    try {
        const QByteArray answer = proxy_.GetTransportChannel()->Dispatch(message_.Finalize());
        message_.LoadAnswer(answer);
    } catch (const Exception& e) {
        proxy_.HandleException(e);
        throw;  // a handler that returns must not turn the failure into a success
    }
}

QVariant TROCall::Read(QByteArrayView name, TROType type, std::uint8_t flags) const {
    return message_.Read(name, type, flags);
}

}  // namespace yb
