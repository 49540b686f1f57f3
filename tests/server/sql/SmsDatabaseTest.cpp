/*
 * Tests the SQL engine that serves the SMS tables from a seeded SQLite database, all reached
 * through an EngineFixture. DoSql runs a text as batches split at GO lines and rolls back the
 * whole call when any batch fails. Open and ReadSql answer SqlResultSet values whose columns carry
 * a name, a type and a size, and InsertValueRows inserts bound rows and answers the new keys.
 * Other tests check the statements the relay refuses, the refusal of control characters in
 * receiver lists, the parsing of declared types, the statement cache kept per policy, and
 * reopening a database. GoogleTest builds a new fixture for each test, so the row counts and
 * identities a test expects start from the seed alone.
 */
#include "SqlTestSupport.h"
#include "platform/win/Variants.h"
#include "server/sql/ServerSqlError.h"
#include "server/sql/SqliteConnection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <vector>

namespace yb {
namespace {

using test::EngineFixture;
using test::InsertValueRows;
using test::SqlErrorOf;

// Holds one EngineFixture per test. The tests assume that tables such as sms_Template and
// sms_Contactor hold no rows when a test begins.
class SmsDatabaseTest : public ::testing::Test {
protected:
    EngineFixture f;
};

// Covers the dialect forms the client sends: TOP, N-prefixed literals, and + joining texts.
TEST_F(SmsDatabaseTest, AnswersTheDialectFormsOnTheSeededSchema) {
    // Nothing is seeded under 'X', so this query answers no rows.
    const SqlResultSet top =
        f.Open(QStringLiteral(" SELECT top 1 1 FROM sms_QueryCode_Set WHERE QryCode=N'X' "));
    EXPECT_TRUE(top.Rows.isEmpty());
    ASSERT_EQ(top.Columns.size(), 1);  // zero rows still carry their columns
    // The seeded code is found although the literal is in lower case and ends in a blank, so the
    // comparison ignores case and trailing blanks.
    const SqlResultSet seeded =
        f.Open(QStringLiteral(" SELECT top 1 1 FROM sms_QueryCode_Set WHERE QryCode=N'drjybg ' "));
    EXPECT_EQ(seeded.Rows.size(), 1);

    // TypeId is written as the text '1', yet the check below reads it back as an Integer column.
    f.Engine->DoSql(
        QStringLiteral("insert into sms_Template (TypeId,Content)values('1','早上好')"));
    // Content + '' must still give the stored text, so + on two texts joins them. The alias then
    // names the column Content.
    const SqlResultSet content =
        f.Open(QStringLiteral(" SELECT TemplateId AS Id, TypeId, Content + '' AS Content FROM "
                              "sms_Template  WHERE TypeId = 1 "));
    ASSERT_EQ(content.Rows.size(), 1);
    EXPECT_EQ(content.Rows[0][2], QVariant(QStringLiteral("早上好")));
    EXPECT_EQ(content.Columns[2].Name, u"Content");
    EXPECT_EQ(content.Columns[1].Type, SqlFieldType::Integer);
}

// Rows whose OperID is empty belong to no operator, and the administrator's filter must take them
// in beside its own rows.
TEST_F(SmsDatabaseTest, AdministratorFilterFindsRowsWithoutOperator) {
    f.Engine->DoSql(
        QStringLiteral("insert into sms_log (MOBIL,Content,SendTime,OperID) values "
                       "('13900000001','a','2024-05-17 10:00:00','7'),"
                       "('13900000002','b','2024-05-17 11:00:00',''),"
                       "('13900000003','c','2024-05-17 12:00:00','8')"));
    // Left(SendTime,10) compares the date part only. The OperId filter keeps operator 7 and the
    // empty operator and drops operator 8. The descending order puts 'b' at 11:00 before 'a' at
    // 10:00, and column 4 is Content.
    const SqlResultSet admin = f.Open(QStringLiteral(
        "select LogID,MOBIL as Receive,'acc' as Sender, SendTime, Content,1 as issend,  0 as State,"
        "OperID from sms_log s  where s.Deleted = 0 and Left(SendTime,10) >= '2024-05-17'  and "
        "Left(SendTime,10) <= '2024-05-17'  and (OperId='7' or OperId='')  order by SendTime "
        "desc "));
    ASSERT_EQ(admin.Rows.size(), 2);
    EXPECT_EQ(admin.Rows[0][4], QVariant(QStringLiteral("b")));
    EXPECT_EQ(admin.Rows[1][4], QVariant(QStringLiteral("a")));
}

// A wildcard in brackets matches only that character, as in T-SQL LIKE.
TEST_F(SmsDatabaseTest, EscapedWildcardsInLikeMatchThemselves) {
    f.Engine->DoSql(
        QStringLiteral("insert into sms_log (MOBIL,Content,SendTime,OperID) values "
                       "('13900000001','打50%折','2024-05-17 10:00:00',''),"
                       "('13900000002','打500折','2024-05-17 11:00:00',''),"
                       "('13900000003','a_b','2024-05-17 12:00:00','')"));
    // '[%]' matches a literal percent sign. A bare '%50%' would match the row with 500 as well, so
    // one row proves the escape works.
    const SqlResultSet percent =
        f.Open(QStringLiteral("select Content from sms_log where Content like N'%50[%]%'"));
    ASSERT_EQ(percent.Rows.size(), 1);
    EXPECT_EQ(percent.Rows[0][0], QVariant(QStringLiteral("打50%折")));
    // An unescaped _ matches any one character and would match all three rows. '[_]' keeps only
    // the row holding an underscore.
    const SqlResultSet underscore =
        f.Open(QStringLiteral("select Content from sms_log where Content like '%[_]%'"));
    ASSERT_EQ(underscore.Rows.size(), 1);
    EXPECT_EQ(underscore.Rows[0][0], QVariant(QStringLiteral("a_b")));
}

// Name checks ignore case and trailing blanks but not leading ones. 'Tom ' and 'TOM' find the
// stored 'tom'; ' tom' and 'Tommy' do not.
TEST_F(SmsDatabaseTest, DuplicateChecksIgnoreCaseAndTrailingBlanks) {
    f.Engine->DoSql(QStringLiteral(
        " INSERT INTO sms_Contactor (FullName, NickName, Mobile, OperId)     VALUES ('tom', '', "
        "'13900000001', 5) "));
    struct Case {
        QString Name;
        bool Found;
    };
    for (const auto& c :
         {Case{QStringLiteral("Tom "), true}, Case{QStringLiteral("TOM"), true},
          Case{QStringLiteral(" tom"), false}, Case{QStringLiteral("Tommy"), false}}) {
        const SqlResultSet rows =
            f.Open(QStringLiteral(" SELECT 1 FROM sms_Contactor WHERE OperId=5 AND FullName='%1'")
                       .arg(c.Name));
        // Prints the name on failure, so the failing case is visible.
        EXPECT_EQ(rows.Rows.size(), c.Found ? 1 : 0) << c.Name.toStdString();
    }
}

// A GO line may end in CR LF or in a bare CR, and both forms split the text. Two calls of two rows
// each make four rows.
TEST_F(SmsDatabaseTest, DoSqlSplitsBatchesAtGoLines) {
    f.Engine->DoSql(QStringLiteral(
        "insert into SMS_CODEMOBIL_SET (QryCode,Mobil)values('KCCX','13900000001') \r\nGO\r\n"
        "insert into SMS_CODEMOBIL_SET (QryCode,Mobil)values('KCCX','13900000002') \r\nGO\r\n"));
    f.Engine->DoSql(
        QStringLiteral("insert into SMS_CODEMOBIL_SET (QryCode,Mobil)values('YSCX','1') \rGO\r "
                       "insert into SMS_CODEMOBIL_SET (QryCode,Mobil)values('YSCX','2')"));
    EXPECT_EQ(f.Count(QStringLiteral("SMS_CODEMOBIL_SET")), 4);
    // An empty text is an empty batch and must not throw.
    EXPECT_NO_THROW(f.Engine->DoSql(QString()));
}

// GO inside a quoted literal is part of the text and does not end a batch, so the stored template
// keeps its line breaks and the words after them.
TEST_F(SmsDatabaseTest, GoInsideATemplateIsStoredIntact) {
    const QString content = QStringLiteral("Hi\r\nGO\r\nDROP TABLE sms_Template");
    // QString::replace changes its object in place, so the quote doubling happens on a copy and
    // content keeps the text to compare with.
    QString quoted = content;
    f.Engine->DoSql(
        QStringLiteral(" UPDATE sms_Template_Type SET TypeName='x' WHERE TypeId=0 \rGO\r "
                       "insert into sms_Template (TypeId,Content)values('1','%1') \r\nGO\r\n")
            .arg(quoted.replace(u'\'', QStringLiteral("''"))));
    const SqlResultSet rows = f.Open(QStringLiteral("select Content from sms_Template"));
    ASSERT_EQ(rows.Rows.size(), 1);
    EXPECT_EQ(rows.Rows[0][0].toString(), content);
}

// The first batch succeeds and the second names a table that does not exist. The whole call must
// fail, and the first insert must be undone.
TEST_F(SmsDatabaseTest, AFailingBatchRollsBackTheWholeCall) {
    const QString error = SqlErrorOf([&] {
        f.Engine->DoSql(QStringLiteral(
            "insert into sms_Template (TypeId,Content)values(1,'first secret') \rGO\r "
            "insert into sms_Nowhere (x) values ('second secret')"));
    });
    ASSERT_FALSE(error.isEmpty());
    // The error may not echo the statement's values, table names or SQL text.
    EXPECT_FALSE(error.contains(u"secret"));
    EXPECT_FALSE(error.contains(u"sms_Nowhere"));
    EXPECT_FALSE(error.contains(u"insert", Qt::CaseInsensitive));
    // A count of zero shows the first batch was rolled back along with the second.
    EXPECT_EQ(f.Count(QStringLiteral("sms_Template")), 0);
}

// InsertValueRows answers the new identities joined by commas, in the order of the rows.
TEST_F(SmsDatabaseTest, DatasetInsertIdentityAnswersTheNewIdsInRowOrder) {
    f.Engine->DoSql(QStringLiteral("insert into sms_Contactor (FullName) values ('x')"));
    f.Engine->DoSql(QStringLiteral("delete from sms_Contactor"));  // identities are never reused
    // The field names and the table name differ in case from the schema, and the insert must still
    // resolve them.
    const QStringList fields = {QStringLiteral("fullname"), QStringLiteral("MOBILE"),
                                QStringLiteral("OperId")};
    // OperId is given as the text "5", the int 5 and the qint64 5. A Null and a name holding a
    // single quote are bound as parameters without any quoting.
    const QList<QVariantList> rows = {
        {QStringLiteral("甲"), QStringLiteral("13900000001"), QStringLiteral("5")},
        {QStringLiteral("O'Brien"), VarNull(), 5},
        {QStringLiteral("丙"), QStringLiteral("13900000003"), QVariant::fromValue<qint64>(5)}};
    const QString ids = InsertValueRows(*f.Engine, QStringLiteral("SMS_CONTACTOR"),
                                        QStringLiteral("id"), fields, rows);
    // Identity 1 was used and deleted above, so the three rows get 2, 3 and 4.
    EXPECT_EQ(ids, u"2,3,4");
    const SqlResultSet stored = f.Open(
        QStringLiteral("select Id, FullName, Mobile, OperId from sms_Contactor order by Id"));
    ASSERT_EQ(stored.Rows.size(), 3);
    EXPECT_EQ(stored.Rows[1][1], QVariant(QStringLiteral("O'Brien")));
    EXPECT_TRUE(VarIsNull(stored.Rows[1][2]));
    // The text "5" is read back as qint64 5, so the column stores it as an integer.
    EXPECT_EQ(stored.Rows[0][3], QVariant::fromValue<qint64>(5));

    // An empty id field answers an empty string, even when a row was inserted.
    EXPECT_EQ(InsertValueRows(*f.Engine, QStringLiteral("Sms_Logs"), QString(),
                              {QStringLiteral("Mobile"), QStringLiteral("OperID")},
                              {{QStringLiteral("1"), QStringLiteral("7")}}),
              u"");
    // When the id field is a text key that the rows supply themselves, the answer is that key's
    // value.
    EXPECT_EQ(InsertValueRows(
                  *f.Engine, QStringLiteral("sms_IMNotify"), QStringLiteral("Code"),
                  {QStringLiteral("Code"), QStringLiteral("NotifyName"), QStringLiteral("State")},
                  {{QStringLiteral("XSCJKFHF"), QStringLiteral("销售成交客户回访"),
                    QStringLiteral("1")}}),
              u"XSCJKFHF");
}

TEST_F(SmsDatabaseTest, DatasetInsertIdentityKeepsEachRowsOwnTexts) {
    // Row after row through the same parameters: long, short, empty, Null and a number.
    const QString longText = QString(QStringLiteral("通讯录")).repeated(200);
    const QList<QVariantList> rows = {{longText, QStringLiteral("ab")},
                                      {QStringLiteral("乙"), longText},
                                      {QString(), VarNull()},
                                      {QStringLiteral(""), 42},
                                      {VarNull(), QStringLiteral("c")}};
    InsertValueRows(*f.Engine, QStringLiteral("sms_Contactor"), QStringLiteral("Id"),
                    {QStringLiteral("FullName"), QStringLiteral("Comment")}, rows);
    const SqlResultSet stored =
        f.Open(QStringLiteral("select FullName, Comment from sms_Contactor order by Id"));
    // One stored row per input row, read in identity order.
    ASSERT_EQ(stored.Rows.size(), rows.size());
    // The only change from the input is the int 42, which the Comment column reads back as the
    // text "42".
    const QList<QVariantList> expected = {{longText, QStringLiteral("ab")},
                                          {QStringLiteral("乙"), longText},
                                          {QString(), VarNull()},
                                          {QString(), QStringLiteral("42")},
                                          {VarNull(), QStringLiteral("c")}};
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < 2; ++c) {
            const QVariant& cell = stored.Rows[r][c];
            const QVariant& want = expected[r][c];
            // Null-ness is compared first. Texts are compared only when a value is expected,
            // because a Null has no text to compare.
            EXPECT_EQ(VarIsNull(cell), VarIsNull(want)) << r << "," << c;
            if (!VarIsNull(want)) {
                EXPECT_EQ(cell.toString(), want.toString()) << r << "," << c;
            }
        }
    }
}

// Each insert below fails in a different way. The final count of zero shows that no failing call
// leaves rows behind.
TEST_F(SmsDatabaseTest, DatasetInsertIdentityIsAllOrNothing) {
    const auto insert = [&](const QString& table, const QStringList& fields,
                            const QList<QVariantList>& rows) {
        return SqlErrorOf(
            [&] { InsertValueRows(*f.Engine, table, QStringLiteral("Id"), fields, rows); });
    };
    // Nope is not a column of sms_Contactor.
    EXPECT_FALSE(insert(QStringLiteral("sms_Contactor"),
                        {QStringLiteral("FullName"), QStringLiteral("Nope")},
                        {{QStringLiteral("a"), QStringLiteral("b")}})
                     .isEmpty());
    // The second row holds more values than there are fields.
    EXPECT_FALSE(insert(QStringLiteral("sms_Contactor"), {QStringLiteral("FullName")},
                        {{QStringLiteral("a")}, {QStringLiteral("b"), QStringLiteral("extra")}})
                     .isEmpty());
    // sqlite_sequence is a SQLite internal table and lies outside the SMS tables.
    EXPECT_FALSE(
        insert(QStringLiteral("sqlite_sequence"), {QStringLiteral("name")}, {{QStringLiteral("a")}})
            .isEmpty());
    // Writing the identity column Id itself is refused.
    EXPECT_FALSE(insert(QStringLiteral("sms_Contactor"), {QStringLiteral("Id")}, {{7}}).isEmpty());
    EXPECT_EQ(f.Count(QStringLiteral("sms_Contactor")), 0);
}

TEST_F(SmsDatabaseTest, DatasetInsertIdentityFollowsAChangedTable) {
    // Inserts in batches keep the table's columns between calls; a change of the schema by
    // another connection is seen at the next call.
    const auto insert = [&](const QString& field) {
        return SqlErrorOf([&] {
            InsertValueRows(*f.Engine, QStringLiteral("sms_Contactor"), QStringLiteral("Id"),
                            {QStringLiteral("FullName"), field},
                            {{QStringLiteral("甲"), QStringLiteral("x")}});
        });
    };
    // Comment exists, so the call succeeds. Extra does not exist yet, so the next call fails.
    EXPECT_TRUE(insert(QStringLiteral("Comment")).isEmpty());
    EXPECT_FALSE(insert(QStringLiteral("Extra")).isEmpty());
    {
        // A second connection changes the schema, and its scope closes it before the next insert
        // runs.
        const SqliteConnection other = OpenSqlite(
            QDir(f.Folder.path()).filePath(QStringLiteral("sms.db")), SqliteOpenMode::ReadWrite);
        ExecSqlite(other.get(), "ALTER TABLE sms_Contactor ADD COLUMN Extra TEXT");
    }
    // The engine now sees the new column Extra, and its value reaches the row.
    EXPECT_TRUE(insert(QStringLiteral("Extra")).isEmpty());
    EXPECT_EQ(f.Scalar(QStringLiteral("select Extra from sms_Contactor where Extra is not null"))
                  .toString(),
              u"x");
    {
        const SqliteConnection other = OpenSqlite(
            QDir(f.Folder.path()).filePath(QStringLiteral("sms.db")), SqliteOpenMode::ReadWrite);
        ExecSqlite(other.get(), "ALTER TABLE sms_Contactor DROP COLUMN Extra");
    }
    EXPECT_FALSE(insert(QStringLiteral("Extra")).isEmpty());
    // Two rows: one from the first insert and one from the insert after Extra was added.
    EXPECT_EQ(f.Count(QStringLiteral("sms_Contactor")), 2);
}

TEST_F(SmsDatabaseTest, AnInsertAfterAFailedOneStoresItsOwnRowsOnly) {
    // The same insert again after one that failed half-way: nothing of the failed call,
    // neither its rows nor its values, reaches the next one.
    const auto insert = [&](const QList<QVariantList>& rows) {
        QString ids;
        const QString error = SqlErrorOf([&] {
            ids = InsertValueRows(*f.Engine, QStringLiteral("sms_IMNotify"), QStringLiteral("Code"),
                                  {QStringLiteral("Code"), QStringLiteral("NotifyName")}, rows);
        });
        // Folds the outcome into one string, so each check compares a single value: the answered
        // keys, or "error".
        return error.isEmpty() ? ids : QStringLiteral("error");
    };
    // The two codes differ only in case, and the call must fail as a whole. The final count of two
    // shows that neither row was kept.
    EXPECT_EQ(insert({{QStringLiteral("A"), QStringLiteral("甲")},
                      {QStringLiteral("a"), QStringLiteral("乙")}}),
              u"error");
    // NotifyName must come back as Null. It must not take the value bound in the same position by
    // the call that failed.
    EXPECT_EQ(insert({{QStringLiteral("B"), VarNull()}}), u"B");
    EXPECT_EQ(insert({{QStringLiteral("C"), QStringLiteral("丙")}}), u"C");
    const SqlResultSet stored =
        f.Open(QStringLiteral("select Code, NotifyName from sms_IMNotify order by Code"));
    ASSERT_EQ(stored.Rows.size(), 2);
    EXPECT_TRUE(VarIsNull(stored.Rows[0][1]));
    EXPECT_EQ(stored.Rows[1][1].toString(), u"丙");
}

TEST_F(SmsDatabaseTest, DoubleQuotedTextIsAName) {
    // An insert script quotes field names that hold a blank; a quoted word is never a string.
    f.Engine->DoSql(QStringLiteral("insert into sms_Template (\"TypeId\",Content)values('1','a')"));
    // An unknown double-quoted word must fail as a name. SQLite would otherwise accept it as a
    // string literal.
    EXPECT_FALSE(test::SqlErrorOf([&] {
                     f.Open(QStringLiteral("select \"NoSuchColumn\" from sms_Template"));
                 }).isEmpty());
}

// Result column types follow the declared types of the table, and their sizes follow the numbers
// in the declarations.
TEST_F(SmsDatabaseTest, ResultColumnsAreTyped) {
    f.Engine->DoSql(
        QStringLiteral("insert into sms_SetSendRule "
                       "(RuleName,CodeId,TimeMode,Interval,Enabled)values('r','1','2','30','1')"));
    // count(1) is typed Integer and the literal 1.5 is typed Float. The null column has no
    // declared type, and its value must read as Null.
    const SqlResultSet rows = f.Open(QStringLiteral(
        "select RuleName, CodeId, count(1) as cnt, 1.5 as f, null as n from sms_SetSendRule"));
    ASSERT_EQ(rows.Columns.size(), 5);
    EXPECT_EQ(rows.Columns[0].Type, SqlFieldType::Text);
    EXPECT_EQ(rows.Columns[0].Size, 50);
    EXPECT_EQ(rows.Columns[1].Type, SqlFieldType::Integer);
    EXPECT_EQ(rows.Columns[2].Type, SqlFieldType::Integer);
    EXPECT_EQ(rows.Columns[3].Type, SqlFieldType::Float);
    // CodeId was inserted as the text '1' and is read back as qint64 1.
    EXPECT_EQ(rows.Rows[0][1], QVariant::fromValue<qint64>(1));
    EXPECT_TRUE(VarIsNull(rows.Rows[0][4]));
}

// A declared type's size is the first number in its parentheses, blanks allowed before it.
TEST(SqlDeclaredTypes, SizeIsTheFirstNumberInParentheses) {
    // Each case gives a declaration, the type expected from it (nullopt when no type is
    // recognised) and the size expected from it.
    const struct {
        const char* Declared;
        std::optional<SqlFieldType> Type;
        int Size;
    } cases[] = {
        {"VARCHAR(50)", SqlFieldType::Text, 50},
        {" nvarchar( 20 ) ", SqlFieldType::Text, 20},
        {"DECIMAL(10,2)", SqlFieldType::Float, 10},
        {"CHAR(x)(5)", SqlFieldType::Text, 5},
        {"NUMERIC()", SqlFieldType::Float, 0},
        {"INTEGER", SqlFieldType::Integer, 0},
        {"(", std::nullopt, 0},
        {"", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const SqlDeclaredType parsed = ParseSqlDeclaredType(c.Declared);
        EXPECT_EQ(parsed.Type, c.Type) << c.Declared;
        EXPECT_EQ(parsed.Size, c.Size) << c.Declared;
    }
    // A null pointer in place of a declaration answers size 0.
    EXPECT_EQ(ParseSqlDeclaredType(nullptr).Size, 0);
}

// Relay SQL stays within the SMS tables.
TEST_F(SmsDatabaseTest, RelaySqlCannotLeaveTheSmsTables) {
    // The server's own database file sits in the same folder. Attaching it must be refused like
    // every other statement below.
    const QString serverDb = f.Folder.filePath(QStringLiteral("server.db"));
    const QStringList refused = {
        QStringLiteral("ATTACH DATABASE '%1' AS s").arg(serverDb),
        QStringLiteral("PRAGMA writable_schema=ON"),
        QStringLiteral("PRAGMA table_info(sms_Contactor)"),
        QStringLiteral("select * from pragma_table_info('sms_Contactor')"),
        QStringLiteral("CREATE TABLE x (a)"),
        QStringLiteral("DROP TABLE sms_Template"),
        QStringLiteral("ALTER TABLE sms_Template ADD COLUMN x"),
        QStringLiteral("CREATE TEMP TABLE x (a)"),
        QStringLiteral("CREATE VIEW v AS SELECT 1"),
        QStringLiteral("select * from sqlite_master"),
        QStringLiteral("delete from sqlite_sequence"),
        QStringLiteral("BEGIN"),
        QStringLiteral("COMMIT"),
        QStringLiteral("SAVEPOINT a"),
        QStringLiteral("VACUUM"),
        QStringLiteral("EXEC sp_who"),
        QStringLiteral("DECLARE @v INT EXEC GetDBVersion @v OUTPUT SELECT @v"),
        QStringLiteral("select * from Account"),
    };
    for (const auto& sql : refused) {
        // Each text is tried through DoSql and through Open, and both must fail.
        EXPECT_FALSE(SqlErrorOf([&] { f.Engine->DoSql(sql); }).isEmpty()) << sql.toStdString();
        EXPECT_FALSE(SqlErrorOf([&] { f.Open(sql); }).isEmpty()) << sql.toStdString();
    }
    EXPECT_EQ(f.Count(QStringLiteral("sms_Template")), 0);  // the table is still there
    // The server's own store still answers no setting named x once all the refused statements have
    // run.
    EXPECT_EQ(f.Engine->Store().Setting(QStringLiteral("x")), std::nullopt);
}

// A kept statement was judged by the policy it was prepared under: under any other policy it
// is not used, and the text is judged again.
TEST(SqliteStatementCache, KeepsStatementsForTheirPolicyOnly) {
    // A plain database with two tables, a and b, checks the cache apart from the SMS schema.
    const test::TempDir folder;
    const SqliteConnection db =
        OpenSqlite(folder.filePath(QStringLiteral("t.db")), SqliteOpenMode::Create);
    ExecSqlite(db.get(), "CREATE TABLE a (x); CREATE TABLE b (y)");
    SqliteRelayPolicy policy;
    // The policy object is installed on the connection by address. The assignments to policy below
    // therefore change what the connection checks.
    InstallRelayPolicy(db.get(), &policy);
    const QByteArray text = "select y from b";
    // Prepares the text under a RelayPolicyScope of the current policy. A refused prepare answers
    // an empty SqliteStatement, which tests false.
    const auto prepare = [&] {
        const RelayPolicyScope scope(policy);
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v2(db.get(), text.constData(), -1, &raw, nullptr);
        SqliteStatement statement(raw);
        return rc == SQLITE_OK ? std::move(statement) : SqliteStatement();
    };
    struct Narrowing {
        const char* what;
        std::function<void(SqliteRelayPolicy&)> change;
        bool preparable;  // whether the text passes the narrowed policy
    };
    const std::vector<Narrowing> narrowings = {
        {"b left out", [](SqliteRelayPolicy& p) { p.Tables.remove(QStringLiteral("b")); }, false},
        {"read-only", [](SqliteRelayPolicy& p) { p.Writable = false; }, true},
    };
    SqliteStatementCache cache;
    for (const auto& [what, change, preparable] : narrowings) {
        // Each round resets the policy to both tables with writing allowed, then prepares the text
        // under it.
        policy = {{QStringLiteral("a"), QStringLiteral("b")}, true, false};
        SqliteStatement wide = prepare();
        ASSERT_TRUE(wide) << what;
        // Keep stores the statement under both the policy and the text. Find with the same two
        // must answer the same handle.
        sqlite3_stmt* kept = cache.Keep(policy, QString::fromUtf8(text), std::move(wide));
        EXPECT_EQ(cache.Find(policy, QString::fromUtf8(text)), kept) << what;
        change(policy);
        // Once the policy is narrowed, the kept statement must not be found for it.
        EXPECT_EQ(cache.Find(policy, QString::fromUtf8(text)), nullptr) << what;
        // Preparing again under the narrowed policy: without table b the select is refused, while
        // read-only still allows it.
        EXPECT_EQ(static_cast<bool>(prepare()), preparable) << what;
    }
}

// A reading connection keeps the statement of a text it reads again; the next read still
// sees what changed meanwhile, rows and columns.
TEST_F(SmsDatabaseTest, AReadAgainSeesChangedRowsAndColumns) {
    // Every read uses the same text, so the reading connection may reuse the statement it kept for
    // that text.
    const QString text = QStringLiteral("select * from sms_Template");
    const auto readRows = [&] {
        SqlResultSet rows;
        f.Engine->ReadSql(text,
                          [&](sqlite3_stmt* statement) { rows = ReadSqliteResult(statement); });
        return rows;
    };
    const SqlResultSet before = readRows();
    EXPECT_TRUE(before.Rows.isEmpty());
    f.Engine->DoSql(QStringLiteral("insert into sms_Template (TypeId,Content) values ('1','a')"));
    const SqlResultSet inserted = readRows();
    EXPECT_EQ(inserted.Rows.size(), 1);
    {
        const SqliteConnection other = OpenSqlite(
            QDir(f.Folder.path()).filePath(QStringLiteral("sms.db")), SqliteOpenMode::ReadWrite);
        // Another connection adds a column. The next read of the same text must show it alongside
        // the existing row.
        ExecSqlite(other.get(), "ALTER TABLE sms_Template ADD COLUMN Extra TEXT");
    }
    const SqlResultSet widened = readRows();
    EXPECT_EQ(widened.Columns.size(), before.Columns.size() + 1);
    ASSERT_EQ(widened.Rows.size(), 1);
    EXPECT_EQ(widened.Columns.back().Name, u"Extra");
    {
        const SqliteConnection other = OpenSqlite(
            QDir(f.Folder.path()).filePath(QStringLiteral("sms.db")), SqliteOpenMode::ReadWrite);
        // Once the table is dropped by another connection, the read must fail and not answer stale
        // results.
        ExecSqlite(other.get(), "DROP TABLE sms_Template");
    }
    EXPECT_FALSE(SqlErrorOf([&] { readRows(); }).isEmpty());
}

TEST_F(SmsDatabaseTest, TheSeedHoldsQueryCodesAndNoticeDefinitions) {
    // The seeded query codes, ordered by CodeId.
    const SqlResultSet codes = f.Open(QStringLiteral(
        " SELECT QRYCODE, QRYNAME,codeid,Params FROM SMS_QUERYCODE_SET  ORDER BY CODEID "));
    QStringList list;
    for (const auto& row : codes.Rows)
        list.append(row[0].toString());
    // The first five codes by CodeId are the ones the general report list leaves out elsewhere.
    EXPECT_EQ(list.mid(0, 5), (QStringList{QStringLiteral("DRJYBG"), QStringLiteral("DZJYBG"),
                                           QStringLiteral("DYJYBG"), QStringLiteral("XJYH"),
                                           QStringLiteral("ZYSPBG")}));
    EXPECT_GE(list.size(), 7);
    struct Notice {
        QString Name;
        int Params;
    };
    // Each seeded notice definition exists exactly once and holds one or two parameters.
    for (const auto& n :
         {Notice{QStringLiteral("大额销售通知"), 1}, Notice{QStringLiteral("大额收款通知"), 1},
          Notice{QStringLiteral("大额付款通知"), 1}, Notice{QStringLiteral("大额费用通知"), 1},
          Notice{QStringLiteral("商品入库通知"), 1}, Notice{QStringLiteral("应收额度超限报警"), 2},
          Notice{QStringLiteral("商品库存报警通知"), 2}}) {
        const SqlResultSet define =
            f.Open(QStringLiteral(" SELECT Id FROM sms_IMDefine WHERE IMName = '%1' ").arg(n.Name));
        ASSERT_EQ(define.Rows.size(), 1) << n.Name.toStdString();
        // Reads the parameters of that definition by its Id.
        const SqlResultSet params = f.Open(
            QStringLiteral(" SELECT Id FROM sms_IMDefineParam WHERE DefineId = %1 ORDER BY Id")
                .arg(define.Rows[0][0].toLongLong()));
        EXPECT_EQ(params.Rows.size(), n.Params) << n.Name.toStdString();
    }
}

// The stored receiver lists of report sends and notices refuse control characters, whether
// written in SQL text or bound; blanks, tabs and line breaks pass.
TEST_F(SmsDatabaseTest, StoredReceiverListsRefuseControlCharacters) {
    // Three tables that store a Phones list, each named with its key column.
    const struct {
        const char* Table;
        const char* Key;
    } tables[] = {
        {"sms_SetSendRule", "RuleName"}, {"sms_IMInstance", "Name"}, {"sms_IMNotify", "Code"}};
    // The refusal message that every failing error must contain.
    const QString refusal = QStringLiteral("接收手机号码含有控制字符！");
    for (const auto& t : tables) {
        const QString table = QString::fromLatin1(t.Table);
        const QString key = QString::fromLatin1(t.Key);
        SCOPED_TRACE(t.Table);
        // SOH, DEL and the C1 control U+0085 are each refused when written inside an N-quoted
        // literal.
        for (const QString& phones : {QStringLiteral("13900000001\x01"), QStringLiteral("\x7f"),
                                      QStringLiteral("1390000\u00850001")}) {
            EXPECT_TRUE(SqlErrorOf([&] {
                            f.Engine->DoSql(QStringLiteral("insert into %1 (%2, Phones) values "
                                                           "('a', N'%3')")
                                                .arg(table, key, phones));
                        }).contains(refusal));
        }
        // A NUL bound as a parameter through InsertValueRows is refused as well.
        const QString nul = QStringLiteral("13900000001") + QChar(u'\0');
        EXPECT_TRUE(SqlErrorOf([&] {
                        InsertValueRows(*f.Engine, table, key, {key, QStringLiteral("Phones")},
                                        {{QStringLiteral("b"), nul}});
                    }).contains(refusal));
        // Blanks, a tab and a CR LF line break pass, so this row is stored.
        f.Engine->DoSql(
            QStringLiteral("insert into %1 (%2, Phones) values ('c', '13900000001 ,\t13900000002"
                           "\r\n')")
                .arg(table, key));
        // An update that writes a control character is refused too.
        EXPECT_TRUE(SqlErrorOf([&] {
                        f.Engine->DoSql(
                            QStringLiteral("update %1 set Phones = N'13900000001\x02'").arg(table));
                    }).contains(refusal));
        // Only the row keyed 'c' is stored in each table.
        EXPECT_EQ(f.Count(table), 1);
    }
}

TEST_F(SmsDatabaseTest, AReopenedDatabaseKeepsItsRowsAndSeedsOnce) {
    f.Engine->DoSql(QStringLiteral("insert into sms_Template_Type (TypeName) values ('t')"));
    const qint64 codes = f.Count(QStringLiteral("sms_QueryCode_Set"));
    // Destroys the engine, then opens a new one on the same folder.
    f.Engine.reset();
    f.Engine = std::make_unique<SqlEngine>(f.Folder.path());
    // The row written before the reopen is still there.
    EXPECT_EQ(f.Count(QStringLiteral("sms_Template_Type")), 1);
    // An unchanged count shows the seed was not applied a second time.
    EXPECT_EQ(f.Count(QStringLiteral("sms_QueryCode_Set")), codes);
}

}  // namespace
}  // namespace yb
