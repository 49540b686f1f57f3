/*
 * Tests the demo query database behind the SQL engine, mostly through f.Trl, which runs the SQL
 * texts a client would send (DECLARE, EXEC, OUTPUT) and returns a result set that each test checks
 * for rows, column names and types. gtest builds a new ErpDatabaseTest, and with it a new
 * EngineFixture, for each TEST_F. So bills posted or procedures disabled in one test do not carry
 * into the next. The last two tests make their own engines: one over temporary folders, with the
 * database built on another thread, and one on its own fixture to post bills.
 */
#include "SqlTestSupport.h"
#include "platform/win/SysUtils.h"
#include "platform/win/Variants.h"
#include "server/sql/ServerSqlError.h"
#include "server/sql/SqliteConnection.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>

namespace yb {
namespace {

using test::EngineFixture;
using test::SqlErrorOf;

// Wraps text in single quotes and doubles any quote inside it, so O'Hara becomes 'O''Hara' and
// stays one literal. The text is copied first because replace changes the string it is called on.
QString Quoted(const QString& text) {
    return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
}

// The texts the client sends for the checks of the query database.
QString ProcedureTest(const QString& name) {
    // The name goes inside N'[dbo].[...]' without quoting, so only names without quotes can be
    // checked this way.
    return Format(
        u" if exists (select * from dbo.sysobjects where  id = object_id(N'[dbo].[%s]') "
        u"and OBJECTPROPERTY(id, N'IsProcedure') = 1)  select 1 else select 0 ",
        {name});
}

// Both arguments are quoted, so a password holding a quote reaches the procedure as data; the
// injection case in SuperUserProceduresAnswerTheDemoUser relies on this.
QString SuperUserCheck(const QString& user, const QString& password) {
    return Format(
        u" DECLARE @IsValid BIT  EXEC YB_CheckSuperUser %s, %s, @IsValid OUTPUT  SELECT "
        u"@IsValid ",
        {Quoted(user), Quoted(password)});
}

class ErpDatabaseTest : public ::testing::Test {
protected:
    EngineFixture f;
};

TEST_F(ErpDatabaseTest, ProcedureTestFollowsTheRegistry) {
    // Expects exactly one row and returns its first cell as an integer; with no rows, value(0)
    // gives an empty variant, which reads as 0 after the failed expectation.
    const auto exists = [&](const QString& sql) {
        const SqlResultSet result = f.Trl(sql);
        EXPECT_EQ(result.Rows.size(), 1);
        return result.Rows.value(0).value(0).toLongLong();
    };
    // Same check as ProcedureTest but with both arguments passed as quoted N'' literals, so the
    // lookup must not depend on one exact text of the query.
    const QString superUser = Format(
        u" if exists (select * from dbo.sysobjects where  id = object_id(%s) and "
        u"OBJECTPROPERTY(id, %s) = 1)  select 1 else select 0 ",
        {u'N' + Quoted(QStringLiteral("[dbo].[YB_GetSuperUser]")),
         u'N' + Quoted(QStringLiteral("IsProcedure"))});
    EXPECT_EQ(exists(superUser), 1);
    EXPECT_EQ(exists(ProcedureTest(QStringLiteral("YB_SalePartnerNotify"))), 1);
    // A lower-case name is found too: the lookup ignores case.
    EXPECT_EQ(exists(ProcedureTest(QStringLiteral("yb_salepartnernotify"))), 1);
    EXPECT_EQ(exists(ProcedureTest(QStringLiteral("YB_NotThere"))), 0);

    // Disabling a procedure in the registry both hides it from the existence check and makes EXEC
    // fail; enabling it again brings back the check's answer of 1.
    f.Engine->Erp(QStringLiteral("demo")).Procedures().SetEnabled(u"YB_GetSuperUser", false);
    EXPECT_EQ(exists(superUser), 0);
    EXPECT_FALSE(SqlErrorOf([&] { f.Trl(QStringLiteral(" EXEC YB_GetSuperUser ")); }).isEmpty());
    f.Engine->Erp(QStringLiteral("demo")).Procedures().SetEnabled(u"YB_GetSuperUser", true);
    EXPECT_EQ(exists(superUser), 1);
}

TEST_F(ErpDatabaseTest, SuperUserProceduresAnswerTheDemoUser) {
    const SqlResultSet users = f.Trl(QStringLiteral(" EXEC YB_GetSuperUser "));
    ASSERT_GE(users.Rows.size(), 1);
    const int name = users.ColumnIndex(u"LoginName");
    const int id = users.ColumnIndex(u"LoginId");
    ASSERT_GE(name, 0);
    ASSERT_GE(id, 0);
    EXPECT_EQ(users.Rows[0][name].toString(), QString::fromUtf16(ErpDemoLoginName));
    const QString loginId = users.Rows[0][id].toString();
    EXPECT_EQ(loginId, QString::fromUtf16(ErpDemoLoginId));

    struct Case {
        QString User;
        QString Password;
        bool Valid;
    };
    const QString password = QString::fromUtf16(ErpDemoPassword);
    // The last case tries to widen the check with a quote and a comment; because SuperUserCheck
    // doubles the quote, it must answer false like any wrong password.
    for (const auto& c :
         {Case{loginId, password, true}, Case{loginId, password + u'x', false},
          Case{loginId, QString(), false}, Case{QStringLiteral("99999"), password, false},
          Case{loginId, QStringLiteral("' or 1=1 --"), false}}) {
        const SqlResultSet result = f.Trl(SuperUserCheck(c.User, c.Password));
        ASSERT_EQ(result.Rows.size(), 1);
        EXPECT_EQ(result.Columns[0].Type, SqlFieldType::Boolean);
        // The password is streamed so a failure names the case that broke.
        EXPECT_EQ(result.Rows[0][0].toBool(), c.Valid) << c.Password.toStdString();
    }
}

TEST_F(ErpDatabaseTest, VersionScriptAnswersOneTextRow) {
    const SqlResultSet version = f.Trl(QStringLiteral(
        "DECLARE @DBVersion VARCHAR(200) EXEC GetDBVersion @DBVersion OUTPUT SELECT @DBVersion"));
    ASSERT_EQ(version.Rows.size(), 1);
    ASSERT_EQ(version.Columns.size(), 1);
    // The OUTPUT variable comes back as a text column, not as a number.
    EXPECT_EQ(version.Columns[0].Type, SqlFieldType::Text);
    EXPECT_FALSE(version.Rows[0][0].toString().isEmpty());
}

TEST_F(ErpDatabaseTest, TreeProceduresWalkTheLevels) {
    for (const QString& proc : {QStringLiteral("YB_GetEmployees"), QStringLiteral("YB_GetGoods"),
                                QStringLiteral("YB_GetPartners")}) {
        // An empty parent asks for the root level; column 3 tells whether a row has children.
        const SqlResultSet root = f.Trl(QStringLiteral(" EXEC %1 ''").arg(proc));
        ASSERT_EQ(root.Columns.size(), 4) << proc.toStdString();
        EXPECT_EQ(root.Columns[3].Name, u"HasChildren");
        EXPECT_EQ(root.Columns[3].Type, SqlFieldType::Boolean);
        ASSERT_FALSE(root.Rows.isEmpty());
        const QVariantList& parent = root.Rows[0];
        // Only the first root row is followed, so it must have children for the child level to be
        // checked.
        ASSERT_TRUE(parent[3].toBool()) << proc.toStdString();
        const SqlResultSet children =
            f.Trl(QStringLiteral(" EXEC %1 %2").arg(proc, Quoted(parent[0].toString())));
        EXPECT_FALSE(children.Rows.isEmpty());
        for (const auto& child : children.Rows)
            EXPECT_FALSE(child[3].toBool());
    }
    // An unknown parent gives no rows but still the four columns, so clients can read the shape of
    // an empty answer.
    const SqlResultSet none = f.Trl(QStringLiteral(" EXEC YB_GetGoods 'no such'"));
    EXPECT_TRUE(none.Rows.isEmpty());
    EXPECT_EQ(none.Columns.size(), 4);
}

TEST_F(ErpDatabaseTest, ContactProceduresAnswerNamesAndMobiles) {
    const QString id = Quoted(QString::fromUtf16(ErpDemoLoginId));
    const QString password = Quoted(QString::fromUtf16(ErpDemoPassword));
    const SqlResultSet types =
        f.Trl(QStringLiteral(" EXEC YB_GetExportContactorType %1, %2 ").arg(id, password));
    // Two contact types are expected; the second row's type is used to list contacts.
    ASSERT_EQ(types.Rows.size(), 2);
    EXPECT_EQ(types.ColumnIndex(u"ContactorTypeName"), 0);
    const QString type = types.Rows[1][types.ColumnIndex(u"ContactorType")].toString();
    const SqlResultSet contacts = f.Trl(
        QStringLiteral(" EXEC YB_GetExportContactors %1, %2, %3 ").arg(id, password, Quoted(type)));
    EXPECT_FALSE(contacts.Rows.isEmpty());
    EXPECT_EQ(contacts.Columns[0].Name, u"FullName");
    EXPECT_EQ(contacts.Columns[1].Name, u"Mobile");
    const SqlResultSet found = f.Trl(QStringLiteral(" EXEC YB_SearchExportContactors %1, %2, %3 ")
                                         .arg(id, password, Quoted(QStringLiteral("华联"))));
    ASSERT_EQ(found.Rows.size(), 1);
    EXPECT_EQ(found.Rows[0][1].toString(), u"13900000001");
    // A wrong password sees nothing.
    EXPECT_TRUE(f.Trl(QStringLiteral(" EXEC YB_GetExportContactorType %1, 'wrong' ").arg(id))
                    .Rows.isEmpty());

    EXPECT_EQ(f.Trl(QStringLiteral(" EXEC YB_SearchPartnerByEmployee '00101'")).Rows.size(), 2);
    EXPECT_EQ(f.Trl(QStringLiteral(" EXEC YB_SearchPartnerByGoods '0101'")).Rows.size(), 2);
}

// Leaf persons only, mobiles as stored (the picker filters), by type then code.
TEST_F(ErpDatabaseTest, ContactListsHoldLeafPersonsInTypeAndCodeOrder) {
    const QString id = Quoted(QString::fromUtf16(ErpDemoLoginId));
    const QString password = Quoted(QString::fromUtf16(ErpDemoPassword));
    const QString employees = QStringLiteral("张三/13800000001 李四/13800000002 王五/13800000003");
    const QString partners = QStringLiteral(
        "上海华联/13900000001 杭州万达/13900000002 南京小店/ 北京远方/13900000003 苏州商行/13900");
    struct Case {
        QString Sql;
        QString Rows;
    };
    // Builds EXEC procedure id, password, 'argument', with the demo login and password already
    // quoted.
    const auto listed = [&](const QString& procedure, const QString& argument) {
        return QStringLiteral(" EXEC %1 %2, %3, %4 ")
            .arg(procedure, id, password, Quoted(argument));
    };
    // An empty or blank type lists employees then partners; "1" and "2" pick each group alone. A
    // search matches part of a name, and a parent code like '001' matches no partners.
    const Case cases[] = {
        {listed(QStringLiteral("YB_GetExportContactors"), QString()), employees + u' ' + partners},
        {listed(QStringLiteral("YB_GetExportContactors"), QStringLiteral(" ")),
         employees + u' ' + partners},
        {listed(QStringLiteral("YB_GetExportContactors"), QStringLiteral("1")), employees},
        {listed(QStringLiteral("YB_GetExportContactors"), QStringLiteral("2")), partners},
        {listed(QStringLiteral("YB_SearchExportContactors"), QStringLiteral("华")),
         QStringLiteral("上海华联/13900000001")},
        {listed(QStringLiteral("YB_SearchExportContactors"), QStringLiteral("商")),
         QStringLiteral("苏州商行/13900")},
        {QStringLiteral(" EXEC YB_GetExportContactors %1, 'wrong', '' ").arg(id), QString()},
        {QStringLiteral(" EXEC YB_SearchPartnerByEmployee '00102'"),
         QStringLiteral("杭州万达/13900000002 南京小店/ 苏州商行/13900")},
        {QStringLiteral(" EXEC YB_SearchPartnerByEmployee '001'"), QString()},
        {QStringLiteral(" EXEC YB_SearchPartnerByGoods '0101'"),
         QStringLiteral("上海华联/13900000001 北京远方/13900000003")},
    };
    for (const Case& c : cases) {
        const SqlResultSet result = f.Trl(c.Sql);
        ASSERT_EQ(result.Columns.size(), 2) << c.Sql.toStdString();
        QStringList rows;
        // Each row becomes name/mobile and rows are joined by spaces, so content and order are
        // checked in one string; an empty mobile shows as "name/".
        for (const QVariantList& row : result.Rows)
            rows << row[0].toString() + u'/' + row[1].toString();
        EXPECT_EQ(rows.join(u' '), c.Rows) << c.Sql.toStdString();
    }
}

// The pickers look up each row's children, and the by-goods search the goods' sale lines:
// without an index each lookup scanned the whole table, and 20,000 partners took 40 s.
TEST_F(ErpDatabaseTest, ChildAndSaleLineLookupsSearchAnIndex) {
    // The database file is opened directly and read-only, outside the engine, to read SQLite's own
    // query plans.
    const SqliteConnection db =
        OpenSqlite(f.Folder.filePath(QStringLiteral("erp/demo.db")), SqliteOpenMode::ReadOnly);
    for (const char* lookup : {"SELECT 1 FROM Employee c WHERE c.ParentId = ?",
                               "SELECT 1 FROM Goods c WHERE c.ParentId = ?",
                               "SELECT 1 FROM Partner c WHERE c.ParentId = ?",
                               "SELECT BillId FROM SaleLine WHERE GoodsId = ?"}) {
        // EXPLAIN QUERY PLAN needs a value for the ? parameter; "x" only fills it.
        const SqlResultSet plan =
            QuerySqlite(db.get(), QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromUtf8(lookup),
                        {QStringLiteral("x")});
        ASSERT_EQ(plan.Rows.size(), 1) << lookup;
        // The last column of a plan row is its detail text; SQLite writes SEARCH with the index
        // name for an index lookup and SCAN for a full scan.
        const QString detail = plan.Rows[0].last().toString();
        EXPECT_TRUE(detail.startsWith(u"SEARCH") && detail.contains(u"INDEX"))
            << lookup << ": " << detail.toStdString();
    }
}

TEST_F(ErpDatabaseTest, GoodsTreeHasAThreeLevelBranch) {
    // Renders one level of the goods tree as id/code/name/+ or -, where + marks a row with
    // children.
    const auto level = [&](const QString& parent) {
        QStringList rows;
        for (const QVariantList& row :
             f.Trl(QStringLiteral(" EXEC YB_GetGoods %1").arg(Quoted(parent))).Rows)
            rows << QStringLiteral("%1/%2/%3/%4")
                        .arg(row[0].toString(), row[1].toString(), row[2].toString(),
                             row[3].toBool() ? u"+"_qs : u"-"_qs);
        return rows.join(u' ');
    };
    // Branch 03 reaches three levels: 03, then 0301 and 0302, then their leaves.
    EXPECT_EQ(level(QString()), u"01/01/电脑/+ 02/02/打印机/- 03/03/办公用品/+");
    EXPECT_EQ(level(u"03"_qs), u"0301/0301/纸张/+ 0302/0302/文具/+");
    EXPECT_EQ(level(u"0301"_qs), u"030101/030101/A4纸/- 030102/030102/复印纸/-");
    EXPECT_EQ(level(u"0302"_qs), u"030201/030201/签字笔/-");
}

TEST_F(ErpDatabaseTest, QueryModuleProceduresAnswerTheirParameter) {
    // f.Open reads the module list, not f.Trl; PROCNAME gives the procedure each module calls.
    const SqlResultSet modules =
        f.Open(QStringLiteral(" SELECT QRYCODE, PROCNAME FROM SMS_QUERYCODE_SET ORDER BY CODEID "));
    ASSERT_FALSE(modules.Rows.isEmpty());
    for (const auto& module : modules.Rows) {
        const QString proc = module[1].toString();
        // Every listed procedure, given a value it does not know, must still answer one row whose
        // first column echoes its name.
        const SqlResultSet test = f.Trl(Format(
            u" DECLARE @VALUE VARCHAR(500) \r SELECT @VALUE = %s \r EXEC %s @VALUE OUTPUT \r "
            u"SELECT %s,@VALUE ",
            {Quoted(QStringLiteral("no such thing")), proc, Quoted(proc)}));
        ASSERT_EQ(test.Rows.size(), 1) << proc.toStdString();
        ASSERT_EQ(test.Columns.size(), 2);
        EXPECT_EQ(test.Rows[0][0].toString(), proc);
    }
    // Returns the second column, the value the procedure wrote back into @VALUE.
    const auto answer = [&](const QString& proc, const QString& parameter) {
        return f
            .Trl(Format(u" DECLARE @VALUE VARCHAR(500) \r SELECT @VALUE = %s \r EXEC %s @VALUE "
                        u"OUTPUT \r SELECT %s,@VALUE ",
                        {Quoted(parameter), proc, Quoted(proc)}))
            .Rows[0][1]
            .toString();
    };
    EXPECT_TRUE(answer(QStringLiteral("YB_Query_Stock"), QStringLiteral("0101")).contains(u"12"));
    // An unknown code or an unreadable date yields an empty answer rather than an error.
    EXPECT_TRUE(answer(QStringLiteral("YB_Query_Stock"), QStringLiteral("9999")).isEmpty());
    EXPECT_TRUE(answer(QStringLiteral("YB_Query_Receivable"), QStringLiteral("0101"))
                    .contains(u"52000.00"));
    EXPECT_TRUE(answer(QStringLiteral("YB_Query_Sale"), QStringLiteral("2024-05-17"))
                    .contains(u"15500.00"));
    EXPECT_TRUE(answer(QStringLiteral("YB_Query_Sale"), QStringLiteral("someday")).isEmpty());
}

// Amounts kept as floating point gather rounding as bills are posted: texts show cents, never
// "-0.00" for a balance that came out even.
TEST_F(ErpDatabaseTest, MoneyTextsShowCents) {
    // 0.3 - 0.1 - 0.2 is a tiny negative double and must read 0.00, not -0.00. 100.125 is exact in
    // binary and rounds up to 100.13, and 1e9 + 0.1 still shows its cents.
    const std::pair<double, const char*> cases[] = {
        {0.3 - 0.1 - 0.2, "0.00"}, {100.004, "100.00"},          {100.125, "100.13"},
        {-1800.5, "-1800.50"},     {1e9 + 0.1, "1000000000.10"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(ErpMoneyText(value), QString::fromLatin1(text)) << value;

    ErpDatabase& erp = f.Engine->Erp(QStringLiteral("demo"));
    const QString partner = QStringLiteral("02");
    // A sale of 0.3 and receipts of 0.1 and 0.2 leave partner 02 with a balance that is even in
    // decimal but not in floating point.
    TErpBill bills[] = {{u"sale"_qs, partner, 0.3, {}, {}},
                        {u"receipt"_qs, partner, 0.1, {}, {}},
                        {u"receipt"_qs, partner, 0.2, {}, {}}};
    for (TErpBill& bill : bills)
        erp.PostBill(bill);
    const QString answer =
        f.Trl(Format(u" DECLARE @VALUE VARCHAR(500) \r SELECT @VALUE = %s \r EXEC "
                     u"YB_Query_Receivable @VALUE OUTPUT \r SELECT @VALUE ",
                     {Quoted(partner)}))
            .Rows[0][0]
            .toString();
    // The leading space keeps 0.00 inside a larger amount such as 10.00 from passing the check.
    EXPECT_TRUE(answer.contains(u" 0.00"_qs)) << answer.toStdString();
    EXPECT_FALSE(answer.contains(u"-0.00"_qs)) << answer.toStdString();
}

TEST_F(ErpDatabaseTest, RelaySqlOnTheQueryDatabaseOnlyReads) {
    // A plain read on the query database succeeds; each text in the list below must raise instead,
    // whether it writes, reads a table outside the query data, changes the connection or runs a
    // command.
    EXPECT_EQ(f.Trl(QStringLiteral("select Name from Goods where Code = N'0101'")).Rows.size(), 1);
    for (const QString& sql :
         {QStringLiteral("update Goods set Stock = 0"), QStringLiteral("delete from Goods"),
          QStringLiteral("select * from ErpUser"), QStringLiteral("PRAGMA query_only=0"),
          QStringLiteral("ATTACH DATABASE ':memory:' AS m"),
          QStringLiteral("EXEC xp_cmdshell 'dir'"),
          QStringLiteral("select * from sms_Contactor")}) {
        EXPECT_FALSE(SqlErrorOf([&] { f.Trl(sql); }).isEmpty()) << sql.toStdString();
    }
    // A database name that does not exist, or one shaped like a path out of the folder, is
    // refused.
    EXPECT_FALSE(SqlErrorOf([&] {
                     f.Engine->TrlOpenSql(QStringLiteral("missing"), QStringLiteral("select 1"));
                 }).isEmpty());
    EXPECT_FALSE(SqlErrorOf([&] {
                     f.Engine->TrlOpenSql(QStringLiteral("../sms"), QStringLiteral("select 1"));
                 }).isEmpty());
    EXPECT_EQ(f.Engine->ErpDatabaseNames(), QStringList{QStringLiteral("demo")});
}

}  // namespace
}  // namespace yb

namespace yb {
namespace {

// The demo query database built on another thread while the engine is made: the query
// databases are listed, opened and created only once it is there; a failed build is raised
// where they are first reached.
TEST(ErpDatabaseBuild, AHandedOverBuildIsAwaitedBeforeAnyUse) {
    // Each use reaches the query databases a different way: listing, reading, setting the version
    // and creating. Each must wait for the handed-over build rather than race it.
    const std::function<void(SqlEngine&)> uses[] = {
        [](SqlEngine& engine) {
            EXPECT_EQ(engine.ErpDatabaseNames(), QStringList{QStringLiteral("demo")});
        },
        [](SqlEngine& engine) {
            EXPECT_GT(engine
                          .TrlOpenSql(QStringLiteral("demo"),
                                      QStringLiteral("select count(*) from Goods"))
                          .Rows[0][0]
                          .toInt(),
                      0);
        },
        [](SqlEngine& engine) {
            engine.SetErpVersion(QStringLiteral("demo"), QStringLiteral("9"));
        },
        [](SqlEngine& engine) { engine.CreateErpDatabase(QStringLiteral("demo")); },
    };
    for (const auto& use : uses) {
        test::TempDir folder;
        SqlEngine engine(folder.path());
        // std::launch::async runs the build on another thread right away; the engine gets only its
        // future.
        engine.SetErpBuild(std::async(std::launch::async, SqlEngine::CreateErpDatabaseIn,
                                      folder.path(), QStringLiteral("demo")));
        use(engine);
        EXPECT_GT(engine.TrlOpenSql(QStringLiteral("demo"), QStringLiteral("select * from Goods"))
                      .Rows.size(),
                  0);
    }

    test::TempDir folder;
    SqlEngine engine(folder.path());
    // A name with a slash makes the build fail; AwaitErpBuild raises that failure, and no database
    // is listed afterwards.
    engine.SetErpBuild(std::async(std::launch::async, SqlEngine::CreateErpDatabaseIn, folder.path(),
                                  QStringLiteral("no such/name")));
    EXPECT_THROW(engine.AwaitErpBuild(), EServerSqlError);
    EXPECT_TRUE(engine.ErpDatabaseNames().isEmpty());
}

// Posting a bill moves the receivable and the stock; an unknown id writes nothing.
TEST(ErpBills, PostingMovesReceivableAndStock) {
    test::EngineFixture f;
    ErpDatabase& erp = f.Engine->Erp(QStringLiteral("demo"));
    // Joins the first row's cells with '|'; with no rows it returns an empty string.
    const auto row = [&](const QString& sql) {
        const SqlResultSet rows = f.Trl(sql);
        QStringList cells;
        for (const QVariant& cell : rows.Rows.value(0))
            cells << cell.toString();
        return cells.join(u'|');
    };
    // Reads partner 0101's receivable and goods 0101's stock as "receivable/stock".
    const auto state = [&] {
        return row(QStringLiteral("SELECT Receivable FROM Partner WHERE Id = '0101'")) + u'/' +
               row(QStringLiteral("SELECT Stock FROM Goods WHERE Id = '0101'"));
    };
    EXPECT_EQ(state(), u"52000/12");
    struct Case {
        const char* Name;
        TErpBill Bill;
        double Total;
        QString After;
    };
    const QString customer = QStringLiteral("0101");
    const QString goods = QStringLiteral("0101");
    // Traced from 52000/12. The sale's lines total 60000 + 500 = 60500, its own total of 1 is
    // ignored, and 3 units go out: 112500/9. The receipt takes 90000 off: 22500/9. The payment
    // leaves the receivable as it is. The stock-in adds 10: 22500/19. A sale without lines adds
    // its total of 700: 23200/19.
    Case cases[] = {
        {"sale",
         {u"sale"_qs, customer, 1, {{goods, 2, 60000}, {goods, 1, 500}}, {}},
         60500,
         u"112500/9"_qs},
        {"receipt", {u"receipt"_qs, customer, 90000, {}, {}}, 90000, u"22500/9"_qs},
        {"payment", {u"payment"_qs, customer, 100, {}, {}}, 100, u"22500/9"_qs},
        {"stock-in", {u"stock-in"_qs, {}, 0, {{goods, 10, 0}}, {}}, 0, u"22500/19"_qs},
        {"sale of a total", {u"sale"_qs, customer, 700, {}, {}}, 700, u"23200/19"_qs},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const qint64 id = erp.PostBill(c.Bill);
        EXPECT_GT(id, 0);
        // PostBill writes the total it used back into the bill passed by reference.
        EXPECT_EQ(c.Bill.Total, c.Total);
        EXPECT_EQ(state(), c.After);
    }
    // The first line of badGoods is valid, so the unchanged state below shows that none of a
    // failed bill is written.
    TErpBill badGoods{u"sale"_qs, customer, 0, {{goods, 1, 10}, {u"nope"_qs, 1, 10}}, {}};
    TErpBill badPartner{u"receipt"_qs, u"9999"_qs, 10, {}, {}};
    TErpBill badKind{u"gift"_qs, customer, 10, {}, {}};
    for (TErpBill* bill : {&badGoods, &badPartner, &badKind})
        EXPECT_THROW(erp.PostBill(*bill), EServerSqlError);
    EXPECT_EQ(state(), u"23200/19");
    // The five bills posted above are all counted in SaleBill, whatever their kind; the three
    // refused ones add none.
    EXPECT_EQ(row(QStringLiteral("SELECT count(*) FROM SaleBill")), u"5");
}

}  // namespace
}  // namespace yb
