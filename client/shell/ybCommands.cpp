/*
 * Carries out the library's user commands: gates for sign-in, administrator rights and the query
 * database, the login dialogs, the docked menu table, the messenger and tool-window commands, the
 * tray icon and the end of the session. Windows come from the Windows() table, and Open skips any
 * slot that is not wired, so such a command quietly does nothing. Docked commands first point the
 * relay client at the session's host through TargetRelay, then pass SignedIn or SignedInAdmin
 * where needed. TerminateLibrarySession closes the library's windows, clears the SMS session and
 * is registered as the runtime's session terminator during static initialisation.
 */
#include "client/shell/ybCommands.h"

#include "client/service/uSkinData.h"
#include "client/service/uSmsCom.h"
#include "client/shell/fuTabs.h"
#include "client/shell/uDBConnection.h"
#include "client/shell/uSmsAndDBLogin.h"
#include "client/shell/uSmsLogin.h"
#include "client/shell/ybAppServer.h"
#include "client/shell/ybDataModule.h"
#include "lib/mivra/mvOSUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"
#include "platform/win/Finally.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace yb {

namespace {

// Runs a window of the table when its module has wired it; otherwise the command ends here.
template <class Slot, class... Args>
void Open(const Slot& slot, Args&&... args) {
    // An unset slot tests false and is skipped; the arguments are forwarded only when it is
    // called.
    if (slot) slot(std::forward<Args>(args)...);
}

void TargetRelay() {
    SetROClientHost(GetClientAppInfo().FServerHost);
}

void ShowErrorBox(const QString& text) {
    ShowMessageBox({QStringLiteral("错误"), text, TMsgIcon::Warning, TMsgButtons::Ok});
}

void ShowSystemBox(const QString& text) {
    ShowMessageBox({QStringLiteral("系统提示"), text, TMsgIcon::Information, TMsgButtons::Ok});
}

bool AskSystem(const QString& text) {
    // Any result other than IDOK counts as a refusal.
    return ShowMessageBox({QStringLiteral("系统提示"), text, TMsgIcon::Question,
                           TMsgButtons::OkCancel}) == IDOK;
}

// The relay server's database settings, kept to be put back.
struct TDBSettings {
    QString Host;
    QString User;
    QString Password;
    bool WindowsSecurity = false;
    QString SmsDBName;
    QString QueryDBName;
};

// Loads the settings; a failure shows the server's text and ends the command silently.
TDBSettings LoadDBSettingsOrAbort() {
    TDBSettings settings;
    QString lastError;
    if (!AccountLoad(settings.Host, settings.User, settings.Password, settings.WindowsSecurity,
                     settings.SmsDBName, settings.QueryDBName, lastError)) {
        ShowErrorBox(lastError);
        Abort();
    }
    return settings;
}

void RestoreDBSettings(const TDBSettings& settings) {
    QString lastError;
    if (!AccountSave(settings.Host, settings.User, settings.Password, settings.WindowsSecurity,
                     settings.SmsDBName, settings.QueryDBName, lastError)) {
        ShowErrorBox(lastError);
        Abort();
    }
}

// With the SMS account known, the administrator's id makes the account ready for the tool
// window's functions.
bool PrepareSmsAccount() {
    TybClientAppInfo& info = GetClientAppInfo();
    // Returns false only when no account is known and none loads. A failed admin-id lookup still
    // returns true, with FSmsAccountReady false and FOperatorId left as it was.
    if (!info.HasSmsAccount() && !LoadSmsAccount()) return false;
    int adminId = 0;
    QString lastError;
    info.FSmsAccountReady = GetAdminId(adminId, lastError);
    if (info.FSmsAccountReady) info.FOperatorId = QString::number(adminId);
    return true;
}

// A tab dialog of the messenger; every page must be wired, else the command ends.
void ShowTabs(const QString& caption,
              std::initializer_list<std::pair<QString, TChildTabFormClass>> pages,
              QSize size = {}) {
    // Checked before the dialog is built, so a partly wired tab set shows nothing at all.
    for (const auto& page : pages)
        if (!page.second) return;
    TfmTabs tabs(Application().Window());
    tabs.setWindowTitle(caption);
    tabs.setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    KeepSizeOnceShown(tabs);
    // A given size is applied directly; without one the dialog fits itself to its child pages.
    if (size.isValid()) {
        tabs.resize(size);
    } else {
        tabs.SetAutoFitChildSize(true);
    }
    for (const auto& page : pages)
        tabs.AddTab(page.first, page.second);
    ExecModal(tabs);
}

// The docked mode's tray click: picks up waiting messages while the icon blinks.
class TTrayIconClickHandler : public QObject {
public:
    explicit TTrayIconClickHandler(TTrayIcon& icon) : QObject(&icon), icon_(icon) {
        setObjectName(QStringLiteral("TrayIconClickHandler"));
    }

    void TrayIconMouseDown() {
        // Clicks while the icon stands still do nothing.
        if (!icon_.Animate()) return;
        const TybWindows& windows = Windows();
        // An unwired count slot means nothing is waiting, and a non-zero count is passed on to the
        // pickup window.
        const int pending = windows.PendingPickup ? windows.PendingPickup() : 0;
        if (pending != 0) Open(windows.PickupReceivedSms, pending);
    }

private:
    TTrayIcon& icon_;
};

}  // namespace

// ---- Gates ----

bool CheckSmsLogin() {
    // Someone already signed in passes without a dialog. Otherwise the login dialog opens with the
    // prompt title, and a successful login also sets up the tray icon.
    if (GetClientAppInfo().HasOperator()) return true;
    TargetRelay();
    return ShowDockedLogin(true);
}

bool CheckAdminRight() {
    if (GetClientAppInfo().IsAdmin()) return true;
    ShowInfoBox(QStringLiteral("只有管理员才有操作权限！"));
    return false;
}

bool CheckQueryDB() {
    QString problem;
    // The first failing check picks the one message shown. The super-user check runs only when the
    // database is configured and has its procedure.
    if (IsNullConfig()) {
        problem = QStringLiteral("请先设置查询帐套！");
    } else if (!HasErpSuperUserProc()) {
        problem = QStringLiteral("查询帐套没有正确初始化，请重新设置查询帐套！");
    } else {
        const TybClientAppInfo& info = GetClientAppInfo();
        if (!CheckErpSuperUser(info.FErpUser, info.FErpPassword))
            problem = QStringLiteral("您没有对当前查询帐套的管理权限！");
    }
    if (problem.isEmpty()) return true;
    ShowInfoBox(problem);
    return false;
}

bool RequireQueryDB() {
    if (!IsNullConfig()) return true;
    ShowInfoBox(QStringLiteral("请先设置查询帐套！"));
    return false;
}

bool CheckToolQueryDB() {
    // Stand-alone mode skips the check. Otherwise a configured database with the procedure passes,
    // and failing that the connection dialog gets one chance before the failure box.
    if (GetClientAppInfo().FRunMode == rmStandAlone) return true;
    if (!IsNullConfig() && HasErpSuperUserProc()) return true;
    if (ShowDBConnection()) return true;
    ShowSystemBox(QStringLiteral("查询帐套设置不正确，登录失败！"));
    return false;
}

// ---- Starts and dialogs ----

bool ShowSmsLoginDialog() {
    TfrmSmsLogin dialog(Application().Window());
    return ExecModal(dialog) == QDialog::Accepted;
}

bool ShowDockedLogin(bool askLogin) {
    TfrmSmsLogin dialog(Application().Window());
    // The prompt title appears only when a command asked for the login; the quick-start button is
    // hidden either way.
    if (askLogin) dialog.setWindowTitle(QStringLiteral("请先登录BrellowQuillet"));
    dialog.btnQuickStart->hide();
    if (ExecModal(dialog) != QDialog::Accepted) return false;
    // The tray icon is set up only after an accepted login.
    SetupTrayIcon();
    return true;
}

bool ShowErpLogin() {
    TfrmSmsAndDBLogin dialog(Application().Window());
    return ExecModal(dialog) == QDialog::Accepted;
}

void ShowAloneMainForm() {
    TargetRelay();
    InitSkin();
    if (!ShowSmsLoginDialog()) return;
    Open(Windows().RunAloneMainForm);
}

void ShowToolMainForm() {
    TargetRelay();
    InitSkin();
    // The ERP login dialog opens only when the database check passes, and the tool window only
    // after that login is accepted.
    if (!CheckToolQueryDB() || !ShowErpLogin()) return;
    Open(Windows().ShowToolWindow, kToolPageNone);
}

// ---- Docked commands ----

void CmdAccountApply() {
    TargetRelay();
    Open(Windows().ShowAccountApplyForm);
}

void CmdAccountSet() {
    TargetRelay();
    Open(Windows().ShowAccountSetForm);
}

void CmdQueryDBSettings() {
    TargetRelay();
    // Loaded before the dialog so that a declined change can be put back; a load failure ends the
    // command before the dialog opens.
    const TDBSettings kept = LoadDBSettingsOrAbort();
    if (!ShowDBConnection()) return;
    const TybClientAppInfo& info = GetClientAppInfo();
    // In tool-window mode any accepted change ends the session at once.
    if (info.FRunMode == rmToolWindow) {
        ShowSystemBox(QStringLiteral("查询帐套已经改变，用户必须重新登录！"));
        TerminateLibrarySession();
        return;
    }
    // Modes other than tool window and docked keep the change without further checks.
    if (info.FRunMode != rmDockedMenu) return;
    // Credentials that still work against the new database keep the change quietly.
    if (CheckErpSuperUser(info.FErpUser, info.FErpPassword)) return;
    if (AskSystem(QStringLiteral("要使用该查询帐套，必须保证要有其帐套内的用户名和密码，您需要重新"
                                 "登陆！请再次确认您的选择？"))) {
        TerminateLibrarySession();
    } else {
        RestoreDBSettings(kept);
    }
}

void CmdOpenToolWindow(int pageFlag) {
    TargetRelay();
    if (!CheckQueryDB() || !CheckSmsAccountSet(false)) return;
    // The (modal) tool window works as the administrator; an operator signed in from the
    // docked menu gets back his own id, else his lists and sends would act as the
    // administrator afterwards.
    TybClientAppInfo& info = GetClientAppInfo();
    const bool signedIn = info.HasOperator();
    const QString signedInId = info.FOperatorId;
    // The guard runs when the function is left, after the tool window returns. With no one signed
    // in beforehand, the administrator's id set by PrepareSmsAccount stays.
    const Finally restore([&] {
        if (signedIn) info.FOperatorId = signedInId;
    });
    // Its result is ignored, so the tool window opens even when no account loads.
    PrepareSmsAccount();
    Open(Windows().ShowToolWindow, pageFlag);
}

void CmdDockedLogin() {
    // Someone already signed in only gets the greeting, without the relay being re-targeted.
    if (GetClientAppInfo().HasOperator()) {
        ShowInfoBox(QStringLiteral("您已经登录Quillet，欢迎使用！"));
        return;
    }
    TargetRelay();
    if (ShowDockedLogin(false)) ShowInfoBox(QStringLiteral("登录Quillet成功，欢迎使用！"));
}

namespace {

// The sign-in gate, and with it the administrator gate, before a docked command.
bool SignedIn() {
    // When no one is signed in, CheckSmsLogin calls TargetRelay a second time. That call finds the
    // same host and leaves the client as it is.
    TargetRelay();
    return CheckSmsLogin();
}

bool SignedInAdmin() {
    // Short-circuits, so the administrator message can only follow a successful sign-in.
    return SignedIn() && CheckAdminRight();
}

}  // namespace

void CmdDockedSend() {
    if (SignedIn()) CmdSend();
}

void CmdDockedChangePassword() {
    if (!SignedIn()) return;
    // Administrators get the administrator's password form, operators their own.
    if (GetClientAppInfo().IsAdmin())
        Open(Windows().ShowChangePasswordForm);
    else
        Open(Windows().ShowOperChangePasswordForm);
}

void CmdDockedTemplates() {
    if (SignedIn()) CmdTemplates();
}

void CmdDockedSigns() {
    if (SignedIn()) CmdSigns();
}

void CmdDockedPayApply() {
    if (SignedInAdmin()) CmdPayApply();
}

void CmdDockedOperators() {
    if (SignedInAdmin()) Open(Windows().ShowOperatorManager);
}

void CmdDockedFeeBill() {
    if (SignedInAdmin()) CmdFeeBill();
}

void CmdDockedSchedule() {
    if (SignedIn()) ShowScheduleTabs();
}

void CmdDockedContactors() {
    if (SignedIn()) Open(Windows().ShowContactorManager);
}

void CmdDockedContactorGroups() {
    if (SignedIn()) Open(Windows().ShowContactorGroupManager);
}

void CmdOnlineHelp() {
    OpenOnlineHelp();
}

namespace {

void CmdBusinessReports() {
    CmdOpenToolWindow(kToolPageReports);
}

void CmdChangeNotices() {
    CmdOpenToolWindow(kToolPageNotices);
}

}  // namespace

const std::vector<TDockedMenuEntry>& DockedMenu() {
    // Built once on the first call and returned by reference from then on. Entries named "-" carry
    // no command, and neither do the three with child lists.
    static const std::vector<TDockedMenuEntry> entries = {
        {QStringLiteral("申请短信帐号"), &DockedCommand<&CmdAccountApply>, {}},
        {QStringLiteral("设置短信账号"), &DockedCommand<&CmdAccountSet>, {}},
        {QStringLiteral("查询帐套设置"), &DockedCommand<&CmdQueryDBSettings>, {}},
        {QStringLiteral("经营报告"), &DockedCommand<&CmdBusinessReports>, {}},
        {QStringLiteral("变动通知"), &DockedCommand<&CmdChangeNotices>, {}},
        {QStringLiteral("-"), nullptr, {}},
        {QStringLiteral("登录Quillet"), &DockedCommand<&CmdDockedLogin>, {}},
        {QStringLiteral("-"), nullptr, {}},
        {QStringLiteral("发送短信"), &DockedCommand<&CmdDockedSend>, {}},
        {QStringLiteral("帐号管理"),
         nullptr,
         {
             {QStringLiteral("修改密码"), &DockedCommand<&CmdDockedChangePassword>, {}},
             {QStringLiteral("短信模板"), &DockedCommand<&CmdDockedTemplates>, {}},
             {QStringLiteral("短信签名"), &DockedCommand<&CmdDockedSigns>, {}},
             {QStringLiteral("-"), nullptr, {}},
             {QStringLiteral("帐号充值"), &DockedCommand<&CmdDockedPayApply>, {}},
             {QStringLiteral("操作员管理"), &DockedCommand<&CmdDockedOperators>, {}},
             {QStringLiteral("帐户消费详情"), &DockedCommand<&CmdDockedFeeBill>, {}},
         }},
        {QStringLiteral("短信应用"),
         nullptr,
         {{QStringLiteral("日程管理"), &DockedCommand<&CmdDockedSchedule>, {}}}},
        {QStringLiteral("通讯录管理"),
         nullptr,
         {
             {QStringLiteral("通讯录"), &DockedCommand<&CmdDockedContactors>, {}},
             {QStringLiteral("分组管理"), &DockedCommand<&CmdDockedContactorGroups>, {}},
         }},
        {QStringLiteral("-"), nullptr, {}},
        {QStringLiteral("短信帮助"), &DockedCommand<&CmdOnlineHelp>, {}},
    };
    return entries;
}

// ---- Messenger commands ----

void CmdQuickStart() {
    // An empty topic is passed to the help.
    ShowHelpTopic(QString());
}

void CmdSend() {
    Open(Windows().ShowSmsSendForm);
}

void CmdTemplates() {
    Open(Windows().ShowTemplateManager);
}

void CmdSigns() {
    Open(Windows().ShowSignManager);
}

void CmdChangePassword() {
    Open(Windows().ShowChangePasswordForm);
}

void CmdBalanceQuery() {
    Open(Windows().ShowBalanceQuery);
}

void CmdPayApply() {
    Open(Windows().ShowPayApplyForm);
}

void CmdFeeBill() {
    Open(Windows().ShowFeeBill);
}

void CmdChildAccounts() {
    Open(Windows().ShowSmsChildAccount);
}

void CmdInvestigates() {
    Open(Windows().ShowSmsInvestigate);
}

void CmdBroadcasts() {
    Open(Windows().ShowBroadcastManager);
}

void ShowScheduleTabs() {
    const TybWindows& windows = Windows();
    // Both pages must be wired, or ShowTabs shows nothing; without a size the dialog fits itself
    // to them.
    ShowTabs(QStringLiteral("日程提醒"), {{QStringLiteral("日程"), windows.SchedulePage},
                                          {QStringLiteral("提醒"), windows.NotifiesPage}});
}

void ShowPersonMoneyTabs() {
    // Without the SP code the box shows and Abort ends the command before any tab is built.
    if (!OperatorHasSPCode()) {
        ShowInfoBox(
            QStringLiteral("您还没有接收回复权限，暂时不能使用短信钱包功能！请您的管理员为"
                           "您分配权限。"));
        Abort();
    }
    const TybWindows& windows = Windows();
    ShowTabs(QStringLiteral("短信钱包"),
             {{QStringLiteral("设置月初金额"), windows.StartCountCfgPage},
              {QStringLiteral("收支流水账统计"), windows.InOutAccountStreamPage},
              {QStringLiteral("收支流水账"), windows.InOutAcountManagerPage},
              {QStringLiteral("收支汇总"), windows.AccountQueryPage}},
             QSize(600, 500));
}

void ShowSmsGroupConsole() {
    // An unwired factory and a null dialog both end quietly. The unique_ptr deletes the console
    // once the modal run returns.
    if (!Windows().CreateSmsGroupConsole) return;
    const std::unique_ptr<QDialog> console = Windows().CreateSmsGroupConsole();
    if (!console) return;
    console->setWindowTitle(QStringLiteral("电网"));
    ExecModal(*console);
}

// ---- Tool-window commands ----

void CmdSetSmsAccount() {
    const TybWindows& windows = Windows();
    // A form that is unwired or returns false leaves the session as it was.
    if (!windows.ShowAccountSetForm || !windows.ShowAccountSetForm()) return;
    if (!LoadSmsAccount()) return;
    int adminId = 0;
    QString lastError;
    // On any failure FOperatorId and FSmsAccountReady keep their values; only a full success marks
    // the account ready.
    if (!GetAdminId(adminId, lastError)) return;
    TybClientAppInfo& info = GetClientAppInfo();
    info.FOperatorId = QString::number(adminId);
    info.FSmsAccountReady = true;
}

void CmdMobileQuery() {
    if (!RequireQueryDB()) return;
    // Readiness is the flag set by CmdSetSmsAccount or PrepareSmsAccount and is not asked of the
    // server again.
    if (GetClientAppInfo().FSmsAccountReady)
        Open(Windows().ShowQueryCodeManager);
    else
        ShowInfoBox(QStringLiteral("短信帐号设置不正确，请重新设置！"));
}

void CmdMobileQueryHistory() {
    if (!RequireQueryDB() || !CheckSmsAccountSet(false)) return;
    Open(Windows().ShowMobileQueryLog);
}

void CmdSetQueryDB() {
    const TDBSettings kept = LoadDBSettingsOrAbort();
    if (!ShowDBConnection()) return;
    const TybClientAppInfo& info = GetClientAppInfo();
    // Unlike CmdQueryDBSettings, the tool-window mode keeps the change here without ending the
    // session.
    if (info.FRunMode != rmDockedMenu) return;
    if (CheckErpSuperUser(info.FErpUser, info.FErpPassword)) return;
    // A refusal puts the loaded settings back; an acceptance keeps the new database without ending
    // the session.
    if (!AskSystem(
            QStringLiteral("要使用该查询帐套，必须保证您是该帐套的管理员，请再次确认您的选择？")))
        RestoreDBSettings(kept);
}

// ---- Tray icon ----

void SetupTrayIcon() {
    TTrayIcon& icon = GetTrayIcon();
    icon.SetIcons(GetCommonModule().imlTrayIcon);
    icon.SetIconIndex(0);
    icon.SetInterval(500);
    icon.SetEnabled(true);
    // The hint is written only when the icon is not animating.
    if (!icon.Animate()) icon.SetHint(QStringLiteral("BrellowQuillet"));
    // The previous handler goes with its replacement.
    static QPointer<TTrayIconClickHandler> current;
    // If the icon already destroyed the old handler, QPointer is null and the delete does nothing.
    delete current.data();
    current = new TTrayIconClickHandler(icon);  // NOLINT: owned by the icon
    // The lambda holds its own QPointer, so a click that arrives after its handler is gone is
    // ignored.
    icon.OnMouseDown = Guarded([handler = current] {
        if (handler) handler->TrayIconMouseDown();
    });
}

// ---- Ending the session ----

namespace {

// The library's windows: the modal ones (the tool window and every dialog of the commands run
// modally) and the kit's windows. Other windows are the host's and stay open, so that the
// host's program goes on.
bool IsLibraryWindow(QWidget* window) {
    return window->isModal() || dynamic_cast<TYbExceptionForm*>(window) != nullptr ||
           dynamic_cast<TfmTabs*>(window) != nullptr;
}

}  // namespace

void TerminateLibrarySession() {
    // Modal dialogs further up the call stack return as the stack unwinds.
    QWidget* hostWindow = Application().Window();
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // The host's own window, hidden windows and windows that are not the library's are
        // skipped.
        if (window == hostWindow || !window->isVisible() || !IsLibraryWindow(window)) continue;
        // Dialogs are rejected so their modal loops return Rejected; other windows are closed.
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
    }
    // The session is cleared even when no window was open.
    GetClientAppInfo().ClearSmsSession();
}

namespace {
// The runtime's update-and-exit ends the session this way too, never the host program.
const bool sessionTerminatorSet = (SetSessionTerminator(&TerminateLibrarySession), true);
}  // namespace

}  // namespace yb
