/*
 * Tests the free wrapper functions over the relay service. Each wrapper must reach the method of
 * its name, pass in-values and read back out-values, and send empty the texts the server answers.
 * Refusals and failures take one of four paths, depending on the wrapper: a box and EAbort, a box
 * and false, a silent false, or the exception passed on. TEchoRelay gives each test an echo
 * service whose Replies and Action the test sets, and whose Received, LastMethod and Calls it
 * reads afterwards. Further tests cover the dataset loaders on Null, empty and filled packets, and
 * the composites that store the SMS account in the shared client info. The application's tray icon
 * is covered last.
 */
#include "client/service/uSmsCom.h"

#include "EchoRelay.h"
#include "tests/support/TestSupport.h"

#include "lib/mivra/mvLog.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/Variants.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>

namespace yb {
namespace {

using test::TEchoRelay;

// A packet of one integer column "Id" with these rows.
QByteArray packetOf(std::initializer_list<int> ids) {
    // Builds the dataset field by field, appending and posting each id as its own row, and returns
    // the dataset's Data as bytes. An empty list gives a packet with the column and no rows.
    TClientDataSet ds;
    ds.AddField({QStringLiteral("Id"), ftInteger});
    ds.CreateDataSet();
    for (const int id : ids) {
        ds.Append();
        ds.FieldByName(u"Id").SetAsInteger(id);
        ds.Post();
    }
    return ds.Data().toByteArray();
}

// Every wrapper that hands its values through reaches the relay method of its name.
TEST(RelayWrappers, EachCallsItsMethodOnce) {
    TEchoRelay relay;
    // Each row pairs the expected method name with a call made with default inputs. Out-parameters
    // are named locals because a non-const reference cannot bind to {}.
    const std::vector<std::pair<QByteArray, std::function<void()>>> rows = {
        {"ybIsNullConfig", [] { IsNullConfig(); }},
        {"ybAccountSave",
         [] {
             QString v6{};
             AccountSave({}, {}, {}, {}, {}, {}, v6);
         }},
        {"YBGetAccountNames",
         [] {
             QString v3{};
             QString v4{};
             GetAccountNames({}, {}, {}, v3, v4);
         }},
        {"ybGetAccount",
         [] {
             QString v0{};
             QString v1{};
             QString v2{};
             int v3{};
             bool v4{};
             GetAccount(v0, v1, v2, v3, v4);
         }},
        {"ybBindingMobil", [] { BindingMobil(); }},
        {"ybCreateNewPlan", [] { CreateNewPlan({}); }},
        {"ybDatasetInsertIdentity", [] { DatasetInsertIdentity({}, {}, {}); }},
        {"YBGetAccApplyVerifyCode",
         [] {
             QString v1{};
             GetAccApplyVerifyCode({}, v1);
         }},
        {"ybChangePassword", [] { ChangePassword({}, {}); }},
        {"ybAccTotal",
         [] {
             QString v0{};
             double v1{};
             QString v2{};
             double v3{};
             double v4{};
             QString v5{};
             AccTotal(v0, v1, v2, v3, v4, v5);
         }},
        {"YBGetRemainingAlarm",
         [] {
             int v0{};
             QString v1{};
             GetRemainingAlarm(v0, v1);
         }},
        {"ybGetAccountType",
         [] {
             int v0{};
             GetAccountType(v0);
         }},
        {"YBGetAccountAttribute",
         [] {
             int v0{};
             QString v1{};
             GetAccountAttribute(v0, v1);
         }},
        {"YBGetAdminId",
         [] {
             int v0{};
             QString v1{};
             GetAdminId(v0, v1);
         }},
        {"YBGetChildAccountChargeInfos",
         [] {
             QVariant v0{};
             QString v1{};
             GetChildAccountChargeInfos(v0, v1);
         }},
        {"YBGetChildAccountChargeInfo",
         [] {
             QVariant v1{};
             QString v2{};
             GetChildAccountChargeInfo({}, v1, v2);
         }},
        {"YBAddChildAccount",
         [] {
             QString v1{};
             AddChildAccount({}, v1);
         }},
        {"ybOperatorInfo", [] { OperatorInfo(); }},
        {"ybGetOperatorSPCodeInfo",
         [] {
             QString v0{};
             QString v1{};
             GetOperatorSPCodeInfo(v0, v1);
         }},
        {"YBSpecialSPCodeSend",
         [] {
             QString v3{};
             SpecialSPCodeSend({}, {}, {}, v3);
         }},
        {"YBUserGroupInfo",
         [] {
             QVariant v0{};
             QString v1{};
             UserGroupInfo(v0, v1);
         }},
        {"YBUserGroupApply",
         [] {
             int v1{};
             QString v2{};
             QString v3{};
             UserGroupApply({}, v1, v2, v3);
         }},
        {"YBUserGroupModify",
         [] {
             QString v2{};
             UserGroupModify({}, {}, v2);
         }},
        {"YBUserGroupDisable",
         [] {
             QString v1{};
             UserGroupDisable({}, v1);
         }},
        {"YBUserGroupEnable",
         [] {
             QString v0{};
             QString v2{};
             // Here the first argument is an output text, unlike most wrappers, which take inputs
             // first.
             UserGroupEnable(v0, {}, v2);
         }},
        {"YBGetUserGroupSPCode",
         [] {
             QString v1{};
             QString v2{};
             GetUserGroupSPCode({}, v1, v2);
         }},
        {"ybUserGroupSetGroupNameSend",
         [] {
             QString v2{};
             UserGroupSetGroupNameSend({}, {}, v2);
         }},
        {"YBUserGroupGetMembers",
         [] {
             QVariant v1{};
             QString v2{};
             UserGroupGetMembers({}, v1, v2);
         }},
        {"YBUserGroupAddMember",
         [] {
             int v3{};
             QString v4{};
             UserGroupAddMember({}, {}, {}, v3, v4);
         }},
        {"YBUserGroupModifyMember",
         [] {
             QString v5{};
             UserGroupModifyMember({}, {}, {}, {}, {}, v5);
         }},
        {"YBUserGroupDeleteMember",
         [] {
             QString v2{};
             UserGroupDeleteMember({}, {}, v2);
         }},
        {"YBUserGroupGetMessages",
         [] {
             QVariant v3{};
             QString v4{};
             UserGroupGetMessages({}, {}, {}, v3, v4);
         }},
        {"YBUserGroupSend",
         [] {
             QString v2{};
             UserGroupSend({}, {}, v2);
         }},
        {"YBGetSigns",
         [] {
             QVariant v0{};
             QString v1{};
             GetSigns(v0, v1);
         }},
        {"YBAddSign",
         [] {
             int v1{};
             QString v2{};
             AddSign({}, v1, v2);
         }},
        {"YBModifySign",
         [] {
             QString v2{};
             ModifySign({}, {}, v2);
         }},
        {"YBDeleteSign",
         [] {
             QString v1{};
             DeleteSign({}, v1);
         }},
        {"YBGetPublicTemplateTypes",
         [] {
             QVariant v0{};
             QString v1{};
             GetPublicTemplateTypes(v0, v1);
         }},
        {"YBGetPublicTemplates",
         [] {
             QVariant v1{};
             QString v2{};
             GetPublicTemplates({}, v1, v2);
         }},
        {"YBUploadContactors",
         [] {
             QString v3{};
             UploadContactors({}, {}, {}, v3);
         }},
        {"YBDownloadContactors",
         [] {
             QVariant v0{};
             QVariant v1{};
             QVariant v2{};
             QString v4{};
             // Three QVariant outputs come before the one input.
             DownloadContactors(v0, v1, v2, {}, v4);
         }},
        {"ybGetContactorMobiles", [] { GetContactorMobiles(); }},
        {"YBAddBroadcast",
         [] {
             QString v3{};
             AddBroadcast({}, {}, {}, v3);
         }},
        {"YBModifyBroadcast",
         [] {
             QString v4{};
             ModifyBroadcast({}, {}, {}, {}, v4);
         }},
        {"YBDeleteBroadcast",
         [] {
             QString v1{};
             DeleteBroadcast({}, v1);
         }},
        {"YBReceiveBroadcasts",
         [] {
             QVariant v0{};
             QString v1{};
             ReceiveBroadcasts(v0, v1);
         }},
        {"YBGetCalendarRules",
         [] {
             QVariant v2{};
             QString v3{};
             GetCalendarRules({}, {}, v2, v3);
         }},
        {"YBAddCalendarRule",
         [] {
             int v11{};
             QString v12{};
             // Eleven inputs, then two outputs.
             AddCalendarRule({}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, v11, v12);
         }},
        {"YBModifyCalendarRule",
         [] {
             QString v12{};
             // Twelve inputs, then one output text.
             ModifyCalendarRule({}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, v12);
         }},
        {"YBDeleteCalendarRule",
         [] {
             QString v1{};
             DeleteCalendarRule({}, v1);
         }},
        {"YBGetPersonMoneyInfo",
         [] {
             bool v0{};
             bool v1{};
             QString v2{};
             GetPersonMoneyInfo(v0, v1, v2);
         }},
        {"YBSetPersonMoneyEnabled",
         [] {
             QString v1{};
             SetPersonMoneyEnabled({}, v1);
         }},
        {"ybSetPersonMoneyInit",
         [] {
             QString v1{};
             SetPersonMoneyInit({}, v1);
         }},
        {"YBGetPersonMoneyInit",
         [] {
             double v1{};
             QString v2{};
             GetPersonMoneyInit({}, v1, v2);
         }},
        {"YBAddPersonMoneyIO",
         [] {
             QString v3{};
             AddPersonMoneyIO({}, {}, {}, v3);
         }},
        {"YBGetPersonMoneyIOs",
         [] {
             QVariant v0{};
             QString v1{};
             GetPersonMoneyIOs(v0, v1);
         }},
        {"YBQueryPersonMoneyIOs",
         [] {
             QVariant v5{};
             QString v6{};
             QueryPersonMoneyIOs({}, {}, {}, {}, {}, v5, v6);
         }},
        {"YBGetPersonMoneyTypes",
         [] {
             QVariant v0{};
             QString v1{};
             GetPersonMoneyTypes(v0, v1);
         }},
        {"YBGetPersonMoneyTypeTotals",
         [] {
             QVariant v2{};
             QString v3{};
             GetPersonMoneyTypeTotals({}, {}, v2, v3);
         }},
        {"YBGetInvestigates",
         [] {
             QVariant v0{};
             QString v1{};
             GetInvestigates(v0, v1);
         }},
        {"YBInvestigateApply",
         [] {
             QString v2{};
             InvestigateApply({}, {}, v2);
         }},
        {"YBInvestigateModify",
         [] {
             QString v4{};
             InvestigateModify({}, {}, {}, {}, v4);
         }},
        {"YBInvestigateFinish",
         [] {
             QString v1{};
             InvestigateFinish({}, v1);
         }},
        {"YBInvestigateResult",
         [] {
             QVariant v1{};
             QString v2{};
             InvestigateResult({}, v1, v2);
         }},
        {"YBInvestigateGetMobiles",
         [] {
             QVariant v2{};
             QString v3{};
             InvestigateGetMobiles({}, {}, v2, v3);
         }},
    };
    for (const auto& [method, call] : rows) {
        const int before = relay.service.Calls;
        call();
        // Compared byte for byte, so the mixed yb and YB prefixes in the table must match exactly.
        EXPECT_EQ(relay.service.LastMethod, method);
        // The count must rise by exactly one, so a wrapper that calls twice, or not at all, fails
        // here.
        EXPECT_EQ(relay.service.Calls, before + 1) << method.constData();
    }
}

TEST(RelayWrappers, ValuesPassBothWays) {
    TEchoRelay relay;
    // The reply fills the out-parameters by name: Id into id and LastError into lastError.
    relay.service.Replies = {{"Result", true}, {"Id", 7}, {"LastError", QStringLiteral("无")}};
    int id = 0;
    QString lastError;
    EXPECT_TRUE(AddSign(QStringLiteral("【签名】"), id, lastError));
    // The input goes to the service under the parameter name "Sign".
    EXPECT_EQ(relay.service.Received.value("Sign").toString(), QStringLiteral("【签名】"));
    EXPECT_EQ(id, 7);
    EXPECT_EQ(lastError, QStringLiteral("无"));

    relay.service.Replies = {{"Result", QStringLiteral("15,16")}};
    const QByteArray rows = packetOf({1, 2});
    // The Result text is returned as it came, and the packet is sent byte-identical under "Data".
    EXPECT_EQ(DatasetInsertIdentity(QStringLiteral("SMS_TEMPLATE"), rows, QStringLiteral("Id")),
              QStringLiteral("15,16"));
    EXPECT_EQ(relay.service.Received.value("TableName").toString(), QStringLiteral("SMS_TEMPLATE"));
    EXPECT_EQ(relay.service.Received.value("Data").toByteArray(), rows);
}

TEST(RelayWrappers, TextsTheServerAnswersAreSentEmpty) {
    TEchoRelay relay;
    relay.service.Replies = {{"Result", false}};  // the server echoes what it got
    QString msg = QStringLiteral("旧的");
    EXPECT_FALSE(SendMulti(QStringLiteral("13912345678"), QStringLiteral("内容"), QString(),
                           QStringLiteral("3"), msg));
    // msg held text before the call, but the wrapper sends AMsg empty, so the echoed answer is
    // empty too.
    EXPECT_EQ(relay.service.Received.value("AMsg").toString(), QString());
    EXPECT_EQ(relay.service.Received.value("AOperID").toString(), QStringLiteral("3"));
    msg = QStringLiteral("旧的");
    EXPECT_FALSE(CardPay(QStringLiteral("c"), QStringLiteral("p"), msg));
    EXPECT_EQ(relay.service.Received.value("AMsg").toString(), QString());
    QString lastError = QStringLiteral("旧的");
    EXPECT_FALSE(AccountApply({}, {}, {}, {}, {}, {}, {}, {}, {}, lastError));
    // rLastError likewise goes out empty, whatever lastError held.
    EXPECT_EQ(relay.service.Received.value("rLastError").toString(), QString());

    relay.service.Replies = {{"Result", true}, {"RemainingAlarm", 999}};
    EXPECT_TRUE(SetRemainingAlarm(50, lastError));
    // The in-value 50 is what reaches the service.
    EXPECT_EQ(relay.service.Received.value("RemainingAlarm").toInt(), 50);
}

TEST(RelayWrappers, OutputsAreEmptiedBeforeAFailingCall) {
    TEchoRelay relay;
    // Every call now fails on the service side.
    relay.service.Action = [] { throw Exception(QStringLiteral("坏了")); };
    QString host = "h", user = "u", password = "p", sms = "s", query = "q", lastError = "e";
    bool windows = false;
    EXPECT_THROW(AccountLoad(host, user, password, windows, sms, query, lastError), Exception);
    // Every text output is empty even though the call threw, so no stale value survives a failure.
    for (const QString* text : {&host, &user, &password, &sms, &query, &lastError})
        EXPECT_TRUE(text->isEmpty());
    QVariant info = QByteArray("old");
    EXPECT_THROW(AccVerifyMobile(QStringLiteral("13912345678"), QStringLiteral("pw"), info),
                 Exception);
    // A QVariant output is reset to invalid, not to an empty byte array.
    EXPECT_FALSE(info.isValid());
}

// Shown and aborted: the box, then EAbort.
TEST(RelayWrappers, RefusalsShowAndAbort) {
    TEchoRelay relay;
    relay.service.Replies = {{"Result", false}, {"LastError", QStringLiteral("服务器的话")}};
    // Each row holds the method the wrapper must reach, the call, and the text its box must show.
    const struct {
        const char* method;
        std::function<void()> call;
        QString text;
    } rows[] = {
        {"ybSetCurrentOperator", [] { SetCurrentOperator("op", "pw"); }, "传递操作员号失败！"},
        {"ybOperatorSendIdApply", [] { OperatorSendIdApply("op"); }, "服务器的话"},
        {"ybOperatorSendIdCancel", [] { OperatorSendIdCancel("op"); }, "服务器的话"},
        {"ybOperatorIsAdmin", [] { OperatorIsAdmin("op"); }, "服务器的话"},
        {"ybOperatorRemaining", [] { OperatorRemaining(); }, "服务器的话"},
        {"ybGetOperatorId", [] { GetOperatorId(); }, "服务器的话"},
    };
    for (const auto& row : rows) {
        // A fresh recorder per row, so the count of 1 belongs to that call alone.
        TRecordedMessageBoxes boxes;
        EXPECT_THROW(row.call(), EAbort) << row.method;
        EXPECT_EQ(relay.service.LastMethod, QByteArray(row.method));
        ASSERT_EQ(boxes.Count(), 1u) << row.method;
        EXPECT_EQ(boxes.Last().Caption, QStringLiteral("系统提示"));
        EXPECT_EQ(boxes.Last().Text, row.text);
        // These refusals use the Information icon and only an Ok button.
        EXPECT_EQ(boxes.Last().Icon, TMsgIcon::Information);
        EXPECT_EQ(boxes.Last().Buttons, TMsgButtons::Ok);
    }

    TRecordedMessageBoxes boxes;
    // With Result true the same wrappers hand back their values and show no box.
    relay.service.Replies = {
        {"Result", true}, {"SendId", QStringLiteral("1069")}, {"OperatorRemaining", 12}};
    EXPECT_EQ(OperatorSendIdApply(QStringLiteral("op")), QStringLiteral("1069"));
    EXPECT_EQ(OperatorRemaining(), 12);
    EXPECT_NO_THROW(SetCurrentOperator(QStringLiteral("op"), QStringLiteral("pw")));
    EXPECT_EQ(boxes.Count(), 0u);
}

// Shown and returned: the caller goes on with False.
TEST(RelayWrappers, RefusalsShowAndReturnFalse) {
    TEchoRelay relay;
    relay.service.Replies = {{"Result", false}, {"LastError", QStringLiteral("操作员已存在")}};
    QVariant packet;
    const struct {
        const char* method;
        std::function<bool()> call;
    } rows[] = {
        {"ybAddOperator", [] { return AddOperator("op", "pw", "13912345678"); }},
        {"ybModifyOperator", [] { return ModifyOperator("op", "op2", "pw", "13912345678"); }},
        {"ybDeleteOperator", [] { return DeleteOperator("op"); }},
        {"ybSetOperatorRemaining", [] { return SetOperatorRemaining("op", 10); }},
        {"ybGetOperatorList", [&] { return GetOperatorList(packet); }},
        {"YBGetBroadcasts", [&] { return GetBroadcasts(packet); }},
    };
    // Each wrapper returns false rather than throwing, after showing the server's LastError once.
    for (const auto& row : rows) {
        TRecordedMessageBoxes boxes;
        EXPECT_FALSE(row.call()) << row.method;
        EXPECT_EQ(relay.service.LastMethod, QByteArray(row.method));
        ASSERT_EQ(boxes.Count(), 1u) << row.method;
        EXPECT_EQ(boxes.Last().Caption, QStringLiteral("系统提示"));
        EXPECT_EQ(boxes.Last().Text, QStringLiteral("操作员已存在"));
    }

    TRecordedMessageBoxes boxes;
    const QByteArray list = packetOf({1});
    // Both reply names carry the same one-row packet. GetOperatorList must hand it through
    // unchanged.
    relay.service.Replies = {{"Result", true}, {"OperatorList", list}, {"Data", list}};
    // An empty mobile number is accepted as input.
    EXPECT_TRUE(AddOperator(QStringLiteral("op"), QStringLiteral("pw"), QString()));
    EXPECT_TRUE(GetOperatorList(packet));
    EXPECT_EQ(packet.toByteArray(), list);
    EXPECT_TRUE(GetBroadcasts(packet));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(RelayWrappers, SetOperatorAnswersItsRefusal) {
    TEchoRelay relay;
    TRecordedMessageBoxes boxes;
    relay.service.Replies = {{"Result", false}};
    EXPECT_FALSE(SetOperator("main", "mpw", "op", "opw"));
    // sAccount carries the third argument, the operator account.
    EXPECT_EQ(relay.service.Received.value("sAccount").toString(), QStringLiteral("op"));
    relay.service.Replies = {{"Result", true}};
    EXPECT_TRUE(SetOperator("main", "mpw", "op", "opw"));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(RelayWrappers, TransportFailures) {
    TRecordedMessageBoxes boxes;
    // Nothing listens on this port, so every call fails before reaching a service.
    const int port = test::DeadPort();
    CreateROClient().GetService(QStringLiteral("127.0.0.1"), port);

    // Swallowed: False, no box; the log names the failure but not the SQL.
    test::TempDir logs;
    // Redirects logging into the temporary folder so the test can read the log file back.
    ScopedLogBaseFolder logFolder(logs.path());
    // The SQL carries a marker text that must not reach the log.
    EXPECT_FALSE(DoSql(QStringLiteral("delete from sms_log where Content='秘密'")));
    QString runDB;
    EXPECT_FALSE(SetAccount("acc", "pw", "T", 3, runDB));
    EXPECT_EQ(boxes.Count(), 0u);
    // The log file is read back through the GBK codec.
    const QString log = fromGbk(test::readFile(GetLog().GetLogFilePath()));
    EXPECT_TRUE(log.contains(QStringLiteral("ybDoSql"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("错误1061"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("秘密"))) << log.toStdString();

    // Passed on with the translated text, not turned into a False answer.
    try {
        // RegetPassword passes the transport failure on, with the translated text at the start of
        // the message.
        RegetPassword(QStringLiteral("13912345678"));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("错误1061，连接被拒绝")))
            << e.Message().toStdString();
    }
    // AddOperator returns false on a refusal, but a transport failure still throws and shows no
    // box.
    EXPECT_THROW(AddOperator("op", "pw", ""), Exception);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(RelayWrappers, ServerExceptionsAreSwallowedOnlyBySilentWrappers) {
    TEchoRelay relay;
    relay.service.Action = [] { throw Exception(QStringLiteral("数据库不可用")); };
    // DoSql and SetAccount turn a server-side exception into false. RegetPassword and OpenSql let
    // it through.
    EXPECT_FALSE(DoSql(QStringLiteral("select 1")));
    QString runDB;
    EXPECT_FALSE(SetAccount("acc", "pw", "T", 3, runDB));
    EXPECT_THROW(RegetPassword(QStringLiteral("13912345678")), Exception);
    TClientDataSet ds;
    EXPECT_THROW(OpenSql(QStringLiteral("select 1"), ds), Exception);
    relay.service.Action = nullptr;
    // DoSql reports true for this integer result and sends its statement under szSQL.
    relay.service.Replies = {{"Result", 3}};
    EXPECT_TRUE(DoSql(QStringLiteral("update sms_log set Flag=1")));
    EXPECT_EQ(relay.service.Received.value("szSQL").toString(),
              QStringLiteral("update sms_log set Flag=1"));
}

TEST(DatasetLoaders, NullEmptyAndRows) {
    TEchoRelay relay;
    using Loader = std::function<bool(TClientDataSet&)>;
    // Loaders paired with their method names. GetFeeBill also fills an account output, which the
    // lambda checks on every call.
    const std::pair<QByteArray, Loader> loaders[] = {
        {"ybGetHistoryPay", [](TClientDataSet& ds) { return GetHistoryPay(ds); }},
        {"ybGetPresentInfo", [](TClientDataSet& ds) { return GetPresentInfo(ds); }},
        {"ybGetFeeBill",
         [](TClientDataSet& ds) {
             // Starts non-empty to show that the reply's szAccount replaces it.
             QString account = QStringLiteral("旧");
             const bool ok = GetFeeBill(ds, account);
             EXPECT_EQ(account, QStringLiteral("acc01"));
             return ok;
         }},
    };
    for (const auto& [method, load] : loaders) {
        TClientDataSet ds;
        // A Null result gives false and leaves the dataset closed.
        relay.service.Replies = {{"Result", VarNull()}, {"szAccount", QStringLiteral("acc01")}};
        EXPECT_FALSE(load(ds));
        EXPECT_EQ(relay.service.LastMethod, method);
        EXPECT_FALSE(ds.Active()) << method.constData();

        // An empty packet still opens the dataset, with zero rows, but the loader reports false.
        relay.service.Replies = {{"Result", packetOf({})}, {"szAccount", QStringLiteral("acc01")}};
        EXPECT_FALSE(load(ds));
        EXPECT_TRUE(ds.Active()) << method.constData();
        EXPECT_EQ(ds.RecordCount(), 0);

        // A packet with two rows gives true and two records.
        relay.service.Replies = {{"Result", packetOf({4, 5})},
                                 {"szAccount", QStringLiteral("acc01")}};
        EXPECT_TRUE(load(ds));
        EXPECT_EQ(ds.RecordCount(), 2);

        relay.service.Replies = {{"Result", VarNull()}, {"szAccount", QStringLiteral("acc01")}};
        EXPECT_FALSE(load(ds));
        EXPECT_EQ(ds.RecordCount(), 2) << "a Null packet leaves the dataset as it was";
    }
    // The account output is sent empty, although it held text before the call.
    EXPECT_EQ(relay.service.Received.value("szAccount").toString(), QString());
}

TEST(Composites, CheckAndLoadTheSmsAccount) {
    TEchoRelay relay;
    // An empty VAccount counts as no SMS account set.
    relay.service.Replies = {{"Result", true}, {"VAccount", QString()}};
    {
        TRecordedMessageBoxes boxes;
        // Passing false shows the warning box. Passing true, below, returns false without a box.
        EXPECT_FALSE(CheckSmsAccountSet(false));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().Caption, QStringLiteral("系统提示"));
        EXPECT_EQ(boxes.Last().Text,
                  QStringLiteral("未设置短信账号之前不能使用该功能，请先设置短信账号！"));
        EXPECT_FALSE(CheckSmsAccountSet(true));
        EXPECT_EQ(boxes.Count(), 1u);
        EXPECT_FALSE(LoadSmsAccount());
    }
    TRecordedMessageBoxes boxes;
    relay.service.Replies = {{"Result", false},  // the method's own answer is not looked at
                             {"VAccount", QStringLiteral("企业账号")},
                             {"VPassword", QStringLiteral("pw")}};
    // A non-empty VAccount is enough for both checks to succeed.
    EXPECT_TRUE(CheckSmsAccountSet(false));
    EXPECT_TRUE(LoadSmsAccount());
    // LoadSmsAccount stores the account and password in the shared client info.
    EXPECT_EQ(GetClientAppInfo().FSmsAccount, QStringLiteral("企业账号"));
    EXPECT_EQ(GetClientAppInfo().FSmsPassword, QStringLiteral("pw"));
    EXPECT_EQ(boxes.Count(), 0u);
    // Empties the shared info so later tests start with no account.
    GetClientAppInfo().ClearSmsSession();
}

TEST(Composites, OperatorHasSPCode) {
    TEchoRelay relay;
    relay.service.Replies = {{"Result", true}, {"Info", QStringLiteral("106900")}};
    // A non-empty Info means the operator has a code, and an empty one means not.
    EXPECT_TRUE(OperatorHasSPCode());
    relay.service.Replies = {{"Result", true}, {"Info", QString()}};
    EXPECT_FALSE(OperatorHasSPCode());
    relay.service.Replies = {{"Result", false}, {"LastError", QStringLiteral("未开通")}};
    // A refusal here throws a plain Exception carrying LastError, not the silent EAbort.
    try {
        OperatorHasSPCode();
        ADD_FAILURE() << "no exception";
    } catch (const EAbort&) {
        ADD_FAILURE() << "not silent";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("未开通"));
    }
}

TEST(Composites, TrayIconIsOneOwnedByTheApplication) {
    // One icon per process, owned by the application object.
    TTrayIcon& icon = GetTrayIcon();
    EXPECT_EQ(&icon, &GetTrayIcon());
    EXPECT_EQ(icon.parent(), QCoreApplication::instance());

    // Its state works without a notification area.
    icon.SetIcons({QIcon(), QIcon(), QIcon()});
    icon.SetIconIndex(0);
    icon.SetInterval(500);
    icon.SetEnabled(true);
    icon.SetHint(QStringLiteral("BrellowQuillet"));
    EXPECT_EQ(icon.Interval(), 500);
    EXPECT_EQ(icon.Hint(), QStringLiteral("BrellowQuillet"));
    icon.NextFrame();
    icon.NextFrame();
    // With three icons, two steps from index 0 reach 2, and the next step wraps back to 0.
    EXPECT_EQ(icon.IconIndex(), 2);
    icon.NextFrame();
    EXPECT_EQ(icon.IconIndex(), 0);
    int presses = 0;
    int doubles = 0;
    icon.OnMouseDown = [&] { ++presses; };
    icon.OnDblClick = [&] { ++doubles; };
    // Click fires OnMouseDown once, and each DoubleClick fires OnDblClick once.
    icon.Click();
    icon.DoubleClick();
    icon.DoubleClick();
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(doubles, 2);
    icon.SetAnimate(true);
    EXPECT_TRUE(icon.Animate());
    // The icon outlives this test, so animation is stopped and the handlers that capture locals
    // are cleared.
    icon.SetAnimate(false);
    icon.OnMouseDown = nullptr;
    icon.OnDblClick = nullptr;
}

}  // namespace
}  // namespace yb
