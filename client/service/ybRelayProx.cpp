/*
 * Defines the client proxy of the relay interface: Create makes one proxy bound to a message and a
 * transport channel, and every interface method is generated by expanding YB_RELAY_METHODS with
 * YB_PROXY_DEFINE. Each generated method opens a TROCall named after the relay library and the
 * method, writes its in and var parameters, and dispatches the call. It then reads "Result"
 * (unless the method has none) and then the var and out parameters. The Dir token of each
 * parameter picks the In, Var or Out variant of the write and read macros by token pasting.
 */
#include "client/service/ybRelayProx.h"

namespace yb {

std::shared_ptr<TmvROProxy> TybRServiceProxy::Create(std::shared_ptr<TBinMessage> message,
                                                     std::shared_ptr<ITransportChannel> channel) {
    // The message and channel are moved into the proxy, which keeps them through its TmvROProxy
    // base for every later call.
    return std::make_shared<TybRServiceProxy>(std::move(message), std::move(channel));
}

QByteArray TybRServiceProxy::GetInterfaceName() const {
    return RelayInterfaceName;
}

namespace {

// An out parameter of text or packet type is emptied before the call, so that an answer
// that leaves it out can't hand back the caller's old value.
template <typename T>
void clearOut(T&) {}
inline void clearOut(QString& v) {
    v.clear();
}
inline void clearOut(QVariant& v) {
    v = QVariant();
}

}  // namespace

// In parameters are only written, Var parameters are written and read back, and Out parameters are
// cleared before the call and read back after it.
#define YB_PROXY_WRITE(Dir, Name, Type) YB_PROXY_WRITE_##Dir(Name, Type)
#define YB_PROXY_WRITE_In(Name, Type) \
    call.Write(#Name, WireType(TRelayType::Type), ToWire(Name), WireFlags(TRelayType::Type));
#define YB_PROXY_WRITE_Var YB_PROXY_WRITE_In
#define YB_PROXY_WRITE_Out(Name, Type) clearOut(Name);
#define YB_PROXY_READ(Dir, Name, Type) YB_PROXY_READ_##Dir(Name, Type)
#define YB_PROXY_READ_In(Name, Type)
#define YB_PROXY_READ_Var(Name, Type) \
    FromWire(call.Read(#Name, WireType(TRelayType::Type), WireFlags(TRelayType::Type)), Name);
#define YB_PROXY_READ_Out YB_PROXY_READ_Var
#define YB_PROXY_RESULT_None
// The result is value-initialised and then filled by FromWire from the answer's "Result" entry,
// read with the wire type and flags of its relay type.
#define YB_PROXY_RESULT_VALUE(Type) \
    YB_RELAY_VALUE(Type) result{};  \
    FromWire(call.Read("Result", WireType(TRelayType::Type), WireFlags(TRelayType::Type)), result);
#define YB_PROXY_RESULT_WideString YB_PROXY_RESULT_VALUE(WideString)
#define YB_PROXY_RESULT_String YB_PROXY_RESULT_VALUE(String)
#define YB_PROXY_RESULT_Integer YB_PROXY_RESULT_VALUE(Integer)
#define YB_PROXY_RESULT_Double YB_PROXY_RESULT_VALUE(Double)
#define YB_PROXY_RESULT_DateTime YB_PROXY_RESULT_VALUE(DateTime)
#define YB_PROXY_RESULT_Boolean YB_PROXY_RESULT_VALUE(Boolean)
#define YB_PROXY_RESULT_Variant YB_PROXY_RESULT_VALUE(Variant)
#define YB_PROXY_RETURN_None
#define YB_PROXY_RETURN_WideString return result;
#define YB_PROXY_RETURN_String return result;
#define YB_PROXY_RETURN_Integer return result;
#define YB_PROXY_RETURN_Double return result;
#define YB_PROXY_RETURN_DateTime return result;
#define YB_PROXY_RETURN_Boolean return result;
#define YB_PROXY_RETURN_Variant return result;

// Request: in and var parameters in declaration order. Answer: "Result" first, then the
// var and out parameters.
#define YB_PROXY_DEFINE(Method, Result, ...)                                          \
    YB_RELAY_VALUE(Result) TybRServiceProxy::Method YB_RELAY_SIGNATURE(__VA_ARGS__) { \
        TROCall call(*this, RelayLibraryName, #Method);                               \
        YB_RELAY_FOR_EACH(YB_PROXY_WRITE, __VA_ARGS__)                                \
        call.Dispatch();                                                              \
        YB_PROXY_RESULT_##Result YB_RELAY_FOR_EACH(YB_PROXY_READ, __VA_ARGS__)        \
            YB_PROXY_RETURN_##Result                                                  \
    }
// Every method of the relay interface is defined here, one request and one answer each.
YB_RELAY_METHODS(YB_PROXY_DEFINE)

}  // namespace yb
