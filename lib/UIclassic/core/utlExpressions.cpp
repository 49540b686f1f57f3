/*
 * Builds and evaluates typed expression trees over GBK byte strings. A recursive-descent parser
 * reads one optional relational comparison, then additive chains with OR and XOR, then
 * multiplicative chains with DIV, MOD, AND, SHL and SHR, then factors. From these it builds unary,
 * binary, relational, literal, function and IF nodes, and asks each new operator node for its type
 * so that mismatched operands fail while parsing. Every node reports an ExprType and is read
 * through AsString, AsFloat, AsInteger or AsBoolean; the base readers read Float through Integer
 * and Integer through Boolean, and raise where no reading exists. Two operand types combine into
 * the earlier one in the order String, Float, Integer, Boolean, and names that are no built-in
 * function go to the caller's resolver.
 */
#include "lib/UIclassic/core/utlExpressions.h"

#include "platform/win/GbkCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace yb {

namespace {

[[noreturn]] void exprError(const QString& message) {
    throw EExpression(message);
}

[[noreturn]] void internalError(int code) {
    exprError(QStringLiteral("Internal parser error. Code %1").arg(code));
}

// A Float result: never infinite or NaN.
double checked(double value) {
    // NaN raises the invalid-operation error and an infinity raises overflow, so no Float result
    // carries either on into later arithmetic.
    if (std::isnan(value)) RaiseInvalidOp();
    if (std::isinf(value)) RaiseOverflow();
    return value;
}

double divide(double a, double b) {
    // 0/0 is an invalid operation, while any other value over 0 is a zero divide.
    if (b == 0) {
        if (a == 0) RaiseInvalidOp();
        RaiseZeroDivide();
    }
    return checked(a / b);
}

// Integer arithmetic wraps in 32 bits.
int wrap(std::uint32_t value) {
    // The arithmetic is done in unsigned 32 bits, which wraps without undefined behaviour;
    // plus(2147483647, 1) gives -2147483648.
    return static_cast<int>(value);
}
int plus(int a, int b) {
    return wrap(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
int minus(int a, int b) {
    return wrap(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
int times(int a, int b) {
    return wrap(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

void checkDivisor(int a, int b) {
    if (b == 0) RaiseDivByZero();
    // -2147483648 DIV -1 has no 32-bit result, so it raises integer overflow instead of wrapping.
    if (b == -1 && a == std::numeric_limits<int>::min()) RaiseIntOverflow();
}

// A float that must fit an Integer.
int toInteger(double value) {
    // The negated test also catches NaN, which fails both comparisons; the cast then drops any
    // fraction toward zero.
    if (!(value >= -2147483648.0 && value <= 2147483647.0)) RaiseInvalidOp();
    return static_cast<int>(value);
}

bool isLeadByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x81 && b <= 0xFE;
}

// The length of the character at `pos`: 2 for a GBK double-byte character, else 1.
qsizetype charLength(QByteArrayView text, qsizetype pos) {
    // A lead byte in the last position has no trail byte and counts as a single character.
    return isLeadByte(text[pos]) && pos + 1 < text.size() ? 2 : 1;
}

QByteArray mapAscii(QByteArrayView text, char from, char to, int shift) {
    QByteArray result(text.data(), text.size());
    // The loop steps by whole characters, because a GBK trail byte can hold an ASCII letter's
    // value and must not be changed.
    for (qsizetype i = 0; i < result.size(); i += charLength(result, i)) {
        const char c = result[i];
        if (c >= from && c <= to) result[i] = static_cast<char>(c + shift);
    }
    return result;
}

// OperatorName indexes this table by the TtlOperator value, so its entries follow the enum's
// order.
const char* const kOperatorNames[] = {
    "opNot",   "opMult", "opDivide", "opDiv", "opMod", "opAnd", "opShl", "opShr", "opPlus",
    "opMinus", "opOr",   "opXor",    "opEq",  "opNEQ", "opLT",  "opGT",  "opLTE", "opGTE",
};

bool isRelational(TtlOperator op) {
    // The range test relies on opEq through opGTE being consecutive in the enum.
    return op >= opEq && op <= opGTE;
}

}  // namespace

QString ExprTypeName(TtlExprType type) {
    static const char* const names[] = {"String", "Float", "Integer", "Boolean"};
    // The table is indexed by the enum value, so the names follow etString, etFloat, etInteger,
    // etBoolean.
    return QString::fromLatin1(names[type]);
}

QString OperatorName(TtlOperator op) {
    return QString::fromLatin1(kOperatorNames[op]);
}

// Each operand type accepts a fixed set of operators; for example Integer with opDivide gives
// Float, Integer with opLT gives Boolean, and String with opMinus raises.
TtlExprType ResultType(TtlOperator op, TtlExprType type) {
    switch (type) {
        case etString:
            if (op == opPlus) return etString;
            if (isRelational(op)) return etBoolean;
            break;
        case etFloat:
            if (op == opMult || op == opDivide || op == opPlus || op == opMinus) return etFloat;
            if (isRelational(op)) return etBoolean;
            break;
        case etInteger:
            if (op == opDivide) return etFloat;
            if (isRelational(op)) return etBoolean;
            // Integer accepts every remaining operator, NOT and the shifts included, and keeps the
            // Integer type.
            return etInteger;
        case etBoolean:
            if (op == opNot || op == opAnd || op == opOr || op == opXor || op == opEq ||
                op == opNEQ)
                return etBoolean;
            break;
    }
    exprError(QStringLiteral("Operator %1 incompatible with %2")
                  .arg(OperatorName(op), ExprTypeName(type)));
}

TtlExprType CommonType(TtlExprType left, TtlExprType right) {
    // The earlier type wins: Integer with Float gives Float, and String with any type gives
    // String.
    return left < right ? left : right;
}

// ---------------------------------------------------------------------------------------
// Reading by type

QByteArray TtlExpression::AsString() const {
    // The base reader formats the node's own type; a node whose type is String must override it,
    // or the read raises.
    switch (ExprType()) {
        case etFloat:
            return FloatToStr(AsFloat()).toLatin1();
        case etInteger:
            return QByteArray::number(AsInteger());
        case etBoolean:
            return AsBoolean() ? QByteArrayLiteral("TRUE") : QByteArrayLiteral("FALSE");
        case etString:
            break;
    }
    exprError(QStringLiteral("Cannot read %1 as String").arg(ExprTypeName(ExprType())));
}

double TtlExpression::AsFloat() const {
    const TtlExprType type = ExprType();
    // A Float read of an Integer or Boolean node goes through AsInteger, so true reads as 1.0.
    if (type == etInteger || type == etBoolean) return AsInteger();
    exprError(QStringLiteral("Cannot read %1 as Float").arg(ExprTypeName(type)));
}

int TtlExpression::AsInteger() const {
    const TtlExprType type = ExprType();
    // Boolean reads as 1 or 0; every other type raises here.
    if (type == etBoolean) return AsBoolean() ? 1 : 0;
    exprError(QStringLiteral("Cannot read %1 as integer").arg(ExprTypeName(type)));
}

bool TtlExpression::AsBoolean() const {
    // The base Boolean reader always raises, so only nodes of Boolean type that override it can be
    // read as Boolean.
    exprError(QStringLiteral("Cannot read %1 as boolean").arg(ExprTypeName(ExprType())));
}

QString TtlExpression::AsText() const {
    return fromGbk(AsString());
}

// The text is kept as GBK bytes, so lengths and positions in the string functions count bytes.
TtlStringLiteral::TtlStringLiteral(const QString& value) : value_(toGbk(value)) {}

QByteArray TtlFloatLiteral::AsString() const {
    return FloatToStr(value_).toLatin1();
}

// ---------------------------------------------------------------------------------------
// Operators

TtlUnaryOp::TtlUnaryOp(TtlOperator op, TtlExpressionPtr operand)
    : operand_(std::move(operand)), operator_(op) {
    // Only NOT, unary plus and unary minus are accepted.
    if (op != opNot && op != opPlus && op != opMinus)
        exprError(QStringLiteral("%1 is not simple unary operator").arg(OperatorName(op)));
    operandType_ = operand_->ExprType();
}

TtlExprType TtlUnaryOp::ExprType() const {
    return ResultType(operator_, operand_->ExprType());
}

double TtlUnaryOp::AsFloat() const {
    // NOT has no Float meaning of its own; the base reader reads the Integer result, which is the
    // bitwise complement.
    if (operator_ == opNot) return TtlExpression::AsFloat();
    const double value = operand_->AsFloat();
    return operator_ == opMinus ? -value : value;
}

int TtlUnaryOp::AsInteger() const {
    switch (operator_) {
        case opPlus:
            return operand_->AsInteger();
        case opMinus:
            // Negation wraps, so -(-2147483648) stays -2147483648.
            return minus(0, operand_->AsInteger());
        default:
            switch (operand_->ExprType()) {
                case etInteger:
                    // NOT of an Integer is bitwise, so NOT 0 is -1.
                    return ~operand_->AsInteger();
                case etBoolean:
                    // Read as an integer, NOT of a Boolean gives 0 for true and 1 for false.
                    return operand_->AsBoolean() ? 0 : 1;
                default:
                    internalError(6);
            }
    }
}

bool TtlUnaryOp::AsBoolean() const {
    if (operator_ == opNot && operand_->ExprType() == etBoolean) return !operand_->AsBoolean();
    return TtlExpression::AsBoolean();
}

TtlBinaryOp::TtlBinaryOp(TtlOperator op, TtlExpressionPtr left, TtlExpressionPtr right)
    : left_(std::move(left)), right_(std::move(right)), operator_(op) {
    // The accepted range runs from opMult to opXor in enum order, which takes in the additive,
    // multiplicative, bitwise and shift operators but not NOT or the relations.
    if (op < opMult || op > opXor)
        exprError(QStringLiteral("%1 is not a simple binary operator").arg(OperatorName(op)));
}

TtlExprType TtlBinaryOp::ExprType() const {
    // Operands first combine into their common type: Integer + Float is Float, and Integer /
    // Integer is Float.
    return ResultType(operator_, CommonType(left_->ExprType(), right_->ExprType()));
}

QByteArray TtlBinaryOp::AsString() const {
    // Only a String-typed node concatenates; any other type falls back to the base reader.
    if (ExprType() != etString) return TtlExpression::AsString();
    if (operator_ != opPlus) internalError(10);
    return left_->AsString() + right_->AsString();
}

double TtlBinaryOp::AsFloat() const {
    switch (ExprType()) {
        case etString:
            return 0;
        case etInteger:
            return AsInteger();
        case etBoolean:
            return AsBoolean() ? 1 : 0;
        case etFloat:
            break;
    }
    // Both sides are read as Float, so an Integer operand converts through its own readers.
    const double a = left_->AsFloat();
    const double b = right_->AsFloat();
    switch (operator_) {
        case opMult:
            return checked(a * b);
        case opDivide:
            return divide(a, b);
        case opPlus:
            return checked(a + b);
        case opMinus:
            return checked(a - b);
        default:
            internalError(11);
    }
}

int TtlBinaryOp::AsInteger() const {
    switch (ExprType()) {
        case etString:
            return 0;
        case etBoolean:
            return AsBoolean() ? 1 : 0;
        case etFloat:
            return TtlExpression::AsInteger();
        case etInteger:
            break;
    }
    const int a = left_->AsInteger();
    const int b = right_->AsInteger();
    switch (operator_) {
        case opMult:
            return times(a, b);
        case opDiv:
            checkDivisor(a, b);
            // C++ division truncates toward zero and the remainder takes the dividend's sign: -7
            // DIV 2 is -3 and -7 MOD 2 is -1.
            return a / b;
        case opMod:
            checkDivisor(a, b);
            return a % b;
        case opAnd:
            return a & b;
        case opOr:
            return a | b;
        case opXor:
            return a ^ b;
        case opShl:
            // The shift count is taken modulo 32, so 1 SHL 33 is 2.
            return wrap(static_cast<std::uint32_t>(a) << (static_cast<unsigned>(b) % 32));
        case opShr:
            // The shift is logical on the unsigned bits: -1 SHR 28 is 15.
            return wrap(static_cast<std::uint32_t>(a) >> (static_cast<unsigned>(b) % 32));
        case opPlus:
            return plus(a, b);
        case opMinus:
            return minus(a, b);
        default:
            internalError(12);
    }
}

bool TtlBinaryOp::AsBoolean() const {
    if (ExprType() != etBoolean) return TtlExpression::AsBoolean();
    switch (operator_) {
        case opAnd:
            // The C++ operators short-circuit, so the right operand is not evaluated when the left
            // already decides.
            return left_->AsBoolean() && right_->AsBoolean();
        case opOr:
            return left_->AsBoolean() || right_->AsBoolean();
        case opXor: {
            // XOR always evaluates both sides.
            const bool a = left_->AsBoolean();
            return a != right_->AsBoolean();
        }
        default:
            internalError(13);
    }
}

TtlRelationalOp::TtlRelationalOp(TtlOperator op, TtlExpressionPtr left, TtlExpressionPtr right)
    : left_(std::move(left)), right_(std::move(right)), operator_(op) {
    // Only the six comparison operators are accepted here.
    if (!isRelational(op))
        exprError(QStringLiteral("%1 is not relational operator").arg(OperatorName(op)));
}

TtlExprType TtlRelationalOp::ExprType() const {
    return ResultType(operator_, CommonType(left_->ExprType(), right_->ExprType()));
}

QByteArray TtlRelationalOp::AsString() const {
    // A comparison reads as the text TRUE or FALSE, or as 1 or 0.
    return AsBoolean() ? QByteArrayLiteral("TRUE") : QByteArrayLiteral("FALSE");
}

double TtlRelationalOp::AsFloat() const {
    return AsBoolean() ? 1 : 0;
}

int TtlRelationalOp::AsInteger() const {
    return AsBoolean() ? 1 : 0;
}

namespace {

template <class T>
bool relate(TtlOperator op, const T& a, const T& b) {
    switch (op) {
        case opEq:
            return a == b;
        case opNEQ:
            return a != b;
        case opLT:
            return a < b;
        case opGT:
            return a > b;
        case opLTE:
            return a <= b;
        default:
            // The default branch serves opGTE, the only operator the constructor still allows
            // here.
            return a >= b;
    }
}

}  // namespace

bool TtlRelationalOp::AsBoolean() const {
    // The comparison runs in the common type: an Integer against a Float compares as floats, and
    // anything against a String compares as bytes.
    switch (CommonType(left_->ExprType(), right_->ExprType())) {
        case etFloat: {
            const double a = left_->AsFloat();
            return relate(operator_, a, right_->AsFloat());
        }
        case etInteger: {
            const int a = left_->AsInteger();
            return relate(operator_, a, right_->AsInteger());
        }
        case etString: {
            // Byte-wise, case-sensitive.
            const QByteArray a = left_->AsString();
            const QByteArray b = right_->AsString();
            return relate(operator_, a, b);
        }
        case etBoolean:
            break;
    }
    // Booleans have no order, so only equality and inequality apply to them.
    if (operator_ != opEq && operator_ != opNEQ) {
        exprError(
            QStringLiteral("cannot apply %1 to boolean operands").arg(OperatorName(operator_)));
    }
    const bool a = left_->AsBoolean();
    return relate(operator_, a, right_->AsBoolean());
}

// ---------------------------------------------------------------------------------------
// Functions

TtlFunction::TtlFunction(std::unique_ptr<TtlParameterList> parameters)
    : parameters_(std::move(parameters)) {}

int TtlFunction::ParameterCount() const {
    // A name written without parentheses has no parameter list and counts as having 0 parameters.
    return parameters_ ? static_cast<int>(parameters_->size()) : 0;
}

const TtlExpression& TtlFunction::Param(int index) const {
    // An index outside 0..ParameterCount()-1 goes to ListIndexError.
    if (index < 0 || index >= ParameterCount()) ListIndexError(index);
    return *(*parameters_)[static_cast<std::size_t>(index)];
}

void TtlFunction::CheckParameters(const char* name, int count, bool stringsAllowed) const {
    bool ok = ParameterCount() == count;
    // When strings are not allowed, each parameter must be of a non-String type; a wrong count
    // fails before any type is looked at.
    for (int i = 0; ok && !stringsAllowed && i < count; ++i)
        ok = Param(i).ExprType() != etString;
    if (!ok) exprError(QStringLiteral("Invalid parameter to %1").arg(QLatin1String(name)));
}

// ---- type casts

TtlTypeCast::TtlTypeCast(std::unique_ptr<TtlParameterList> parameters, TtlExprType type)
    : TtlFunction(std::move(parameters)), type_(type) {
    check();
}

void TtlTypeCast::check() const {
    static const char* const names[] = {"STRING", "FLOAT", "INTEGER", "BOOLEAN"};
    // A cast needs at least one parameter; any further parameters are never read.
    if (ParameterCount() < 1)
        exprError(QStringLiteral("Invalid parameter to %1").arg(QLatin1String(names[type_])));
}

QByteArray TtlTypeCast::AsString() const {
    // The parameter count is checked again on every read, not only at construction.
    check();
    return Param(0).AsString();
}

double TtlTypeCast::AsFloat() const {
    check();
    // The cast reads its parameter through the requested reader, so the parameter node's own
    // conversions decide the result.
    return Param(0).AsFloat();
}

int TtlTypeCast::AsInteger() const {
    check();
    return Param(0).AsInteger();
}

bool TtlTypeCast::AsBoolean() const {
    check();
    return Param(0).AsBoolean();
}

// ---- math

namespace {

const char* const kMathNames[] = {"TRUNC", "ROUND", "ABS", "ARCTAN", "COS", "EXP",  "FRAC",
                                  "INT",   "LN",    "PI",  "SIN",    "SQR", "SQRT", "POWER"};

double logarithm(double x) {
    // A negative argument is an invalid operation and 0 a zero divide, the same errors division
    // raises.
    if (x < 0) RaiseInvalidOp();
    if (x == 0) RaiseZeroDivide();
    return std::log(x);
}

}  // namespace

TtlMathExpression::TtlMathExpression(std::unique_ptr<TtlParameterList> parameters,
                                     TtlMathFunction function)
    : TtlFunction(std::move(parameters)), function_(function) {
    check();
}

void TtlMathExpression::check() const {
    // PI skips every parameter check, so parameters written after PI are accepted and ignored.
    if (function_ == mfPi) return;
    // POWER takes two parameters, every other math function one, and none accepts a String.
    CheckParameters(kMathNames[function_], function_ == mfPower ? 2 : 1, false);
}

TtlExprType TtlMathExpression::ExprType() const {
    return function_ == mfTrunc || function_ == mfRound ? etInteger : etFloat;
}

double TtlMathExpression::AsFloat() const {
    check();
    if (function_ == mfPi) return 3.141592653589793;
    // TRUNC and ROUND are Integer-typed, so a Float read goes through their Integer result.
    if (function_ == mfTrunc || function_ == mfRound) return TtlExpression::AsFloat();
    const double x = Param(0).AsFloat();
    switch (function_) {
        case mfAbs:
            return std::fabs(x);
        case mfArcTan:
            return std::atan(x);
        case mfCos:
            return std::cos(x);
        case mfExp:
            return checked(std::exp(x));
        case mfFrac:
            // FRAC keeps the sign: FRAC(-2.5) is -0.5.
            return x - std::trunc(x);
        case mfInt:
            return std::trunc(x);
        case mfLn:
            return logarithm(x);
        case mfSin:
            return std::sin(x);
        case mfSqr:
            return checked(x * x);
        case mfSqrt:
            if (x < 0) RaiseInvalidOp();
            return std::sqrt(x);
        case mfPower:
            // The power is computed as exp(y · ln x), so the base must be positive: POWER(2, 10)
            // is about 1024, POWER(0, y) raises zero divide and a negative base raises invalid
            // operation.
            return checked(std::exp(Param(1).AsFloat() * logarithm(x)));
        default:
            internalError(11);
    }
}

int TtlMathExpression::AsInteger() const {
    check();
    switch (function_) {
        case mfTrunc:
            return toInteger(std::trunc(Param(0).AsFloat()));
        case mfRound:
            // Halves go to the even neighbour.
            return toInteger(std::nearbyint(Param(0).AsFloat()));
        case mfAbs: {
            const int x = Param(0).AsInteger();
            // The absolute value wraps, so ABS(-2147483648) stays negative.
            return x < 0 ? minus(0, x) : x;
        }
        default:
            return TtlExpression::AsInteger();
    }
}

// ---- strings

namespace {

const char* const kStringNames[] = {"UPPER", "LOWER", "COPY", "POS", "LENGTH"};

// The 1-based byte position of `sub` in `text`, found only where a character starts.
int position(QByteArrayView sub, QByteArrayView text) {
    // An empty search text is reported as not found.
    if (sub.isEmpty()) return 0;
    // A match is tried only where a character starts, so a hit that would begin on a trail byte is
    // skipped; the result counts bytes.
    for (qsizetype i = 0; i + sub.size() <= text.size(); i += charLength(text, i)) {
        if (std::memcmp(text.data() + i, sub.data(), static_cast<std::size_t>(sub.size())) == 0)
            return static_cast<int>(i + 1);
    }
    return 0;
}

}  // namespace

TtlStringExpression::TtlStringExpression(std::unique_ptr<TtlParameterList> parameters,
                                         TtlStringFunction function)
    : TtlFunction(std::move(parameters)), function_(function) {
    check();
}

void TtlStringExpression::check() const {
    // The counts are indexed by function: UPPER 1, LOWER 1, COPY 3, POS 2, LENGTH 1.
    const int counts[] = {1, 1, 3, 2, 1};
    bool ok = ParameterCount() == counts[function_];
    if (ok && function_ == sfCopy) {
        for (int i = 1; i < 3; ++i) {
            const TtlExprType type = Param(i).ExprType();
            // COPY's start and count must be Integer or Boolean; its text may be of any type.
            ok = ok && (type == etInteger || type == etBoolean);
        }
    }
    if (!ok) {
        exprError(
            QStringLiteral("Invalid parameter to %1").arg(QLatin1String(kStringNames[function_])));
    }
}

TtlExprType TtlStringExpression::ExprType() const {
    return function_ == sfPos || function_ == sfLength ? etInteger : etString;
}

QByteArray TtlStringExpression::AsString() const {
    check();
    switch (function_) {
        case sfUpper:
            return ExprUpperCase(Param(0).AsString());
        case sfLower:
            return ExprLowerCase(Param(0).AsString());
        case sfCopy: {
            const QByteArray text = Param(0).AsString();
            // Start and count are in bytes; a start below 1 counts as 1 and one past the end gives
            // an empty text.
            const qint64 start = std::max<qint64>(Param(1).AsInteger(), 1);
            if (start > text.size()) return {};
            const qint64 count =
                std::clamp<qint64>(Param(2).AsInteger(), 0, text.size() - start + 1);
            return text.mid(start - 1, count);
        }
        default:
            return TtlExpression::AsString();
    }
}

double TtlStringExpression::AsFloat() const {
    check();
    return TtlExpression::AsFloat();
}

int TtlStringExpression::AsInteger() const {
    check();
    switch (function_) {
        case sfPos:
            // The first parameter is the text searched for and the second the text searched in:
            // POS('C', 'ABC') is 3.
            return position(Param(0).AsString(), Param(1).AsString());
        case sfLength:
            // LENGTH counts bytes, so a GBK double-byte character counts 2.
            return static_cast<int>(Param(0).AsString().size());
        default:
            return TtlExpression::AsInteger();
    }
}

// ---- IF

TtlConditional::TtlConditional(std::unique_ptr<TtlParameterList> parameters)
    : TtlFunction(std::move(parameters)) {
    check();
}

void TtlConditional::check() const {
    // IF needs exactly three parameters, and the first must be Boolean-typed.
    if (ParameterCount() != 3 || Param(0).ExprType() != etBoolean)
        exprError(QStringLiteral("Invalid parameters to If"));
}

const TtlExpression& TtlConditional::chosen() const {
    check();
    // Only the chosen branch is evaluated.
    return Param(0).AsBoolean() ? Param(1) : Param(2);
}

QByteArray TtlConditional::AsString() const {
    return chosen().AsString();
}

double TtlConditional::AsFloat() const {
    return chosen().AsFloat();
}

int TtlConditional::AsInteger() const {
    return chosen().AsInteger();
}

bool TtlConditional::AsBoolean() const {
    return chosen().AsBoolean();
}

TtlExprType TtlConditional::ExprType() const {
    // The type is that of the chosen branch, so asking for it evaluates the condition, and the two
    // branches may differ in type.
    return chosen().ExprType();
}

// ---------------------------------------------------------------------------------------
// Lexical rules

qsizetype ScanExprWord(QByteArrayView text, qsizetype pos) {
    // A word runs over GBK character pairs, digits and every byte above 64, so "Price*2" ends its
    // first word at "*".
    while (pos < text.size()) {
        const char c = text[pos];
        if (isLeadByte(c) && pos + 1 < text.size()) {
            pos += 2;
        } else if (IsExprDigit(c) || static_cast<unsigned char>(c) > 64) {
            ++pos;
        } else {
            break;
        }
    }
    return pos;
}

QByteArray ExprUpperCase(QByteArrayView text) {
    // Only ASCII letters change case; other characters and whole GBK characters stay as they are.
    return mapAscii(text, 'a', 'z', 'A' - 'a');
}

QByteArray ExprLowerCase(QByteArrayView text) {
    return mapAscii(text, 'A', 'Z', 'a' - 'A');
}

int ExprOperatorWord(QByteArrayView word) {
    struct Entry {
        const char* text;
        TtlOperator op;
    };
    static const Entry words[] = {{"NOT", opNot}, {"DIV", opDiv}, {"MOD", opMod}, {"AND", opAnd},
                                  {"SHL", opShl}, {"SHR", opShr}, {"OR", opOr},   {"XOR", opXor}};
    // Every operator word has two or three letters, so other lengths are rejected before the table
    // is searched.
    if (word.size() < 2 || word.size() > 3) return -1;
    for (const Entry& e : words) {
        if (word == QByteArrayView(e.text)) return e.op;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------
// Parser

namespace {

// A number literal longer than 28 characters raises "Bad numeric format".
constexpr int kMaxNumberLength = 28;
// A string literal may hold at most 256 bytes after doubled quotes are reduced.
constexpr int kMaxStringLength = 256;

struct FunctionEntry {
    const char* name;
    int kind;  // 0 cast, 1 math, 2 string, 3 IF
    int index;
};

// Names are matched after upper-casing, and a built-in name is found before the resolver is asked.
const FunctionEntry kFunctions[] = {
    {"STRING", 0, etString},   {"FLOAT", 0, etFloat},   {"INTEGER", 0, etInteger},
    {"BOOLEAN", 0, etBoolean}, {"TRUNC", 1, mfTrunc},   {"ROUND", 1, mfRound},
    {"ABS", 1, mfAbs},         {"ARCTAN", 1, mfArcTan}, {"COS", 1, mfCos},
    {"EXP", 1, mfExp},         {"FRAC", 1, mfFrac},     {"INT", 1, mfInt},
    {"LN", 1, mfLn},           {"PI", 1, mfPi},         {"SIN", 1, mfSin},
    {"SQR", 1, mfSqr},         {"SQRT", 1, mfSqrt},     {"POWER", 1, mfPower},
    {"UPPER", 2, sfUpper},     {"LOWER", 2, sfLower},   {"COPY", 2, sfCopy},
    {"POS", 2, sfPos},         {"LENGTH", 2, sfLength}, {"IF", 3, 0},
};

// Evaluation and the parser itself walk the tree recursively: a deeper text is refused
// rather than overflowing the stack. Each nesting and each operator of a chain counts.
constexpr int kMaxExprDepth = 1000;

class Parser {
public:
    Parser(QByteArrayView text, const TtlIdentifierResolver& resolver)
        : text_(text), resolver_(resolver) {}

    TtlExpressionPtr parseAll() {
        TtlExpressionPtr result = expression();
        // A ")" or "," at the top ends nothing.
        if (pos_ < text_.size()) syntaxError();
        return result;
    }

private:
    char cur() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    bool atEnd() const { return pos_ >= text_.size(); }
    // The end, a ")" or a "," closes the current expression.
    bool atEndMark() const { return atEnd() || cur() == ')' || cur() == ','; }
    void skipBlanks() {
        while (pos_ < text_.size() && IsExprBlank(text_[pos_]))
            ++pos_;
    }
    static bool isRelationalChar(char c) { return c == '<' || c == '=' || c == '>'; }

    // What the current path adds to the tree's depth, while it lives.
    class TDepth {
    public:
        explicit TDepth(int& depth) : depth_(depth) {}
        // The destructor removes exactly what this frame added, so the depth unwinds even while an
        // exception propagates.
        ~TDepth() { depth_ -= added_; }
        TDepth(const TDepth&) = delete;
        TDepth& operator=(const TDepth&) = delete;
        void Add() {
            ++added_;
            if (++depth_ > kMaxExprDepth)
                exprError(QStringLiteral("Expression nested too deeply (more than %1 levels)")
                              .arg(kMaxExprDepth));
        }

    private:
        int& depth_;
        int added_ = 0;
    };

    [[noreturn]] void syntaxError() const {
        exprError(QStringLiteral("Syntax error [%1]").arg(QLatin1Char(cur())));
    }

    // The upper-cased word at the position, not consumed.
    QByteArray peekWord(qsizetype& end) const {
        end = ScanExprWord(text_, pos_);
        return ExprUpperCase(text_.sliced(pos_, end - pos_));
    }

    static bool isBooleanWord(QByteArrayView word) { return word == "TRUE" || word == "FALSE"; }

    [[noreturn]] static void wordNotAllowed(const QByteArray& word) {
        if (isBooleanWord(word)) exprError(QStringLiteral("Boolean literal not allowed here"));
        exprError(QStringLiteral("Identifier %1 not allowed here").arg(fromGbk(word)));
    }

    static TtlExpressionPtr typed(TtlExpressionPtr node) {
        // The type is asked for only so that an operator that rejects its operands raises while
        // parsing, not during a later evaluation.
        node->ExprType();  // raises for operands the operator doesn't take
        return node;
    }

    TtlExpressionPtr expression() {
        TDepth depth(depth_);
        TtlExpressionPtr left = simpleExpression();
        skipBlanks();
        // At most one comparison is read: after it only an end mark may follow, so "A < B < C"
        // raises.
        if (isRelationalChar(cur())) {
            depth.Add();
            const qsizetype start = pos_;
            // Up to two comparison characters are read and matched exactly, so "<=" works but "=<"
            // and "==" raise as invalid operators.
            while (pos_ - start < 2 && isRelationalChar(cur()))
                ++pos_;
            const QByteArrayView symbol = text_.sliced(start, pos_ - start);
            static const std::pair<const char*, TtlOperator> ops[] = {
                {"=", opEq}, {"<>", opNEQ}, {"<", opLT}, {">", opGT}, {"<=", opLTE}, {">=", opGTE}};
            int op = -1;
            for (const auto& [text, code] : ops) {
                if (symbol == QByteArrayView(text)) op = code;
            }
            if (op < 0) {
                exprError(QStringLiteral("%1 not a valid operator")
                              .arg(QLatin1String(symbol.toByteArray())));
            }
            TtlExpressionPtr right = simpleExpression();
            left = typed(std::make_unique<TtlRelationalOp>(static_cast<TtlOperator>(op),
                                                           std::move(left), std::move(right)));
            skipBlanks();
        }
        if (!atEndMark()) {
            // An operator word in this position gets a named message such as "opAnd not allowed
            // here" instead of a bare syntax error.
            if (IsExprWordStart(cur())) {
                qsizetype end = 0;
                const int op = ExprOperatorWord(peekWord(end));
                if (op >= 0) {
                    exprError(QStringLiteral("%1 not allowed here")
                                  .arg(OperatorName(static_cast<TtlOperator>(op))));
                }
            }
            syntaxError();
        }
        return left;
    }

    TtlExpressionPtr simpleExpression() {
        TDepth depth(depth_);
        TtlExpressionPtr left = term();
        for (;;) {
            skipBlanks();
            const char c = cur();
            if (c == '+' || c == '-') {
                ++pos_;
                depth.Add();
                TtlExpressionPtr right = term();
                left = typed(std::make_unique<TtlBinaryOp>(c == '+' ? opPlus : opMinus,
                                                           std::move(left), std::move(right)));
                continue;
            }
            // Any character that is neither an additive sign nor a word start goes back to the
            // caller to judge.
            if (atEnd() || !IsExprWordStart(c)) return left;
            qsizetype end = 0;
            const QByteArray word = peekWord(end);
            const int op = ExprOperatorWord(word);
            // A name directly after a complete term, as in "A B", raises.
            if (op < 0) wordNotAllowed(word);
            // OR and XOR read one term and return, so "A + B OR C" is (A + B) OR C, while "A OR B
            // OR C" raises unless it is parenthesised.
            if (op != opOr && op != opXor) return left;
            pos_ = end;
            // OR and XOR take a single term.
            depth.Add();
            TtlExpressionPtr right = term();
            return typed(std::make_unique<TtlBinaryOp>(static_cast<TtlOperator>(op),
                                                       std::move(left), std::move(right)));
        }
    }

    TtlExpressionPtr term() {
        TDepth depth(depth_);
        TtlExpressionPtr left = factor();
        for (;;) {
            skipBlanks();
            if (atEndMark()) return left;
            const char c = cur();
            TtlOperator op = opMult;
            if (c == '*' || c == '/') {
                op = c == '*' ? opMult : opDivide;
                ++pos_;
            } else if (c == '+' || c == '-' || isRelationalChar(c)) {
                return left;
            } else if (!IsExprWordStart(c)) {
                // Any other non-word character, such as a stray "%" or ";", raises here.
                exprError(QStringLiteral("char %1 in input stream").arg(QLatin1Char(c)));
            } else {
                qsizetype end = 0;
                const QByteArray word = peekWord(end);
                const int code = ExprOperatorWord(word);
                if (code < 0) wordNotAllowed(word);
                // NOT, OR and XOR end the product and are left to the caller.
                if (code != opDiv && code != opMod && code != opAnd && code != opShl &&
                    code != opShr)
                    return left;
                op = static_cast<TtlOperator>(code);
                pos_ = end;
            }
            depth.Add();
            TtlExpressionPtr right = factor();
            left = typed(std::make_unique<TtlBinaryOp>(op, std::move(left), std::move(right)));
        }
    }

    TtlExpressionPtr factor() {
        TDepth depth(depth_);
        // Each factor adds one level, so every nested parenthesis and each operator in a chain
        // count toward the depth limit.
        depth.Add();
        skipBlanks();
        if (atEndMark()) exprError(QStringLiteral("Unexpected end of factor"));
        const char c = cur();
        if (c == '\'') return stringLiteral();
        if (c == '(') {
            ++pos_;
            TtlExpressionPtr inner = expression();
            // The inner expression stopped at an end mark, and only ")" is accepted there.
            if (cur() != ')') exprError(QStringLiteral(" ) expected"));
            ++pos_;
            return inner;
        }
        if (c == '+' || c == '-') {
            ++pos_;
            // A unary sign takes one factor, so "-2*3" is (-2)*3 and "--3" nests two negations.
            TtlExpressionPtr operand = factor();
            return typed(
                std::make_unique<TtlUnaryOp>(c == '+' ? opPlus : opMinus, std::move(operand)));
        }
        if (IsExprDigit(c)) return number();
        if (!IsExprWordStart(c)) syntaxError();
        qsizetype end = 0;
        const QByteArray word = peekWord(end);
        pos_ = end;
        const int op = ExprOperatorWord(word);
        // NOT also takes one factor: "NOT A AND B" is (NOT A) AND B.
        if (op == opNot) {
            TtlExpressionPtr operand = factor();
            return typed(std::make_unique<TtlUnaryOp>(opNot, std::move(operand)));
        }
        if (op >= 0) {
            exprError(QStringLiteral("%1 not allowed here")
                          .arg(OperatorName(static_cast<TtlOperator>(op))));
        }
        if (word == "TRUE") return std::make_unique<TtlBooleanLiteral>(true);
        if (word == "FALSE") return std::make_unique<TtlBooleanLiteral>(false);
        return identifier(word);
    }

    TtlExpressionPtr identifier(const QByteArray& name) {
        std::unique_ptr<TtlParameterList> parameters;
        skipBlanks();
        // Parentheses after the name, blanks allowed between them, make a parameter list; "F()"
        // gives an empty list, while a bare name gives none at all.
        if (cur() == '(') {
            ++pos_;
            parameters = std::make_unique<TtlParameterList>();
            skipBlanks();
            if (cur() == ')') {
                ++pos_;
            } else {
                for (;;) {
                    // Each parameter is a full expression, ending at its "," or ")".
                    parameters->push_back(expression());
                    if (cur() == ',') {
                        ++pos_;
                        continue;
                    }
                    if (cur() != ')') exprError(QStringLiteral("Incorrectly formed parameters"));
                    ++pos_;
                    break;
                }
            }
        }
        for (const FunctionEntry& f : kFunctions) {
            if (name != QByteArrayView(f.name)) continue;
            switch (f.kind) {
                case 0:
                    return std::make_unique<TtlTypeCast>(std::move(parameters),
                                                         static_cast<TtlExprType>(f.index));
                case 1:
                    return std::make_unique<TtlMathExpression>(
                        std::move(parameters), static_cast<TtlMathFunction>(f.index));
                case 2:
                    return std::make_unique<TtlStringExpression>(
                        std::move(parameters), static_cast<TtlStringFunction>(f.index));
                default:
                    return std::make_unique<TtlConditional>(std::move(parameters));
            }
        }
        const QString text = fromGbk(name);
        if (resolver_) {
            // The resolver may return null to refuse the name, which then counts as unknown.
            if (TtlExpressionPtr resolved = resolver_(text, parameters)) return resolved;
        }
        exprError(QStringLiteral("Unknown Identifier %1").arg(text));
    }

    TtlExpressionPtr number() {
        const qsizetype start = pos_;
        // A number is digits with at most one ".", placed before any exponent, and at most one
        // exponent with an optional "-" and at least one digit, so "1E+5" and "1E5.0" raise.
        bool dot = false;
        bool exponent = false;
        const auto bad = [] { exprError(QStringLiteral("Bad numeric format")); };
        for (;;) {
            const char c = cur();
            if (IsExprDigit(c)) {
                ++pos_;
            } else if (c == '.') {
                if (dot || exponent) bad();
                dot = true;
                ++pos_;
            } else if (c == 'E' || c == 'e') {
                if (exponent) bad();
                exponent = true;
                ++pos_;
                if (cur() == '-') ++pos_;
                if (!IsExprDigit(cur())) bad();
            } else {
                break;
            }
            if (pos_ - start > kMaxNumberLength) bad();
        }
        const QByteArray digits = text_.sliced(start, pos_ - start).toByteArray();
        bool ok = false;
        if (!dot && !exponent) {
            // A literal without "." or exponent must fit an int, so "3000000000" raises
            // EConvertError.
            const int value = digits.toInt(&ok);
            if (!ok) {
                throw EConvertError(QStringLiteral("'%1' is not a valid integer value")
                                        .arg(QString::fromLatin1(digits)));
            }
            return std::make_unique<TtlIntegerLiteral>(value);
        }
        const double value = digits.toDouble(&ok);
        if (!ok || !std::isfinite(value)) {
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value")
                                    .arg(QString::fromLatin1(digits)));
        }
        return std::make_unique<TtlFloatLiteral>(value);
    }

    TtlExpressionPtr stringLiteral() {
        ++pos_;
        QByteArray value;
        for (;;) {
            if (atEnd()) exprError(QStringLiteral("Unterminated string"));
            const char c = text_[pos_++];
            if (c == '\'') {
                // A doubled quote inside the literal stands for one quote: 'it''s' reads as it's.
                if (cur() != '\'') break;
                ++pos_;
            }
            if (value.size() >= kMaxStringLength) exprError(QStringLiteral("String too long"));
            value += c;
        }
        return std::make_unique<TtlStringLiteral>(std::move(value));
    }

    // Only a view is held, so the bytes must outlive the parse; the QString overload keeps its
    // converted bytes alive until parsing ends.
    QByteArrayView text_;
    const TtlIdentifierResolver& resolver_;
    qsizetype pos_ = 0;
    int depth_ = 0;
};

}  // namespace

TtlExpressionPtr ParseExpression(QByteArrayView gbkText, const TtlIdentifierResolver& resolver) {
    return Parser(gbkText, resolver).parseAll();
}

TtlExpressionPtr ParseExpression(const QString& text, const TtlIdentifierResolver& resolver) {
    const QByteArray bytes = toGbk(text);
    return ParseExpression(QByteArrayView(bytes), resolver);
}

}  // namespace yb
