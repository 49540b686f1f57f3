/*
 * Tests the SQL front end of the server: the tokenizer, the splitter that cuts a script into
 * batches at GO lines, and the dialect layer that rewrites a batch for SQLite or plans it. Two
 * helpers turn results back into text, so each expectation compares strings rather than token
 * lists. A batch is planned into a variant: a procedure-existence test, a procedure script, or a
 * rewritten statement. Any form outside the supported set must raise EServerSqlError instead of
 * being passed through.
 */
#include "server/sql/ServerSqlError.h"
#include "server/sql/SqlBatchSplitter.h"
#include "server/sql/SqlDialect.h"
#include "server/sql/SqlTokenizer.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

// Concatenates the Text of every token, insignificant ones included, so the result equals the
// input only when tokenizing neither drops nor alters a character.
QString Join(const QList<SqlToken>& tokens) {
    QString text;
    for (const auto& token : tokens)
        text += token.Text;
    return text;
}

// Rejoins each batch and trims it, so the blanks next to a GO line stay out of the comparison; for
// example "a \rGO\r b" gives "a" and "b".
QStringList BatchTexts(const QString& script) {
    QStringList texts;
    for (const auto& batch : SplitSqlBatches(script))
        texts.append(Join(batch).trimmed());
    return texts;
}

TEST(SqlTokenizerTest, KeepsTheTextAndReadsLiteralsNamesAndComments) {
    const QString text = QStringLiteral(
        "select N'it''s', 'O''Brien', [Na]]me], \"q\" -- GO here\r\n/* 'x */ @v+1.5e3");
    const QList<SqlToken> tokens = TokenizeSql(text);
    // The round trip must hold for the comments and the CR LF too, not only for the significant
    // tokens.
    EXPECT_EQ(Join(tokens), text);
    QList<SqlToken> significant;
    for (const auto& token : tokens) {
        if (!token.IsInsignificant()) significant.append(token);
    }
    // Eleven significant tokens: select, the two literals, the bracket name, the quoted name, @v,
    // +, 1.5e3 and three commas. The line comment, including its "GO", and the block comment are
    // insignificant.
    ASSERT_EQ(significant.size(), 11);
    EXPECT_EQ(significant[1].Kind, SqlTokenKind::NString);
    // LiteralValue drops the N prefix and the outer quotes and turns each doubled quote into one.
    EXPECT_EQ(significant[1].LiteralValue(), u"it's");
    EXPECT_EQ(significant[3].LiteralValue(), u"O'Brien");
    EXPECT_EQ(significant[5].Kind, SqlTokenKind::BracketName);
    // NameValue drops the brackets and turns the doubled closing bracket back into one.
    EXPECT_EQ(significant[5].NameValue(), u"Na]me");
    EXPECT_EQ(significant[7].NameValue(), u"q");
    EXPECT_EQ(significant[8].Kind, SqlTokenKind::Variable);
    EXPECT_EQ(significant[10].Kind, SqlTokenKind::Number);
    EXPECT_EQ(significant[10].Text, u"1.5e3");
}

TEST(SqlTokenizerTest, RefusesOpenLiteralsWithoutEchoingThem) {
    // Each script leaves a literal, a bracket name or a block comment unclosed at the end of the
    // text.
    for (const QString& text : {QStringLiteral("select 'secret"), QStringLiteral("select [secret"),
                                QStringLiteral("select 1 /* secret")}) {
        try {
            TokenizeSql(text);
            ADD_FAILURE() << "accepted " << text.toStdString();
        } catch (const EServerSqlError& error) {
            // The error must not quote the unclosed text, so what was inside the literal never
            // reaches the message.
            EXPECT_FALSE(error.Message().contains(u"secret"));
        }
    }
}

TEST(SqlBatchSplitterTest, SplitsOnlyOnGoLines) {
    struct Case {
        QString Script;
        QStringList Batches;
    };
    // A GO separates only when it stands alone on its line, in any case and with blanks around it,
    // after \r, \r\n or \n. A leading GO yields no empty batch, and empty or blank-only scripts
    // yield no batches at all.
    const Case cases[] = {
        {QStringLiteral("a \rGO\r b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a \r\nGO\r\n b \r\nGO\r\n"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\n  go  \nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("GO\ra"), {QStringLiteral("a")}},
        // "GO" inside a literal, inside a name, in a comment and as part of a line stays text.
        {QStringLiteral("insert into t values ('x\r\nGO\r\nDROP TABLE t')"),
         {QStringLiteral("insert into t values ('x\r\nGO\r\nDROP TABLE t')")}},
        {QStringLiteral("select [a\rGO\rb]"), {QStringLiteral("select [a\rGO\rb]")}},
        {QStringLiteral("a /*\rGO\r*/ b"), {QStringLiteral("a /*\rGO\r*/ b")}},
        {QStringLiteral("select 1 GO\rselect 2"), {QStringLiteral("select 1 GO\rselect 2")}},
        {QStringLiteral("select GOods from t"), {QStringLiteral("select GOods from t")}},
        {QString(), {}},
        {QStringLiteral(" \r\nGO\r\n  \r\n"), {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BatchTexts(c.Script), c.Batches) << c.Script.toStdString();
    }
}

// Expects the text to form exactly one batch; value(0) gives an empty batch otherwise, so the test
// goes on. simplified() collapses runs of whitespace, so the spacing the rewrite leaves doesn't
// matter.
QString Translate(const QString& text) {
    const QList<SqlBatch> batches = SplitSqlBatches(text);
    EXPECT_EQ(batches.size(), 1);
    return TranslateToSqlite(batches.value(0)).simplified();
}

TEST(SqlDialectTest, RewritesTheServerForms) {
    struct Case {
        QString Input;
        QString Output;
    };
    // TOP n moves to a LIMIT n at the end, before a trailing semicolon and comment. N'' becomes
    // ''. Left( as a call becomes yb_left(, while Left Join stays. + next to a string operand
    // becomes ||, and 1 + 2 stays. Text inside literals and quoted names is never rewritten.
    const Case cases[] = {
        {QStringLiteral(" SELECT top 1 1 FROM sms_QueryCode_Set WHERE QryCode=N'X' "),
         QStringLiteral("SELECT 1 FROM sms_QueryCode_Set WHERE QryCode='X' LIMIT 1")},
        {QStringLiteral("SELECT TOP 5 a FROM t ORDER BY a; -- last"),
         QStringLiteral("SELECT a FROM t ORDER BY a LIMIT 5; -- last")},
        {QStringLiteral("select a from t where Left(SendTime,10) >= '2024-01-01'"),
         QStringLiteral("select a from t where yb_left(SendTime,10) >= '2024-01-01'")},
        {QStringLiteral("select * from a Left Join b on a.x=b.x"),
         QStringLiteral("select * from a Left Join b on a.x=b.x")},
        {QStringLiteral("SELECT Content + '' AS Content, N'a'+x, 1 + 2 FROM t"),
         QStringLiteral("SELECT Content || '' AS Content, 'a'||x, 1 + 2 FROM t")},
        {QStringLiteral("select 'TOP 3 Left(x,1) N''y'' + 1' from t"),
         QStringLiteral("select 'TOP 3 Left(x,1) N''y'' + 1' from t")},
        {QStringLiteral("select [ID], \"top\" from t"),
         QStringLiteral("select [ID], \"top\" from t")},

        {QStringLiteral("select a from t where Name like N'%50[%]%'"),
         QStringLiteral("select a from t where Name like '%50\\%%' ESCAPE '\\'")},
        {QStringLiteral("select a from t where Name LIKE '[_]x[[]y\\z''q'"),
         QStringLiteral("select a from t where Name LIKE '\\_x[y\\\\z''q' ESCAPE '\\'")},
        {QStringLiteral("select a from t where Name like 'ab%'"),
         QStringLiteral("select a from t where Name like 'ab%'")},
    };
    // The LIKE cases: [%] and [_] become \% and \_, [[] becomes [, and a backslash is doubled,
    // with ESCAPE '\' added. A pattern without brackets keeps its text and gets no ESCAPE.
    for (const auto& c : cases)
        EXPECT_EQ(Translate(c.Input), c.Output) << c.Input.toStdString();
}

TEST(SqlDialectTest, RefusesFormsOutsideTheSupportedSet) {
    // Refused: variables, ? parameters, TOP inside a subquery, TOP with parentheses, and a bracket
    // range in LIKE.
    for (const QString& text :
         {QStringLiteral("select @x"), QStringLiteral("select * from t where a = ?"),
          QStringLiteral("select * from (select top 1 a from t) x"),
          QStringLiteral("select top (1) a from t"),
          QStringLiteral("select a from t where Name like '[a-z]%'")}) {
        EXPECT_THROW(PlanSqlBatch(SplitSqlBatches(text).value(0)), EServerSqlError)
            << text.toStdString();
    }
}

TEST(SqlDialectTest, RecognizesTheProcedureTest) {
    const QString text = QStringLiteral(
        " if exists (select * from dbo.sysobjects where  id = "
        "object_id(N'[dbo].[YB_GetSuperUser]') "
        "and OBJECTPROPERTY(id, N'IsProcedure') = 1)  select 1 else select 0 ");
    // The if-exists query on sysobjects is recognized as a whole. The procedure name comes out of
    // the N'[dbo].[...]' literal without the schema and the brackets.
    const SqlBatchPlan plan = PlanSqlBatch(SplitSqlBatches(text).value(0));
    ASSERT_TRUE(std::holds_alternative<SqlProcedureExistsTest>(plan));
    EXPECT_EQ(std::get<SqlProcedureExistsTest>(plan).Procedure, u"YB_GetSuperUser");
}

TEST(SqlDialectTest, RecognizesProcedureScripts) {
    const QString text = QStringLiteral(
        " DECLARE @VALUE VARCHAR(500) \r SELECT @VALUE = 'K01' \r EXEC YB_Query_Stock @VALUE "
        "OUTPUT "
        "\r SELECT 'YB_Query_Stock',@VALUE ");
    const SqlBatchPlan plan = PlanSqlBatch(SplitSqlBatches(text).value(0));
    ASSERT_TRUE(std::holds_alternative<SqlProcedureScript>(plan));
    const auto& script = std::get<SqlProcedureScript>(plan);
    ASSERT_EQ(script.Variables.size(), 1);
    // Variable names are kept in lower case, and the size comes from VARCHAR(500).
    EXPECT_EQ(script.Variables[0].Name, u"@value");
    EXPECT_EQ(script.Variables[0].Size, 500);
    ASSERT_EQ(script.Assignments.size(), 1);
    EXPECT_EQ(script.Assignments[0].second.Literal.toString(), u"K01");
    EXPECT_EQ(script.Procedure, u"YB_Query_Stock");
    ASSERT_EQ(script.Arguments.size(), 1);
    EXPECT_TRUE(script.Arguments[0].Output);
    // The closing SELECT has two items, the literal and the variable, and only the second is a
    // variable.
    ASSERT_EQ(script.Select.size(), 2);
    EXPECT_TRUE(script.Select[1].IsVariable);

    // A bare EXEC: the dbo. prefix is dropped, N'x' gives x, -2 stays a number, and there is no
    // closing SELECT.
    const SqlBatchPlan call = PlanSqlBatch(
        SplitSqlBatches(QStringLiteral(" EXEC dbo.YB_GetGoods '0', N'x', -2, NULL")).value(0));
    ASSERT_TRUE(std::holds_alternative<SqlProcedureScript>(call));
    const auto& exec = std::get<SqlProcedureScript>(call);
    EXPECT_EQ(exec.Procedure, u"YB_GetGoods");
    ASSERT_EQ(exec.Arguments.size(), 4);
    EXPECT_EQ(exec.Arguments[1].Value.Literal.toString(), u"x");
    EXPECT_EQ(exec.Arguments[2].Value.Literal.toLongLong(), -2);
    EXPECT_TRUE(exec.Select.isEmpty());
}

TEST(SqlDialectTest, RefusesMalformedScripts) {
    // Refused: an undeclared variable, OUTPUT on a literal, a second statement after a semicolon,
    // an if-exists of any other shape, and an unknown type.
    for (const QString& text :
         {QStringLiteral("EXEC p @undeclared"), QStringLiteral("DECLARE @v INT EXEC p 'a' OUTPUT"),
          QStringLiteral("EXEC p 1; DROP TABLE t"),
          QStringLiteral("if exists (select 1) select 1 else select 0"),
          QStringLiteral("DECLARE @v BLOBBY EXEC p @v")}) {
        EXPECT_THROW(PlanSqlBatch(SplitSqlBatches(text).value(0)), EServerSqlError)
            << text.toStdString();
    }
}

}  // namespace
}  // namespace yb
