// The stand-in host drives the plug-in as a person would, with scripted input, against the
// running stand-in server on its demo data.

#include "client/SignInTestSupport.h"
#include "client/service/uSmsCom.h"
#include "platform/data/DBClient.h"
#include "platform/win/Clock.h"
#include "platform/win/Registry.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QProcess>

#include <gtest/gtest.h>

namespace yb {
namespace {

// Each test gets a fresh server process. Members are built in declaration order: settings_,
// server_, then runtimeEnv_. So the registry write in the constructor body happens after the
// scoped settings root exists, and the host it starts finds the server's runtime folder through
// YB_RUNTIME_DIR.
class HostScriptE2E : public ::testing::Test {
protected:
    // demo selects whether the server starts on its demo data. FreshServerHostE2E passes false.
    explicit HostScriptE2E(bool demo = true)
        : server_(test::ServerProcessOptions{.Demo = demo}),
          runtimeEnv_("YB_RUNTIME_DIR", QFile::encodeName(server_.RuntimeFolder())) {
        // The plug-in finds the running server through its lock and the user's port.
        TRegistry registry(TRegistryRoot::CurrentUser);
        // An EXPECT, so a failed open marks the test failed but still lets the fixture finish
        // building.
        EXPECT_TRUE(registry.OpenKey(u"Software\\Trelm\\Mivra\\AppServer", true));
        // The port of this test's own server process, which the host reads under the current
        // user's key.
        registry.WriteInteger(u"AppServerPort2", server_.Port());
    }

    // ExitCode stays -1 when the host timed out or did not exit normally. Lines holds the host's
    // standard output split into non-empty lines.
    struct TRun {
        int ExitCode = -1;
        QStringList Lines;
    };

    // Every run appends --quit and --close-boxes. Standard error is forwarded, so it shows in the
    // test log but not in Lines. After 90 seconds the host is killed and the default TRun comes
    // back: -1 and no lines.
    static TRun RunHost(QStringList arguments) {
        arguments << QStringLiteral("--quit") << QStringLiteral("--close-boxes");
        QProcess host;
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host.start(QStringLiteral(YB_HOST_FILE), arguments);
        TRun run;
        if (!host.waitForFinished(90 * 1000)) {
            host.kill();
            host.waitForFinished();
            return run;
        }
        run.ExitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
        // SkipEmptyParts drops the empty piece after the final newline, so contains() and filter()
        // match whole printed lines.
        run.Lines =
            QString::fromUtf8(host.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        return run;
    }

    // The host in run mode `mode`, acting the script's steps in order.
    static TRun RunScript(int mode, const QStringList& steps) {
        QStringList arguments{QStringLiteral("--mode"), QString::number(mode)};
        for (const QString& step : steps)
            arguments << QStringLiteral("--step") << step;
        return RunHost(arguments);
    }

    // The administrator signed in through this process's own relay client.
    void SignInAdmin() {
        CreateROClient().GetService(server_.Host(), server_.Port());
        QVariant answer;
        ASSERT_TRUE(AccVerifyMobile(u"13800138000"_qs, u"demo123"_qs, answer));
        TClientDataSet accounts;
        accounts.SetData(answer);
        accounts.First();
        // Reads from the current record, which First() has placed on the first row of the answer.
        const auto field = [&](const char16_t* name) {
            return accounts.FieldByName(name).AsString();
        };
        ASSERT_TRUE(SetOperator(field(u"mAccount"), field(u"mPassword"), field(u"sAccount"),
                                field(u"sPassword")));
        GetClientAppInfo().SetOperatorAccount(field(u"sAccount"));
    }

    test::ScopedSettingsRoot settings_;
    test::ServerProcess server_;
    test::ScopedEnv runtimeEnv_;
};

// Messenger mode: sign in, then leave through the 帐号/退出 menu. No box lines and exactly one
// ybSetOperator call mean the sign-in reached the server once.
TEST_F(HostScriptE2E, MessengerModeSignsInThroughTheHost) {
    const TRun run = RunScript(0, {u"fill:cmbMobile=13800138000"_qs, u"fill:edtPassword=demo123"_qs,
                                   u"press:btnLogin"_qs, u"menu:帐号/退出"_qs});
    EXPECT_EQ(run.ExitCode, 0) << run.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("YBShowMainForm=1")));
    EXPECT_TRUE(run.Lines.filter(QStringLiteral("box:")).isEmpty())
        << run.Lines.join(u'\n').toStdString();
    EXPECT_EQ(server_.CallCount(QStringLiteral("ybSetOperator")), 1);
}

// The surveys and the filed customers from the messenger's menu, each closed again.
TEST_F(HostScriptE2E, MessengerMenuOpensSurveysAndChildAccounts) {
    // Each item gets a full run of its own with a fresh sign-in. The server's counters add up over
    // both runs, so the counts of 1 below also show that neither window calls the other's request.
    for (const QString& item : {u"menu:短信应用/短信调查"_qs, u"menu:帮助/客户报备"_qs}) {
        const TRun run =
            RunScript(0, {u"fill:cmbMobile=13800138000"_qs, u"fill:edtPassword=demo123"_qs,
                          u"press:btnLogin"_qs, item, u"press:btnClose"_qs, u"menu:帐号/退出"_qs});
        EXPECT_EQ(run.ExitCode, 0) << item.toStdString() << run.Lines.join(u'\n').toStdString();
        EXPECT_TRUE(run.Lines.filter(QStringLiteral("box:")).isEmpty())
            << run.Lines.join(u'\n').toStdString();
    }
    EXPECT_EQ(server_.CallCount(QStringLiteral("YBGetInvestigates")), 1);
    EXPECT_EQ(server_.CallCount(QStringLiteral("YBGetChildAccountChargeInfos")), 1);
}

// One picture per window class, named after the class. QDir::Name sorts the list, which makes the
// order of the expected three names stable.
TEST_F(HostScriptE2E, ScreenshotsPictureEachWindowMetOnce) {
    const test::TempDir pictures;
    const TRun run = RunHost(
        {QStringLiteral("--mode"), QStringLiteral("0"), QStringLiteral("--screenshots"),
         pictures.path(), QStringLiteral("--step"), QStringLiteral("fill:cmbMobile=13800138000"),
         QStringLiteral("--step"), QStringLiteral("fill:edtPassword=demo123"),
         QStringLiteral("--step"), QStringLiteral("press:btnLogin"), QStringLiteral("--step"),
         QStringLiteral("press:btnSend"), QStringLiteral("--step"),
         QStringLiteral("press:btnClose"), QStringLiteral("--step"),
         QStringLiteral("menu:帐号/退出")});
    EXPECT_EQ(run.ExitCode, 0) << run.Lines.join(u'\n').toStdString();
    QStringList files = QDir(pictures.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files,
              (QStringList{"TfrmSmsAloneMainForm.png", "TfrmSmsLogin.png", "TfrmSmsSend.png"}));
    // A non-null QImage means the send window's file loads as an image.
    EXPECT_FALSE(
        QImage(QDir(pictures.path()).filePath(QStringLiteral("TfrmSmsSend.png"))).isNull());
}

// Mode 2 with ERP credentials. The operator 13800138001 signs in from the 操作员管理 menu and is
// refused as a non-administrator. Choosing 登录Quillet afterwards only reports the existing sign-in.
// The list comparison checks both boxes and their order.
TEST_F(HostScriptE2E, DockedMenuGatesThroughTheHost) {
    const TRun run = RunHost(
        {QStringLiteral("--mode"), QStringLiteral("2"), QStringLiteral("--erp-user"),
         QStringLiteral("00001"), QStringLiteral("--erp-password"), QStringLiteral("erp123"),
         QStringLiteral("--step"), QStringLiteral("menu:帐号管理/操作员管理"),
         QStringLiteral("--step"), QStringLiteral("fill:cmbMobile=13800138001"),
         QStringLiteral("--step"), QStringLiteral("fill:edtPassword=oper123"),
         QStringLiteral("--step"), QStringLiteral("press:btnLogin"), QStringLiteral("--step"),
         QStringLiteral("menu:登录Quillet")});
    EXPECT_EQ(run.ExitCode, 0) << run.Lines.join(u'\n').toStdString();
    EXPECT_EQ(run.Lines.filter(QStringLiteral("box:")),
              (QStringList{QStringLiteral("box: 系统提示: 只有管理员才有操作权限！"),
                           QStringLiteral("box: 系统提示: 您已经登录Quillet，欢迎使用！")}));
}

// One receiver typed into the grid and one send. The outbox holds just that message, with the
// demo's signature appended after a space.
TEST_F(HostScriptE2E, DockedSendWindowSendsOneMessage) {
    const TRun run = RunScript(
        2, {u"menu:发送短信"_qs, u"fill:cmbMobile=13800138001"_qs, u"fill:edtPassword=oper123"_qs,
            u"press:btnLogin"_qs, u"cell:grdReceiver@2,1=13912345603"_qs,
            u"fill:memContent=宿主发来的短信"_qs, u"press:btnSend"_qs});
    EXPECT_EQ(run.ExitCode, 0) << run.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.Lines.filter(QStringLiteral("box:")).isEmpty())
        << run.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("dialog: 发送短信")))
        << run.Lines.join(u'\n').toStdString();
    const QJsonArray outbox = server_.Control(QStringLiteral("outbox"))[u"messages"].toArray();
    ASSERT_EQ(outbox.size(), 1);
    EXPECT_EQ(outbox[0][u"mobiles"].toString(), QStringLiteral("13912345603"));
    // The demo's first signature is on for an operator who never chose one.
    EXPECT_EQ(outbox[0][u"content"].toString(), QStringLiteral("宿主发来的短信 【演示】"));
}

// The server clock is set to noon today, so the new message is newer than the demo's messages of
// the same day.
TEST_F(HostScriptE2E, DockedHistoryForwardSendsTheTextAgain) {
    // Sent at noon: the demo's messages of today are from just after midnight, and the history
    // lists the newest first.
    server_.Control(QStringLiteral("clock"),
                    {{QStringLiteral("time"),
                      QDate::currentDate().toString(u"yyyy-MM-dd") + QStringLiteral(" 12:00:00")}});
    // The first send goes to …603. btnSmsRec opens the history and btnOK picks from it.
    // btnTransmit then forwards the text to …604, and the second send follows. The outbox keeps
    // send order, so index 0 is the original and index 1 the forward.
    QStringList steps{u"menu:发送短信"_qs,
                      u"fill:cmbMobile=13800138001"_qs,
                      u"fill:edtPassword=oper123"_qs,
                      u"press:btnLogin"_qs,
                      u"cell:grdReceiver@2,1=13912345603"_qs,
                      u"fill:memContent=再发一遍"_qs,
                      u"press:btnSend"_qs,
                      u"press:btnSmsRec"_qs,
                      u"press:btnOK"_qs,
                      u"press:btnTransmit"_qs,
                      u"cell:grdReceiver@2,1=13912345604"_qs,
                      u"press:btnSend"_qs};
    const TRun run = RunScript(2, steps);
    EXPECT_EQ(run.ExitCode, 0) << run.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.Lines.filter(QStringLiteral("box:")).isEmpty())
        << run.Lines.join(u'\n').toStdString();
    const QJsonArray outbox = server_.Control(QStringLiteral("outbox"))[u"messages"].toArray();
    ASSERT_EQ(outbox.size(), 2) << run.Lines.join(u'\n').toStdString();
    EXPECT_EQ(outbox[0][u"mobiles"].toString(), u"13912345603");
    EXPECT_EQ(outbox[1][u"mobiles"].toString(), u"13912345604");
    for (const auto& message : outbox)
        EXPECT_TRUE(message[u"content"].toString().startsWith(u"再发一遍"))
            << message[u"content"].toString().toStdString();
}

// The reminder is created with the clock at yesterday noon, then the clock moves to tomorrow noon.
// run-reminders must send exactly one calendar message to the signed-in administrator's mobile,
// carrying the typed text.
TEST_F(HostScriptE2E, DockedScheduleAddsAReminderThatTheServerSendsWhenDue) {
    const QDate today = QDate::currentDate();
    const auto clock = [&](QDate day) {
        server_.Control(QStringLiteral("clock"),
                        {{QStringLiteral("time"), day.toString(QStringLiteral("yyyy-MM-dd")) +
                                                      QStringLiteral(" 12:00:00")}});
    };
    clock(today.addDays(-1));
    const TRun run =
        RunScript(2, {u"menu:短信应用/日程管理"_qs, u"fill:cmbMobile=13800138000"_qs,
                      u"fill:edtPassword=demo123"_qs, u"press:btnLogin"_qs,
                      u"press:btnNewNotify"_qs, u"fill:mmoContent=周会"_qs, u"press:btnOk"_qs});
    EXPECT_EQ(run.ExitCode, 0) << run.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.Lines.filter(QStringLiteral("box:")).isEmpty())
        << run.Lines.join(u'\n').toStdString();
    clock(today.addDays(1));
    EXPECT_EQ(server_.Control(QStringLiteral("run-reminders"))[u"sent"].toInt(), 1);
    const QJsonArray outbox = server_.Control(QStringLiteral("outbox"))[u"messages"].toArray();
    ASSERT_EQ(outbox.size(), 1);
    EXPECT_EQ(outbox[0][u"kind"].toString(), QStringLiteral("calendar"));
    EXPECT_EQ(outbox[0][u"content"].toString(), QStringLiteral("周会"));
    EXPECT_EQ(outbox[0][u"mobiles"].toString(), QStringLiteral("13800138000"));
}

// Tool mode: the ERP sign-in is filled through edtDBUser and edtDBPassword. Success shows as the
// tool window's dialog line with no box.
TEST_F(HostScriptE2E, ToolModeShowsTheToolWindowAfterTheErpSignIn) {
    const TRun run = RunHost({QStringLiteral("--mode"), QStringLiteral("1"),
                              QStringLiteral("--erp-user"), QStringLiteral("00001"),
                              QStringLiteral("--erp-password"), QStringLiteral("erp123"),
                              QStringLiteral("--step"), QStringLiteral("fill:edtDBUser=00001"),
                              QStringLiteral("--step"), QStringLiteral("fill:edtDBPassword=erp123"),
                              QStringLiteral("--step"), QStringLiteral("press:btnLogin")});
    EXPECT_EQ(run.ExitCode, 0) << run.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("dialog: Brellow短信辅助工具")))
        << run.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.Lines.filter(QStringLiteral("box:")).isEmpty())
        << run.Lines.join(u'\n').toStdString();
}

// The saved notice uses the 50000 typed into edtTotal. The ERP sale event then posted to the
// server has one line of amount 60000, and the server reports one notice and one im message to the
// receiver saved in the grid.
TEST_F(HostScriptE2E, ToolModeSavesALargeSaleNoticeThatABillThenSends) {
    const TRun run = RunHost(
        {QStringLiteral("--mode"),         QStringLiteral("1"),
         QStringLiteral("--erp-user"),     QStringLiteral("00001"),
         QStringLiteral("--erp-password"), QStringLiteral("erp123"),
         QStringLiteral("--step"),         QStringLiteral("fill:edtDBUser=00001"),
         QStringLiteral("--step"),         QStringLiteral("fill:edtDBPassword=erp123"),
         QStringLiteral("--step"),         QStringLiteral("press:btnLogin"),
         QStringLiteral("--step"),         QStringLiteral("press:btnSaleBill"),
         QStringLiteral("--step"),         QStringLiteral("fill:edtTotal=50000"),
         QStringLiteral("--step"),         QStringLiteral("cell:grdReceiver@2,1=13912345601"),
         QStringLiteral("--step"),         QStringLiteral("press:btnSave")});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.Lines.filter(QStringLiteral("box:")).isEmpty())
        << run.Lines.join(u'\n').toStdString();
    const QJsonObject sale = server_.Control(
        QStringLiteral("erp-event"),
        {{QStringLiteral("kind"), QStringLiteral("sale")},
         {QStringLiteral("partnerId"), QStringLiteral("0101")},
         {QStringLiteral("lines"),
          QJsonArray{QJsonObject{{QStringLiteral("goodsId"), QStringLiteral("0101")},
                                 {QStringLiteral("qty"), 2},
                                 {QStringLiteral("amount"), 60000}}}}});
    EXPECT_EQ(sale[QStringLiteral("notices")].toInt(), 1);
    const QJsonArray outbox =
        server_.Control(QStringLiteral("outbox"))[QStringLiteral("messages")].toArray();
    ASSERT_EQ(outbox.size(), 1);
    EXPECT_EQ(outbox[0][QStringLiteral("kind")].toString(), QStringLiteral("im"));
    EXPECT_EQ(outbox[0][QStringLiteral("mobiles")].toString(), QStringLiteral("13912345601"));
}

// answered() posts a phone command from 13900000009 and returns the server's answered flag. Before
// the host run the mobile gets no answer.
TEST_F(HostScriptE2E, ToolModeAllowsAMobileToQueryTheDailyReport) {
    const auto answered = [&](const QString& text) {
        return server_
            .Control(QStringLiteral("phone-command"),
                     {{QStringLiteral("mobile"), QStringLiteral("13900000009")},
                      {QStringLiteral("text"), text}})[QStringLiteral("answered")]
            .toBool();
    };
    EXPECT_FALSE(answered(QStringLiteral("drjybg")));
    // Opens the mobile-query window, enters the mobile and confirms. One ybBindingMobil call
    // follows, after which drjybg is answered and the newest outbox message is a query reply to
    // that mobile.
    const TRun run =
        RunHost({QStringLiteral("--mode"),         QStringLiteral("1"),
                 QStringLiteral("--erp-user"),     QStringLiteral("00001"),
                 QStringLiteral("--erp-password"), QStringLiteral("erp123"),
                 QStringLiteral("--step"),         QStringLiteral("fill:edtDBUser=00001"),
                 QStringLiteral("--step"),         QStringLiteral("fill:edtDBPassword=erp123"),
                 QStringLiteral("--step"),         QStringLiteral("press:btnLogin"),
                 QStringLiteral("--step"),         QStringLiteral("press:btnMobileQuery"),
                 QStringLiteral("--step"),         QStringLiteral("press:Button8"),
                 QStringLiteral("--step"),         QStringLiteral("fill:Memo1=13900000009"),
                 QStringLiteral("--step"),         QStringLiteral("press:Button2"),
                 QStringLiteral("--step"),         QStringLiteral("press:Button3")});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.Lines.filter(QStringLiteral("box:")).isEmpty())
        << run.Lines.join(u'\n').toStdString();
    EXPECT_EQ(server_.CallCount(QStringLiteral("ybBindingMobil")), 1);
    EXPECT_TRUE(answered(QStringLiteral("drjybg")));
    const QJsonArray outbox =
        server_.Control(QStringLiteral("outbox"))[QStringLiteral("messages")].toArray();
    ASSERT_FALSE(outbox.isEmpty());
    EXPECT_EQ(outbox.last()[QStringLiteral("kind")].toString(), QStringLiteral("query"));
    EXPECT_EQ(outbox.last()[QStringLiteral("mobiles")].toString(), QStringLiteral("13900000009"));
    // A different command from the same bound mobile is still not answered.
    EXPECT_FALSE(answered(QStringLiteral("KCCX 0101")));
}

// A fixed clock. The rule is saved at 16:00 and run-plans is called at 17:00. The sent text is
// expected with the date 2024-05-17 on both ends of its range and the demo's sales for that day.
TEST_F(HostScriptE2E, ToolModeDailyReportRuleIsSentWhenDue) {
    const auto clock = [&](const char* time) {
        server_.Control(QStringLiteral("clock"), {{QStringLiteral("time"), QLatin1String(time)}});
    };
    clock("2024-05-17 16:00:00");
    const TRun run = RunHost(
        {QStringLiteral("--mode"), QStringLiteral("1"), QStringLiteral("--erp-user"),
         QStringLiteral("00001"), QStringLiteral("--erp-password"), QStringLiteral("erp123"),
         QStringLiteral("--step"), QStringLiteral("fill:edtDBUser=00001"), QStringLiteral("--step"),
         QStringLiteral("fill:edtDBPassword=erp123"), QStringLiteral("--step"),
         QStringLiteral("press:btnLogin"), QStringLiteral("--step"),
         QStringLiteral("cell:grdReceiver@2,1=13912345601"), QStringLiteral("--step"),
         QStringLiteral("press:btnSave")});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.Lines.filter(QStringLiteral("box:")).isEmpty())
        << run.Lines.join(u'\n').toStdString();
    clock("2024-05-17 17:00:00");
    EXPECT_EQ(server_.Control(QStringLiteral("run-plans"))[QStringLiteral("sent")].toInt(), 1);
    const QJsonArray outbox =
        server_.Control(QStringLiteral("outbox"))[QStringLiteral("messages")].toArray();
    ASSERT_FALSE(outbox.isEmpty());
    EXPECT_EQ(outbox.last()[QStringLiteral("kind")].toString(), QStringLiteral("timer"));
    EXPECT_EQ(outbox.last()[QStringLiteral("mobiles")].toString(), QStringLiteral("13912345601"));
    EXPECT_EQ(
        outbox.last()[QStringLiteral("content")].toString(),
        QStringLiteral("当日经营报告（2024-05-17 至 2024-05-17）：销售 2 单，金额 15500.00 元"));
}

// The recharge window belongs to the administrator's account. The confirmation box is closed by
// --close-boxes, so ybCardPay is never called.
TEST_F(HostScriptE2E, DockedRechargeOpensForTheAdministratorsAccount) {
    const TRun run =
        RunScript(2, {u"menu:帐号管理/帐号充值"_qs, u"fill:cmbMobile=13800138000"_qs,
                      u"fill:edtPassword=demo123"_qs, u"press:btnLogin"_qs,
                      u"fill:edtCardNo=C001"_qs, u"fill:edtCardPas=p1"_qs, u"press:BtOK"_qs});
    EXPECT_EQ(run.ExitCode, 0) << run.Lines.join(u'\n').toStdString();
    // The question names the account of the dialog's EdtAccount; dismissing it sends nothing.
    EXPECT_EQ(run.Lines.filter(QStringLiteral("box:")),
              QStringList{QStringLiteral("box: 系统提示: 系统将为账户13800138000充值，请确认！")})
        << run.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("dialog: 帐号充值")))
        << run.Lines.join(u'\n').toStdString();
    EXPECT_EQ(server_.CallCount(QStringLiteral("ybCardPay")), 0);
}

// The import wizard reads contacts.xls from the fixture folder. Its two contacts become the
// message's mobiles, comma-joined in file order.
TEST_F(HostScriptE2E, DockedSendWindowSendsToImportedContacts) {
    const TRun run = RunScript(
        2, {u"menu:发送短信"_qs, u"fill:cmbMobile=13800138001"_qs, u"fill:edtPassword=oper123"_qs,
            u"press:btnLogin"_qs, u"press:btnImport"_qs, u"press:btnNext"_qs,
            QStringLiteral("file:%1/contacts.xls").arg(QStringLiteral(YB_CONTACT_FIXTURES)),
            u"press:btnOpen"_qs, u"press:btnNext"_qs, u"press:btnNext"_qs,
            u"fill:memContent=开会"_qs, u"press:btnSend"_qs});
    EXPECT_EQ(run.ExitCode, 0) << run.Lines.join(u'\n').toStdString();
    const QJsonArray outbox = server_.Control(QStringLiteral("outbox"))[u"messages"].toArray();
    ASSERT_EQ(outbox.size(), 1) << run.Lines.join(u'\n').toStdString();
    EXPECT_EQ(outbox[0][u"mobiles"].toString(), QStringLiteral("13900000001,13900000002"));
    EXPECT_TRUE(outbox[0][u"content"].toString().startsWith(QStringLiteral("开会")));
}

// The group picker's first choice is accepted with btnOK. The message goes out as kind group, with
// the demo's signature.
TEST_F(HostScriptE2E, DockedSendWindowSendsToAnSmsGroup) {
    const TRun run = RunScript(
        2, {u"menu:发送短信"_qs, u"fill:cmbMobile=13800138001"_qs, u"fill:edtPassword=oper123"_qs,
            u"press:btnLogin"_qs, u"press:BtnSelectSmsGroup"_qs, u"press:btnOK"_qs,
            u"fill:memContent=开会"_qs, u"press:btnSend"_qs});
    EXPECT_EQ(run.ExitCode, 0) << run.Lines.join(u'\n').toStdString();
    const QJsonArray outbox = server_.Control(QStringLiteral("outbox"))[u"messages"].toArray();
    ASSERT_EQ(outbox.size(), 1) << run.Lines.join(u'\n').toStdString();
    EXPECT_EQ(outbox[0][u"kind"].toString(), QStringLiteral("group"));
    // The demo's first signature is on for an operator who never chose one.
    EXPECT_EQ(outbox[0][u"content"].toString(), QStringLiteral("开会 【演示】"));
    // The demo group's enabled members.
    EXPECT_EQ(outbox[0][u"mobiles"].toString(), QStringLiteral("13912345601,13912345602"));
}

// The messenger's "电网" console sends the default notice of the demo's first group.
TEST_F(HostScriptE2E, MessengerGroupConsoleSendsTheDefaultNotice) {
    // Only one box is expected, the success notice of the console's send. The message goes to the
    // same two enabled members as the group send above.
    const TRun run =
        RunScript(0, {u"fill:cmbMobile=13800138000"_qs, u"fill:edtPassword=demo123"_qs,
                      u"press:btnLogin"_qs, u"menu:短信应用/电网"_qs, u"press:btnDefaultSMS"_qs,
                      u"press:btnSendSMS"_qs, u"press:btnClose"_qs, u"menu:帐号/退出"_qs});
    EXPECT_EQ(run.ExitCode, 0) << run.Lines.join(u'\n').toStdString();
    EXPECT_EQ(run.Lines.filter(QStringLiteral("box:")),
              QStringList{QStringLiteral("box: 系统提示: 短信发送成功")})
        << run.Lines.join(u'\n').toStdString();
    const QJsonArray outbox = server_.Control(QStringLiteral("outbox"))[u"messages"].toArray();
    ASSERT_EQ(outbox.size(), 1) << run.Lines.join(u'\n').toStdString();
    EXPECT_EQ(outbox[0][u"kind"].toString(), QStringLiteral("group"));
    EXPECT_EQ(outbox[0][u"content"].toString(),
              QStringLiteral("您已经加入了“销售部”电网，以后您可以发送短信到本号码，实现电网内短信"
                             "群发。"));
    EXPECT_EQ(outbox[0][u"mobiles"].toString(), QStringLiteral("13912345601,13912345602"));
}

// The administrator picks every contact of his address book.
TEST_F(HostScriptE2E, DockedSendWindowSendsToPickedContacts) {
    // btnSelectAll picks all six demo contacts. They are sent comma-joined in the order the server
    // stored them.
    const TRun run = RunScript(
        2, {u"menu:发送短信"_qs, u"fill:cmbMobile=13800138000"_qs, u"fill:edtPassword=demo123"_qs,
            u"press:btnLogin"_qs, u"press:btnAddContactor"_qs, u"press:btnSelectAll"_qs,
            u"press:btnOK"_qs, u"fill:memContent=开会"_qs, u"press:btnSend"_qs});
    EXPECT_EQ(run.ExitCode, 0) << run.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.Lines.filter(QStringLiteral("box:")).isEmpty())
        << run.Lines.join(u'\n').toStdString();
    const QJsonArray outbox = server_.Control(QStringLiteral("outbox"))[u"messages"].toArray();
    ASSERT_EQ(outbox.size(), 1) << run.Lines.join(u'\n').toStdString();
    EXPECT_EQ(outbox[0][u"mobiles"].toString(),
              QStringLiteral("13912345601,13912345602,13912345603,13912345604,13912345605,"
                             "13912345606"));
    EXPECT_EQ(outbox[0][u"content"].toString(), QStringLiteral("开会 【演示】"));
}

// btnSelect takes the template the picker offers first. Its text becomes the content, and the
// signature follows.
TEST_F(HostScriptE2E, DockedSendWindowSendsAPickedTemplate) {
    const TRun run = RunScript(
        2, {u"menu:发送短信"_qs, u"fill:cmbMobile=13800138001"_qs, u"fill:edtPassword=oper123"_qs,
            u"press:btnLogin"_qs, u"press:btnTemplate"_qs, u"press:btnSelect"_qs,
            u"cell:grdReceiver@2,1=13912345601"_qs, u"press:btnSend"_qs});
    EXPECT_EQ(run.ExitCode, 0) << run.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.Lines.filter(u"box:"_qs).isEmpty()) << run.Lines.join(u'\n').toStdString();
    const QJsonArray outbox = server_.Control(u"outbox"_qs)[u"messages"].toArray();
    ASSERT_EQ(outbox.size(), 1) << run.Lines.join(u'\n').toStdString();
    EXPECT_EQ(outbox[0][u"mobiles"].toString(), u"13912345601"_qs);
    // The first public template of the first type, with the demo's default signature.
    EXPECT_EQ(outbox[0][u"content"].toString(),
              u"新春佳节，祝您和家人身体健康，万事如意！ 【演示】"_qs);
}

// The docked managers show the sign-in first; after it they open.
TEST_F(HostScriptE2E, DockedManagersOpenAfterTheSignIn) {
    // The same three sign-in steps come after each manager's menu step, since the docked sign-in
    // appears before the manager opens.
    const QStringList signIn{u"fill:cmbMobile=13800138001"_qs, u"fill:edtPassword=oper123"_qs,
                             u"press:btnLogin"_qs};
    const TRun templates = RunScript(
        2, QStringList{u"menu:帐号管理/短信模板"_qs} + signIn + QStringList{u"press:btnClose"_qs});
    EXPECT_EQ(templates.ExitCode, 0) << templates.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(templates.Lines.filter(u"box:"_qs).isEmpty())
        << templates.Lines.join(u'\n').toStdString();
    EXPECT_EQ(server_.CallCount(u"YBGetPublicTemplateTypes"_qs), 1);

    // The sign is typed with spaces before and after it. Below, the newest stored sign is expected
    // to be 【李四】 without them.
    const TRun signs =
        RunScript(2, QStringList{u"menu:帐号管理/短信签名"_qs} + signIn +
                         QStringList{u"press:btnNew"_qs, u"fill:edtSign=  【李四】 "_qs,
                                     u"press:btnOK"_qs, u"press:btnClose"_qs});
    EXPECT_EQ(signs.ExitCode, 0) << signs.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(signs.Lines.filter(u"box:"_qs).isEmpty()) << signs.Lines.join(u'\n').toStdString();
    // The test process signs in as the same operator through its own relay client. It lists the
    // signs and moves to the last row, where the sign added by the host run is expected.
    CreateROClient().GetService(server_.Host(), server_.Port());
    test::SignInThroughRelay(u"13800138001"_qs, u"oper123"_qs);
    QVariant data;
    QString error;
    ASSERT_TRUE(GetSigns(data, error)) << error.toStdString();
    TClientDataSet list;
    list.SetData(data);
    list.Last();
    EXPECT_EQ(list.FieldByName(u"Sign").AsString(), u"【李四】"_qs);
}

TEST_F(HostScriptE2E, DockedAddressBookAddsAContact) {
    const TRun run =
        RunScript(2, {u"menu:通讯录管理/通讯录"_qs, u"fill:cmbMobile=13800138000"_qs,
                      u"fill:edtPassword=demo123"_qs, u"press:btnLogin"_qs, u"press:btnAdd"_qs,
                      u"fill:edtFullName=钱七"_qs, u"fill:edtMobile=13912345698"_qs,
                      u"press:btnOK"_qs, u"press:btnClose"_qs});
    EXPECT_EQ(run.ExitCode, 0) << run.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.Lines.filter(QStringLiteral("box:")).isEmpty())
        << run.Lines.join(u'\n').toStdString();
    // seed-demo answers with the demo's ids. The new contact's OperId must equal adminId, the
    // administrator who added it.
    const QJsonObject demo = server_.Control(QStringLiteral("seed-demo"));
    SignInAdmin();
    TClientDataSet rows;
    ASSERT_TRUE(OpenSql(QStringLiteral("SELECT OperId FROM sms_Contactor WHERE FullName='钱七' "
                                       "AND Mobile='13912345698'"),
                        rows));
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.Field(0).AsInteger(), demo[u"adminId"].toInteger());
}

// The wallet's opening amount set through the messenger's button (the administrator given a
// reply number first).
TEST_F(HostScriptE2E, MessengerSetsTheWalletsOpeningAmount) {
    // btnSetStartCount opens the opening-amount dialog from the wallet window. 2500 is saved with
    // btnOk before the messenger is left.
    const TRun run =
        RunHost({u"--mode"_qs, u"0"_qs, u"--step"_qs, u"fill:cmbMobile=13800138000"_qs,
                 u"--step"_qs, u"fill:edtPassword=demo123"_qs, u"--step"_qs, u"press:btnLogin"_qs,
                 u"--step"_qs, u"press:btnPersonMoney"_qs, u"--step"_qs,
                 u"press:btnSetStartCount"_qs, u"--step"_qs, u"fill:edtStartCount=2500"_qs,
                 u"--step"_qs, u"press:btnOk"_qs, u"--step"_qs, u"menu:帐号/退出"_qs});
    EXPECT_EQ(run.ExitCode, 0) << run.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.Lines.filter(u"box:"_qs).isEmpty()) << run.Lines.join(u'\n').toStdString();

    SignInAdmin();
    double opening = 0;
    QString error;
    // Read back for Now() through the administrator's own client. The value must equal 2500, sent
    // by one ybSetPersonMoneyInit call.
    ASSERT_TRUE(GetPersonMoneyInit(Now(), opening, error)) << error.toStdString();
    EXPECT_EQ(opening, 2500);
    EXPECT_EQ(server_.CallCount(u"ybSetPersonMoneyInit"_qs), 1);
}

// A server without demo data has no query database yet.
class FreshServerHostE2E : public HostScriptE2E {
protected:
    // Starts the server without demo data, so no query database exists.
    FreshServerHostE2E() : HostScriptE2E(false) {}
};

// Tool mode on a fresh server: pressing btnCancel at the query-database setting gives one failure
// box. YBShowMainForm=1 is still printed, and neither ybAccountSave nor trlOpenSql reaches the
// server.
TEST_F(FreshServerHostE2E, ToolModeWithoutQueryDBEndsAfterCancel) {
    const TRun run = RunHost({QStringLiteral("--mode"), QStringLiteral("1"),
                              QStringLiteral("--erp-user"), QStringLiteral("00001"),
                              QStringLiteral("--erp-password"), QStringLiteral("erp123"),
                              QStringLiteral("--step"), QStringLiteral("press:btnCancel")});
    EXPECT_EQ(run.ExitCode, 0) << run.Lines.join(u'\n').toStdString();
    EXPECT_EQ(run.Lines.filter(QStringLiteral("box:")),
              QStringList{QStringLiteral("box: 系统提示: 查询帐套设置不正确，登录失败！")})
        << run.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("YBShowMainForm=1")));
    EXPECT_EQ(server_.CallCount(QStringLiteral("ybAccountSave")), 0);
    EXPECT_EQ(server_.CallCount(QStringLiteral("trlOpenSql")), 0) << "no ERP sign-in";
}

}  // namespace
}  // namespace yb
