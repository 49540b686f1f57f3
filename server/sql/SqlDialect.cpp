/*
 * Turns one tokenized batch into one of three plans: a procedure-exists test, a procedure script,
 * or SQLite text for a plain statement. PlanSqlBatch looks only at the first significant token to
 * choose the plan. The two script parsers read through a TokenCursor that holds only significant
 * tokens. TranslateToSqlite instead walks every token, so blanks and comments reach the output
 * unchanged. Every shape or construct these functions cannot handle raises EServerSqlError through
 * Unsupported.
 */
#include "server/sql/SqlDialect.h"

#include "platform/win/Variants.h"
#include "server/sql/ServerSqlError.h"

namespace yb {

namespace {

// Marked noreturn, so callers may use it as the last statement of a branch or switch case, with
// nothing after it.
[[noreturn]] void Unsupported(const char* what) {
    throw EServerSqlError(QStringLiteral("Unsupported SQL: %1").arg(QLatin1String(what)));
}

// Returns the index of the first token at or after `from` that is not a blank, line break or
// comment, or -1 when there is none.
qsizetype NextSignificant(const SqlBatch& tokens, qsizetype from) {
    for (qsizetype i = from; i < tokens.size(); ++i) {
        if (!tokens[i].IsInsignificant()) return i;
    }
    return -1;
}

// Searches backward from `from`. A `from` of -1, as at the batch's first token, returns -1 at
// once.
qsizetype PreviousSignificant(const SqlBatch& tokens, qsizetype from) {
    for (qsizetype i = from; i >= 0; --i) {
        if (!tokens[i].IsInsignificant()) return i;
    }
    return -1;
}

// Reads the significant tokens of a batch one by one.
class TokenCursor {
public:
    // Keeps its own copy of the significant tokens, so `index_` counts only those and lookahead
    // never sees whitespace or comments.
    explicit TokenCursor(const SqlBatch& batch) {
        for (const auto& token : batch) {
            if (!token.IsInsignificant()) tokens_.append(token);
        }
    }
    bool AtEnd() const { return index_ >= tokens_.size(); }
    // Returns nullptr past the end rather than throwing, so a caller can test optional syntax
    // without a separate AtEnd check.
    const SqlToken* Peek(qsizetype ahead = 0) const {
        return index_ + ahead < tokens_.size() ? &tokens_[index_ + ahead] : nullptr;
    }
    // Unlike Peek, reaching the end here is an error, because every caller needs a token at this
    // point.
    const SqlToken& Take() {
        if (AtEnd()) Unsupported("the statement ends early");
        return tokens_[index_++];
    }
    bool AcceptWord(QStringView word) {
        if (Peek() && Peek()->IsWord(word)) {
            ++index_;
            return true;
        }
        return false;
    }
    bool AcceptSymbol(QStringView symbol) {
        if (Peek() && Peek()->IsSymbol(symbol)) {
            ++index_;
            return true;
        }
        return false;
    }
    void ExpectWord(QStringView word) {
        if (!AcceptWord(word)) Unsupported("unexpected word in a script");
    }
    void ExpectSymbol(QStringView symbol) {
        if (!AcceptSymbol(symbol)) Unsupported("unexpected symbol in a script");
    }
    void SkipSemicolons() {
        while (AcceptSymbol(u";")) {
        }
    }

private:
    QList<SqlToken> tokens_;
    qsizetype index_ = 0;
};

// A procedure name, possibly qualified by its schema: dbo.Name, [dbo].[Name], Name.
QString TakeProcedureName(TokenCursor& cursor) {
    QString name;
    for (;;) {
        const SqlToken& token = cursor.Take();
        if (token.Kind != SqlTokenKind::Word && token.Kind != SqlTokenKind::BracketName) {
            Unsupported("a procedure name was expected");
        }
        // Each dotted part replaces the one before, so only the last part is kept: "[dbo].[Name]"
        // gives "Name".
        name = token.NameValue();
        if (!cursor.AcceptSymbol(u".")) return name;
    }
}

// The object name inside object_id('...'): "[dbo].[Name]", "dbo.Name" or "Name".
QString ObjectNameFromText(const QString& text) {
    // The literal's text is tokenized again so that brackets and dots inside the string are read
    // as name syntax. Anything after the name is refused.
    const QList<SqlToken> tokens = TokenizeSql(text);
    TokenCursor cursor(tokens);
    QString name = TakeProcedureName(cursor);
    if (!cursor.AtEnd()) Unsupported("an object name was expected");
    return name;
}

QVariant NumberValue(const QString& text, bool negative) {
    bool ok = false;
    // Integer text becomes qint64 and anything else becomes double. For example, "42" gives 42 and
    // "1.5" gives 1.5.
    const qint64 integer = text.toLongLong(&ok);
    if (ok) return QVariant::fromValue<qint64>(negative ? -integer : integer);
    const double number = text.toDouble(&ok);
    if (!ok) Unsupported("a number was expected");
    return negative ? -number : number;
}

SqlScriptValue TakeValue(TokenCursor& cursor) {
    SqlScriptValue value;
    const SqlToken& token = cursor.Take();
    // Variable names are lower-cased to match the lower-cased declarations, which makes later
    // lookups case-insensitive.
    if (token.Kind == SqlTokenKind::Variable) {
        value.IsVariable = true;
        value.Variable = token.Text.toLower();
    } else if (token.IsLiteral()) {
        value.Literal = token.LiteralValue();
    } else if (token.Kind == SqlTokenKind::Number) {
        value.Literal = NumberValue(token.Text, false);
    } else if (token.IsSymbol(u"-") && cursor.Peek() &&
               cursor.Peek()->Kind == SqlTokenKind::Number) {
        // A minus sign counts only when a number follows, so "-5" gives qint64 -5 and "-1.5" gives
        // double -1.5.
        value.Literal = NumberValue(cursor.Take().Text, true);
    } else if (token.IsWord(u"NULL")) {
        value.Literal = VarNull();
    } else {
        Unsupported("a literal or a variable was expected");
    }
    return value;
}

SqlScriptVariable TakeDeclaration(TokenCursor& cursor) {
    const SqlToken& name = cursor.Take();
    if (name.Kind != SqlTokenKind::Variable) Unsupported("a variable was expected");
    cursor.AcceptWord(u"AS");
    const SqlToken& type = cursor.Take();
    if (type.Kind != SqlTokenKind::Word) Unsupported("a type was expected");
    SqlScriptVariable variable;
    variable.Name = name.Text.toLower();
    const QString typeName = type.Text.toUpper();
    // Reads a length "(n)" or "(MAX)". MAX leaves Size at 0.
    if (cursor.AcceptSymbol(u"(")) {
        const SqlToken& size = cursor.Take();
        if (size.Kind == SqlTokenKind::Number) {
            variable.Size = size.Text.toInt();
        } else if (!size.IsWord(u"MAX")) {
            Unsupported("a type length was expected");
        }
        // A second figure such as the scale in DECIMAL(10,2) is consumed and discarded.
        if (cursor.AcceptSymbol(u",")) cursor.Take();
        cursor.ExpectSymbol(u")");
    }
    // Tested in order on the upper-cased name, so BIGINT and SMALLINT map to Integer, NVARCHAR and
    // NTEXT to Text, and SMALLDATETIME to DateTime.
    if (typeName == u"BIT") {
        variable.Type = SqlFieldType::Boolean;
    } else if (typeName.contains(u"INT")) {
        variable.Type = SqlFieldType::Integer;
    } else if (typeName.contains(u"CHAR") || typeName.contains(u"TEXT")) {
        variable.Type = SqlFieldType::Text;
    } else if (typeName.contains(u"DATE")) {
        variable.Type = SqlFieldType::DateTime;
    } else if (typeName == u"FLOAT" || typeName == u"REAL" || typeName == u"MONEY" ||
               typeName == u"DECIMAL" || typeName == u"NUMERIC") {
        variable.Type = SqlFieldType::Float;
    } else {
        Unsupported("unknown variable type");
    }
    // Only text types keep their length. NVARCHAR(50) keeps 50, while DECIMAL(10,2) ends with Size
    // 0.
    if (variable.Type != SqlFieldType::Text) variable.Size = 0;
    return variable;
}

// Only the first word is checked here. ParseProcedureExistsTest then requires the whole fixed
// shape or throws.
bool IsProcedureExistsTest(const SqlBatch& batch) {
    const qsizetype first = NextSignificant(batch, 0);
    return first >= 0 && batch[first].IsWord(u"IF");
}

bool IsProcedureScript(const SqlBatch& batch) {
    const qsizetype first = NextSignificant(batch, 0);
    return first >= 0 && (batch[first].IsWord(u"DECLARE") || batch[first].IsWord(u"EXEC") ||
                          batch[first].IsWord(u"EXECUTE"));
}

// Matches the exact shape shown in SqlDialect.h token by token. Keywords match without regard to
// case; symbols must match exactly.
SqlProcedureExistsTest ParseProcedureExistsTest(const SqlBatch& batch) {
    TokenCursor cursor(batch);
    for (const QStringView word : {u"IF", u"EXISTS"})
        cursor.ExpectWord(word);
    cursor.ExpectSymbol(u"(");
    cursor.ExpectWord(u"SELECT");
    cursor.ExpectSymbol(u"*");
    cursor.ExpectWord(u"FROM");
    // Looks one token ahead: a "." after the next word means a schema prefix, which must be "dbo".
    if (cursor.Peek(1) && cursor.Peek(1)->IsSymbol(u".")) {
        cursor.ExpectWord(u"dbo");
        cursor.ExpectSymbol(u".");
    }
    cursor.ExpectWord(u"sysobjects");
    cursor.ExpectWord(u"WHERE");
    cursor.ExpectWord(u"id");
    cursor.ExpectSymbol(u"=");
    cursor.ExpectWord(u"object_id");
    cursor.ExpectSymbol(u"(");
    // Any string literal is accepted here, and its contents are checked later by
    // ObjectNameFromText.
    const SqlToken& object = cursor.Take();
    if (!object.IsLiteral()) Unsupported("an object name literal was expected");
    cursor.ExpectSymbol(u")");
    cursor.ExpectWord(u"AND");
    cursor.ExpectWord(u"OBJECTPROPERTY");
    cursor.ExpectSymbol(u"(");
    cursor.ExpectWord(u"id");
    cursor.ExpectSymbol(u",");
    const SqlToken& property = cursor.Take();
    if (!property.IsLiteral() ||
        property.LiteralValue().compare(u"IsProcedure", Qt::CaseInsensitive) != 0) {
        Unsupported("only the IsProcedure property is known");
    }
    cursor.ExpectSymbol(u")");
    cursor.ExpectSymbol(u"=");
    // Compares the raw token text, so only the number written exactly as "1" passes.
    if (cursor.Take().Text != u"1") Unsupported("the property must be compared with 1");
    cursor.ExpectSymbol(u")");
    cursor.ExpectWord(u"SELECT");
    if (cursor.Take().Text != u"1") Unsupported("the test must answer 1");
    cursor.ExpectWord(u"ELSE");
    cursor.ExpectWord(u"SELECT");
    if (cursor.Take().Text != u"0") Unsupported("the test must answer 0");
    cursor.SkipSemicolons();
    if (!cursor.AtEnd()) Unsupported("text after the procedure test");
    return {ObjectNameFromText(object.LiteralValue())};
}

// Parses in a fixed order: DECLAREs, then SELECT assignments, then one EXEC, then an optional
// SELECT. Every variable used is checked only after the whole text has been read.
SqlProcedureScript ParseProcedureScript(const SqlBatch& batch) {
    TokenCursor cursor(batch);
    SqlProcedureScript script;
    // Each DECLARE may list several variables separated by commas. A semicolon between statements
    // is optional.
    while (cursor.AcceptWord(u"DECLARE")) {
        do {
            script.Variables.append(TakeDeclaration(cursor));
        } while (cursor.AcceptSymbol(u","));
        cursor.SkipSemicolons();
    }
    // SELECT @v = value (before the EXEC)
    while (cursor.Peek() && cursor.Peek()->IsWord(u"SELECT") && cursor.Peek(1) &&
           cursor.Peek(1)->Kind == SqlTokenKind::Variable && cursor.Peek(2) &&
           cursor.Peek(2)->IsSymbol(u"=")) {
        // Drops SELECT, keeps the variable and drops "=". The three-token lookahead above
        // guarantees these tokens are present.
        cursor.Take();
        const QString name = cursor.Take().Text.toLower();
        cursor.Take();
        script.Assignments.append({name, TakeValue(cursor)});
        cursor.SkipSemicolons();
    }
    if (!cursor.AcceptWord(u"EXEC") && !cursor.AcceptWord(u"EXECUTE")) {
        Unsupported("EXEC was expected");
    }
    script.Procedure = TakeProcedureName(cursor);
    // An EXEC has no arguments when it is followed directly by a closing SELECT, a semicolon or
    // the end.
    const auto argumentFollows = [&] {
        const SqlToken* token = cursor.Peek();
        return token != nullptr && !token->IsWord(u"SELECT") && !token->IsSymbol(u";");
    };
    if (argumentFollows()) {
        do {
            SqlScriptArgument argument;
            argument.Value = TakeValue(cursor);
            if (cursor.AcceptWord(u"OUTPUT") || cursor.AcceptWord(u"OUT")) {
                if (!argument.Value.IsVariable) Unsupported("only a variable can be an output");
                argument.Output = true;
            }
            script.Arguments.append(std::move(argument));
        } while (cursor.AcceptSymbol(u","));
    }
    cursor.SkipSemicolons();
    // The closing SELECT holds values, not assignments. Each value may be a literal or a declared
    // variable.
    if (cursor.AcceptWord(u"SELECT")) {
        do {
            script.Select.append(TakeValue(cursor));
        } while (cursor.AcceptSymbol(u","));
        cursor.SkipSemicolons();
    }
    if (!cursor.AtEnd()) Unsupported("text after the procedure call");
    // A linear search over the declarations. Both sides are lower-cased, so "@Count" matches
    // "@count".
    const auto declared = [&](const QString& name) {
        for (const auto& variable : script.Variables) {
            if (variable.Name == name) return true;
        }
        return false;
    };
    const auto checkValue = [&](const SqlScriptValue& value) {
        if (value.IsVariable && !declared(value.Variable)) Unsupported("undeclared variable");
    };
    for (const auto& [name, value] : script.Assignments) {
        if (!declared(name)) Unsupported("undeclared variable");
        checkValue(value);
    }
    for (const auto& argument : script.Arguments)
        checkValue(argument.Value);
    for (const auto& value : script.Select)
        checkValue(value);
    return script;
}

// SQL Server's LIKE escapes a wildcard by a one-character set ("[%]", "[_]", "[[]"); SQLite
// knows no sets, so such a pattern becomes an ESCAPE pattern with "\". Wider sets such as
// "[a-z]" are refused rather than matched wrongly.
QString TranslateLikePattern(const QString& pattern) {
    // `escaped` records whether the result uses "\" as an escape character. An ESCAPE clause is
    // added only then.
    QString out;
    bool escaped = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'[') {
            // A "[" must be followed by exactly one character and "]". A "[" at the end, or
            // "[ab]", is refused.
            if (i + 2 >= pattern.size() || pattern[i + 2] != u']') {
                Unsupported("character sets in LIKE patterns");
            }
            const QChar inner = pattern[i + 1];
            // For example, "[%]off" becomes "\%off". A set holding "[" or another ordinary
            // character becomes that character alone.
            if (inner == u'%' || inner == u'_') {
                out += u'\\';
                escaped = true;
            }
            out += inner;
            i += 2;
        } else if (c == u'\\') {
            out += QStringLiteral("\\\\");
            escaped = true;
        } else {
            out += c;
        }
    }
    // Quotes that LiteralValue undoubled are doubled again, since the pattern is written back into
    // the SQL text as a literal.
    QString literal = out;
    literal.replace(u'\'', QStringLiteral("''"));
    literal = u'\'' + literal + u'\'';
    if (escaped) literal += QStringLiteral(" ESCAPE '\\'");
    return literal;
}

}  // namespace

// Appends each token's text, rewriting a few token kinds in place. The only step that moves text
// is the final insertion of a LIMIT.
QString TranslateToSqlite(const SqlBatch& batch) {
    QString out;
    QString limit;
    int depth = 0;
    // Tokens up to this index have already been written or consumed by a rewrite, and the loop
    // skips them.
    qsizetype skipUntil = -1;
    // The output length just after the last significant token that is not a semicolon. The LIMIT
    // is inserted here.
    qsizetype statementEnd = 0;
    for (qsizetype i = 0; i < batch.size(); ++i) {
        if (i <= skipUntil) continue;
        const SqlToken& token = batch[i];
        switch (token.Kind) {
            // Drops the leading "N" and keeps the quoted literal as it is.
            case SqlTokenKind::NString:
                out += token.Text.mid(1);
                statementEnd = out.size();
                continue;
            case SqlTokenKind::Variable:
                Unsupported("variables outside a procedure call");
            // Parentheses are counted so that a TOP inside a subquery (depth not 0) can be
            // refused.
            case SqlTokenKind::Symbol:
                if (token.IsSymbol(u"(")) ++depth;
                if (token.IsSymbol(u")")) --depth;
                // A "+" becomes "||" only when its nearest significant neighbour is a string
                // literal. "a + b" between columns stays arithmetic.
                if (token.IsSymbol(u"+")) {
                    const qsizetype previous = PreviousSignificant(batch, i - 1);
                    const qsizetype next = NextSignificant(batch, i + 1);
                    if ((previous >= 0 && batch[previous].IsLiteral()) ||
                        (next >= 0 && batch[next].IsLiteral())) {
                        out += QStringLiteral("||");
                        statementEnd = out.size();
                        continue;
                    }
                }
                if (token.IsSymbol(u"?") || token.IsSymbol(u":") || token.IsSymbol(u"$")) {
                    Unsupported("parameter markers");
                }
                break;
            case SqlTokenKind::Word: {
                const qsizetype next = NextSignificant(batch, i + 1);
                // TOP is rewritten only right after SELECT or DISTINCT. Elsewhere it is copied as
                // an ordinary word.
                if (token.IsWord(u"TOP")) {
                    const qsizetype previous = PreviousSignificant(batch, i - 1);
                    if (previous < 0 || !(batch[previous].IsWord(u"SELECT") ||
                                          batch[previous].IsWord(u"DISTINCT"))) {
                        break;
                    }
                    // One TOP per batch, at the outer level, with a literal non-negative count. A
                    // second TOP, or "TOP (5)", is refused.
                    if (next < 0 || batch[next].Kind != SqlTokenKind::Number || depth != 0 ||
                        !limit.isEmpty()) {
                        Unsupported("this form of TOP");
                    }
                    bool ok = false;
                    const qint64 count = batch[next].Text.toLongLong(&ok);
                    if (!ok || count < 0) Unsupported("this form of TOP");
                    limit = QString::number(count);
                    // Skips the count and any whitespace before it. "SELECT TOP 5 a FROM t; -- x"
                    // becomes "SELECT  a FROM t LIMIT 5; -- x".
                    skipUntil = next;
                    continue;
                }
                // The whitespace between LIKE and its pattern is copied verbatim. The pattern
                // itself is rewritten, and an N prefix on it is dropped.
                if (token.IsWord(u"LIKE") && next >= 0 && batch[next].IsLiteral()) {
                    out += token.Text;
                    for (qsizetype k = i + 1; k < next; ++k)
                        out += batch[k].Text;
                    out += TranslateLikePattern(batch[next].LiteralValue());
                    statementEnd = out.size();
                    skipUntil = next;
                    continue;
                }
                // Only LEFT directly followed by "(" is the string function. LEFT JOIN stays as
                // written.
                if (token.IsWord(u"LEFT") && next >= 0 && batch[next].IsSymbol(u"(")) {
                    out += QStringLiteral("yb_left");
                    statementEnd = out.size();
                    continue;
                }
                break;
            }
            default:
                break;
        }
        out += token.Text;
        // Trailing semicolons and comments do not advance statementEnd, so the LIMIT lands before
        // them.
        if (!token.IsInsignificant() && !token.IsSymbol(u";")) statementEnd = out.size();
    }
    // The limit goes after the statement's last clause, before a closing semicolon or comment.
    if (!limit.isEmpty()) out.insert(statementEnd, QStringLiteral(" LIMIT ") + limit);
    return out;
}

// The exists test is checked first because it starts with IF. A batch of any other shape becomes a
// plain translated statement.
SqlBatchPlan PlanSqlBatch(const SqlBatch& batch) {
    if (IsProcedureExistsTest(batch)) return ParseProcedureExistsTest(batch);
    if (IsProcedureScript(batch)) return ParseProcedureScript(batch);
    return SqlPlainBatch{TranslateToSqlite(batch)};
}

}  // namespace yb
