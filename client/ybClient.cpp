// The exports are the only symbols the library shows; everything else is hidden.
#define YB_API __attribute__((visibility("default")))

#include "client/ybClient.h"

#include "client/business/accounts/USMSAccountApply.h"
#include "client/business/accounts/USMSPayApply.h"
#include "client/business/accounts/uSMSBalanceQuery.h"
#include "client/business/accounts/uSMSChangePassword.h"
#include "client/business/accounts/uSmsAccFeeBill.h"
#include "client/business/accounts/uSmsAccountSet.h"
#include "client/business/accounts/uSmsChildAccount.h"
#include "client/business/alarms/uSmsReceiveFeeAlarm.h"
#include "client/business/alarms/uSmsSaleAlarm.h"
#include "client/business/alarms/uSmsSalePartnerNotify.h"
#include "client/business/alarms/uSmsStockAlarm.h"
#include "client/business/alarms/uSmsStoreAlarm.h"
#include "client/business/notices/fuNotifies.h"
#include "client/business/notices/fuSchedule.h"
#include "client/business/operators/uSmsOperChangePassword.h"
#include "client/business/operators/uSmsOperRemaining.h"
#include "client/business/operators/uSmsOperator.h"
#include "client/business/querycodes/uSmsMobilQryLog.h"
#include "client/business/querycodes/uSmsSimpleNameSet.h"
#include "client/business/reports/uSmsImportantGoodsReport.h"
#include "client/business/reports/uSmsRuleList.h"
#include "client/business/reports/uSmsWorkReport.h"
#include "client/business/surveys/uSmsInvestigate.h"
#include "client/business/wallet/fuAccountQuery.h"
#include "client/business/wallet/fuInOutAccountStream.h"
#include "client/business/wallet/fuInOutAcountManager.h"
#include "client/business/wallet/fuStartCountCfg.h"
#include "client/messaging/broadcasts/uSMSBroadcast.h"
#include "client/messaging/broadcasts/uSMSReceiveBroadcasts.h"
#include "client/messaging/contacts/uSmsContactor.h"
#include "client/messaging/contacts/uSmsContactorEdit.h"
#include "client/messaging/contacts/uSmsContactorGroup.h"
#include "client/messaging/groups/fuMemberEdit.h"
#include "client/messaging/groups/fuSMSGroupCfg.h"
#include "client/messaging/history/uSmsRec.h"
#include "client/messaging/history/uSmsRecv.h"
#include "client/messaging/importexport/fuImportExport.h"
#include "client/messaging/send/uSmsSelContactor.h"
#include "client/messaging/send/uSmsSelGroup.h"
#include "client/messaging/send/uSmsSend.h"
#include "client/messaging/send/ybSmsLog.h"
#include "client/messaging/templates/USmsTemplate.h"
#include "client/messaging/templates/uSmsSign.h"
#include "client/shell/uSmsAloneMainForm.h"
#include "client/shell/uSmsToolMainForm.h"
#include "client/shell/ybAppServer.h"
#include "lib/mivra/mvLog.h"
#include "platform/ui/Application.h"
#include "platform/ui/FocusedWheel.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/HeapSettings.h"
#include "platform/win/QtTranslations.h"

#include <QApplication>
#include <QWidget>

#include <dlfcn.h>

#include <clocale>
#include <string>

namespace yb {

namespace {

// The exception hook is in place from load on, before the host calls anything.
const bool hookInstalled = (InstallExceptionHook(), true);

// Once the host has started the library, Qt holds pointers into it: font names in its font
// cache, the event filter, the application object it may have made. Unloading it then would
// leave those dangling, and a host that loads it again crashed in the first window. From the
// first start on, the library stays loaded until the process ends.
void KeepLibraryLoaded() {
    // Runs once per process. dladdr finds the file this function was loaded from, and dlopen with
    // RTLD_NOLOAD only takes another reference to that already-loaded file, while RTLD_NODELETE
    // keeps a later dlclose by the host from unmapping it. The handle is deliberately never
    // closed. If the path cannot be found, kept is false and the library stays unloadable.
    static const bool kept = [] {
        Dl_info self{};
        if (::dladdr(reinterpret_cast<const void*>(&KeepLibraryLoaded), &self) == 0 ||
            self.dli_fname == nullptr)
            return false;
        return ::dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
    (void)kept;
}

// A host without an application object gets the library's. Qt sets the process's locale
// from the environment while constructing it; the host's locale is put back.
void EnsureApplication() {
    // A host that already has an application object keeps it; the library then makes none and
    // leaves the process's locale as it is.
    if (QCoreApplication::instance()) return;
    // argc and argv are static because QApplication keeps references to them for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "ybClient";
    static char* argv[] = {name, nullptr};
    // The host's locale is copied into a std::string before Qt runs, since the pointer setlocale
    // returns may be overwritten by the next setlocale call; a null result falls back to "C".
    const char* current = std::setlocale(LC_ALL, nullptr);
    const std::string hostLocale = current ? current : "C";
    // Made on the first call and kept until static destruction at process exit.
    static const std::unique_ptr<QApplication> application = CreateGuardedApplication(argc, argv);
    static const TQtChineseTexts qtTexts;
    // Reached only on the call that made the application, because later calls return at the first
    // check.
    std::setlocale(LC_ALL, hostLocale.c_str());
}

// The host's window becomes the owner of the library's windows, and its icon the icon of
// the library's windows.
void SetApplicationWindow(quintptr handle) {
    QWidget* window = nullptr;
    // A handle is looked up only under a widget application; with zero, under a core-only
    // application, or when no widget has that id, the window is none.
    if (handle != 0 && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        window = QWidget::find(static_cast<WId>(handle));
    }
    // Set even when it is null, so a later init without a handle drops the previous owner.
    Application().SetWindow(window);
    // A host window without an icon leaves the application icon unchanged.
    if (window && !window->windowIcon().isNull()) QApplication::setWindowIcon(window->windowIcon());
}

// Host strings arrive GBK-encoded; a null pointer becomes an empty QString instead of being read.
QString hostText(const char* text) {
    return text ? fromGbk(text) : QString();
}

}  // namespace

QWidget* ApplicationWindow() {
    return Application().Window();
}

TMenuItemRef AddDockedMenuItem(IybMenuItem* parent, const QString& caption,
                               TybMenuClickProc onClick) {
    // The host's menu is a C-style interface called through its vtable; a null item from AddItem
    // raises Exception with the Chinese text, so callers never get an empty reference.
    TMenuItemRef item(parent->lpVtbl->AddItem(parent));
    if (!item) throw Exception(QStringLiteral("宿主菜单未能添加菜单项"));
    // The GBK caption stays alive in text until SetCaption returns, so the pointer handed to the
    // host is valid for the whole call.
    const QByteArray text = toGbk(caption);
    item->lpVtbl->SetCaption(item.get(), text.constData());
    item->lpVtbl->SetOnClick(item.get(), onClick);
    return item;
}

// Builds depth-first: each entry's item is made before its sub-entries go under it. For example,
// an entry with three children makes one item and then three items below it. An empty Items list
// ends the recursion.
void AddDockedMenuEntries(IybMenuItem* parent, const std::vector<TDockedMenuEntry>& entries) {
    for (const TDockedMenuEntry& entry : entries) {
        const TMenuItemRef item = AddDockedMenuItem(parent, entry.Caption, entry.Command);
        AddDockedMenuEntries(item.get(), entry.Items);
    }
}

// Assigning a whole new table replaces every slot, and any slot not named here would be left
// empty. Some slots bind fixed arguments: ShowSmsSendForm calls the five-argument form with empty
// mobiles, content, spCode and names and showHistory true, and ShowSmsHistory passes false.
// ShowSmsSendFormTo hands the caller's arguments straight through.
void WireWindows(TybWindows& windows) {
    // One line per slot of the registry, in table order (the compiler holds the order).
    windows = TybWindows{
        .ShowAccountApplyForm = [] { ShowAccountApplyForm(); },
        .ShowAccountSetForm = [] { return ShowAccountSetForm(); },
        .ShowSmsSendForm = [] { ShowSmsSendForm({}, {}, {}, true, {}); },
        .ShowChangePasswordForm = [] { ShowChangePasswordForm(); },
        .ShowOperChangePasswordForm = [] { ShowOperChangePasswordForm(); },
        .ShowTemplateManager = [] { ShowTemplateManager(); },
        .ShowSignManager = [] { ShowSignManager(); },
        .ShowPayApplyForm = [] { ShowPayApplyForm(); },
        .ShowOperatorManager = [] { ShowOperatorManager(); },
        .ShowFeeBill = [] { ShowFeeBill(); },
        .ShowBalanceQuery = [] { ShowBalanceQuery(); },
        .ShowOperRemainingForm = [] { ShowOperRemainingForm(); },
        .ShowContactorManager = &ShowContactorManager,
        .ShowContactorGroupManager = &ShowContactorGroupManager,
        .ShowBroadcastManager = &ShowBroadcastManager,
        .ShowSmsChildAccount = [] { ShowSmsChildAccount(); },
        .ShowSmsInvestigate = [] { ShowSmsInvestigate(); },
        .ShowQueryCodeManager = &ShowQueryCodeManager,
        .ShowMobileQueryLog = &ShowMobileQueryLog,
        .ShowSmsHistory = [] { ShowSmsHistory(false); },
        .RunAloneMainForm = &RunAloneMainForm,
        .ShowToolWindow = [](int pageFlag) { ShowToolWindow(pageFlag); },
        .PendingPickup = PendingPickup,
        .PickupReceivedSms = PickupReceivedSms,
        .SchedulePage = PageClass<TfmSchedule>(),
        .NotifiesPage = PageClass<TfmNotifies>(),
        .StartCountCfgPage = PageClass<TfmStartCountCfg>(),
        .InOutAccountStreamPage = PageClass<TfmInOutAccountStream>(),
        .InOutAcountManagerPage = PageClass<TfmInOutAcountManager>(),
        .AccountQueryPage = PageClass<TfmAccountQuery>(),
        .CreateSmsGroupConsole = [] { return std::unique_ptr<QDialog>(new TfmSMSGroupCfg); },
        .ShowSmsSendFormTo = &ShowSmsSendForm,
        .ShowSmsGroupSendForm = &ShowSmsGroupSendForm,
        .SaveSmsLog = [] { SaveSmsLog(GetSmsLog()); },
        .SelectContactors = &SelectContactors,
        .SelectImportedContactors = &SelectImportedContactors,
        .SelectSmsGroup = &SelectSmsGroup,
        .SelectTemplate = &SelectTemplate,
        .PickFromHistory = PickFromHistory,
        .EditSMSGroupMember = &EditSMSGroupMember,
        .ShowImportExportWizard = &ShowImportExportWizard,
        .ShowNewContactorForm = &ShowNewContactorForm,
        .CreateBroadcastPoller = &CreateMessengerBroadcasts,
        .WorkReportPage = &WorkReportPage,
        .ImportantGoodsReportPage = &ImportantGoodsReportPage,
        .RuleListPage = &RuleListPage,
        .SaleAlarmPage = &CreateSaleAlarmPage,
        .StoreAlarmPage = &CreateAlarmPage<TfrmSmsStoreAlarm>,
        .ReceiveFeeAlarmPage = &CreateAlarmPage<TfrmSmsReceiveFeeAlarm>,
        .StockAlarmPage = &CreateAlarmPage<TfrmSmsStockAlarm>,
        .SalePartnerNotifyPage = &CreateSalePartnerNotifyPage,
    };
}

void BuildDockedMenu(IybMenuItem* menuItem, TRunMode runMode) {
    // Only the docked-menu run mode adds entries; any other mode or a null parent item leaves the
    // host's menu untouched.
    if (runMode != rmDockedMenu || !menuItem) return;
    AddDockedMenuEntries(menuItem, DockedMenu());
}

void InitLibrary(quintptr handle, const QString& initText1, const QString& initText2,
                 const QString& initText3, const QString& host, std::uint8_t mode) {
    // The library is pinned before anything Qt could keep pointers to is created, and the
    // application is ensured before the other Qt-using steps.
    KeepLibraryLoaded();
    KeepFreedHeap();
    EnsureApplication();
    UseFocusedWheel();
    // The table is wired only on the first init. Later inits reuse it, so slots replaced
    // afterwards are not overwritten.
    static const bool wired = (WireWindows(Windows()), true);
    (void)wired;
    SetApplicationWindow(handle);
    TybClientAppInfo& info = GetClientAppInfo();
    const auto runMode = static_cast<TRunMode>(mode);
    // Compared against the stored values before they are overwritten below.
    const bool changed = runMode != info.FRunMode || initText1 != info.FInitText1 ||
                         initText2 != info.FInitText2 || initText3 != info.FInitText3 ||
                         host != info.FServerHost;
    info.FRunMode = runMode;
    info.FInitText1 = initText1;
    info.FInitText2 = initText2;
    info.FInitText3 = initText3;
    // The relay is always on this machine; the host's name only counts as a change.
    info.FServerHost = QStringLiteral("127.0.0.1");
    // Any difference clears the SMS session; a repeat call with identical values keeps it.
    if (changed) info.ClearSmsSession();
    // Called on every init, after the new settings are stored.
    StartAppServer();
}

void SetTrelmInfo(const QString& erpInfo1, const QString& erpUser, const QString& erpPassword) {
    TybClientAppInfo& info = GetClientAppInfo();
    // Same pattern as InitLibrary: the three ERP values are compared before they are stored, and
    // any difference clears the SMS session.
    const bool changed =
        erpInfo1 != info.FErpInfo1 || erpUser != info.FErpUser || erpPassword != info.FErpPassword;
    info.FErpInfo1 = erpInfo1;
    info.FErpUser = erpUser;
    info.FErpPassword = erpPassword;
    if (changed) info.ClearSmsSession();
}

void ShowMainForm() {
    // Only the stand-alone and tool-window modes have a main form. Docked-menu and any other mode
    // return without showing anything.
    switch (GetClientAppInfo().FRunMode) {
        case rmStandAlone:
            ShowAloneMainForm();
            break;
        case rmToolWindow:
            ShowToolMainForm();
            break;
        default:
            break;
    }
}

}  // namespace yb

extern "C" {

YB_API void YBInit(uintptr_t AHandle, const char* AInitText1, const char* AInitText2,
                   const char* AInitText3, const char* AHost, uint8_t AMode) {
    // Host strings are converted from GBK before InitLibrary sees them; AMode is passed as the raw
    // byte and cast there.
    yb::RunGuarded([&] {
        yb::InitLibrary(AHandle, yb::hostText(AInitText1), yb::hostText(AInitText2),
                        yb::hostText(AInitText3), yb::hostText(AHost), AMode);
    });
}

YB_API void YBSetTrelmInfo(const char* AErpInfo1, const char* AErpUser, const char* AErpPassword) {
    yb::RunGuarded([&] {
        yb::SetTrelmInfo(yb::hostText(AErpInfo1), yb::hostText(AErpUser),
                         yb::hostText(AErpPassword));
    });
}

YB_API uint8_t YBShowMainForm(void) {
    // The bool from RunGuarded becomes 1 or 0 for the C caller.
    return yb::RunGuarded([] { yb::ShowMainForm(); }) ? 1 : 0;
}

YB_API void YBDockMenuBelow(IybMenuItem* AMenuItem) {
    // Builds the docked menu under the given host item, using the run mode stored by the last
    // init; it does nothing outside the docked-menu mode.
    yb::RunGuarded([&] { yb::BuildDockedMenu(AMenuItem, yb::GetClientAppInfo().FRunMode); });
}

YB_API void YBDockMenuAfter(IybMenuItem* AMenuItem) {
    // Same body as YBDockMenuBelow: the item handed in becomes the parent of the docked entries.
    yb::RunGuarded([&] { yb::BuildDockedMenu(AMenuItem, yb::GetClientAppInfo().FRunMode); });
}

}  // extern "C"
