/*
 * Splits a definition in two attempts: first as a trigger list followed by ":" and a body, then,
 * from the start again, as a body alone. Each attempt restores the position and clears its parts
 * when it fails, and Parse raises only when both fail. The body scan works on the GBK bytes and
 * tracks quotes and parenthesis depth only after an "=".
 */
#include "lib/UIclassic/core/utlExpressionParser.h"

#include "lib/UIclassic/core/utlExpressions.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/SysUtils.h"

#include <algorithm>

namespace yb {

void TtlExpressionParser::Parse(const QString& definition) {
    definitionText_ = definition;
    text_ = toGbk(definition);
    pos_ = 0;
    if (parseWithTriggers()) return;
    pos_ = 0;
    if (parseBody()) return;
    throw Exception(QStringLiteral("语法错误"));
}

char TtlExpressionParser::cur() const {
    return pos_ < text_.size() ? text_[pos_] : '\0';
}

void TtlExpressionParser::skipBlanks() {
    while (pos_ < text_.size() && IsExprBlank(text_[pos_]))
        ++pos_;
}

bool TtlExpressionParser::parseWithTriggers() {
    const qsizetype start = pos_;
    triggers_.clear();
    for (;;) {
        skipBlanks();
        const qsizetype end = ScanExprWord(text_, pos_);
        if (end > pos_)
            triggers_ << fromGbk(ExprUpperCase(QByteArrayView(text_).sliced(pos_, end - pos_)));
        pos_ = end;
        skipBlanks();
        if (cur() != ',') break;
        ++pos_;
    }
    skipBlanks();
    // Without a ":" the list was no trigger list, and Parse retries the whole text as a plain
    // body.
    if (cur() == ':') {
        ++pos_;
        skipBlanks();
        if (parseBody()) return true;
    }
    triggers_.clear();
    pos_ = start;
    return false;
}

bool TtlExpressionParser::parseBody() {
    const qsizetype start = pos_;
    identifiers_.clear();
    expression_.clear();
    resultName_.clear();
    bool equalSeen = false;
    qsizetype expressionStart = 0;
    int depth = 0;  // "(" of the expression still open
    bool quoted = false;
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c == ';') break;
        if (c == ')' && !quoted) {
            // A ")" that closes a "(" of the expression belongs to it.
            if (depth == 0) break;
            --depth;
            ++pos_;
            continue;
        }
        // Each "=" restarts the expression: "A = B = C" gives result A, identifiers B and C, and
        // expression " C".
        if (c == '=') {
            equalSeen = true;
            ++pos_;
            expressionStart = pos_;
            depth = 0;
            quoted = false;
            continue;
        }
        if (!IsExprWordStart(c) && !IsExprDigit(c)) {
            if (equalSeen && c == '\'') quoted = !quoted;
            if (equalSeen && c == '(' && !quoted) ++depth;
            ++pos_;
            continue;
        }
        const qsizetype end = ScanExprWord(text_, pos_);
        const QByteArray word = ExprUpperCase(QByteArrayView(text_).sliced(pos_, end - pos_));
        pos_ = end;
        // Operator words and boolean literals are not counted as names.
        if (ExprOperatorWord(word) >= 0 || word == "TRUE" || word == "FALSE") continue;
        if (equalSeen) {
            identifiers_ << fromGbk(word);
        } else {
            // Before the "=" each word replaces the last, so the last word read becomes the result
            // name.
            resultName_ = fromGbk(word);
        }
    }
    if (equalSeen && !resultName_.isEmpty()) {
        const qsizetype length = std::max<qsizetype>(pos_ - expressionStart, 1);
        expression_ = fromGbk(text_.mid(expressionStart, length));
        return true;
    }
    identifiers_.clear();
    expression_.clear();
    resultName_.clear();
    pos_ = start;
    return false;
}

}  // namespace yb
