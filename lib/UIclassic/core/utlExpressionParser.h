#pragma once

// The first step of reading a calculated-field definition: splits "[P1, P2, ... :] RESULT =
// expression" into parameters, result name and expression text. The data controller's
// expression calculator (utlDbHelper) uses it before utlExpressions parses the expression.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace yb {

// Splits a calculated-field definition "[P1, P2, ... :] RESULT = expression" into its parts
// before the expression itself is parsed. Names are upper-cased (ASCII letters).
class TtlExpressionParser {
public:
    // Raises Exception "语法错误" when the text is neither form.
    void Parse(const QString& definition);

    const QStringList& Triggers() const { return triggers_; }
    // The text after the last "=" up to the end mark (the end, ";" or a ")" that closes no
    // "(" of the expression).
    const QString& Expression() const { return expression_; }
    const QString& DefinitionText() const { return definitionText_; }
    // The names used after the "=", in order, repeated ones again.
    const QStringList& Identifiers() const { return identifiers_; }
    const QString& ResultName() const { return resultName_; }

private:
    bool parseWithTriggers();
    bool parseBody();
    void skipBlanks();
    char cur() const;

    QByteArray text_;  // the definition's GBK bytes
    qsizetype pos_ = 0;
    QStringList triggers_;
    QString expression_;
    QString definitionText_;
    QStringList identifiers_;
    QString resultName_;
};

}  // namespace yb
