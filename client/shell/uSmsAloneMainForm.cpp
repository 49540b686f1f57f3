/*
 * Builds the standalone SMS main window and the contact tree it shows. The free functions fill a
 * TybTreeView from a TContactSource: contact groups with their members (or only a count once a
 * group has more than 30), the ungrouped contacts, and the enabled SMS groups. Sending collects
 * the checked receivers and queries the members of groups that show only a count. The window
 * builds its menu from kMenu, hides admin-only entries, holds the tray icon's hooks while open,
 * and passes most commands to Windows() hooks or Cmd functions, refilling the tree after those
 * that change contacts. FormClose releases the tray icon; a window destroyed unclosed releases it
 * in the destructor.
 */
#include "client/shell/uSmsAloneMainForm.h"

#include "client/service/uSmsCom.h"
#include "client/shell/ybCommands.h"
#include "client/shell/ybDataModule.h"
#include "client/shell/ybWindows.h"
#include "platform/data/DBClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/MainWindowLoop.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TrayIcon.h"
#include "platform/ui/WebBrowser.h"
#include "platform/win/CommaText.h"
#include "platform/win/SysUtils.h"

#include "ui_uSmsAloneMainForm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QToolTip>
#include <QWindowStateChangeEvent>

namespace yb {

namespace {

// Groups with more members than this show only their count, and their members are queried only
// when the group is sent to.
constexpr int kMaxFilledMembers = 30;
const QString kSystemCaption = QStringLiteral("系统提示");

// Updates of the tree stay off exactly while a fill runs, also when it raises.
class TFillScope {
public:
    // The fill is ended in the destructor, so a query that raises halfway still turns updates back
    // on.
    explicit TFillScope(TybTreeView& tree) : tree_(tree) { tree_.BeginFill(); }
    ~TFillScope() { tree_.EndFill(); }
    TFillScope(const TFillScope&) = delete;
    TFillScope& operator=(const TFillScope&) = delete;

private:
    TybTreeView& tree_;
};

QString groupsSql(qint64 operId) {
    return QStringLiteral(" SELECT * FROM sms_ContactorGroup WHERE OperId=%1 ").arg(SqlInt(operId));
}

// Members of one group for this operator are joined through the link table; the count query and
// the members query share the same join and filter.
QString groupCountSql(int groupId, qint64 operId) {
    return QStringLiteral(
               " SELECT Count(c.Id) AS [Count] FROM sms_Contactor c  INNER JOIN "
               "sms_ContactorGroup_Link l ON c.Id=l.ContactorId  WHERE l.GroupId=%1 AND "
               "c.OperId=%2 ")
        .arg(SqlInt(groupId), SqlInt(operId));
}

QString groupMembersSql(int groupId, qint64 operId) {
    return QStringLiteral(
               " SELECT c.Id,c.FullName,c.Mobile FROM sms_Contactor c  INNER JOIN "
               "sms_ContactorGroup_Link l ON c.Id=l.ContactorId  WHERE l.GroupId=%1 AND "
               "c.OperId=%2 ")
        .arg(SqlInt(groupId), SqlInt(operId));
}

// Ungrouped contacts are this operator's contacts with no link row of this operator, found by a
// left join and a null check.
QString ungroupedCountSql(qint64 operId) {
    return QStringLiteral(
               " SELECT Count(1) AS [Count] FROM (select * from sms_Contactor where OperId = %1) "
               "c  Left Join (SELECT * FROM sms_ContactorGroup_Link WHERE OperId=%1) l On c.Id "
               "= l.ContactorId Where l.ContactorId Is Null")
        .arg(SqlInt(operId));
}

QString ungroupedMembersSql(qint64 operId) {
    return QStringLiteral(
               " SELECT c.Id,c.FullName,c.Mobile FROM (select * from sms_Contactor where OperId "
               "= %1) c  Left Join (SELECT * FROM sms_ContactorGroup_Link WHERE OperId=%1) l On "
               "c.Id = l.ContactorId Where l.ContactorId Is Null")
        .arg(SqlInt(operId));
}

// The search queries add a FullName Like filter with the pattern from SqlLike, and each count
// query pairs with the members query of the same filter.
QString searchGroupCountSql(int groupId, qint64 operId, const QString& pattern) {
    return QStringLiteral(
               " SELECT Count(c.Id) AS [Count] FROM sms_Contactor c  INNER JOIN "
               "sms_ContactorGroup_Link l ON c.Id=l.ContactorId  WHERE l.GroupId=%1 AND "
               "c.OperId=%2 AND c.FullName Like %3")
        .arg(SqlInt(groupId), SqlInt(operId), pattern);
}

QString searchGroupMembersSql(int groupId, qint64 operId, const QString& pattern) {
    return QStringLiteral(
               " SELECT c.Id,c.FullName,c.Mobile FROM sms_Contactor c  INNER JOIN "
               "sms_ContactorGroup_Link l ON c.Id=l.ContactorId  WHERE l.GroupId=%1 AND "
               "c.OperId=%2 AND c.FullName Like %3")
        .arg(SqlInt(groupId), SqlInt(operId), pattern);
}

QString searchUngroupedCountSql(qint64 operId, const QString& pattern) {
    return QStringLiteral(
               " SELECT Count(1) AS [Count] FROM (select * from sms_Contactor where OperId = %1 "
               "and FullName Like %2) c  Left Join (SELECT * FROM sms_ContactorGroup_Link WHERE "
               "OperId=%1) l On c.Id = l.ContactorId Where l.ContactorId Is Null")
        .arg(SqlInt(operId), pattern);
}

QString searchUngroupedMembersSql(qint64 operId, const QString& pattern) {
    return QStringLiteral(
               " SELECT c.Id,c.FullName,c.Mobile FROM (select * from sms_Contactor where OperId "
               "= %1 and FullName Like %2) c  Left Join (SELECT * FROM sms_ContactorGroup_Link "
               "WHERE OperId=%1) l On c.Id = l.ContactorId Where l.ContactorId Is Null")
        .arg(SqlInt(operId), pattern);
}

// Picks the member query for a group whose members were not loaded. With a search text it uses the
// filtered query for the ungrouped node or for a group. Without one it uses all ungrouped contacts
// or all members of the group.
QString unfilledMembersSql(const TybContactorGroupNode& group, qint64 operId) {
    if (!group.SearchText.isEmpty()) {
        const QString pattern = SqlLike(group.SearchText);
        return group.Id == TybContactorGroupNode::kUngroupedId
                   ? searchUngroupedMembersSql(operId, pattern)
                   : searchGroupMembersSql(group.Id, operId, pattern);
    }
    if (group.Id == TybContactorGroupNode::kUngroupedId)
        return QStringLiteral(
                   " SELECT c.Id,c.FullName,c.Mobile FROM (SELECT * from sms_Contactor where "
                   "OperId = %1) c Left Join (SELECT * FROM sms_ContactorGroup_Link WHERE OperId = "
                   "%1) l On c.Id = l.ContactorId  Where l.ContactorId Is Null")
            .arg(SqlInt(operId));
    return groupMembersSql(group.Id, operId);
}

// Each count query must give exactly one row, and any other row count raises EAssertionFailed; the
// count is read from the first field.
int countOf(const TContactSource& source, const QString& sql) {
    TClientDataSet data;
    source.Open(sql, data);
    if (data.RecordCount() != 1)
        throw EAssertionFailed(QStringLiteral("Assertion failed: the count query gave %1 rows")
                                   .arg(data.RecordCount()));
    data.First();
    return data.Field(0).AsInteger();
}

// The node of the ungrouped contacts, or the members of an existing group, from the count.
void fillFromCount(TybTreeView& tree, const TContactSource& source, int count,
                   const QString& membersSql, TybContactorGroupNode*& node) {
    // A null node is created only when there are contacts, so the branches below always have a
    // node when count is above 0.
    if (count > 0 && !node) {
        node = new TybContactorGroupNode(tree, TybContactorGroupNode::kUngroupedId,
                                         QStringLiteral("其他联系人"));
        tree.AddTopNode(node);
    }
    // With a count of 45 the node stores 45 as MemberCount and gets no children; 12 adds 12
    // contact nodes; 0 deletes the node.
    if (count > kMaxFilledMembers) {
        node->MemberCount = count;
        node->EndUpdate();
    } else if (count > 0) {
        TClientDataSet members;
        source.Open(membersSql, members);
        for (members.First(); !members.Eof(); members.Next()) {
            tree.AddChildNode(new TybContactorNode(tree, members.FieldByName(u"Id").AsInteger(),
                                                   members.FieldByName(u"FullName").AsString(),
                                                   members.FieldByName(u"Mobile").AsString()),
                              node);
        }
        node->EndUpdate();
    } else if (node) {
        delete node;
        node = nullptr;
    }
}

// The contact groups, each added and filled by `fill`; the first that stays is expanded.
void fillGroups(TybTreeView& tree, const TContactSource& source, qint64 operId,
                const std::function<void(TybContactorGroupNode*&)>& fill) {
    TClientDataSet groups;
    source.Open(groupsSql(operId), groups);
    bool expanded = false;
    for (groups.First(); !groups.Eof(); groups.Next()) {
        TybContactorGroupNode* node = nullptr;
        const int id = groups.FieldByName(u"Id").AsInteger();
        const QString name = groups.FieldByName(u"FullName").AsString();
        // fill gets the node by reference and may delete it and set it to null, so only groups
        // that stay can be expanded, and the first of them is.
        fill(node = new TybContactorGroupNode(tree, id, name));
        if (node && !expanded) {
            node->setExpanded(true);
            expanded = true;
        }
    }
}

// Duplicates are judged by mobile only: for two contacts sharing one mobile, the first name seen
// is kept.
void appendOnce(QStringList& names, QStringList& mobiles, QSet<QString>& seen, const QString& name,
                const QString& mobile) {
    if (seen.contains(mobile)) return;
    seen.insert(mobile);
    names.append(name);
    mobiles.append(mobile);
}

// Each icon is a 16×16 transparent pixmap drawn with antialiasing by the given painter function.
QIcon drawIcon(const std::function<void(QPainter&)>& paint) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    painter.end();
    return {pixmap};
}

// The check marks: unchecked, checked, partly checked, and the SMS groups' mark.
QList<QIcon> checkImages() {
    const auto box = [](QPainter& p) {
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setBrush(Qt::white);
        p.drawRect(2, 2, 11, 11);
    };
    return {drawIcon(box), drawIcon([&](QPainter& p) {
                box(p);
                p.setPen(QPen(QColor(0x10, 0x70, 0x10), 2));
                p.drawPolyline(QPolygon({QPoint(4, 8), QPoint(7, 11), QPoint(12, 4)}));
            }),
            drawIcon([&](QPainter& p) {
                box(p);
                p.fillRect(5, 5, 6, 6, QColor(0x10, 0x70, 0x10));
            }),
            drawIcon([](QPainter& p) {
                p.setPen(QPen(QColor(0x20, 0x50, 0xa0), 2));
                p.drawLine(8, 4, 8, 14);
                p.drawArc(3, 1, 10, 8, 0, 180 * 16);
            })};
}

// The kinds: none, contact, contact group, SMS group.
QList<QIcon> kindImages() {
    return {QIcon(), drawIcon([](QPainter& p) {
                p.setBrush(QColor(0x3a, 0x7b, 0xd5));
                p.setPen(Qt::NoPen);
                p.drawEllipse(5, 1, 6, 6);
                p.drawRoundedRect(3, 8, 10, 7, 3, 3);
            }),
            drawIcon([](QPainter& p) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0xe0, 0xa0, 0x30));
                p.drawRoundedRect(1, 4, 14, 10, 2, 2);
                p.drawRect(1, 2, 6, 3);
            }),
            drawIcon([](QPainter& p) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0x30, 0x90, 0x60));
                p.drawEllipse(1, 5, 6, 6);
                p.drawEllipse(9, 5, 6, 6);
                p.drawRect(4, 12, 8, 3);
            })};
}

}  // namespace

// ---- Filling the tree ----

TContactSource TContactSource::Relay() {
    // The relay source runs its SQL through OpenSql and gets the SMS groups through UserGroupInfo.
    return {[](const QString& sql, TClientDataSet& data) { OpenSql(sql, data); },
            [](QVariant& data, QString& lastError) { return UserGroupInfo(data, lastError); }};
}

// Surrounding blanks are dropped, so " 42 " gives 42, while "4a" raises EConvertError quoting the
// untrimmed text.
qint64 OperatorIdValue(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

void FillGroupNode(TybTreeView& tree, const TContactSource& source, const QString& countSql,
                   const QString& membersSql, TybContactorGroupNode*& node) {
    fillFromCount(tree, source, countOf(source, countSql), membersSql, node);
}

// The tree is cleared and refilled with updates held off by the scope until the end, also when a
// query raises.
void FillContactTree(TybTreeView& tree, const TContactSource& source, qint64 operId) {
    const TFillScope scope(tree);
    tree.clear();
    fillGroups(tree, source, operId, [&](TybContactorGroupNode*& node) {
        // Here the group joins the tree before its count is known, and fillFromCount deletes it
        // again when the count is 0.
        tree.AddTopNode(node);
        FillGroupNode(tree, source, groupCountSql(node->Id, operId),
                      groupMembersSql(node->Id, operId), node);
    });
    TybContactorGroupNode* ungrouped = nullptr;
    FillGroupNode(tree, source, ungroupedCountSql(operId), ungroupedMembersSql(operId), ungrouped);
    AddSmsGroupBranch(tree, source);
}

void SearchContactTree(TybTreeView& tree, const TContactSource& source, qint64 operId,
                       const QString& text) {
    const QString pattern = SqlLike(text);
    const TFillScope scope(tree);
    tree.clear();
    fillGroups(tree, source, operId, [&](TybContactorGroupNode*& node) {
        // In search mode the node is held by candidate and joins the tree only when it has
        // matches. A count of 0 lets candidate delete it before it is ever added, and the null
        // node keeps fillGroups from expanding it.
        std::unique_ptr<TybContactorGroupNode> candidate(std::exchange(node, nullptr));
        const int count = countOf(source, searchGroupCountSql(candidate->Id, operId, pattern));
        if (count <= 0) return;
        node = candidate.release();
        tree.AddTopNode(node);
        fillFromCount(tree, source, count, searchGroupMembersSql(node->Id, operId, pattern), node);
    });
    TybContactorGroupNode* ungrouped = nullptr;
    FillGroupNode(tree, source, searchUngroupedCountSql(operId, pattern),
                  searchUngroupedMembersSql(operId, pattern), ungrouped);
    // Checking a group that shows only its count sends to its matches, not the whole group.
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        // The ungrouped node is a top-level group too, so it gets the text when it shows only its
        // count, and unfilledMembersSql then picks the filtered query.
        if (auto* group = dynamic_cast<TybContactorGroupNode*>(tree.topLevelItem(i));
            group && !group->IsFilled())
            group->SearchText = text;
    }
    AddSmsGroupBranch(tree, source);
}

void AddSmsGroupBranch(TybTreeView& tree, const TContactSource& source) {
    QVariant data;
    QString lastError;
    // Without group info no branch is added; with info but an inactive data set, the branch stays
    // empty.
    if (!source.GroupInfo(data, lastError)) return;
    auto* branch = new TybSmsGroupsNode(tree, QStringLiteral("电网"));
    tree.AddTopNode(branch);
    TClientDataSet groups;
    groups.SetData(data);
    if (!groups.Active()) return;
    for (groups.First(); !groups.Eof(); groups.Next()) {
        // Disabled SMS groups are left out.
        if (!groups.FieldByName(u"Enabled").AsBoolean()) continue;
        tree.AddChildNode(new TybSmsGroupNode(tree, groups.FieldByName(u"Id").AsInteger(),
                                              groups.FieldByName(u"SPCode").AsString(),
                                              groups.FieldByName(u"GroupName").AsString()),
                          branch);
    }
}

// Both lists are cleared first, then filled in tree order without repeating a mobile. A checked
// contact gives its own name and mobile. A checked group that shows only its count adds all its
// members from the database. Filled groups are skipped here, because their checked children are
// visited as contacts.
void CollectCheckedReceivers(const TybTreeView& tree, const TContactSource& source, qint64 operId,
                             QStringList& names, QStringList& mobiles) {
    names.clear();
    mobiles.clear();
    QSet<QString> seen;
    for (TybTreeNode* node : TreeNodes(tree)) {
        if (auto* contact = dynamic_cast<TybContactorNode*>(node)) {
            if (contact->GetChecked())
                appendOnce(names, mobiles, seen, contact->FullName, contact->Mobile);
        } else if (auto* group = dynamic_cast<TybContactorGroupNode*>(node)) {
            if (group->IsFilled() || !group->GetChecked()) continue;
            TClientDataSet members;
            source.Open(unfilledMembersSql(*group, operId), members);
            for (members.First(); !members.Eof(); members.Next())
                appendOnce(names, mobiles, seen, members.FieldByName(u"FullName").AsString(),
                           members.FieldByName(u"Mobile").AsString());
        }
    }
}

void CheckAllGroups(TybTreeView& tree, bool checked) {
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        // Only top-level contact groups are set; other top-level nodes fail the cast and are
        // skipped.
        auto* group = dynamic_cast<TybContactorGroupNode*>(tree.topLevelItem(i));
        if (!group) continue;
        group->SetChecked(checked);
        // The caption follows the new marks.
        group->UpdateDisplay();
    }
    // The viewport is repainted once, after all the marks have changed.
    tree.viewport()->update();
}

// ---- Size and place ----

bool MessengerCanResize(int width, int height) {
    // Height has only a lower bound; width must lie between the minimum and the maximum, both
    // inclusive.
    return height >= kMessengerMinHeight && width >= kMessengerMinWidth &&
           width <= kMessengerMaxWidth;
}

QPoint MessengerPlacement(const QSize& screen, const QSize& window) {
    // The window goes to the top right, 8 pixels from the right edge and 4 from the top: a
    // 1920×1080 screen and a 300×600 window give (1612, 4).
    return {screen.width() - window.width() - 8, 4};
}

// ---- The window ----

namespace {

using THandler = void (TfrmSmsAloneMainForm::*)();

// The main menu: menu caption, item caption ("-" a separator), handler name, admin only.
struct TMenuEntry {
    const char16_t* Menu;
    const char16_t* Caption;
    const char* Name;
    THandler Handler;
    bool AdminOnly;
};

using F = TfrmSmsAloneMainForm;
// Entries of one menu must stay together, because buildMenu opens a new menu whenever the caption
// changes. Every AdminOnly entry needs a Name, since FormCreate finds its action by object name.
const TMenuEntry kMenu[] = {
    {u"帐号", u"修改密码", "N2", &F::N2Click, false},
    {u"帐号", u"帐号充值", "miPayApply", &F::miPayApplyClick, true},
    {u"帐号", u"操作员管理", "miOperator", &F::miOperatorClick, true},
    {u"帐号", u"短信可使用条数", "N5", &F::N5Click, false},
    {u"帐号", u"剩余短信条数查询", "miBalanceQuery", &F::miBalanceQueryClick, false},
    {u"帐号", u"帐户消费详情", "miAccFeeBill", &F::miAccFeeBillClick, true},
    {u"帐号", u"-", "N7", nullptr, true},
    {u"帐号", u"退出", "miExit", &F::miExitClick, false},
    {u"通讯录", u"通讯录", "miContactor", &F::miContactorClick, false},
    {u"通讯录", u"分组管理", "N13", &F::N13Click, false},
    {u"通讯录", u"导入导出", "miImportExport", &F::miImportExportClick, false},
    {u"短信服务", u"发送短信", "N15", &F::N15Click, false},
    {u"短信服务", u"短信模板", "N16", &F::N16Click, false},
    {u"短信服务", u"短信签名", "N17", &F::N17Click, false},
    {u"短信服务", u"清空历史记录", "N9", &F::N9Click, false},
    {u"短信应用", u"日程管理", "miCalendar", &F::miCalendarClick, false},
    {u"短信应用", u"短信钱包", "miPersonMoney", &F::miPersonMoneyClick, false},
    {u"短信应用", u"广播", "miBroadcast", &F::miBroadcastClick, true},
    {u"短信应用", u"电网", "miUserGroup", &F::miUserGroupClick, false},
    {u"短信应用", u"短信调查", "miInvestigate", &F::miInvestigateClick, false},
    {u"帮助", u"快速上手", "N25", &F::N25Click, false},
    {u"帮助", u"在线帮助", "N4", &F::N4Click, false},
    {u"帮助", u"客户报备", "miChildAccount", &F::miChildAccountClick, false},
};

// A missing hook is skipped without a message: the slot is called only when it is set.
template <class Slot, class... Args>
void Open(const Slot& slot, Args&&... args) {
    if (slot) slot(std::forward<Args>(args)...);
}

void systemBox(const QString& text) {
    ShowMessageBox({kSystemCaption, text, TMsgIcon::Information, TMsgButtons::Ok});
}

}  // namespace

TfrmSmsAloneMainForm::TfrmSmsAloneMainForm(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TfrmSmsAloneMainForm>()) {
    ui_->setupUi(this);
    // Enter presses a focused button here too, as in the dialogs.
    UseDialogKeys(*this);
    buildMenu();
    buildTrayMenu();
    // ImageList1 holds the kind icons and ImageList2 the check marks; FormCreate gives the check
    // marks to the tree as images and the kinds as state images.
    ImageList1 = kindImages();
    ImageList2 = checkImages();
    connect(ui_->btnSend, &QPushButton::clicked, this, Guarded([this] { btnSendClick(); }));
    connect(ui_->btnSelectAll, &QPushButton::clicked, this,
            Guarded([this] { btnSelectAllClick(); }));
    connect(ui_->btnSelectNone, &QPushButton::clicked, this,
            Guarded([this] { btnSelectNoneClick(); }));
    connect(ui_->spdBtnSearch, &QToolButton::clicked, this,
            Guarded([this] { spdBtnSearchClick(); }));
    connect(ui_->spdBtnAdd, &QToolButton::clicked, this, Guarded([this] { spdBtnAddClick(); }));
    // Enter in the search box clicks the search button.
    connect(ui_->edtSearch, &QLineEdit::returnPressed, ui_->spdBtnSearch, &QToolButton::click);
    // The speed buttons share the menu handlers, so both paths act alike.
    const std::pair<QToolButton*, THandler> speedButtons[] = {
        {ui_->btnCalendar, &F::miCalendarClick},   {ui_->btnPersonMoney, &F::miPersonMoneyClick},
        {ui_->btnBroadcast, &F::miBroadcastClick}, {ui_->btnUserGroup, &F::miUserGroupClick},
        {ui_->btnContactor, &F::miContactorClick},
    };
    for (const auto& [button, handler] : speedButtons)
        connect(button, &QToolButton::clicked, this,
                Guarded([this, handler = handler] { (this->*handler)(); }));
    // The tree is created here so that FormCreate can lay it out, hook its viewport and fill it.
    ContactTree = new TybTreeView(ui_->pnlTreeView);
    ContactTree->setObjectName(QStringLiteral("ContactTree"));
    // A failing step of the creation is reported; the window still comes up.
    RunGuarded([this] { FormCreate(); });
}

TfrmSmsAloneMainForm::~TfrmSmsAloneMainForm() {
    // A window that goes without closing leaves the shared tray icon as well.
    if (!closed_) releaseTrayIcon();
}

void TfrmSmsAloneMainForm::buildMenu() {
    QMenu* menu = nullptr;
    QString menuCaption;
    for (const TMenuEntry& entry : kMenu) {
        const QString caption = QString::fromUtf16(entry.Menu);
        // A new menu starts when the caption differs from the previous entry's, so a caption that
        // comes back after another one starts a second menu of that name.
        if (!menu || caption != menuCaption) {
            menu = menuBar()->addMenu(caption);
            menuCaption = caption;
        }
        QAction* action = nullptr;
        // Separators get no handler but still get an object name, so FormCreate can hide the
        // admin-only one.
        if (QStringView(entry.Caption) == u"-") {
            action = menu->addSeparator();
        } else {
            action = menu->addAction(QString::fromUtf16(entry.Caption));
            connect(action, &QAction::triggered, this,
                    Guarded([this, handler = entry.Handler] { (this->*handler)(); }));
        }
        // MenuAction looks actions up by this object name.
        action->setObjectName(QString::fromLatin1(entry.Name));
    }
}

void TfrmSmsAloneMainForm::buildTrayMenu() {
    mnuTrayIcon = new QMenu(this);
    mnuTrayIcon->setObjectName(QStringLiteral("mnuTrayIcon"));
    miMainForm = mnuTrayIcon->addAction(QStringLiteral("隐藏主界面"));
    miMainForm->setObjectName(QStringLiteral("miMainForm"));
    connect(miMainForm, &QAction::triggered, this, Guarded([this] { miMainFormClick(); }));
    mnuTrayIcon->addSeparator();
    QAction* exit = mnuTrayIcon->addAction(QStringLiteral("退出"));
    exit->setObjectName(QStringLiteral("miTrayExit"));
    connect(exit, &QAction::triggered, this, Guarded([this] { miExitClick(); }));
}

// Searches all children by object name and gives null when none matches.
QAction* TfrmSmsAloneMainForm::MenuAction(const QString& name) const {
    return findChild<QAction*>(name);
}

// The id is read again on each call, so a non-numeric operator id raises on every tree fill and
// every send.
qint64 TfrmSmsAloneMainForm::operId() const {
    return OperatorIdValue(GetClientAppInfo().OperatorId());
}

void TfrmSmsAloneMainForm::FormCreate() {
    Application().SetTitle(windowTitle());
    TybClientAppInfo& info = GetClientAppInfo();
    AdminMode = OperatorIsAdmin(info.OperatorAccount());
    // Placement uses the primary screen only; without one, the window stays where it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(MessengerPlacement(screen->geometry().size(), size()));
    // Admin-only entries, the separator included, show only in admin mode.
    for (const TMenuEntry& entry : kMenu)
        if (entry.AdminOnly) MenuAction(QString::fromLatin1(entry.Name))->setVisible(AdminMode);
    ui_->btnBroadcast->setVisible(AdminMode);

    ui_->pnlTreeView->layout()->addWidget(ContactTree);
    ContactTree->SetImages(ImageList2);
    ContactTree->SetStateImages(ImageList1);
    // These indexes follow the order of checkImages.
    ContactTree->CheckedImageIndex = 1;
    ContactTree->UncheckedImageIndex = 0;
    ContactTree->PartialImageIndex = 2;
    ContactTree->setMouseTracking(true);
    // Double clicks and mouse moves on the tree reach eventFilter through the viewport.
    ContactTree->viewport()->installEventFilter(this);
    ContactTree->setFocus();

    setupTrayIcon();
    // FormCreate runs as one guarded step, so a fill that raises skips the browser setup, the
    // poller and the session hook below.
    FillContactTree();
    ui_->WebBroadcast->Navigate(QStringLiteral("about:blank"));
    ui_->WebBroadcast->SetZoom(0);
    // The poller exists only when the hook is set, and FormClose destroys it.
    if (const auto& create = Windows().CreateBroadcastPoller)
        Broadcasts = create(ui_->WebBroadcast);
    // The desktop session is ending: the tray icon leaves the notification area.
    endSession_ = connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
                          Guarded([this](QSessionManager&) { WMQueryEndSession(); }));
}

void TfrmSmsAloneMainForm::setupTrayIcon() {
    TTrayIcon& icon = GetTrayIcon();
    icon.SetIcons(GetCommonModule().imlTrayIcon);
    icon.SetIconIndex(0);
    icon.SetInterval(500);
    icon.SetEnabled(true);
    icon.SetPopupMenu(mnuTrayIcon);
    // The hint is set only while the icon does not animate.
    if (!icon.Animate()) icon.SetHint(windowTitle());
    icon.OnMouseDown = Guarded([this] { TrayIconMouseDown(); });
    icon.OnDblClick = Guarded([this] { TrayIconDblClick(); });
}

// The icon leaves the notification area with the window: the host may run on, and an icon
// left there would answer no click.
void TfrmSmsAloneMainForm::releaseTrayIcon() {
    TTrayIcon& icon = GetTrayIcon();
    // The popup menu is cleared only while it is still this window's, so a menu set by other code
    // stays.
    if (icon.PopupMenu() == mnuTrayIcon) icon.SetPopupMenu(nullptr);
    icon.OnMouseDown = nullptr;
    icon.OnDblClick = nullptr;
    icon.SetEnabled(false);
}

void TfrmSmsAloneMainForm::WMQueryEndSession() {
    // Only the icon is removed; the window itself stays.
    GetTrayIcon().Remove();
}

void TfrmSmsAloneMainForm::FormClose() {
    // closed_ is set first, so neither closeEvent nor the destructor releases the tray icon a
    // second time.
    closed_ = true;
    // After the close, the session-end handler no longer runs.
    disconnect(endSession_);
    releaseTrayIcon();
    // The poller goes also when the log can't be saved.
    const std::unique_ptr<QObject> broadcasts = std::move(Broadcasts);
    Open(Windows().SaveSmsLog);
}

void TfrmSmsAloneMainForm::closeEvent(QCloseEvent* event) {
    // FormClose runs once, and the close is accepted even when FormClose raises, because
    // RunGuarded reports the error and returns.
    if (!closed_) RunGuarded([this] { FormClose(); });
    event->accept();
}

void TfrmSmsAloneMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    // The window never stays maximised, and minimised only without a tray icon to bring it
    // back: then it is an ordinary minimised window. Otherwise it hides into the tray or
    // shows, once the state change (and a show that goes with it) is done.
    const Qt::WindowStates state = windowState();
    // Going into the tray needs both a minimised state and a shown tray icon.
    const bool intoTray = (state & Qt::WindowMinimized) && GetTrayIcon().Shown();
    if (!intoTray && !(state & Qt::WindowMaximized)) return;
    // The call is queued so it runs after Qt has finished the state change. Minimised with a shown
    // tray icon: both state bits are cleared and the window hides. Maximised and not minimised:
    // ShowFromTray drops the maximised bit. Minimised and maximised without a tray icon: only the
    // minimised bit is kept.
    QMetaObject::invokeMethod(
        this, Guarded([this, intoTray] {
            if (intoTray) {
                setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
                HideToTray();
            } else if (isMinimized()) {
                setWindowState(windowState() & ~Qt::WindowMaximized);
            } else {
                ShowFromTray();
            }
        }),
        Qt::QueuedConnection);
}

bool TfrmSmsAloneMainForm::eventFilter(QObject* watched, QEvent* event) {
    // The filter only watches; every event is passed on unchanged afterwards.
    if (ContactTree && watched == ContactTree->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            // Each handler runs guarded, so a raise in it is reported without leaving the filter.
            RunGuarded([&] { ContactTreeDblClick(pos); });
        } else if (event->type() == QEvent::MouseMove) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            RunGuarded([&] { ContactTreeMouseMove(pos); });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// These members forward to the free functions with this window's source and the current operator
// id.
void TfrmSmsAloneMainForm::FillContactTree() {
    yb::FillContactTree(*ContactTree, source_, operId());
}

void TfrmSmsAloneMainForm::SearchContactTree(const QString& text) {
    yb::SearchContactTree(*ContactTree, source_, operId(), text);
}

void TfrmSmsAloneMainForm::AddSmsGroupBranch() {
    yb::AddSmsGroupBranch(*ContactTree, source_);
}

void TfrmSmsAloneMainForm::HideToTray() {
    hide();
    // The tray menu item's text always offers the opposite of the window's current state.
    miMainForm->setText(QStringLiteral("显示主界面"));
}

void TfrmSmsAloneMainForm::ShowFromTray() {
    show();
    miMainForm->setText(QStringLiteral("隐藏主界面"));
    // Minimised and maximised are cleared after the show, so a window brought back from the tray
    // returns in its normal state.
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    activateWindow();
}

void TfrmSmsAloneMainForm::sendTo(const QStringList& names, const QStringList& mobiles) {
    // Names and mobiles go as comma text in matching order.
    Open(Windows().ShowSmsSendFormTo, GetCommaText(mobiles), QString(), QString(), true,
         GetCommaText(names));
}

void TfrmSmsAloneMainForm::btnSendClick() {
    QStringList names;
    QStringList mobiles;
    CollectCheckedReceivers(*ContactTree, source_, operId(), names, mobiles);
    sendTo(names, mobiles);
}

void TfrmSmsAloneMainForm::btnSelectAllClick() {
    CheckAllGroups(*ContactTree, true);
}

void TfrmSmsAloneMainForm::btnSelectNoneClick() {
    CheckAllGroups(*ContactTree, false);
}

void TfrmSmsAloneMainForm::spdBtnSearchClick() {
    SearchContactTree(ui_->edtSearch->text().trimmed());
}

void TfrmSmsAloneMainForm::spdBtnAddClick() {
    const auto& show = Windows().ShowNewContactorForm;
    // The tree is refilled only when the new-contact form reports true.
    if (show && show()) FillContactTree();
}

void TfrmSmsAloneMainForm::ContactTreeDblClick(const QPoint& pos) {
    TybTreeNode* node = ContactTree->NodeAt(pos);
    // Only a double click on the node's label acts; clicks on the check mark or on blank space are
    // ignored.
    if (!node || !ContactTree->LabelRect(*node).contains(pos)) return;
    if (auto* contact = dynamic_cast<TybContactorNode*>(node)) {
        // The name as one quoted item of comma text: blanks, commas and quotes stay inside it.
        Open(Windows().ShowSmsSendFormTo, contact->Mobile, QString(), QString(), true,
             CommaTextItem(contact->FullName, true));
    } else if (auto* group = dynamic_cast<TybContactorGroupNode*>(node)) {
        QStringList names;
        QStringList mobiles;
        // A filled group sends to its loaded contact children. A group that shows only its count
        // opens the contact picker on that group, and a cancelled picker ends the handler here.
        if (group->IsFilled()) {
            for (int i = 0; i < group->childCount(); ++i) {
                if (auto* member = dynamic_cast<TybContactorNode*>(group->child(i))) {
                    names.append(member->FullName);
                    mobiles.append(member->Mobile);
                }
            }
        } else {
            const auto& select = Windows().SelectContactors;
            TSmsRec2 picked;
            if (!select || !select(picked, group->Id, true, 0)) return;
            for (const TSmsRec& rec : picked.Items) {
                names.append(rec.Name);
                mobiles.append(rec.Mobile);
            }
        }
        // Nothing opens when the group gave no mobile.
        if (!mobiles.isEmpty()) sendTo(names, mobiles);
    } else if (auto* smsGroup = dynamic_cast<TybSmsGroupNode*>(node)) {
        // The SMS group's id goes as text in the first argument, with its code and name after it.
        Open(Windows().ShowSmsGroupSendForm, QString::number(smsGroup->Id), QString(),
             smsGroup->SpCode, true, smsGroup->GroupName);
    }
}

void TfrmSmsAloneMainForm::ContactTreeMouseMove(const QPoint& pos) {
    TybTreeNode* node = ContactTree->NodeAt(pos);
    QString hint;
    // Hints are shown only for contacts (their mobile) and SMS groups (their code); other nodes
    // keep the last hint.
    if (auto* contact = dynamic_cast<TybContactorNode*>(node))
        hint = contact->Mobile;
    else if (auto* smsGroup = dynamic_cast<TybSmsGroupNode*>(node))
        hint = smsGroup->SpCode;
    else
        return;
    // When the hint is the same nothing is done, so the shown tip does not flicker.
    if (ContactTree->toolTip() == hint) return;
    // The hint is taken down so that the new one shows.
    QToolTip::hideText();
    ContactTree->setToolTip(hint);
}

void TfrmSmsAloneMainForm::TrayIconMouseDown() {
    // Acts only while the icon animates. It then opens the pickup when PendingPickup gives a
    // non-zero count; a missing PendingPickup counts as 0.
    if (!GetTrayIcon().Animate()) return;
    const TybWindows& windows = Windows();
    const int pending = windows.PendingPickup ? windows.PendingPickup() : 0;
    if (pending != 0) Open(windows.PickupReceivedSms, pending);
}

void TfrmSmsAloneMainForm::TrayIconDblClick() {
    miMainFormClick();
}

void TfrmSmsAloneMainForm::miMainFormClick() {
    // The state is toggled by visibility.
    if (isVisible())
        HideToTray();
    else
        ShowFromTray();
}

void TfrmSmsAloneMainForm::miExitClick() {
    // close() leads to closeEvent, which runs FormClose.
    close();
}

void TfrmSmsAloneMainForm::N2Click() {
    // Admins change the account password through the command, while operators get their own form.
    if (AdminMode)
        CmdChangePassword();
    else
        Open(Windows().ShowOperChangePasswordForm);
}

void TfrmSmsAloneMainForm::miPayApplyClick() {
    CmdPayApply();
}

void TfrmSmsAloneMainForm::miOperatorClick() {
    Open(Windows().ShowOperatorManager);
}

void TfrmSmsAloneMainForm::N5Click() {
    Open(Windows().ShowOperRemainingForm);
}

void TfrmSmsAloneMainForm::miBalanceQueryClick() {
    CmdBalanceQuery();
}

void TfrmSmsAloneMainForm::miAccFeeBillClick() {
    CmdFeeBill();
}

void TfrmSmsAloneMainForm::miContactorClick() {
    Open(Windows().ShowContactorManager);
    // The tree is refilled whatever the manager did, since it gives no result to check.
    FillContactTree();
}

void TfrmSmsAloneMainForm::N13Click() {
    Open(Windows().ShowContactorGroupManager);
    FillContactTree();
}

void TfrmSmsAloneMainForm::miImportExportClick() {
    const auto& wizard = Windows().ShowImportExportWizard;
    // The tree is refilled only when the wizard reports true.
    if (wizard && wizard()) FillContactTree();
}

void TfrmSmsAloneMainForm::N15Click() {
    CmdSend();
}

void TfrmSmsAloneMainForm::N16Click() {
    CmdTemplates();
}

void TfrmSmsAloneMainForm::N17Click() {
    CmdSigns();
}

void TfrmSmsAloneMainForm::N9Click() {
    // History is deleted only after Yes, and the box that follows reports success or failure.
    if (ShowMessageBox({kSystemCaption, QStringLiteral("即将清空历史记录，您是否继续？"),
                        TMsgIcon::Question, TMsgButtons::YesNo}) != IDYES)
        return;
    systemBox(DeleteOperatorLogs() ? QStringLiteral("清空历史记录成功！")
                                   : QStringLiteral("清空历史记录失败，请稍后再试！"));
}

void TfrmSmsAloneMainForm::miCalendarClick() {
    // Pending events are handled before the window opens.
    Application().ProcessMessages();
    ShowScheduleTabs();
}

void TfrmSmsAloneMainForm::miPersonMoneyClick() {
    Application().ProcessMessages();
    ShowPersonMoneyTabs();
}

void TfrmSmsAloneMainForm::miBroadcastClick() {
    Application().ProcessMessages();
    CmdBroadcasts();
}

void TfrmSmsAloneMainForm::miUserGroupClick() {
    Application().ProcessMessages();
    ShowSmsGroupConsole();
    // The tree, with its SMS group branch, is refilled after the console closes.
    FillContactTree();
}

void TfrmSmsAloneMainForm::miInvestigateClick() {
    Application().ProcessMessages();
    CmdInvestigates();
}

void TfrmSmsAloneMainForm::N25Click() {
    CmdQuickStart();
}

void TfrmSmsAloneMainForm::N4Click() {
    OpenOnlineHelp();
}

void TfrmSmsAloneMainForm::miChildAccountClick() {
    CmdChildAccounts();
}

void RunAloneMainForm() {
    // The window takes the application window as its parent and runs through ExecMainWindow, which
    // takes it over.
    ExecMainWindow(std::make_unique<TfrmSmsAloneMainForm>(Application().Window()));
}

}  // namespace yb
