/*
 * Tests the shell command layer: the docked menu's shape, the table of window callbacks, and the
 * gates each command passes before it opens a window. The CommandsTest fixture, built on the
 * shared shell test, wires every window callback to append its name to Opened. It also scripts
 * relay replies for the sign-in and the query database, so commands run end to end. TDialogScript
 * drives modal dialogs in order and records their titles, while boxes_ captures message boxes and
 * can queue answers. Parameterised cases check that the query-database gates run in order; the
 * later groups cover the starts per run mode, saving or restoring query-database settings, and the
 * sizing of the tabbed messenger dialogs.
 */
#include "client/shell/ybCommands.h"

#include "ShellTestSupport.h"
#include "client/shell/fuTabs.h"
#include "client/shell/uDBConnection.h"
#include "client/shell/uSmsLogin.h"
#include "client/shell/ybDataModule.h"
#include "platform/ui/Application.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace yb {
namespace {

using test::TDialogScript;
using test::TextPacket;

// ---- The docked menu ----

// The menu as lines: caption, "*" when it has a command, submenu entries indented.
QStringList MenuLines(const std::vector<TDockedMenuEntry>& entries, const QString& indent = {}) {
    // Each submenu level adds two more spaces of indent, so the entry under 帐号管理 comes out as "
    // 修改密码 *"; the expected list shows separators as "-" with no star.
    QStringList lines;
    for (const TDockedMenuEntry& entry : entries) {
        lines.append(indent + entry.Caption + (entry.Command ? QStringLiteral(" *") : QString()));
        lines += MenuLines(entry.Items, indent + QStringLiteral("  "));
    }
    return lines;
}

TEST(DockedMenu, CaptionsInOrderAndOnlyCommandsClick) {
    const QStringList expected = {"申请短信帐号 *",
                                  "设置短信账号 *",
                                  "查询帐套设置 *",
                                  "经营报告 *",
                                  "变动通知 *",
                                  "-",
                                  "登录Quillet *",
                                  "-",
                                  "发送短信 *",
                                  "帐号管理",
                                  "  修改密码 *",
                                  "  短信模板 *",
                                  "  短信签名 *",
                                  "  -",
                                  "  帐号充值 *",
                                  "  操作员管理 *",
                                  "  帐户消费详情 *",
                                  "短信应用",
                                  "  日程管理 *",
                                  "通讯录管理",
                                  "  通讯录 *",
                                  "  分组管理 *",
                                  "-",
                                  "短信帮助 *"};
    // Comparing the whole list checks order, nesting and which entries carry a command at once;
    // the submenu parents (帐号管理, 短信应用, 通讯录管理) have none.
    EXPECT_EQ(MenuLines(DockedMenu()), expected);
}

// Which windows the command layer can open so far: later modules wire theirs.
TEST(WindowTable, ListsItsSlotsAndTheWiredOnes) {
    // Names is static and lists every slot of the table in table order; the test pins only the
    // first one and the presence of ShowToolWindow.
    const QStringList names = TybWindows::Names();
    EXPECT_EQ(names.front(), "ShowAccountApplyForm");
    EXPECT_TRUE(names.contains("ShowToolWindow"));
    TybWindows windows;
    // A freshly built table has no callback assigned, so nothing counts as wired.
    EXPECT_TRUE(windows.Wired().isEmpty());
    windows.ShowFeeBill = [] {};
    windows.ShowSmsSendForm = [] {};
    // The two callbacks are assigned in the reverse of the expected result, which shows that Wired
    // follows the order of Names, not the order of assignment.
    EXPECT_EQ(windows.Wired(), (QStringList{"ShowSmsSendForm", "ShowFeeBill"})) << "table order";
}

class CommandsTest : public test::ShellTest {
protected:
    // Every window of the table records its opening by its name.
    void WireRecordingWindows() {
        // Windows returns the table the commands consult by reference, so these assignments change
        // what later command calls open.
        TybWindows& w = Windows();
        // note builds a recorder for one name; the captured pointer is a string literal, so it
        // outlives the lambda.
        const auto note = [this](const char* name) {
            return [this, name] { Opened.append(QString::fromLatin1(name)); };
        };
        w.ShowAccountApplyForm = note("ShowAccountApplyForm");
        // This slot returns a bool, so the void recorder from note cannot fill it; it records its
        // opening and reports true.
        w.ShowAccountSetForm = [this] {
            Opened.append(QStringLiteral("ShowAccountSetForm"));
            return true;
        };
        w.ShowSmsSendForm = note("ShowSmsSendForm");
        w.ShowChangePasswordForm = note("ShowChangePasswordForm");
        w.ShowOperChangePasswordForm = note("ShowOperChangePasswordForm");
        w.ShowPayApplyForm = note("ShowPayApplyForm");
        w.ShowOperatorManager = note("ShowOperatorManager");
        w.ShowFeeBill = note("ShowFeeBill");
        w.RunAloneMainForm = note("RunAloneMainForm");
        // The page goes into the recorded name so tests can tell the reports page, seen as
        // ShowToolWindow(0), from the tool start, seen as ShowToolWindow(-1).
        w.ShowToolWindow = [this](int page) {
            Opened.append(QStringLiteral("ShowToolWindow(%1)").arg(page));
        };
    }

    // The sign-in succeeds with one account.
    void AnswerSignIn() {
        // The reply's packet holds one row: master account and password, then operator account and
        // password. The first test shows the sign-in taking op1 from it as the operator account.
        relay_.On(
            "ybAccVerifyMobile",
            QVariantMap{{"Result", true},
                        {"Info", TextPacket({"mAccount", "mPassword", "sAccount", "sPassword"},
                                            {{"13800138000", "demo123", "op1", "oper123"}})}});
        relay_.On("ybSetOperator", QVariantMap{{"Result", true}});
    }

    // The typed mobile number differs from the one in the packet, yet the tests expect the sign-in
    // to succeed. The reference dynamic_cast throws std::bad_cast if some other dialog comes up.
    static void SignInInside(QDialog& dialog) {
        auto& login = dynamic_cast<TfrmSmsLogin&>(dialog);
        login.cmbMobile->setEditText(QStringLiteral("13800138001"));
        login.edtPassword->setText(QStringLiteral("oper123"));
        login.btnLogin->click();
    }

    // The ERP database: set or not, its super-user procedure, and the ERP password it takes.
    void AnswerQueryDB(bool nullConfig, bool hasProc, const QString& erpPassword) {
        relay_.On("ybIsNullConfig", QVariantMap{{"Result", nullConfig}});
        // trlOpenSql is answered by inspecting the SQL text. The super-user check passes only when
        // the statement carries erpPassword in its SqlStr form, that is, when the session's
        // password equals it. The sysobjects query reports the procedure as 1 or 0. Any other
        // query gets one login row whose id is 00001.
        relay_.On("trlOpenSql", [=](const QVariantMap& received) {
            const QString sql = received.value("szSQL").toString();
            if (sql.contains(u"YB_CheckSuperUser"))
                return QVariantMap{
                    {"Result", test::OneValuePacket(sql.contains(SqlStr(erpPassword)))}};
            if (sql.contains(u"sysobjects"))
                return QVariantMap{{"Result", test::OneValuePacket(hasProc ? 1 : 0)}};
            return QVariantMap{
                {"Result", TextPacket({"LoginName", "LoginId"}, {{"管理员", "00001"}})}};
        });
    }

    // Names of the opened windows, in call order; ShowToolWindow entries include their page.
    QStringList Opened;
};

// ---- Sign-in and administrator gates ----

TEST_F(CommandsTest, SignInGateAsksForTheSignInAndCancelOpensNothing) {
    // The scripted step only reads the button and does not sign in, so the dialog ends without a
    // sign-in and the command opens nothing and shows no box.
    WireRecordingWindows();
    TDialogScript script;
    bool quickStartHidden = false;
    script.Then([&](QDialog& d) {
        quickStartHidden = dynamic_cast<TfrmSmsLogin&>(d).btnQuickStart->isHidden();
    });
    CmdDockedSend();
    EXPECT_EQ(script.Titles, QStringList{QStringLiteral("请先登录BrellowQuillet")});
    EXPECT_TRUE(quickStartHidden);
    EXPECT_TRUE(Opened.isEmpty());
    EXPECT_TRUE(boxes_.Requests().empty());

    // Now the relay answers the sign-in and the step fills and clicks the dialog, so the same
    // command goes on to its window.
    AnswerSignIn();
    script.Then(SignInInside);
    CmdDockedSend();
    EXPECT_EQ(Opened, QStringList{QStringLiteral("ShowSmsSendForm")});
    EXPECT_EQ(GetClientAppInfo().OperatorAccount(), "op1");

    CmdDockedSend();  // signed in: straight to the window
    // Still two titles, so the third call showed no sign-in dialog.
    EXPECT_EQ(script.Titles.size(), 2);
    EXPECT_EQ(Opened.size(), 2);
}

TEST_F(CommandsTest, AdministratorCommandsRefuseOtherOperators) {
    WireRecordingWindows();
    SignIn();
    // Each administrator command is run twice, once as an ordinary operator and once as the
    // administrator.
    const std::vector<std::pair<void (*)(), const char*>> commands = {
        {&CmdDockedPayApply, "ShowPayApplyForm"},
        {&CmdDockedOperators, "ShowOperatorManager"},
        {&CmdDockedFeeBill, "ShowFeeBill"}};
    for (const auto& [command, window] : commands) {
        // IsAdmin and the operator account are switched together, so both describe the same caller
        // in each half of the loop.
        IsAdmin = false;
        GetClientAppInfo().SetOperatorAccount(QStringLiteral("op1"));
        boxes_.Clear();
        Opened.clear();
        command();
        EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("只有管理员才有操作权限！")}) << window;
        EXPECT_TRUE(Opened.isEmpty());

        IsAdmin = true;
        GetClientAppInfo().SetOperatorAccount(QStringLiteral("admin"));
        command();
        EXPECT_EQ(Opened, QStringList{QString::fromLatin1(window)});
    }
    // The password window depends on who asks.
    Opened.clear();
    // The loop left the caller as the administrator, so this first call opens the administrator's
    // password window and the next one the operator's.
    CmdDockedChangePassword();
    IsAdmin = false;
    GetClientAppInfo().SetOperatorAccount(QStringLiteral("op1"));
    CmdDockedChangePassword();
    EXPECT_EQ(Opened, (QStringList{"ShowChangePasswordForm", "ShowOperChangePasswordForm"}));
}

TEST_F(CommandsTest, DockedLoginGreetsAndSetsUpTheTrayIcon) {
    TDialogScript script;
    AnswerSignIn();
    script.Then(SignInInside);
    CmdDockedLogin();
    EXPECT_EQ(script.Titles, QStringList{QStringLiteral("登录BrellowQuillet")});
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("登录Quillet成功，欢迎使用！")});
    const TTrayIcon& icon = GetTrayIcon();
    EXPECT_EQ(icon.Hint(), "BrellowQuillet");
    // The tray starts at its first icon and blinks at a 500 ms interval; its icon list has as many
    // entries as the common module's image list.
    EXPECT_EQ(icon.Interval(), 500);
    EXPECT_TRUE(icon.Enabled());
    EXPECT_EQ(icon.IconIndex(), 0);
    EXPECT_EQ(icon.Icons().size(), GetCommonModule().imlTrayIcon.size());

    boxes_.Clear();
    // Already signed in: this call only shows a different greeting, with no second dialog.
    CmdDockedLogin();
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("您已经登录Quillet，欢迎使用！")});
    EXPECT_EQ(script.Titles.size(), 1) << "no second sign-in";
}

TEST_F(CommandsTest, TrayClickPicksUpWaitingMessagesWhileBlinking) {
    QList<int> pickups;
    int pending = 3;
    Windows().PendingPickup = [&] { return pending; };
    Windows().PickupReceivedSms = [&](int value) { pickups.append(value); };
    SetupTrayIcon();
    SetupTrayIcon();  // a second set-up replaces the handler: one pickup per click
    TTrayIcon& icon = GetTrayIcon();
    // Only the second click picks anything up: the first comes while the icon is not blinking, and
    // the third while blinking but with nothing pending.
    icon.SetAnimate(false);
    icon.Click();
    icon.SetAnimate(true);
    icon.Click();
    pending = 0;
    icon.Click();
    icon.SetAnimate(false);
    EXPECT_EQ(pickups, QList<int>{3});
}

// ---- Query-database gates ----

struct TQueryGateCase {
    // Name of the case, used by PrintTo and by the generated test name.
    const char* name;
    // True makes the query-database check report that no query database is set.
    bool nullConfig;
    // Whether the sysobjects lookup finds the super-user procedure.
    bool hasProc;
    const char* erpPassword;  // the one the ERP database takes; the session has "erp123"
    // Whether ybGetAccount is answered; without that reply the SMS-account gate fails.
    bool smsAccount;
    const char* message;  // "" when the tool window opens
};
// googletest calls this overload to print a parameter, so failures name the case instead of
// dumping bytes.
void PrintTo(const TQueryGateCase& c, std::ostream* os) {
    *os << c.name;
}

class QueryGateTest : public CommandsTest, public ::testing::WithParamInterface<TQueryGateCase> {};

TEST_P(QueryGateTest, BusinessReportsRunTheGatesInOrder) {
    const TQueryGateCase& c = GetParam();
    WireRecordingWindows();
    // The session's ERP user and password; AnswerQueryDB compares the password with the case's
    // erpPassword.
    GetClientAppInfo().FErpUser = QStringLiteral("00001");
    GetClientAppInfo().FErpPassword = QStringLiteral("erp123");
    AnswerQueryDB(c.nullConfig, c.hasProc, QString::fromLatin1(c.erpPassword));
    if (c.smsAccount)
        relay_.On("ybGetAccount", QVariantMap{{"Result", true}, {"VAccount", "13800138000"}});
    // Always answered: on success the admin id 5 becomes the session's operator id "5".
    relay_.On("YBGetAdminId", QVariantMap{{"Result", true}, {"AdminId", 5}});

    CmdOpenToolWindow(kToolPageReports);

    // An empty message marks the case where every gate passes.
    if (*c.message) {
        ASSERT_EQ(boxes_.Count(), 1u);
        EXPECT_EQ(boxes_.Last().Caption, u"系统提示");
        EXPECT_EQ(boxes_.Last().Text, QString::fromUtf8(c.message));
        EXPECT_TRUE(Opened.isEmpty());
    } else {
        EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'|').toStdString();
        EXPECT_EQ(Opened, QStringList{QStringLiteral("ShowToolWindow(0)")});
        // Passing every gate marks the SMS account ready and switches the operator id to the
        // administrator's.
        EXPECT_TRUE(GetClientAppInfo().FSmsAccountReady);
        EXPECT_EQ(GetClientAppInfo().FOperatorId, "5");
    }
}

// The tool window works as the administrator; an operator signed in from the docked menu
// gets back his own id when it closes.
TEST_F(CommandsTest, TheToolWindowLeavesTheSignedInOperatorHisOwnId) {
    WireRecordingWindows();
    TybClientAppInfo& info = GetClientAppInfo();
    info.FErpUser = QStringLiteral("00001");
    info.FErpPassword = QStringLiteral("erp123");
    AnswerQueryDB(false, true, QStringLiteral("erp123"));
    relay_.On("ybGetAccount", QVariantMap{{"Result", true}, {"VAccount", "13800138000"}});
    relay_.On("YBGetAdminId", QVariantMap{{"Result", true}, {"AdminId", 5}});
    // A docked-menu operator with id 9; inside the window the id must read 5, the admin id, and
    // read 9 again afterwards.
    info.SetOperatorAccount(QStringLiteral("操作员"));
    info.FOperatorId = QStringLiteral("9");
    QString idInside;
    Windows().ShowToolWindow = [&](int) { idInside = info.FOperatorId; };
    CmdOpenToolWindow(kToolPageReports);
    EXPECT_EQ(idInside, "5");
    EXPECT_EQ(info.FOperatorId, "9");
}

// For example, NoQueryDB also lacks the procedure, the right password and an SMS account, yet only
// the first message is expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueryGateTest,
    // Each case also fails every later gate: only the first failing gate speaks.
    ::testing::Values(TQueryGateCase{"NoQueryDB", true, false, "other", false,
                                     "请先设置查询帐套！"},
                      TQueryGateCase{"NoSuperUserProc", false, false, "other", false,
                                     "查询帐套没有正确初始化，请重新设置查询帐套！"},
                      TQueryGateCase{"WrongErpUser", false, true, "other", false,
                                     "您没有对当前查询帐套的管理权限！"},
                      TQueryGateCase{"NoSmsAccount", false, true, "erp123", false,
                                     "未设置短信账号之前不能使用该功能，请先设置短信账号！"},
                      TQueryGateCase{"AllPass", false, true, "erp123", true, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- The starts ----

TEST_F(CommandsTest, ToolStartWithoutQueryDBAndCancelOpensNoToolWindow) {
    WireRecordingWindows();
    // In tool mode the start checks the query database before any window.
    GetClientAppInfo().FRunMode = rmToolWindow;
    AnswerQueryDB(true, true, QStringLiteral("erp123"));
    TDialogScript script;  // the connection dialog is left: rejected
    ShowToolMainForm();
    EXPECT_EQ(script.Titles, QStringList{QStringLiteral("查询帐套设置")});
    // With the connection dialog rejected, the start reports a failed login under the system
    // caption and stops.
    EXPECT_EQ(boxes_.Last().Text, u"查询帐套设置不正确，登录失败！");
    EXPECT_EQ(boxes_.Last().Caption, u"系统提示");
    EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(CommandsTest, ToolStartSignsTheErpUserInThenOpensTheToolWindow) {
    WireRecordingWindows();
    GetClientAppInfo().FRunMode = rmToolWindow;
    AnswerQueryDB(false, true, QStringLiteral("erp123"));
    // The load reply names the query database the ERP login dialog offers.
    relay_.On("ybAccountLoad", QVariantMap{{"Result", true}, {"QueryDBName", "demo"}});
    TDialogScript script;
    script.Then([](QDialog& d) {
        // The controls are found by object name, so this step depends on those names in the login
        // dialog.
        d.findChild<QLineEdit*>(QStringLiteral("edtDBPassword"))->setText(QStringLiteral("erp123"));
        d.findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
    });
    ShowToolMainForm();
    EXPECT_EQ(script.Titles, QStringList{QStringLiteral("登陆Brellow短信辅助工具")});
    // The tool start opens the tool window on page -1, unlike the reports command's page 0.
    EXPECT_EQ(Opened, QStringList{QStringLiteral("ShowToolWindow(-1)")});
    // The ERP user comes from the LoginId of the row that AnswerQueryDB returns for any other
    // query.
    EXPECT_EQ(GetClientAppInfo().FErpUser, "00001");
}

TEST_F(CommandsTest, AloneStartOpensTheMessengerOnlyAfterTheSignIn) {
    WireRecordingWindows();
    {
        // No sign-in reply and no scripted step: the dialog ends unanswered, so the messenger
        // stays closed; the inner scope ends this script before the next one starts.
        TDialogScript script;
        ShowAloneMainForm();
        EXPECT_EQ(script.Titles, QStringList{QStringLiteral("登录BrellowQuillet")});
        EXPECT_TRUE(Opened.isEmpty());
    }
    AnswerSignIn();
    TDialogScript script;
    bool quickStartShown = false;
    script.Then([&](QDialog& d) {
        // The alone start shows the quick-start button, which the docked sign-in gate hides.
        quickStartShown = !dynamic_cast<TfrmSmsLogin&>(d).btnQuickStart->isHidden();
        SignInInside(d);
    });
    ShowAloneMainForm();
    EXPECT_TRUE(quickStartShown);
    EXPECT_EQ(Opened, QStringList{QStringLiteral("RunAloneMainForm")});
}

// ---- Query-database settings ----

class QueryDBSettingsTest : public CommandsTest {
protected:
    QueryDBSettingsTest() {
        // Each test starts in docked-menu mode with saved settings naming the database "old"; the
        // ERP password answer never matches the session's, so no super-user check passes.
        GetClientAppInfo().FRunMode = rmDockedMenu;
        relay_.On("ybAccountLoad", QVariantMap{{"Result", true},
                                               {"Host", "127.0.0.1"},
                                               {"User", "sa"},
                                               {"Password", "old"},
                                               {"QueryDBName", "old"}});
        relay_.On("ybAccountSave", QVariantMap{{"Result", true}});
        AnswerQueryDB(false, true, QStringLiteral("not the session's"));
    }

    // OK in the connection dialog with a new database.
    void OkWithNewDatabase() {
        // Queues one step on the shared script; it answers the next connection dialog with a new
        // database and OK.
        script_.Then([](QDialog& d) {
            auto& dialog = dynamic_cast<TfrmDBConnection&>(d);
            dialog.cbQueryDBName->setEditText(QStringLiteral("new"));
            dialog.btnOk->click();
        });
    }

    QStringList SavedNames() const {
        // The name sent by the last save and the number of saves so far.
        return {relay_.Received("ybAccountSave").value("QueryDBName").toString(),
                QString::number(relay_.Count("ybAccountSave"))};
    }

    TDialogScript script_;
};

TEST_F(QueryDBSettingsTest, CancelPutsTheOldSettingsBack) {
    const std::vector<std::pair<void (*)(), QString>> commands = {
        {&CmdQueryDBSettings,
         QStringLiteral(
             "要使用该查询帐套，必须保证要有其帐套内的用户名和密码，您需要重新登陆！请再次"
             "确认您的选择？")},
        {&CmdSetQueryDB,
         QStringLiteral("要使用该查询帐套，必须保证您是该帐套的管理员，请再次确认您的选择？")}};
    int saves = 0;
    for (const auto& [command, question] : commands) {
        boxes_.Clear();
        OkWithNewDatabase();
        boxes_.Answer(IDOK);  // "操作成功"
        // Cancelling the confirmation makes the command save again with the old settings, hence
        // two saves per command and "old" as the last name.
        boxes_.Answer(IDCANCEL);
        command();
        ASSERT_EQ(boxes_.Count(), 2u);
        EXPECT_EQ(boxes_.Last().Caption, u"系统提示");
        EXPECT_EQ(boxes_.Last().Icon, TMsgIcon::Question);
        EXPECT_EQ(boxes_.Last().Buttons, TMsgButtons::OkCancel);
        EXPECT_EQ(boxes_.Last().Text, question);
        saves += 2;
        EXPECT_EQ(SavedNames(), (QStringList{"old", QString::number(saves)}));
    }
}

TEST_F(QueryDBSettingsTest, OkInTheToolCommandKeepsTheNewSettings) {
    OkWithNewDatabase();
    // No answers are queued here; the test expects the confirmation to keep the new name after a
    // single save.
    CmdSetQueryDB();
    ASSERT_EQ(boxes_.Count(), 2u);
    EXPECT_EQ(boxes_.Last().Text,
              u"要使用该查询帐套，必须保证您是该帐套的管理员，请再次确认您的选择？");
    EXPECT_EQ(SavedNames(), (QStringList{"new", "1"}));
}

TEST_F(QueryDBSettingsTest, OkInTheDockedCommandSignsOutWithoutEndingTheHost) {
    OkWithNewDatabase();
    SignIn();
    CmdQueryDBSettings();
    EXPECT_EQ(SavedNames(), (QStringList{"new", "1"}));
    // Accepting in the docked command signs out both the operator and the SMS account.
    EXPECT_FALSE(GetClientAppInfo().HasOperator());
    EXPECT_FALSE(GetClientAppInfo().HasSmsAccount());
}

// The command runs from a modal window of the library (the tool window in mode 1) while a
// window of the kit and two windows of the host are open.
TEST_F(QueryDBSettingsTest, EndingTheSessionClosesOnlyTheLibrarysWindows) {
    // The expected second box depends on the mode: the tool window demands a new sign-in, the
    // docked menu asks its confirmation.
    const std::pair<TRunMode, QString> cases[] = {
        {rmToolWindow, QStringLiteral("查询帐套已经改变，用户必须重新登录！")},
        {rmDockedMenu,
         QStringLiteral("要使用该查询帐套，必须保证要有其帐套内的用户名和密码，您需要重新"
                        "登陆！请再次确认您的选择？")}};
    for (const auto& [mode, lastBox] : cases) {
        GetClientAppInfo().FRunMode = mode;
        SignIn();
        QWidget hostWindow;
        QWidget hostPalette;
        hostWindow.show();
        hostPalette.show();
        // hostWindow becomes the host's main window; hostPalette is a second host window without
        // that mark, and both must stay visible.
        Application().SetWindow(&hostWindow);
        TYbExceptionForm kitWindow;
        kitWindow.show();
        QDialog toolWindow;
        bool toolWindowOpen = true;
        // The first script step runs inside toolWindow's modal loop and issues the command from
        // there; the step queued next answers the connection dialog that the command opens.
        script_.Then([&](QDialog&) {
            CmdQueryDBSettings();
            toolWindowOpen = toolWindow.isVisible();
        });
        OkWithNewDatabase();
        // Clearing here makes index 1 of BoxTexts the second box shown by this command.
        boxes_.Clear();

        ExecModal(toolWindow);

        EXPECT_EQ(BoxTexts().value(1), lastBox) << mode;
        EXPECT_FALSE(toolWindowOpen) << mode;
        EXPECT_FALSE(kitWindow.isVisible()) << mode;
        EXPECT_TRUE(hostWindow.isVisible()) << mode;
        EXPECT_TRUE(hostPalette.isVisible()) << mode;
        EXPECT_FALSE(GetClientAppInfo().HasOperator()) << mode;
        // The main-window pointer is reset because hostWindow dies at the end of the iteration.
        Application().SetWindow(nullptr);
    }
}

// ---- Messenger tab dialogs ----

TEST_F(CommandsTest, ScheduleTabsOpenOnceTheirPagesExist) {
    TDialogScript script;
    ShowScheduleTabs();
    EXPECT_TRUE(script.Titles.isEmpty()) << "pages not wired: nothing opens";
    // The page slots are factories returning owned pages; each call of ShowScheduleTabs builds
    // fresh ones.
    Windows().SchedulePage = [] { return std::make_unique<TChildTabForm>(); };
    Windows().NotifiesPage = [] { return std::make_unique<TChildTabForm>(); };
    int tabs = 0;
    script.Then([&](QDialog& d) { tabs = dynamic_cast<TfmTabs&>(d).TabCount(); });
    ShowScheduleTabs();
    EXPECT_EQ(script.Titles, QStringList{QStringLiteral("日程提醒")});
    EXPECT_EQ(tabs, 2);
}

TEST_F(CommandsTest, MessengerTabDialogsCannotBeResizedByTheUser) {
    const auto page = [](QSize size) {
        return [size] {
            auto form = std::make_unique<TChildTabForm>();
            form->resize(size);
            return form;
        };
    };
    Windows().SchedulePage = page({400, 300});
    Windows().NotifiesPage = page({300, 200});
    Windows().StartCountCfgPage = page({400, 300});
    Windows().InOutAccountStreamPage = page({400, 300});
    Windows().InOutAcountManagerPage = page({400, 300});
    Windows().AccountQueryPage = page({400, 300});
    // A non-empty Info grants the reply permission the wallet needs.
    relay_.On("ybGetOperatorSPCodeInfo", QVariantMap{{"Result", true}, {"Info", "10657"}});
    QList<QSize> sizes;
    const auto measure = [&](QDialog& dialog) {
        sizes << dialog.size();
        EXPECT_EQ(dialog.minimumSize(), dialog.size()) << dialog.windowTitle().toStdString();
        EXPECT_EQ(dialog.maximumSize(), dialog.size()) << dialog.windowTitle().toStdString();
    };
    TDialogScript script;
    // The first step measures the schedule dialog, switches it to its second tab and measures
    // again.
    script.Then([&](QDialog& dialog) {
        measure(dialog);
        dynamic_cast<TfmTabs&>(dialog).ShowTab(1);
        measure(dialog);
    });
    // The second step measures the wallet dialog.
    script.Then(measure);
    ShowScheduleTabs();
    ShowPersonMoneyTabs();
    EXPECT_EQ(script.Titles, (QStringList{QStringLiteral("日程提醒"), QStringLiteral("短信钱包")}));
    // The schedule dialog fits its current page plus 30 by 40: 400x300 gives 430x340, then 300x200
    // gives 330x240 after the switch. The wallet comes out at 600x500 with 400x300 pages.
    EXPECT_EQ(sizes, (QList<QSize>{{430, 340}, {330, 240}, {600, 500}}));
}

TEST_F(CommandsTest, WalletNeedsTheReplyPermission) {
    Windows().StartCountCfgPage = [] { return std::make_unique<QWidget>(); };
    // An empty Info means no reply permission, so the wallet shows its message and aborts by
    // throwing EAbort.
    relay_.On("ybGetOperatorSPCodeInfo", QVariantMap{{"Result", true}, {"Info", ""}});
    EXPECT_THROW(ShowPersonMoneyTabs(), EAbort);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral(
                              "您还没有接收回复权限，暂时不能使用短信钱包功能！请您的管理员为您"
                              "分配权限。")});
}

}  // namespace
}  // namespace yb
