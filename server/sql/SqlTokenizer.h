#pragma once

// The tokens of the client's SQL dialect. The batch splitter and the dialect read texts through it.

#include <QList>
#include <QString>
#include <QStringView>

namespace yb {

enum class SqlTokenKind {
    Blank,        // spaces and tabs
    LineBreak,    // CR, LF or CRLF
    Comment,      // -- to the end of the line, or /* ... */
    Word,         // identifiers and keywords
    Variable,     // @name
    Number,       // 12, 1.5, 2E3
    String,       // 'text' with doubled quotes inside
    NString,      // N'text'
    BracketName,  // [name] with doubled ]] inside
    QuotedName,   // "name"
    Symbol,       // punctuation and operators
};

struct SqlToken {
    SqlTokenKind Kind = SqlTokenKind::Symbol;
    QString Text;  // exactly as written

    bool IsWord(QStringView word) const;  // ignoring case
    bool IsSymbol(QStringView symbol) const;
    bool IsLiteral() const { return Kind == SqlTokenKind::String || Kind == SqlTokenKind::NString; }
    // Blanks, line breaks and comments.
    bool IsInsignificant() const;
    // The value of a String or NString token.
    QString LiteralValue() const;
    // The name of a Word, BracketName or QuotedName token.
    QString NameValue() const;
};

// Splits SQL Server text into tokens; joining their texts gives the text back. An open
// literal, bracket name or comment at the end raises EServerSqlError.
QList<SqlToken> TokenizeSql(QStringView text);

}  // namespace yb
