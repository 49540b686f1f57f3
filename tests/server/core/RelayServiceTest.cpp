/*
 * Tests the relay service end to end through the in-process server fixture. Typed calls go through
 * relay() and raw binary requests go through Call, while context gives direct access to the SQL
 * engine and the settings store. One test compares the handler table with the method catalog:
 * every method with a body must answer without the not-implemented text, and every other method
 * must answer exactly that text. The remaining tests cover the behaviour of the SQL, dataset,
 * settings, account and plan methods, the mapping from result sets to data packets, and how a
 * failure answer is built from a request.
 */
#include "server/core/RelayService.h"

#include "InProcessServer.h"
#include "client/service/uSmsCom.h"
#include "platform/data/DataPacket.h"
#include "platform/win/Variants.h"
#include "server/core/RelayFamilies.h"
#include "server/core/ResultPacket.h"
#include "server/core/SendPlan.h"
#include "server/core/ServerContext.h"
#include "server/core/ServerSettings.h"
#include "server/core/TestControls.h"
#include "server/sql/SqlTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace yb {
namespace {

using test::InProcessServer;

// Checks every method in the catalog, not only those named in withBody.
TEST_F(InProcessServer, EveryMethodAnswersAndMethodsWithoutBodyNameThemselves) {
    // The families' methods have bodies; a method without one names itself.
    const std::set<QByteArray> withBody = {
        // SQL and configuration
        "ybOpenSql", "ybDoSql", "ybDatasetInsertIdentity", "trlOpenSql", "ybIsNullConfig",
        "ybAccountLoad", "ybAccountSave", "YBGetAccountNames", "ybGetAccount", "ybSetAccount",
        "ybBindingMobil", "ybCreateNewPlan",
        // accounts, sign-in and operators
        "ybAccountApply", "YBGetAccApplyVerifyCode", "ybAccVerifyMobile", "ybSetOperator",
        "ybRegetPassword", "ybChangePassword", "ybAccVerify", "ybAccVerifyOper", "ybAccTotal",
        "ybCardPay", "ybGetFeeBill", "ybGetHistoryPay", "ybGetPresentInfo", "YBGetRemainingAlarm",
        "YBSetRemainingAlarm", "ybGetAccountType", "YBGetAccountAttribute", "YBGetAdminId",
        "YBGetChildAccountChargeInfos", "YBGetChildAccountChargeInfo", "YBAddChildAccount",
        "ybGetAccountMobile", "ybGetAvailableAccount", "ybGetOperatorList", "ybAddOperator",
        "ybModifyOperator", "ybDeleteOperator", "ybOperatorIsAdmin", "ybGetOperatorId",
        "ybOperatorRemaining", "ybSetOperatorRemaining", "ybOperatorSendIdApply",
        "ybOperatorSendIdCancel", "ybSetCurrentOperator", "ybOperatorInfo",
        "ybGetOperatorSPCodeInfo",
        // sending
        "ybSendMulti", "YBSpecialSPCodeSend",
        // SMS groups, signatures, templates, contacts and broadcasts
        "YBUserGroupInfo", "YBUserGroupApply", "YBUserGroupModify", "YBUserGroupDisable",
        "YBUserGroupEnable", "YBGetUserGroupSPCode", "ybUserGroupSetGroupNameSend",
        "YBUserGroupGetMembers", "YBUserGroupAddMember", "YBUserGroupModifyMember",
        "YBUserGroupDeleteMember", "YBUserGroupGetMessages", "YBUserGroupSend", "YBGetSigns",
        "YBAddSign", "YBModifySign", "YBDeleteSign", "YBGetPublicTemplateTypes",
        "YBGetPublicTemplates", "YBUploadContactors", "YBDownloadContactors",
        "ybGetContactorMobiles", "YBGetBroadcasts", "YBAddBroadcast", "YBModifyBroadcast",
        "YBDeleteBroadcast", "YBReceiveBroadcasts",
        // schedule rules, wallet and surveys
        "YBGetCalendarRules", "YBAddCalendarRule", "YBModifyCalendarRule", "YBDeleteCalendarRule",
        "YBGetPersonMoneyInfo", "YBSetPersonMoneyEnabled", "YBSetPersonMoneyAlarm",
        "ybSetPersonMoneyInit", "YBGetPersonMoneyInit", "YBAddPersonMoneyIO", "YBGetPersonMoneyIOs",
        "YBQueryPersonMoneyIOs", "YBGetPersonMoneyTypes", "YBGetPersonMoneyTypeTotals",
        "YBGetInvestigates", "YBInvestigateApply", "YBInvestigateModify", "YBInvestigateFinish",
        "YBInvestigateResult", "YBInvestigateGetMobiles"};
    std::set<QByteArray> filled;
    // Each member of the handler table is set only for a method that has a body, so whether a
    // member is filled is what tells the two kinds apart.
    const TRelayHandlers handlers = CreateRelayHandlers(context);
// YB_RELAY_METHODS expands this macro once per method. The stringized member name is recorded
// whenever that handler is set.
#define YB_NOTE_FILLED(Method, ...) \
    if (handlers.Method) filled.insert(#Method);
    YB_RELAY_METHODS(YB_NOTE_FILLED)
#undef YB_NOTE_FILLED
    for (const QByteArray& method : withBody)
        EXPECT_TRUE(filled.contains(method)) << method.constData();

    // The catalog must hold exactly 111 methods. Adding a method means changing this count and, if
    // the method has a body, adding it to withBody as well.
    ASSERT_EQ(RelayMethods().size(), 111u);
    for (const TRelayMethodInfo& method : RelayMethods()) {
        SCOPED_TRACE(method.Name);
        const TBinMessage answer = Call(method.Name);
        // A method without a handler must answer an EServerError exception carrying its own
        // not-implemented text. A method with a body may refuse the bare call, but never with that
        // text.
        if (!filled.contains(method.Name)) {
            ASSERT_EQ(answer.Kind(), TROMessageKind::Exception);
            EXPECT_EQ(answer.ExceptionClass(), "EServerError");
            EXPECT_EQ(answer.ExceptionMessage(), NotImplementedText(method.Name));
        } else if (answer.Kind() == TROMessageKind::Exception) {
            EXPECT_NE(answer.ExceptionMessage(), NotImplementedText(method.Name));
        }
    }
    // Empty SQL succeeds; the other bodies answered something (an answer or a refusal).
    EXPECT_EQ(Call("ybDoSql").Kind(), TROMessageKind::Answer);
    // With no database settings saved, the configuration reports itself as empty.
    EXPECT_EQ(Call("ybIsNullConfig").Read("Result", TROType::Boolean), QVariant(true));

    // A name that is not in the catalog still gets an exception answer, and that answer names the
    // method.
    const TBinMessage unknown = Call("ybNoSuchMethod");
    ASSERT_EQ(unknown.Kind(), TROMessageKind::Exception);
    EXPECT_TRUE(unknown.ExceptionMessage().contains(u"ybNoSuchMethod"));
}

// Columns keep their types even when a query returns no rows. The second query uses WHERE 1=0, so
// only its field list can be checked.
TEST_F(InProcessServer, OpenSqlAnswersTypedColumnsEvenWithoutRows) {
    const QVariant packet = relay().ybOpenSql(QStringLiteral(
        " SELECT CodeId, QryCode, State, Content FROM sms_QueryCode_Set WHERE QryCode=N'XJYH' "));
    const TDataPacketTable table = DecodeDataPacket(packet.toByteArray());
    ASSERT_EQ(table.Fields.size(), 4u);
    EXPECT_EQ(table.Fields[0].DataType, ftInteger);
    EXPECT_EQ(table.Fields[1].DataType, ftString);
    // The text column is declared at least as wide as the four-character code it holds.
    EXPECT_GE(table.Fields[1].Size, 4);
    EXPECT_EQ(table.Fields[2].DataType, ftInteger);
    ASSERT_EQ(table.RowCount, 1);
    EXPECT_EQ(table.Cell(0, 1).toString(), QStringLiteral("XJYH"));

    const TDataPacketTable empty = DecodeDataPacket(
        relay()
            .ybOpenSql(QStringLiteral("SELECT FullName, Mobile FROM sms_Contactor WHERE 1=0"))
            .toByteArray());
    EXPECT_EQ(empty.RowCount, 0);
    ASSERT_EQ(empty.Fields.size(), 2u);
    EXPECT_EQ(empty.Fields[1].Name, QStringLiteral("Mobile"));
}

// Every SQL column type maps to its own packet field type, and a row of Nulls comes back as
// invalid cells. Both integer columns have the same declared type, yet 7 becomes ftInteger while
// 1<<40, which needs more than 32 bits, becomes ftLargeint.
TEST(ResultPacket, MapsEveryColumnType) {
    SqlResultSet result;
    result.Columns = {{QStringLiteral("I"), SqlFieldType::Integer, 0},
                      {QStringLiteral("Big"), SqlFieldType::Integer, 0},
                      {QStringLiteral("F"), SqlFieldType::Float, 0},
                      {QStringLiteral("T"), SqlFieldType::Text, 20},
                      {QStringLiteral("Long"), SqlFieldType::Text, MaxPacketStringSize + 1},
                      {QStringLiteral("D"), SqlFieldType::DateTime, 0},
                      {QStringLiteral("B"), SqlFieldType::Boolean, 0},
                      {QStringLiteral("Bytes"), SqlFieldType::Blob, 0}};
    const TDateTime when = EncodeDateTime(2024, 5, 17, 8, 30, 0);
    result.Rows = {
        {qint64(7), qint64(1) << 40, 1.5, QStringLiteral("张三"), QStringLiteral("x"),
         QVariant::fromValue(when), true, QByteArray("\x00\x01", 2)},
        {VarNull(), VarNull(), VarNull(), VarNull(), VarNull(), VarNull(), VarNull(), VarNull()}};
    const TDataPacketTable table = DecodeDataPacket(ResultSetToPacket(result));
    const TFieldType expected[] = {ftInteger, ftLargeint, ftFloat,   ftString,
                                   ftMemo,    ftDateTime, ftBoolean, ftBlob};
    ASSERT_EQ(table.Fields.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(table.Fields[i].DataType, expected[i]) << i;
    EXPECT_EQ(table.Fields[3].Size, 20);
    EXPECT_EQ(table.Cell(0, 1).toLongLong(), qint64(1) << 40);
    EXPECT_EQ(table.Cell(0, 5).value<TDateTime>(), when);
    for (qsizetype c = 0; c < 8; ++c)
        EXPECT_FALSE(table.Cell(1, c).isValid()) << c;  // Null

    // Reading the same packet back as rows keeps the field names and turns Null cells back into
    // Null variants.
    const TPacketRows back = PacketToRows(ResultSetToPacket(result));
    EXPECT_EQ(back.Fields.first(), QStringLiteral("I"));
    EXPECT_TRUE(VarIsNull(back.Rows[1][0]));
}

// One ybDoSql call is one transaction over its GO batches; a failing batch comes back as a
// server exception that shows none of the SQL.
TEST_F(InProcessServer, DoSqlRunsItsGoBatchesAsOneTransaction) {
    IybRService& r = relay();
    const auto contents = [&r] {
        return test::Table(
            r.ybOpenSql(QStringLiteral("SELECT Content FROM sms_Template ORDER BY TemplateId")));
    };
    // Both GO line forms split; a GO line inside a literal is part of the template.
    const QString content = QStringLiteral("会议通知\r\nGO\r\nDROP TABLE sms_Template");
    // The first separator uses bare CR line ends and the second uses CR LF, so both forms are
    // exercised. Three inserts land, and the middle one keeps its full text.
    r.ybDoSql(QStringLiteral("insert into sms_Template (TypeId,Content)values(1,'甲') \rGO\r "
                             "insert into sms_Template (TypeId,Content)values(1,'%1') \r\nGO\r\n"
                             "insert into sms_Template (TypeId,Content)values(1,'乙')")
                  .arg(content));
    TDataPacketTable rows = contents();
    ASSERT_EQ(rows.RowCount, 3);
    EXPECT_EQ(rows.Cell(1, 0).toString(), content);
    EXPECT_EQ(rows.Cell(2, 0).toString(), QStringLiteral("乙"));

    QString error;
    try {
        // The second batch names a table that does not exist, so the whole call fails. The client
        // sees an Exception whose message must not echo any part of the SQL.
        r.ybDoSql(QStringLiteral(
            "insert into sms_Template (TypeId,Content)values(1,'first_secret') \r\nGO\r\n"
            "insert into sms_Nowhere (x) values ('second_secret')"));
    } catch (const Exception& e) {
        error = e.Message();
    }
    EXPECT_TRUE(error.startsWith(u"服务器返回错误：")) << error.toStdString();
    EXPECT_FALSE(error.contains(u"secret"));
    EXPECT_FALSE(error.contains(u"sms_Nowhere"));
    EXPECT_FALSE(error.contains(u"insert", Qt::CaseInsensitive));
    rows = contents();
    EXPECT_EQ(rows.RowCount, 3);  // the first batch is rolled back with the second
}

// The packet's column names differ in case from the table's, yet FullName is filled, as the
// read-back of the third id shows.
TEST_F(InProcessServer, DatasetInsertIdentityAnswersIdsInRowOrder) {
    TDataPacketWriter writer({{QStringLiteral("fullname"), ftString, 50},
                              {QStringLiteral("MOBILE"), ftString, 20},
                              {QStringLiteral("OperId"), ftInteger}});
    writer.AddRow({QStringLiteral("甲"), QStringLiteral("13900000001"), 1});
    writer.AddRow({QStringLiteral("乙"), QStringLiteral("13900000002"), 1});
    writer.AddRow({QStringLiteral("丙"), QStringLiteral("13900000003"), 1});
    const QByteArray packet = writer.Finish();

    const QString ids = relay().ybDatasetInsertIdentity(QStringLiteral("sms_Contactor"), packet,
                                                        QStringLiteral("Id"));
    // The ids come back comma-joined in row order, and here each one is the previous id plus one.
    const QStringList parts = ids.split(u',');
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[1].toLongLong(), parts[0].toLongLong() + 1);
    EXPECT_EQ(parts[2].toLongLong(), parts[1].toLongLong() + 1);
    const SqlResultSet row = context.Engine().OpenSql(
        QStringLiteral("SELECT FullName FROM sms_Contactor WHERE Id=%1").arg(parts[2]));
    EXPECT_EQ(row.Rows.value(0).value(0).toString(), QStringLiteral("丙"));

    // With no identity field named, the call answers an empty string.
    EXPECT_EQ(relay().ybDatasetInsertIdentity(QStringLiteral("sms_Contactor"), packet, {}),
              QString());
    // Null is no packet: a server exception, not a crash.
    EXPECT_THROW(relay().ybDatasetInsertIdentity(QStringLiteral("sms_Contactor"), VarNull(),
                                                 QStringLiteral("Id")),
                 Exception);
}

TEST_F(InProcessServer, InsertedPacketStoresWhatTheSameRowsStoreThroughTheEngine) {
    // Texts bound from the packet's bytes: odd and even offsets, empty, Null, a lone
    // surrogate, a long text after a short one, one to three UTF-8 bytes per unit at the
    // edges, and numbers beside them.
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    // Three characters repeated 300 times gives 900 characters, which follow a short text in the
    // same column.
    const QString longText = QString(QStringLiteral("通讯录")).repeated(300);
    const QList<QVariantList> rows = {
        {QStringLiteral("甲"), QStringLiteral("1"), 7},
        {QStringLiteral("乙乙"), QString(), VarNull()},
        {VarNull(), lone, 8},
        {longText, QStringLiteral("x"), 9},
        {QStringLiteral("𠀀丙"), longText, 10},
        {QStringLiteral("Müller ß é"), QStringLiteral("\u07FF\u0800\uFFFD\u007F"), 11},
    };
    const QStringList fields = {QStringLiteral("FullName"), QStringLiteral("Comment"),
                                QStringLiteral("OperId")};
    TDataPacketWriter writer(
        {{fields[0], ftString, 2000}, {fields[1], ftString, 2000}, {fields[2], ftInteger}});
    for (const QVariantList& row : rows)
        writer.AddRow(std::span<const QVariant>(row.constData(), std::size_t(row.size())));
    const QString fromPacket = relay().ybDatasetInsertIdentity(
        QStringLiteral("sms_Contactor"), writer.Finish(), QStringLiteral("Id"));
    // The same rows are inserted through the engine's own binding, which serves as the reference
    // for the packet path.
    const QString fromEngine = test::InsertValueRows(
        context.Engine(), QStringLiteral("sms_Contactor"), QStringLiteral("Id"), fields, rows);
    const QStringList packetIds = fromPacket.split(u',');
    const QStringList engineIds = fromEngine.split(u',');
    ASSERT_EQ(packetIds.size(), rows.size());
    ASSERT_EQ(engineIds.size(), rows.size());
    // Reads the stored values together with SQLite's typeof and length. A mismatch in storage
    // class or length therefore fails even where the text reads back the same.
    const auto stored = [&](const QString& id) {
        return context.Engine()
            .OpenSql(
                QStringLiteral("SELECT FullName, Comment, OperId, typeof(FullName), "
                               "typeof(Comment), length(Comment) FROM sms_Contactor WHERE Id=%1")
                    .arg(id.toLongLong()))
            .Rows.value(0);
    };
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QVariantList mine = stored(packetIds[r]);
        ASSERT_EQ(mine.size(), 6) << r;
        // Each row must store the same values, types and lengths by both paths.
        EXPECT_EQ(mine, stored(engineIds[r])) << r;
    }
    EXPECT_EQ(stored(packetIds[3]).value(0).toString(), longText);
    EXPECT_EQ(stored(packetIds[1]).value(4).toString(), QStringLiteral("text"));  // "" is no Null
    // A Null integer from the packet stays Null.
    EXPECT_TRUE(VarIsNull(stored(packetIds[1]).value(2)));
}

TEST_F(InProcessServer, QueryDatabaseSettingsRoundTripWithThePasswordSealedAtRest) {
    IybRService& r = relay();
    // Before any settings are saved, queries against the query database throw.
    EXPECT_TRUE(r.ybIsNullConfig());
    EXPECT_THROW(r.trlOpenSql(QStringLiteral("SELECT 1")), Exception);

    context.Engine().CreateErpDatabase(QStringLiteral("demo"));
    SetSqlLogin(context.Store(), QStringLiteral("sa"), QStringLiteral("sa-pass"));
    // Each refusal answers its own message and leaves the configuration empty, so a rejected save
    // stores nothing.
    struct Refusal {
        const char* Host;
        const char* User;
        const char* Password;
        const char* Db;
        const char* Error;
    } refusals[] = {
        {"127.0.0.1", "sa", "wrong", "demo", "用户 'sa' 登录失败。"},
        {"127.0.0.1", "guest", "sa-pass", "demo", "用户 'guest' 登录失败。"},
        {"127.0.0.1", "sa", "sa-pass", "nodb", "查询帐套 nodb 不存在"},
        {"127.0.0.1", "sa", "sa-pass", "", "请选择或录入查询帐套！"},
        {"10.1.2.3", "sa", "sa-pass", "demo", "无法连接数据库服务器：10.1.2.3"},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.Error);
        QString error;
        EXPECT_FALSE(r.ybAccountSave(QString::fromUtf8(c.Host), QString::fromUtf8(c.User),
                                     QString::fromUtf8(c.Password), false, {},
                                     QString::fromUtf8(c.Db), error));
        EXPECT_EQ(error, QString::fromUtf8(c.Error));
        EXPECT_TRUE(r.ybIsNullConfig());
    }

    QString error;
    // The user and database names are given in upper case and are still accepted.
    ASSERT_TRUE(r.ybAccountSave(QStringLiteral("127.0.0.1"), QStringLiteral("SA"),
                                QStringLiteral("sa-pass"), false, QStringLiteral("短信库"),
                                QStringLiteral("DEMO"), error));
    EXPECT_FALSE(r.ybIsNullConfig());
    // An empty SMS database name keeps the stored one.
    ASSERT_TRUE(r.ybAccountSave(QStringLiteral("127.0.0.1"), QStringLiteral("sa"),
                                QStringLiteral("sa-pass"), false, QString(), QStringLiteral("demo"),
                                error));

    // The outputs are preset to other values so that ybAccountLoad must overwrite each of them.
    QString host, user, password = QStringLiteral("stale"), smsDb, queryDb, loadError;
    bool windows = true;
    ASSERT_TRUE(r.ybAccountLoad(host, user, password, windows, smsDb, queryDb, loadError));
    EXPECT_EQ(host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(user, QStringLiteral("sa"));
    EXPECT_EQ(password, QStringLiteral("sa-pass"));
    // The stored password carries the sealed:v1: prefix rather than the plain text, while loading
    // still gives back the plain password.
    const QString stored =
        context.Store().Setting(QStringLiteral("Db.Password")).value_or(QString());
    EXPECT_TRUE(stored.startsWith(u"sealed:v1:")) << stored.toStdString();
    EXPECT_FALSE(windows);
    EXPECT_EQ(smsDb, QStringLiteral("短信库"));
    EXPECT_EQ(queryDb, QStringLiteral("demo"));
    // The settings read back are stored again as they are: a declined change is undone so.
    EXPECT_TRUE(r.ybAccountSave(host, user, password, windows, smsDb, queryDb, loadError))
        << loadError.toStdString();

    // Once the settings are saved, trlOpenSql reaches the query database and returns a non-empty
    // version string.
    const TDataPacketTable version = DecodeDataPacket(
        r.trlOpenSql(QStringLiteral("DECLARE @DBVersion VARCHAR(200) EXEC GetDBVersion "
                                    "@DBVersion OUTPUT SELECT @DBVersion"))
            .toByteArray());
    ASSERT_EQ(version.RowCount, 1);
    EXPECT_FALSE(version.Cell(0, 0).toString().isEmpty());
}

// The database names come back sorted and comma-joined, replacing the preset value. A wrong
// password answers false with the login message.
TEST_F(InProcessServer, AccountNamesListTheQueryDatabasesForTheLogin) {
    context.Engine().CreateErpDatabase(QStringLiteral("demo"));
    context.Engine().CreateErpDatabase(QStringLiteral("account_2"));
    SetSqlLogin(context.Store(), QStringLiteral("sa"), QStringLiteral("sa-pass"));
    QString names = QStringLiteral("old"), error;
    EXPECT_TRUE(relay().YBGetAccountNames(QStringLiteral("127.0.0.1"), QStringLiteral("sa"),
                                          QStringLiteral("sa-pass"), names, error));
    EXPECT_EQ(names, QStringLiteral("account_2,demo"));
    EXPECT_FALSE(relay().YBGetAccountNames(QStringLiteral("127.0.0.1"), QStringLiteral("sa"),
                                           QStringLiteral("bad"), names, error));
    EXPECT_EQ(error, QStringLiteral("用户 'sa' 登录失败。"));
}

TEST_F(InProcessServer, SmsAccountIsCheckedAndHandedBack) {
    const qint64 id = context.Store().AddAccount(
        {0, QStringLiteral("13800138000"), QStringLiteral("演示"), QStringLiteral("13800138000")},
        QStringLiteral("pw1"));
    ASSERT_GT(id, 0);
    IybRService& r = relay();
    QString account = QStringLiteral("x"), password, runDb, runDbBack;
    int interval = 7;
    bool isRun = true;
    // Before any account is set, the account comes back empty even though the output held x.
    r.ybGetAccount(account, password, runDb, interval, isRun);
    EXPECT_EQ(account, QString());  // none set

    // Refused: a wrong password, the mode X, and a mobile that has no account. Mode R with the
    // right password is accepted and hands back the run database name.
    EXPECT_FALSE(r.ybSetAccount(QStringLiteral("13800138000"), QStringLiteral("bad"),
                                QStringLiteral("T"), 5, runDbBack));
    EXPECT_FALSE(r.ybSetAccount(QStringLiteral("13800138000"), QStringLiteral("pw1"),
                                QStringLiteral("X"), 5, runDbBack));
    EXPECT_FALSE(r.ybSetAccount(QStringLiteral("13900000000"), QStringLiteral("pw1"),
                                QStringLiteral("T"), 5, runDbBack));
    ASSERT_TRUE(r.ybSetAccount(QStringLiteral("13800138000"), QStringLiteral("pw1"),
                               QStringLiteral("R"), 5, runDbBack));
    EXPECT_EQ(runDbBack, QStringLiteral("sms"));

    // A later read returns the saved account, password, run database, interval and run flag.
    r.ybGetAccount(account, password, runDb, interval, isRun);
    EXPECT_EQ(account, QStringLiteral("13800138000"));
    EXPECT_EQ(password, QStringLiteral("pw1"));
    EXPECT_EQ(runDb, QStringLiteral("sms"));
    EXPECT_EQ(interval, 5);
    EXPECT_TRUE(isRun);
}

// Saves a rule through the dataset insert and plans it. At least PlanHorizonDays pending plans
// with State 0 must exist for the rule afterwards.
TEST_F(InProcessServer, CreateNewPlanPlansTheSavedRule) {
    TDataPacketWriter writer({{QStringLiteral("RuleName"), ftString, 50},
                              {QStringLiteral("CodeId"), ftInteger},
                              {QStringLiteral("TimeMode"), ftInteger},
                              {QStringLiteral("Interval"), ftInteger},
                              {QStringLiteral("Weeks"), ftString, 20},
                              {QStringLiteral("SendTime"), ftString, 50},
                              {QStringLiteral("Enabled"), ftInteger}});
    writer.AddRow(
        {QStringLiteral("当日经营报告"), 1, 0, 1, QString(), QStringLiteral("17:00:00"), 1});
    const QString ruleId = relay().ybDatasetInsertIdentity(
        QStringLiteral("sms_SetSendRule"), writer.Finish(), QStringLiteral("RuleId"));
    EXPECT_TRUE(relay().ybCreateNewPlan(ruleId.toInt()));
    const SqlResultSet plans = context.Engine().OpenSql(
        QStringLiteral("SELECT count(*) FROM Sms_SendPlan WHERE State=0 AND RuleId=%1")
            .arg(ruleId));
    EXPECT_GE(plans.Rows[0][0].toInt(), PlanHorizonDays);
    // Rule id 0 answers true, while an id with no rule behind it answers false.
    EXPECT_TRUE(relay().ybCreateNewPlan(0));
    EXPECT_FALSE(relay().ybCreateNewPlan(ruleId.toInt() + 100));
    relay().ybBindingMobil();  // a notification: answers nothing, raises nothing
}

// Builds a compressed request and reloads it so that it looks like a received one. The failure
// answer keeps the compression, sets Result to false, echoes the var parameters and puts the error
// into LastError.
TEST(FailureAnswer, FalseResultWithTheErrorTextAndEchoedVarParameters) {
    TBinMessage request;
    request.InitializeRequest(RelayLibraryName, RelayInterfaceName, "YBGetAccountNames");
    request.Write("Host", TROType::String, QStringLiteral("127.0.0.1"));
    request.Write("AccountNames", TROType::String, QStringLiteral("a,b"));
    request.Write("LastError", TROType::WideString, QString());
    request.SetUseCompression(true);
    TBinMessage loaded;
    loaded.Load(request.Finalize());

    TBinMessage answer;
    answer.Load(BuildFailureAnswer(loaded, QStringLiteral("数据库忙")));
    EXPECT_TRUE(answer.LoadedCompressed());
    EXPECT_EQ(answer.Read("Result", TROType::Boolean), QVariant(false));
    EXPECT_EQ(answer.Read("AccountNames", TROType::String).toString(), QStringLiteral("a,b"));
    EXPECT_EQ(answer.Read("LastError", TROType::WideString).toString(), QStringLiteral("数据库忙"));

    struct Case {
        const char* Method;
        bool CanFail;
    } cases[] = {{"ybSetAccount", true},    {"ybAddOperator", true}, {"ybSendMulti", true},
                 {"ybBindingMobil", false}, {"ybDoSql", false},      {"ybGetAccountMobile", false},
                 {"ybNoSuchMethod", false}};
    // Only methods with a way to report failure in their answer get a failure answer.
    // Notifications, ybDoSql, ybGetAccountMobile and unknown names do not.
    for (const Case& c : cases)
        EXPECT_EQ(CanReportFailure(c.Method), c.CanFail) << c.Method;
}

}  // namespace
}  // namespace yb
