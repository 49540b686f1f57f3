#pragma once

// The expression language of calculated fields and filters: operand types, operators, the
// evaluation tree (literals, operators, functions, IF) and ParseExpression, which builds a tree
// from a text with identifiers resolved by the caller. The data controller's expression
// calculator (utlDbHelper) evaluates calculated fields with it.

#include "platform/win/Classes.h"
#include "platform/win/SysUtils.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace yb {

// Every error of the expression language.
YB_DECLARE_EXCEPTION(EExpression, Exception);

enum TtlExprType : std::uint8_t { etString, etFloat, etInteger, etBoolean };

enum TtlOperator : std::uint8_t {
    opNot,
    opMult,
    opDivide,
    opDiv,
    opMod,
    opAnd,
    opShl,
    opShr,
    opPlus,
    opMinus,
    opOr,
    opXor,
    opEq,
    opNEQ,
    opLT,
    opGT,
    opLTE,
    opGTE,
};

QString ExprTypeName(TtlExprType type);
QString OperatorName(TtlOperator op);
// The type of op applied to operands of the type; raises "Operator %s incompatible with %s".
TtlExprType ResultType(TtlOperator op, TtlExprType type);
// The type of two operands together: the lower code wins.
TtlExprType CommonType(TtlExprType left, TtlExprType right);

// A node of an evaluation tree. Texts are GBK bytes: lengths, positions and comparisons count
// bytes. Every read evaluates again; nothing is cached.
class TtlExpression : public TObject {
public:
    virtual QByteArray AsString() const;
    virtual double AsFloat() const;
    virtual int AsInteger() const;
    virtual bool AsBoolean() const;
    virtual TtlExprType ExprType() const = 0;

    // AsString as text.
    QString AsText() const;
};

using TtlExpressionPtr = std::unique_ptr<TtlExpression>;
using TtlParameterList = std::vector<TtlExpressionPtr>;

class TtlStringLiteral : public TtlExpression {
public:
    explicit TtlStringLiteral(QByteArray value) : value_(std::move(value)) {}
    explicit TtlStringLiteral(const QString& value);
    QByteArray AsString() const override { return value_; }
    TtlExprType ExprType() const override { return etString; }

private:
    QByteArray value_;
};

class TtlFloatLiteral : public TtlExpression {
public:
    explicit TtlFloatLiteral(double value) : value_(value) {}
    QByteArray AsString() const override;
    double AsFloat() const override { return value_; }
    TtlExprType ExprType() const override { return etFloat; }

private:
    double value_;
};

class TtlIntegerLiteral : public TtlExpression {
public:
    explicit TtlIntegerLiteral(int value) : value_(value) {}
    double AsFloat() const override { return value_; }
    int AsInteger() const override { return value_; }
    TtlExprType ExprType() const override { return etInteger; }

private:
    int value_;
};

class TtlBooleanLiteral : public TtlExpression {
public:
    explicit TtlBooleanLiteral(bool value) : value_(value) {}
    double AsFloat() const override { return value_ ? 1 : 0; }
    int AsInteger() const override { return value_ ? 1 : 0; }
    bool AsBoolean() const override { return value_; }
    TtlExprType ExprType() const override { return etBoolean; }

private:
    bool value_;
};

// NOT, unary + and -.
class TtlUnaryOp : public TtlExpression {
public:
    TtlUnaryOp(TtlOperator op, TtlExpressionPtr operand);
    double AsFloat() const override;
    int AsInteger() const override;
    bool AsBoolean() const override;
    TtlExprType ExprType() const override;

private:
    TtlExpressionPtr operand_;
    TtlOperator operator_;
    TtlExprType operandType_;
};

// The arithmetic, bitwise and Boolean operators (* / DIV MOD AND SHL SHR + - OR XOR).
class TtlBinaryOp : public TtlExpression {
public:
    TtlBinaryOp(TtlOperator op, TtlExpressionPtr left, TtlExpressionPtr right);
    QByteArray AsString() const override;
    double AsFloat() const override;
    int AsInteger() const override;
    bool AsBoolean() const override;
    TtlExprType ExprType() const override;

private:
    TtlExpressionPtr left_;
    TtlExpressionPtr right_;
    TtlOperator operator_;
};

// = <> < > <= >=: a Boolean.
class TtlRelationalOp : public TtlExpression {
public:
    TtlRelationalOp(TtlOperator op, TtlExpressionPtr left, TtlExpressionPtr right);
    QByteArray AsString() const override;
    double AsFloat() const override;
    int AsInteger() const override;
    bool AsBoolean() const override;
    TtlExprType ExprType() const override;

private:
    TtlExpressionPtr left_;
    TtlExpressionPtr right_;
    TtlOperator operator_;
};

// A function over a parameter list, which it owns; a function named without "(...)" has none.
class TtlFunction : public TtlExpression {
public:
    explicit TtlFunction(std::unique_ptr<TtlParameterList> parameters);
    int ParameterCount() const;
    const TtlExpression& Param(int index) const;

protected:
    // Raises "Invalid parameter to %s" unless there are `count` parameters, none of them of
    // type String unless allowed.
    void CheckParameters(const char* name, int count, bool stringsAllowed) const;

private:
    std::unique_ptr<TtlParameterList> parameters_;
};

// STRING, FLOAT, INTEGER, BOOLEAN: the first parameter read as the target type.
class TtlTypeCast : public TtlFunction {
public:
    TtlTypeCast(std::unique_ptr<TtlParameterList> parameters, TtlExprType type);
    QByteArray AsString() const override;
    double AsFloat() const override;
    int AsInteger() const override;
    bool AsBoolean() const override;
    TtlExprType ExprType() const override { return type_; }

private:
    void check() const;
    TtlExprType type_;
};

enum TtlMathFunction : std::uint8_t {
    mfTrunc,
    mfRound,
    mfAbs,
    mfArcTan,
    mfCos,
    mfExp,
    mfFrac,
    mfInt,
    mfLn,
    mfPi,
    mfSin,
    mfSqr,
    mfSqrt,
    mfPower,
};

class TtlMathExpression : public TtlFunction {
public:
    TtlMathExpression(std::unique_ptr<TtlParameterList> parameters, TtlMathFunction function);
    double AsFloat() const override;
    int AsInteger() const override;
    TtlExprType ExprType() const override;

private:
    void check() const;
    TtlMathFunction function_;
};

enum TtlStringFunction : std::uint8_t { sfUpper, sfLower, sfCopy, sfPos, sfLength };

class TtlStringExpression : public TtlFunction {
public:
    TtlStringExpression(std::unique_ptr<TtlParameterList> parameters, TtlStringFunction function);
    QByteArray AsString() const override;
    double AsFloat() const override;
    int AsInteger() const override;
    TtlExprType ExprType() const override;

private:
    void check() const;
    TtlStringFunction function_;
};

// IF(condition, then, else): every read goes to the branch the condition chooses.
class TtlConditional : public TtlFunction {
public:
    explicit TtlConditional(std::unique_ptr<TtlParameterList> parameters);
    QByteArray AsString() const override;
    double AsFloat() const override;
    int AsInteger() const override;
    bool AsBoolean() const override;
    TtlExprType ExprType() const override;

private:
    void check() const;
    const TtlExpression& chosen() const;
};

// Supplies an identifier that is no function (upper-cased); an expression it returns takes
// over the parameter list. Returns null for an unknown identifier.
using TtlIdentifierResolver = std::function<TtlExpressionPtr(
    const QString& identifier, std::unique_ptr<TtlParameterList>& parameters)>;

// The tree of the whole text; raises EExpression for any error of the language.
TtlExpressionPtr ParseExpression(const QString& text, const TtlIdentifierResolver& resolver = {});
TtlExpressionPtr ParseExpression(QByteArrayView gbkText,
                                 const TtlIdentifierResolver& resolver = {});

// ---- the lexical rules, shared with the definition parser

inline bool IsExprBlank(char c) {
    return c >= 1 && c <= 32;
}
inline bool IsExprDigit(char c) {
    return c >= '0' && c <= '9';
}
// A byte that starts a word: 'A' or above, bytes 128 to 255 included.
inline bool IsExprWordStart(char c) {
    return static_cast<unsigned char>(c) >= 65;
}
// The end of the word that starts at `pos`: digits and bytes above 64; a GBK double-byte
// character counts whole, whatever its trail byte.
qsizetype ScanExprWord(QByteArrayView text, qsizetype pos);
// ASCII letters upper-cased; the bytes of double-byte characters are left alone.
QByteArray ExprUpperCase(QByteArrayView text);
QByteArray ExprLowerCase(QByteArrayView text);
// The operator a word names, or -1; TRUE and FALSE are no operators.
int ExprOperatorWord(QByteArrayView upperWord);

}  // namespace yb
