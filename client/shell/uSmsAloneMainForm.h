#pragma once

// The messenger: the main window of the stand-alone run. The operator's contacts as a check
// tree, a button that sends to the checked contacts, a search, the menu and speed buttons
// that open every feature window, the rotating broadcasts, and the tray icon the window
// hides into.
//
// Filling the tree and collecting the receivers are free functions over the tree and a
// source of data, so they run without the window.

#include "client/shell/ybTreeView.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace Ui {
class TfrmSmsAloneMainForm;
}

namespace yb {

class TClientDataSet;

// ---- Filling the tree ----

// Where the tree's data come from: SQL on the SMS database and the operator's SMS groups.
struct TContactSource {
    std::function<void(const QString& sql, TClientDataSet& data)> Open;
    std::function<bool(QVariant& data, QString& lastError)> GroupInfo;

    // The relay's OpenSql and UserGroupInfo.
    static TContactSource Relay();
};

// The operator id as the SQL takes it; anything but an integer raises EConvertError.
qint64 OperatorIdValue(const QString& text);

// The count query must answer one row (else EAssertionFailed). With members a missing node
// becomes the node of the ungrouped contacts; up to 30 members become child nodes, more only
// a count; without members an existing node goes and the variable is cleared.
void FillGroupNode(TybTreeView& tree, const TContactSource& source, const QString& countSql,
                   const QString& membersSql, TybContactorGroupNode*& node);
// Every group with its members, the ungrouped contacts, then the SMS groups.
void FillContactTree(TybTreeView& tree, const TContactSource& source, qint64 operId);
// As FillContactTree with the contacts whose name holds the text (wildcards match themselves).
void SearchContactTree(TybTreeView& tree, const TContactSource& source, qint64 operId,
                       const QString& text);
// The "电网" branch with the enabled SMS groups; nothing when the call is refused.
void AddSmsGroupBranch(TybTreeView& tree, const TContactSource& source);

// The checked receivers in tree order, each mobile once; groups that are not filled are read
// by SQL.
void CollectCheckedReceivers(const TybTreeView& tree, const TContactSource& source, qint64 operId,
                             QStringList& names, QStringList& mobiles);

// Every contact group checked or unchecked with its children, its caption brought up to date.
void CheckAllGroups(TybTreeView& tree, bool checked);

// ---- Size and place ----

inline constexpr int kMessengerMinHeight = 400;
inline constexpr int kMessengerMinWidth = 255;
inline constexpr int kMessengerMaxWidth = 300;

bool MessengerCanResize(int width, int height);
// Top right of the screen: 8 pixels from the right edge, 4 from the top.
QPoint MessengerPlacement(const QSize& screen, const QSize& window);

// ---- The window ----

class TfrmSmsAloneMainForm : public QMainWindow {
public:
    explicit TfrmSmsAloneMainForm(QWidget* parent = nullptr);
    ~TfrmSmsAloneMainForm() override;

    bool AdminMode = false;
    TybTreeView* ContactTree = nullptr;
    std::unique_ptr<QObject> Broadcasts;
    QMenu* mnuTrayIcon = nullptr;
    QAction* miMainForm = nullptr;
    // ImageList1 (node kinds) and ImageList2 (check marks).
    QList<QIcon> ImageList1;
    QList<QIcon> ImageList2;

    // The menu item of a handler: N2 for N2Click.
    QAction* MenuAction(const QString& name) const;

    void FillContactTree();
    void SearchContactTree(const QString& text);
    void AddSmsGroupBranch();

    void HideToTray();
    void ShowFromTray();

    // Handlers.
    void btnSendClick();
    void btnSelectAllClick();
    void btnSelectNoneClick();
    void spdBtnSearchClick();
    void spdBtnAddClick();
    void ContactTreeDblClick(const QPoint& pos);
    void ContactTreeMouseMove(const QPoint& pos);
    void TrayIconMouseDown();
    void TrayIconDblClick();
    void miMainFormClick();
    void miExitClick();
    void N2Click();
    void miPayApplyClick();
    void miOperatorClick();
    void N5Click();
    void miBalanceQueryClick();
    void miAccFeeBillClick();
    void miContactorClick();
    void N13Click();
    void miImportExportClick();
    void N15Click();
    void N16Click();
    void N17Click();
    void N9Click();
    void miCalendarClick();
    void miPersonMoneyClick();
    void miBroadcastClick();
    void miUserGroupClick();
    void miInvestigateClick();
    void N25Click();
    void N4Click();
    void miChildAccountClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void buildMenu();
    void buildTrayMenu();
    void setupTrayIcon();
    void releaseTrayIcon();
    void WMQueryEndSession();
    void sendTo(const QStringList& names, const QStringList& mobiles);
    qint64 operId() const;

    std::unique_ptr<Ui::TfrmSmsAloneMainForm> ui_;
    TContactSource source_ = TContactSource::Relay();
    QMetaObject::Connection endSession_;
    bool closed_ = false;
};

// Runs the messenger as the main window until it closes.
void RunAloneMainForm();

}  // namespace yb
