#pragma once

// The window registry: one table, TybWindows, with a slot per window that code outside the
// window's own module opens: the windows and pages of the commands and main windows, the
// pickers of the send window and the group dialogs, and the SMS-group member dialog. Each
// slot has the window's own signature and is empty until WireWindows (client/ybClient.cpp),
// the only place that knows every window, fills it in table order; an empty slot leaves its
// command or button without effect.
//
// The shell's commands (ybCommands), the main windows and the messaging windows call the
// slots through Windows(); tests put their own windows into them.

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QObject;
class QWidget;

namespace yb {

// Page flags of the tool window.
inline constexpr int kToolPageNone = -1;
inline constexpr int kToolPageReports = 0;  // business reports
inline constexpr int kToolPageNotices = 1;  // change notices

// A page of the tool window: made with the window as owner and opened with its arguments.
using TToolPage = std::unique_ptr<QWidget>;

// ---- What the pickers hand back ----

// One receiver picked from the address book or the ERP partners.
struct TSmsRec {
    int Id = 0;
    QString Name;
    QString Mobile;
};
// The contact picker's result list.
struct TSmsRec2 {
    std::vector<TSmsRec> Items;
};
// One receiver imported from a file.
struct TContactorRec {
    int Id = 0;
    QString Name;
    QString Mobile;
};
using TContactorRecs = std::vector<TContactorRec>;
// One picked SMS group.
struct TSmsGroupRec {
    int Id = -1;
    QString Name;
    QString SpCode;
};

// ---- The table ----

// clang-format off
#define YB_WINDOWS(W)                                                                              \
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
    W(SelectContactors, bool(TSmsRec2& recs, int groupId, bool erpAllowed, int mode))             \
    W(SelectImportedContactors, bool(TContactorRecs& recs))  /* receivers from a file */          \
    W(SelectSmsGroup, bool(TSmsGroupRec& group))                                                   \
    W(SelectTemplate, bool(QString& text))                                                         \
    W(PickFromHistory, bool(QString& mobiles, QString& content))  /* a sent message again */      \
    W(EditSMSGroupMember, bool(QString& name, QString& mobile))  /* true on OK */                 \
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
    YB_WINDOWS(YB_WINDOW_SLOT)
#undef YB_WINDOW_SLOT

    // The names of the slots that hold a window, in table order.
    QStringList Wired() const;
    // The names of every slot, in table order.
    static QStringList Names();
};

// The process's window table.
TybWindows& Windows();

}  // namespace yb
