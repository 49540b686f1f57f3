/*
 * Tests the SQL text builders and the relay calls against TEchoRelay, whose service records the
 * method name and the szSQL it received and answers from Replies. textPacket builds the dataset
 * packet a query result arrives in, so each case scripts exactly the rows the code under test will
 * read. Action runs inside the service call, which lets a test throw a server-side Exception or
 * capture every statement of a sequence. It is reset after use because later calls in the same
 * test share the relay.
 */
#include "client/service/uSmsCom.h"

#include "EchoRelay.h"

#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

using test::TEchoRelay;

// A packet of one text column "V" with these rows.
QByteArray textPacket(const QStringList& values) {
    // One 200-character string field is created and the rows appended, then the dataset is
    // serialised through Data() into the packet bytes that Replies carries as the result.
    TClientDataSet ds;
    ds.AddField({QStringLiteral("V"), ftString, 200});
    ds.CreateDataSet();
    for (const QString& value : values) {
        ds.Append();
        ds.FieldByName(u"V").SetAsString(value);
        ds.Post();
    }
    return ds.Data().toByteArray();
}

TEST(SqlQuoting, LiteralsPatternsAndIntegers) {
    // SqlStr doubles each single quote and wraps the text in quotes, and SqlNStr adds the N
    // prefix. SqlInt accepts values past 32 bits, as 2147483648 shows.
    EXPECT_EQ(SqlStr(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(SqlStr(QString()), QStringLiteral("''"));
    EXPECT_EQ(SqlNStr(QStringLiteral("张'三")), QStringLiteral("N'张''三'"));
    EXPECT_EQ(SqlInt(-42), QStringLiteral("-42"));
    EXPECT_EQ(SqlInt(2147483648LL), QStringLiteral("2147483648"));

    const struct {
        QString text;
        TLikeMatch match;
        QString literal;
    } cases[] = {
        {"50%", TLikeMatch::Contains, "'%50[%]%'"}, {"a_b", TLikeMatch::StartsWith, "'a[_]b%'"},
        {"[x]", TLikeMatch::EndsWith, "'%[[]x]'"},  {"O'B%", TLikeMatch::Contains, "'%O''B[%]%'"},
        {"", TLikeMatch::Contains, "'%%'"},
    };
    // SqlLike puts %, _ and [ in brackets and doubles quotes, then adds % where the match needs
    // it: on both sides for Contains, after for StartsWith, before for EndsWith. For example,
    // "50%" becomes '%50[%]%', and an empty text gives '%%'.
    for (const auto& c : cases)
        EXPECT_EQ(SqlLike(c.text, c.match), c.literal) << c.text.toStdString();
}

TEST(SqlChannels, OpenSqlLoadsThePacketAndClearsTheFilter) {
    TEchoRelay relay;
    relay.service.Replies = {{"Result", textPacket({"a", "b"})}};
    TClientDataSet ds;
    ds.SetFilter(QStringLiteral("Name='x'"));
    // OpenSql sends the text as szSQL through ybOpenSql, loads the returned packet into ds and
    // drops the filter set above.
    EXPECT_TRUE(OpenSql(QStringLiteral("select * from sms_contactor"), ds));
    EXPECT_EQ(relay.service.LastMethod, QByteArray("ybOpenSql"));
    EXPECT_EQ(relay.service.Received.value("szSQL").toString(),
              QStringLiteral("select * from sms_contactor"));
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_TRUE(ds.Filter().isEmpty());

    ds.SetFilter(QStringLiteral("V='a'"));
    relay.service.Replies = {{"Result", textPacket({"c"})}};
    // TrlOpenSql does the same through trlOpenSql, and the one new row replaces the earlier two.
    EXPECT_TRUE(TrlOpenSql(QStringLiteral("exec YB_GetEmployees"), ds));
    EXPECT_EQ(relay.service.LastMethod, QByteArray("trlOpenSql"));
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName(u"V").AsString(), QStringLiteral("c"));
    EXPECT_TRUE(ds.Filter().isEmpty());
}

TEST(ErpChecks, VersionText) {
    TEchoRelay relay;
    relay.service.Replies = {{"Result", textPacket({})}};
    // An empty result gives an empty version. The version is read from GetDBVersion's output
    // parameter.
    EXPECT_EQ(GetErpDBVersion(), QString());
    EXPECT_EQ(relay.service.Received.value("szSQL").toString(),
              QStringLiteral("DECLARE @DBVersion VARCHAR(200) EXEC GetDBVersion @DBVersion OUTPUT "
                             "SELECT @DBVersion"));

    const struct {
        QString version;
        QString code;
        bool starts;
    } cases[] = {
        {"WEXO3.1", "wexo3", true},  {"wExO3 SP2", "WEXO3", true}, {"WEXO", "wexo3", false},
        {"WEXO2.9", "wexo3", false}, {"wexo3", "wexo3", true},     {"", "wexo3", false},
    };
    // Case is ignored and the whole code must be a prefix, so "WEXO" is too short for "wexo3" and
    // an empty version never matches.
    for (const auto& c : cases) {
        relay.service.Replies = {{"Result", textPacket({c.version})}};
        EXPECT_EQ(ErpVersionStartsWith(c.code), c.starts) << c.version.toStdString();
    }
}

TEST(ErpChecks, ProcedureTests) {
    TEchoRelay relay;
    TRecordedMessageBoxes boxes;
    relay.service.Replies = {{"Result", textPacket({"1"})}};
    // A single row holding 1 means the procedure exists. The check is one sysobjects query with
    // the name in brackets.
    EXPECT_TRUE(HasErpSuperUserProc());
    EXPECT_EQ(relay.service.Received.value("szSQL").toString(),
              QStringLiteral(" if exists (select * from dbo.sysobjects where  id = "
                             "object_id(N'[dbo].[YB_GetSuperUser]') and OBJECTPROPERTY(id, "
                             "N'IsProcedure') = 1)  select 1 else select 0 "));
    EXPECT_TRUE(ErpProcExists(QStringLiteral("YB_SalePartnerNotify")));
    EXPECT_EQ(relay.service.Received.value("szSQL").toString(),
              QStringLiteral(" if exists (select * from dbo.sysobjects where  id = "
                             "object_id(N'[dbo].[YB_SalePartnerNotify]') and OBJECTPROPERTY(id, "
                             "N'IsProcedure') = 1)  select 1 else select 0 "));

    relay.service.Replies = {{"Result", textPacket({"0"})}};
    EXPECT_FALSE(HasErpSuperUserProc());
    // Anything but exactly one row of 1 counts as absent, and a server exception is turned into
    // false rather than passed on.
    relay.service.Replies = {{"Result", textPacket({"1", "1"})}};  // two rows
    EXPECT_FALSE(HasErpSuperUserProc());
    EXPECT_FALSE(ErpProcExists(QStringLiteral("YB_GetEmployees")));
    relay.service.Replies = {{"Result", textPacket({})}};
    EXPECT_FALSE(HasErpSuperUserProc());
    relay.service.Action = [] { throw Exception(QStringLiteral("查询帐套不可用")); };
    EXPECT_FALSE(HasErpSuperUserProc());
    EXPECT_FALSE(ErpProcExists(QStringLiteral("YB_GetEmployees")));
    relay.service.Action = nullptr;

    const int calls = relay.service.Calls;
    relay.service.Replies = {{"Result", textPacket({"1"})}};
    // Names that are not a plain identifier are refused before any relay call, so Calls stays
    // unchanged and no box appears.
    for (const QString& name : {QStringLiteral("x]') drop table t--"), QStringLiteral("a b"),
                                QStringLiteral("dbo.X"), QString()})
        EXPECT_FALSE(ErpProcExists(name)) << name.toStdString();
    EXPECT_EQ(relay.service.Calls, calls);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(ErpChecks, SuperUser) {
    TEchoRelay relay;
    relay.service.Replies = {{"Result", textPacket({"1"})}};
    // Both arguments go through SqlStr, so their apostrophes are doubled in the EXEC text.
    EXPECT_TRUE(CheckErpSuperUser(QStringLiteral("O'Neil"), QStringLiteral("p'w")));
    EXPECT_EQ(relay.service.Received.value("szSQL").toString(),
              QStringLiteral(" DECLARE @IsValid BIT  EXEC YB_CheckSuperUser 'O''Neil', 'p''w', "
                             "@IsValid OUTPUT  SELECT @IsValid "));
    relay.service.Replies = {{"Result", textPacket({"0"})}};
    EXPECT_FALSE(CheckErpSuperUser(QStringLiteral("u"), QString()));
    relay.service.Replies = {{"Result", textPacket({})}};
    // No row counts as invalid. Unlike the procedure checks, a server exception reaches the
    // caller.
    EXPECT_FALSE(CheckErpSuperUser(QStringLiteral("u"), QString()));
    relay.service.Action = [] { throw Exception(QStringLiteral("x")); };
    EXPECT_THROW(CheckErpSuperUser(QStringLiteral("u"), QString()), Exception);
}

TEST(SqlTexts, ReportCodeList) {
    // The codes come back already quoted and comma-separated.
    EXPECT_EQ(GetReportCodeList(), QStringLiteral("'DRJYBG','DZJYBG','DYJYBG','XJYH','ZYSPBG'"));
}

TEST(SqlTexts, DeleteOperatorLogsStopsAtTheFirstFailure) {
    TEchoRelay relay;
    TybClientAppInfo& info = GetClientAppInfo();
    info.FOperatorId = QStringLiteral("12");
    QStringList sent;
    relay.service.Replies = {{"Result", 1}};
    // Action runs after Received is filled, so it can log each statement as it arrives.
    relay.service.Action = [&] { sent << relay.service.Received.value("szSQL").toString(); };
    EXPECT_TRUE(DeleteOperatorLogs());
    EXPECT_EQ(sent, (QStringList{"delete from sms_log where OperId='12'",
                                 "delete from Sms_ReceiveLog where OperId='12'"}));

    sent.clear();
    relay.service.Action = [&] {
        sent << relay.service.Received.value("szSQL").toString();
        throw Exception(QStringLiteral("失败"));
    };
    // When the first delete raises, false is returned and the second statement is never sent.
    EXPECT_FALSE(DeleteOperatorLogs());
    EXPECT_EQ(sent.size(), 1);
    // The operator id is shared process state, so it is cleared for later tests.
    info.FOperatorId.clear();
}

TEST(QuickQueryHelp, TakesTheNumbersFromTheOperatorInfo) {
    TEchoRelay relay;
    const QString intro = QStringLiteral(
        "    通过设置快速查询代码，您可以通过手机发送该代码短信到指定号码，立即获取当前的查询结果，"
        "代码最好以英文字母开头，方便您记忆和输入为最佳。请将短信发送至以下号码：\r    ");
    const struct {
        QString info;
        QString part;
    } cases[] = {
        {"欢迎。移动用户发送到10657即可查询。", "移动用户发送到10657"},
        {"移动X即可", "移动X"},
        {"没有号码", ""},
        {"请发送到10657即可", "请发送到10657即"},  // no "移动": from 0, the part starts at 1
        {"即可在前，移动在后", ""},
    };
    for (const auto& c : cases) {
        relay.service.Replies = {{"Result", c.info}};
        // Each call fetches the info again through ybOperatorInfo. The part from 移动 up to just
        // before a later 即可 is added after the fixed introduction. When 即可 comes first, or is
        // absent, nothing is added.
        EXPECT_EQ(GetQuickQueryHelpText(), intro + c.part) << c.info.toStdString();
        EXPECT_EQ(relay.service.LastMethod, QByteArray("ybOperatorInfo"));
    }
}

}  // namespace
}  // namespace yb
