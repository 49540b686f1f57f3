#pragma once

// A relay service for the tests, expanded from the relay table: every method records the
// in and var values it received and answers its var and out parameters and its result from
// a script. A parameter that the script doesn't name keeps the value the server got.

#include "protocol/ybRelayIntf.h"

#include <QVariantMap>

#include <functional>

namespace yb::test {

template <typename T>
T scriptedResult(const QVariant& wire) {
    T value{};
    FromWire(wire, value);
    return value;
}
template <>
inline void scriptedResult<void>(const QVariant&) {}

class TEchoService : public IybRService {
public:
    QByteArray LastMethod;
    QVariantMap Received;          // in and var parameters as the server got them
    QVariantMap Replies;           // var and out values and "Result" to answer with
    std::function<void()> Action;  // runs inside the method (e.g. to raise)
    int Calls = 0;

#define YB_ECHO_RECEIVE(Dir, Name, Type) YB_ECHO_RECEIVE_##Dir(Name)
#define YB_ECHO_RECEIVE_In(Name) Received.insert(QStringLiteral(#Name), ToWire(Name));
#define YB_ECHO_RECEIVE_Var YB_ECHO_RECEIVE_In
#define YB_ECHO_RECEIVE_Out(Name)
#define YB_ECHO_REPLY(Dir, Name, Type) YB_ECHO_REPLY_##Dir(Name)
#define YB_ECHO_REPLY_In(Name)
#define YB_ECHO_REPLY_Var(Name)                  \
    if (Replies.contains(QStringLiteral(#Name))) \
        FromWire(Replies.value(QStringLiteral(#Name)), Name);
#define YB_ECHO_REPLY_Out YB_ECHO_REPLY_Var
#define YB_ECHO_METHOD(Method, Result, ...)                                                     \
    YB_RELAY_VALUE(Result) Method YB_RELAY_SIGNATURE(__VA_ARGS__) override {                    \
        ++Calls;                                                                                \
        LastMethod = #Method;                                                                   \
        Received.clear();                                                                       \
        YB_RELAY_FOR_EACH(YB_ECHO_RECEIVE, __VA_ARGS__)                                         \
        if (Action) Action();                                                                   \
        YB_RELAY_FOR_EACH(YB_ECHO_REPLY, __VA_ARGS__)                                           \
        return scriptedResult<YB_RELAY_VALUE(Result)>(Replies.value(QStringLiteral("Result"))); \
    }
    YB_RELAY_METHODS(YB_ECHO_METHOD)
#undef YB_ECHO_METHOD
};

}  // namespace yb::test
