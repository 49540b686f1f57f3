#pragma once

// The command layer: the starts of the messenger (run mode 0) and of the tool window (run
// mode 1), the commands behind their menus and buttons, the menu docked into the host's
// menu (run mode 2) with its gates, and the docked mode's tray icon.
//
// The windows that the commands open belong to other modules. The commands reach them through
// the window registry (ybWindows.h); a command whose window is not wired runs its gates and
// stops there.

#include "client/shell/ybWindows.h"
#include "client/ybMenuIntf.h"
#include "platform/ui/ExceptionGuard.h"

#include <QString>

#include <vector>

namespace yb {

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
