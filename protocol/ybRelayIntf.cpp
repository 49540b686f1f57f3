/*
 * Turns the relay method table into static metadata and into one dispatch function per method,
 * then routes decoded requests to those functions. HandleRelayRequest checks the message kind,
 * library and interface, and looks the method name up in a hash of dispatch functions. The chosen
 * function reads the In and Var parameters, calls the target, and writes the result and the Var
 * and Out parameters into the answer. A yb::Exception or std::exception thrown on that path
 * becomes an exception answer and is reported through TRelayOutcome.
 */
#include "protocol/ybRelayIntf.h"

#include "platform/win/Variants.h"

#include <QHash>

namespace yb {

namespace {

// ---- The table as data ----

#define YB_RELAY_PARAM_INFO(Dir, Name, Type) \
    TRelayParamInfo{TRelayDir::Dir, #Name, TRelayType::Type},
// Each list ends with a sentinel so that a method without parameters still has an array.
#define YB_RELAY_PARAM_ARRAY(Method, Result, ...)                    \
    constexpr TRelayParamInfo Method##Params[] = {YB_RELAY_FOR_EACH( \
        YB_RELAY_PARAM_INFO, __VA_ARGS__){TRelayDir::In, nullptr, TRelayType::None}};
// Expands to one constexpr MethodParams array per table entry. The trailing sentinel keeps the
// array non-empty for a method without parameters, because a zero-length array is not valid C++.
// The spans in kMethods drop the sentinel again with the size minus one.
YB_RELAY_METHODS(YB_RELAY_PARAM_ARRAY)

#define YB_RELAY_METHOD_INFO(Method, Result, ...) \
    TRelayMethodInfo{                             \
        #Method, TRelayType::Result,              \
        std::span<const TRelayParamInfo>(Method##Params, std::size(Method##Params) - 1)},
constexpr TRelayMethodInfo kMethods[] = {YB_RELAY_METHODS(YB_RELAY_METHOD_INFO)};

// ---- The dispatcher: one function per method ----

#define YB_DISPATCH_LOCAL(Dir, Name, Type) \
    YB_RELAY_VALUE(Type) p_##Name{};       \
    YB_DISPATCH_LOAD_##Dir(Name, Type)
// In and Var parameters are read by name with the wire type and flags of their relay type, so a
// DateTime is read as a Double flagged roDateTime. An Out parameter is not read and keeps its
// value-initialized start (empty text, 0, false, an Empty variant).
#define YB_DISPATCH_LOAD_In(Name, Type)                                                    \
    FromWire(request.Read(#Name, WireType(TRelayType::Type), WireFlags(TRelayType::Type)), \
             p_##Name);
#define YB_DISPATCH_LOAD_Var YB_DISPATCH_LOAD_In
#define YB_DISPATCH_LOAD_Out(Name, Type)
#define YB_DISPATCH_ARG(Dir, Name, Type) p_##Name
#define YB_DISPATCH_STORE(Dir, Name, Type) YB_DISPATCH_STORE_##Dir(Name, Type)
#define YB_DISPATCH_STORE_In(Name, Type)
#define YB_DISPATCH_STORE_Var(Name, Type) \
    answer.Write(#Name, WireType(TRelayType::Type), ToWire(p_##Name), WireFlags(TRelayType::Type));
#define YB_DISPATCH_STORE_Out YB_DISPATCH_STORE_Var
// A method without a result just runs. For the others, "Result" is written before any Var or Out
// parameter, because the result step comes first in each dispatch function.
#define YB_DISPATCH_RESULT_None invoke();
#define YB_DISPATCH_RESULT_VALUE(Type)                                   \
    answer.Write("Result", WireType(TRelayType::Type), ToWire(invoke()), \
                 WireFlags(TRelayType::Type));
#define YB_DISPATCH_RESULT_WideString YB_DISPATCH_RESULT_VALUE(WideString)
#define YB_DISPATCH_RESULT_String YB_DISPATCH_RESULT_VALUE(String)
#define YB_DISPATCH_RESULT_Integer YB_DISPATCH_RESULT_VALUE(Integer)
#define YB_DISPATCH_RESULT_Double YB_DISPATCH_RESULT_VALUE(Double)
#define YB_DISPATCH_RESULT_DateTime YB_DISPATCH_RESULT_VALUE(DateTime)
#define YB_DISPATCH_RESULT_Boolean YB_DISPATCH_RESULT_VALUE(Boolean)
#define YB_DISPATCH_RESULT_Variant YB_DISPATCH_RESULT_VALUE(Variant)

// The casts to void silence unused-parameter warnings in methods that read or write nothing. If
// the target throws, control leaves during invoke(), so neither "Result" nor any parameter is
// written back.
#define YB_DISPATCH_FUNCTION(Method, Result, ...)                                                  \
    void dispatch_##Method(IybRService& target, const TBinMessage& request, TBinMessage& answer) { \
        (void)request;                                                                             \
        (void)answer;                                                                              \
        YB_RELAY_FOR_EACH(YB_DISPATCH_LOCAL, __VA_ARGS__)                                          \
        auto invoke = [&] {                                                                        \
            return target.Method(YB_RELAY_FOR_EACH_COMMA(YB_DISPATCH_ARG, __VA_ARGS__));           \
        };                                                                                         \
        YB_DISPATCH_RESULT_##Result YB_RELAY_FOR_EACH(YB_DISPATCH_STORE, __VA_ARGS__)              \
    }
YB_RELAY_METHODS(YB_DISPATCH_FUNCTION)

using TDispatchFunction = void (*)(IybRService&, const TBinMessage&, TBinMessage&);

// Built once, on first use, by the thread-safe initialization of a function-local static. Keys are
// the exact name bytes, so lookup is case-sensitive.
const QHash<QByteArray, TDispatchFunction>& dispatchTable() {
#define YB_DISPATCH_ENTRY(Method, Result, ...) {QByteArrayLiteral(#Method), &dispatch_##Method},
    static const QHash<QByteArray, TDispatchFunction> table{YB_RELAY_METHODS(YB_DISPATCH_ENTRY)};
    return table;
}

}  // namespace

std::span<const TRelayMethodInfo> RelayMethods() {
    return kMethods;
}

const TRelayMethodInfo* FindRelayMethod(QByteArrayView name) {
    for (const TRelayMethodInfo& m : kMethods) {
        if (name == QByteArrayView(m.Name)) return &m;
    }
    return nullptr;
}

// DateTime travels as a Double, told apart only by the flag from WireFlags. Variant and None,
// which is never written, fall through to the Variant wire type.
TROType WireType(TRelayType type) {
    switch (type) {
        case TRelayType::WideString:
            return TROType::WideString;
        case TRelayType::String:
            return TROType::String;
        case TRelayType::Integer:
            return TROType::Integer;
        case TRelayType::Double:
        case TRelayType::DateTime:
            return TROType::Double;
        case TRelayType::Boolean:
            return TROType::Boolean;
        case TRelayType::None:
        case TRelayType::Variant:
            break;
    }
    return TROType::Variant;
}

std::uint8_t WireFlags(TRelayType type) {
    return type == TRelayType::DateTime ? roDateTime : 0;
}

void FromWire(const QVariant& wire, QString& v) {
    v = wire.toString();
}
void FromWire(const QVariant& wire, int& v) {
    v = wire.toInt();
}
void FromWire(const QVariant& wire, double& v) {
    v = wire.toDouble();
}
// Null or Empty gives day 0; a value that is no date raises EVariantTypeCastError.
void FromWire(const QVariant& wire, TDateTime& v) {
    v = VarToDateTime(wire);
}
void FromWire(const QVariant& wire, bool& v) {
    v = wire.toBool();
}
void FromWire(const QVariant& wire, QVariant& v) {
    v = wire;
}

// Load and the kind check run outside any try block. A malformed or non-request message therefore
// raises to the caller instead of producing an answer, and the outcome is discarded.
QByteArray HandleRelayRequest(IybRService& target, QByteArrayView bytes) {
    TBinMessage request;
    request.Load(bytes);
    if (request.Kind() != TROMessageKind::Request)
        throw EROMessageError(QStringLiteral("无效的中继消息：不是请求消息"));
    TRelayOutcome outcome;
    return HandleRelayRequest(target, request, outcome);
}

QByteArray HandleRelayRequest(IybRService& target, const TBinMessage& request,
                              TRelayOutcome& outcome) {
    TBinMessage answer;
    // The answer is compressed exactly when the request was.
    answer.SetUseCompression(request.LoadedCompressed());
    try {
        if (request.Library() != RelayLibraryName ||
            request.InterfaceName() != RelayInterfaceName) {
            throw Exception(QStringLiteral("未知的服务接口：%1.%2")
                                .arg(QString::fromLatin1(request.Library()),
                                     QString::fromLatin1(request.InterfaceName())));
        }
        const auto it = dispatchTable().constFind(request.Method());
        if (it == dispatchTable().cend()) {
            throw Exception(
                QStringLiteral("未知的方法：%1").arg(QString::fromLatin1(request.Method())));
        }
        answer.InitializeAnswer();
        (*it)(target, request, answer);
    } catch (const Exception& e) {
        // outcome is assigned only on failure. On success it keeps whatever the caller passed in,
        // so pass a default TRelayOutcome.
        outcome = {true, e.ClassName(), e.Message()};
        answer.InitializeException(outcome.ClassName, outcome.Message);
    } catch (const std::exception& e) {
        // Other standard exceptions are reported under the class name "Exception", with what()
        // decoded from the local 8-bit code page. Exceptions of any other type are not caught and
        // propagate.
        outcome = {true, "Exception", QString::fromLocal8Bit(e.what())};
        answer.InitializeException(outcome.ClassName, outcome.Message);
    }
    return answer.FinalizeAndClear();
}

}  // namespace yb
