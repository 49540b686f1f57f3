#pragma once

// The command layer: the starts of the messenger (run mode 0) and of the tool window (run
// mode 1), the commands behind their menus and buttons, the menu docked into the host's
// menu (run mode 2) with its gates, and the docked mode's tray icon.
//
// The windows that the commands open belong to other modules. They reach the commands
// through one table, TybWindows: each slot is the window's show function, empty until its
// module wires it (WireWindows of the exports). A command whose window is not wired runs its
// gates and stops there.

#include "client/ybMenuIntf.h"
#include "platform/ui/ExceptionGuard.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QObject;
class QWidget;

namespace yb {

// ---- The window table ----

// Page flags of the tool window.
inline constexpr int kToolPageNone = -1;
inline constexpr int kToolPageReports = 0;  // business reports
inline constexpr int kToolPageNotices = 1;  // change notices

// A page of the tool window: made with the window as owner and opened with its arguments.
using TToolPage = std::unique_ptr<QWidget>;

// clang-format off
#define YB_COMMAND_WINDOWS(W)                                                                      \
    W(ShowAccountApplyForm, void())          /* account application */                           \
    W(ShowAccountSetForm, bool())            /* SMS account of the query service; true on OK */   \
    W(ShowSmsSendForm, void())               /* send window, nothing given, history shown */      \
    W(ShowChangePasswordForm, void())        /* the account's password */                         \
    W(ShowOperChangePasswordForm, void())    /* an operator's own password */                     \
    W(ShowTemplateManager, void())                                                                \
    W(ShowSignManager, void())                                                                    \
    W(ShowPayApplyForm, void())              /* recharge */                                       \
    W(ShowOperatorManager, void())                                                                \
    W(ShowFeeBill, void())                                                                        \
    W(ShowBalanceQuery, void())                                                                   \
    W(ShowOperRemainingForm, void())         /* the operator's own quota */                       \
    W(ShowContactorManager, void())                                                               \
    W(ShowContactorGroupManager, void())                                                          \
    W(ShowBroadcastManager, void())                                                               \
    W(ShowSmsChildAccount, void())                                                                \
    W(ShowSmsInvestigate, void())            /* surveys */                                        \
    W(ShowQueryCodeManager, void())                                                               \
    W(ShowMobileQueryLog, void())                                                                 \
    W(ShowSmsHistory, void())                /* message history, a range asked first */           \
    W(RunAloneMainForm, void())              /* messenger window as main form, its loop */        \
    W(ShowToolWindow, void(int pageFlag))    /* tool window, modal, freed when closed */          \
    W(PendingPickup, int())                  /* received messages waiting, 0 for none */          \
    W(PickupReceivedSms, void(int pending))                                                       \
    W(SchedulePage, std::unique_ptr<QWidget>())                                                   \
    W(NotifiesPage, std::unique_ptr<QWidget>())                                                   \
    W(StartCountCfgPage, std::unique_ptr<QWidget>())                                              \
    W(InOutAccountStreamPage, std::unique_ptr<QWidget>())                                         \
    W(InOutAcountManagerPage, std::unique_ptr<QWidget>())                                         \
    W(AccountQueryPage, std::unique_ptr<QWidget>())                                               \
    W(CreateSmsGroupConsole, std::unique_ptr<QDialog>())                                         \
    W(ShowSmsSendFormTo, bool(const QString& mobiles, const QString& content,                    \
                              const QString& spCode, bool showHistory, const QString& names))    \
    W(ShowSmsGroupSendForm, bool(const QString& groupId, const QString& content,                 \
                                 const QString& groupNumber, bool showHistory,                   \
                                 const QString& groupName))                                       \
    W(SaveSmsLog, void())                    /* the recent-message log */                         \
    W(SelectContactors, bool(int groupId, bool erpAllowed, int mode, QStringList& names,          \
                             QStringList& mobiles))  /* the contact picker */                     \
    W(ShowImportExportWizard, bool())        /* true when contacts may have changed */            \
    W(ShowNewContactorForm, bool())          /* a new contact; true on OK */                      \
    W(CreateBroadcastPoller, std::unique_ptr<QObject>(QWidget* display)) /* set up, running */     \
    W(WorkReportPage, TToolPage(QWidget* owner, const QString& code, const QString& hint))         \
    W(ImportantGoodsReportPage, TToolPage(QWidget* owner, const QString& code))                    \
    W(RuleListPage, TToolPage(QWidget* owner))                                                     \
    W(SaleAlarmPage, TToolPage(QWidget* owner, const QString& definitionName,                      \
                               const QString& title, const QString& hint))                         \
    W(StoreAlarmPage, TToolPage(QWidget* owner, const QString& definitionName,                     \
                                const QString& hint))                                              \
    W(ReceiveFeeAlarmPage, TToolPage(QWidget* owner, const QString& definitionName,                \
                                     const QString& hint))                                         \
    W(StockAlarmPage, TToolPage(QWidget* owner, const QString& definitionName,                     \
                                const QString& hint))                                              \
    W(SalePartnerNotifyPage, TToolPage(QWidget* owner, const QString& code, const QString& name,   \
                                       const QString& hint, const QString& procedure))
// clang-format on

struct TybWindows {
#define YB_WINDOW_SLOT(Name, Signature) std::function<Signature> Name;
    YB_COMMAND_WINDOWS(YB_WINDOW_SLOT)
#undef YB_WINDOW_SLOT

    // The names of the slots that hold a window, in table order.
    QStringList Wired() const;
    // The names of every slot, in table order.
    static QStringList Names();
};

// The process's window table.
TybWindows& Windows();

// ---- The docked menu ----

// A procedure the host may call: runs the command through the catch point, so that nothing
// thrown reaches the host.
template <void (*Command)()>
void DockedCommand() {
    RunGuarded(Command);
}

// One entry of the docked menu: its caption, its command (DockedCommand<...>; none for a
// separator or a submenu head) and the entries of its submenu.
struct TDockedMenuEntry {
    QString Caption;
    TybMenuClickProc Command = nullptr;
    std::vector<TDockedMenuEntry> Items;
};

// The commands docked into the host's menu in run mode 2.
const std::vector<TDockedMenuEntry>& DockedMenu();

// ---- Gates ----
// Each answers whether the command may go on; a failing gate has shown its reason.

// An operator is signed in, or the docked sign-in succeeds now.
bool CheckSmsLogin();
// The operator is the administrator, else "只有管理员才有操作权限！".
bool CheckAdminRight();
// The query database is set, prepared and the ERP user manages it.
bool CheckQueryDB();
// The query database is set.
bool RequireQueryDB();
// Run mode 0, or a usable query database, or one set now in the connection dialog.
bool CheckToolQueryDB();

// ---- Starts and dialogs ----

// The sign-in dialog, modal; true on OK.
bool ShowSmsLoginDialog();
// The docked sign-in (the quick-start button hidden; with askLogin captioned
// "请先登录BrellowQuillet"); on OK the tray icon is set up and the answer is true.
bool ShowDockedLogin(bool askLogin);
// The ERP user's sign-in before the tool window, modal; true on OK.
bool ShowErpLogin();
// Run mode 0: sign-in, then the messenger window with its loop.
void ShowAloneMainForm();
// Run mode 1: the query-database gate, the ERP sign-in, then the tool window.
void ShowToolMainForm();

// ---- Commands ----

// Docked commands, gates included.
void CmdAccountApply();
void CmdAccountSet();
void CmdQueryDBSettings();
void CmdOpenToolWindow(int pageFlag);
void CmdDockedLogin();
void CmdDockedSend();
void CmdDockedChangePassword();
void CmdDockedTemplates();
void CmdDockedSigns();
void CmdDockedPayApply();
void CmdDockedOperators();
void CmdDockedFeeBill();
void CmdDockedSchedule();
void CmdDockedContactors();
void CmdDockedContactorGroups();
void CmdOnlineHelp();

// Messenger commands.
void CmdQuickStart();
void CmdSend();
void CmdTemplates();
void CmdSigns();
void CmdChangePassword();
void CmdBalanceQuery();
void CmdPayApply();
void CmdFeeBill();
void CmdChildAccounts();
void CmdInvestigates();
void CmdBroadcasts();
void ShowScheduleTabs();
void ShowPersonMoneyTabs();
void ShowSmsGroupConsole();

// Tool-window commands.
void CmdSetSmsAccount();
void CmdMobileQuery();
void CmdMobileQueryHistory();
void CmdSetQueryDB();

// The docked mode's tray icon: frames, interval, hint and the click that picks up
// received messages.
void SetupTrayIcon();

// Where the application would be told to end (new query-database settings): the library
// closes its own windows and signs the SMS user out; the host's program goes on.
void TerminateLibrarySession();

}  // namespace yb
