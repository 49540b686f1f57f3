#pragma once

// The server's side of the relay interface: the slots the method families fill (TRelayHandlers),
// the binder they fill them with (TRelayBinder), and the service that calls each method's slot.
// Every *Methods.cpp, RelayFamilies, the in-process tests and the relay fuzzer use it.

#include "protocol/ybRelayIntf.h"

#include <functional>
#include <tuple>
#include <type_traits>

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

class TServerContext;

// Fills relay slots with named functions, a family's table of its methods:
//     const TRelayBinder bind(context);
//     bind(handlers.ybAccVerify, ybAccVerify);
// Each function takes the context, then the family's own `State` (as given here, e.g. its
// store), then the method's parameters exactly: a function whose parameters differ from the
// method's does not compile.
template <typename... State>
class TRelayBinder {
public:
    explicit TRelayBinder(TServerContext& context, State... state)
        : context_(&context), state_(std::move(state)...) {}

    template <typename Result, typename... Params>
    void operator()(std::function<Result(Params...)>& slot,
                    std::type_identity_t<Result (*)(TServerContext&, const State&..., Params...)>
                        method) const {
        slot = [method, context = context_, state = state_](Params... params) -> Result {
            return std::apply(
                [&](const State&... own) -> Result {
                    return method(*context, own..., std::forward<Params>(params)...);
                },
                state);
        };
    }

private:
    TServerContext* context_;
    std::tuple<State...> state_;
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
