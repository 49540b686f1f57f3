#pragma once

#include "protocol/ybRelayIntf.h"

#include <functional>

namespace yb {

// One slot per relay method, with the method's own signature, expanded from the relay
// table. A family of methods fills its slots in a file of its own
// (`Register...Methods(TRelayHandlers&, TServerContext&)`, listed in RelayFamilies.cpp);
// the dispatcher and this header never change when a family is added.
struct TRelayHandlers {
#define YB_RELAY_HANDLER_SLOT(Method, Result, ...) \
    std::function<YB_RELAY_VALUE(Result) YB_RELAY_SIGNATURE(__VA_ARGS__)> Method;
    YB_RELAY_METHODS(YB_RELAY_HANDLER_SLOT)
#undef YB_RELAY_HANDLER_SLOT
};

// The server's relay interface: every method calls its slot; a method whose slot is empty
// raises EServerError naming the method.
class TRelayService final : public IybRService {
public:
    explicit TRelayService(TRelayHandlers handlers) : handlers_(std::move(handlers)) {}

#define YB_RELAY_SERVICE_OVERRIDE(Method, Result, ...) \
    YB_RELAY_VALUE(Result) Method YB_RELAY_SIGNATURE(__VA_ARGS__) override;
    YB_RELAY_METHODS(YB_RELAY_SERVICE_OVERRIDE)
#undef YB_RELAY_SERVICE_OVERRIDE

private:
    TRelayHandlers handlers_;
};

// The text of the exception that a method without a body answers.
QString NotImplementedText(const char* method);

}  // namespace yb
