/*
 * Splits SQL text into tokens whose texts, joined in order, reproduce the input exactly, because
 * each branch consumes at least one character and none is dropped. Blanks, line breaks and
 * comments are kept as insignificant tokens, so the translator can copy them through. Quoted runs
 * use doubled closers for escapes, and LiteralValue and NameValue strip the quotes and undo that
 * doubling. An unterminated literal, name or block comment raises EServerSqlError.
 */
#include "server/sql/SqlTokenizer.h"

#include "server/sql/ServerSqlError.h"

namespace yb {

namespace {

bool IsWordStart(QChar c) {
    // A "#" may start a word, so a name such as "#tmp" is read as one Word token.
    return c.isLetter() || c == u'_' || c == u'#';
}

bool IsWordPart(QChar c) {
    // "@" and "$" may continue a word, and "@" also continues a variable, so "@@ROWCOUNT" is a
    // single Variable token.
    return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'$' || c == u'@';
}

// Index just past the closing quote of a quoted run starting at `start`; a doubled closing
// character stands for itself.
qsizetype SkipQuoted(QStringView text, qsizetype start, QChar close, const char* what) {
    // Scanning starts after the opening character. For 'it''s', the doubled quote is skipped and
    // the index past the last quote is returned.
    qsizetype i = start + 1;
    while (i < text.size()) {
        if (text[i] == close) {
            if (i + 1 < text.size() && text[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    throw EServerSqlError(
        QStringLiteral("Unterminated %1 in the SQL text").arg(QLatin1String(what)));
}

}  // namespace

bool SqlToken::IsWord(QStringView word) const {
    return Kind == SqlTokenKind::Word && Text.compare(word, Qt::CaseInsensitive) == 0;
}

bool SqlToken::IsSymbol(QStringView symbol) const {
    return Kind == SqlTokenKind::Symbol && Text == symbol;
}

bool SqlToken::IsInsignificant() const {
    return Kind == SqlTokenKind::Blank || Kind == SqlTokenKind::LineBreak ||
           Kind == SqlTokenKind::Comment;
}

QString SqlToken::LiteralValue() const {
    // An NString's text starts with "N'", so two characters are cut from its front instead of one.
    const qsizetype open = Kind == SqlTokenKind::NString ? 2 : 1;
    QString value = Text.mid(open, Text.size() - open - 1);
    value.replace(QStringLiteral("''"), QStringLiteral("'"));
    return value;
}

QString SqlToken::NameValue() const {
    switch (Kind) {
        case SqlTokenKind::BracketName:
            return Text.mid(1, Text.size() - 2).replace(QStringLiteral("]]"), QStringLiteral("]"));
        case SqlTokenKind::QuotedName:
            return Text.mid(1, Text.size() - 2)
                .replace(QStringLiteral("\"\""), QStringLiteral("\""));
        default:
            return Text;
    }
}

QList<SqlToken> TokenizeSql(QStringView text) {
    QList<SqlToken> tokens;
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto add = [&](SqlTokenKind kind, qsizetype end) {
        // Every token takes the text from the current position up to `end`, and `i` moves there,
        // so the tokens cover the input with no gap.
        tokens.append({kind, text.mid(i, end - i).toString()});
        i = end;
    };
    while (i < n) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c == u' ' || c == u'\t' || c == u'\f' || c == u'\v') {
            qsizetype end = i + 1;
            while (end < n && (text[end] == u' ' || text[end] == u'\t' || text[end] == u'\f' ||
                               text[end] == u'\v')) {
                ++end;
            }
            add(SqlTokenKind::Blank, end);
        } else if (c == u'\r') {
            // CR LF forms one LineBreak token, and a lone CR or LF forms one as well.
            add(SqlTokenKind::LineBreak, next == u'\n' ? i + 2 : i + 1);
        } else if (c == u'\n') {
            add(SqlTokenKind::LineBreak, i + 1);
        } else if (c == u'-' && next == u'-') {
            qsizetype end = i + 2;
            while (end < n && text[end] != u'\r' && text[end] != u'\n')
                ++end;
            // A line comment stops before the line break, which then becomes its own token.
            add(SqlTokenKind::Comment, end);
        } else if (c == u'/' && next == u'*') {
            const qsizetype close = text.indexOf(u"*/", i + 2);
            if (close < 0)
                throw EServerSqlError(QStringLiteral("Unterminated comment in the SQL text"));
            add(SqlTokenKind::Comment, close + 2);
        } else if (c == u'\'') {
            add(SqlTokenKind::String, SkipQuoted(text, i, u'\'', "literal"));
        } else if ((c == u'N' || c == u'n') && next == u'\'') {
            add(SqlTokenKind::NString, SkipQuoted(text, i + 1, u'\'', "literal"));
        } else if (c == u'[') {
            add(SqlTokenKind::BracketName, SkipQuoted(text, i, u']', "name"));
        } else if (c == u'"') {
            add(SqlTokenKind::QuotedName, SkipQuoted(text, i, u'"', "name"));
        } else if (c == u'@') {
            qsizetype end = i + 1;
            while (end < n && IsWordPart(text[end]))
                ++end;
            add(SqlTokenKind::Variable, end);
        } else if (c.isDigit() || (c == u'.' && next.isDigit())) {
            qsizetype end = i;
            while (end < n && text[end].isDigit())
                ++end;
            if (end < n && text[end] == u'.') {
                ++end;
                while (end < n && text[end].isDigit())
                    ++end;
            }
            // The exponent is taken only when digits follow. "1.5e+3" is one number, but "1e"
            // splits into Number "1" and Word "e".
            if (end < n && (text[end] == u'e' || text[end] == u'E')) {
                qsizetype exponent = end + 1;
                if (exponent < n && (text[exponent] == u'+' || text[exponent] == u'-')) ++exponent;
                if (exponent < n && text[exponent].isDigit()) {
                    end = exponent;
                    while (end < n && text[end].isDigit())
                        ++end;
                }
            }
            add(SqlTokenKind::Number, end);
        } else if (IsWordStart(c)) {
            qsizetype end = i + 1;
            while (end < n && IsWordPart(text[end]))
                ++end;
            add(SqlTokenKind::Word, end);
        } else {
            // These two-character operators become one Symbol token. Any other character becomes a
            // one-character symbol.
            static const QStringView pairs[] = {u"<>", u"<=", u">=", u"!=", u"||", u"!<", u"!>"};
            qsizetype end = i + 1;
            for (const QStringView pair : pairs) {
                if (text.mid(i).startsWith(pair)) {
                    end = i + 2;
                    break;
                }
            }
            add(SqlTokenKind::Symbol, end);
        }
    }
    return tokens;
}

}  // namespace yb
