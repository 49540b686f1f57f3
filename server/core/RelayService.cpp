/*
 * Implements each TRelayService override as a forward to its matching TRelayHandlers slot.
 */
#include "server/core/RelayService.h"

#include "server/core/ServerError.h"

namespace yb {

QString NotImplementedText(const char* method) {
    return QStringLiteral("服务器未实现方法 %1").arg(QLatin1String(method));
}

// Keeps only the name of each (Dir, Name, Type) parameter entry. This turns the method's parameter
// list into the argument list of the slot call below, so every argument is forwarded in order.
#define YB_RELAY_ARG_NAME(Dir, Name, Type) Name
#define YB_RELAY_SERVICE_FORWARD(Method, Result, ...)                                     \
    YB_RELAY_VALUE(Result) TRelayService::Method YB_RELAY_SIGNATURE(__VA_ARGS__) {        \
        if (!handlers_.Method) throw EServerError(NotImplementedText(#Method));           \
        return handlers_.Method(YB_RELAY_FOR_EACH_COMMA(YB_RELAY_ARG_NAME, __VA_ARGS__)); \
    }
YB_RELAY_METHODS(YB_RELAY_SERVICE_FORWARD)
#undef YB_RELAY_SERVICE_FORWARD
#undef YB_RELAY_ARG_NAME

}  // namespace yb
