#pragma once

// The client proxy of the relay interface: every method of IybRService turned into one
// request and one answer (see TROCall).

#include "lib/mivra/mvROProxy.h"
#include "protocol/ybRelayIntf.h"

namespace yb {

class TybRServiceProxy final : public TmvROProxy, public IybRService {
public:
    using TmvROProxy::TmvROProxy;

    // The proxy class given to the relay client.
    static std::shared_ptr<TmvROProxy> Create(std::shared_ptr<TBinMessage> message,
                                              std::shared_ptr<ITransportChannel> channel);

    QByteArray GetInterfaceName() const override;

#define YB_RELAY_DECLARE_OVERRIDE(Method, Result, ...) \
    YB_RELAY_VALUE(Result) Method YB_RELAY_SIGNATURE(__VA_ARGS__) override;
    YB_RELAY_METHODS(YB_RELAY_DECLARE_OVERRIDE)
#undef YB_RELAY_DECLARE_OVERRIDE
};

}  // namespace yb
