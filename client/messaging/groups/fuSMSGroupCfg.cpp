/*
 * Runs the SMS-group console: groups_ holds the shared group list, group_ the selected group, and
 * editer_ a member editor for it, and the group's members are mirrored into a grid. Every
 * selection, whether from code through FillGroupList or from the user through the combo, goes
 * through SelectGroup. SelectGroup clears the grid, syncs the name-send box and the enable
 * caption, refills the members and makes a new editor. Each member change ends in a grid refill
 * through a Finally guard, also when the call raises. Applying for a group rebuilds the list, so
 * the current handles are dropped before the combo is refilled.
 */
#include "client/messaging/groups/fuSMSGroupCfg.h"

#include "client/messaging/groups/fuHistoryMessage.h"
#include "client/messaging/groups/uSMSGroupApply.h"
#include "client/messaging/send/uSmsSend.h"
#include "client/service/uInfoBox.h"
#include "client/service/uSmsCom.h"
#include "client/shell/ybWindows.h"
#include "platform/ui/Screen.h"
#include "platform/win/Finally.h"
#include "platform/win/SysUtils.h"

#include "ui_fuSMSGroupCfg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace yb {

// ---- Texts ----

QString GroupNoticeCounterText(const QString& content) {
    // The count is taken on the trimmed text, so leading and trailing blanks never count.
    const int n = SmsTextLength(Trim(content));
    if (n > kGroupNoticeSingleLength) {
        // Ceiling division into parts: e.g. 120 characters give (120 + 54) / 55 = 3 parts.
        const int parts = (n + kGroupNoticePartLength - 1) / kGroupNoticePartLength;
        return QStringLiteral("录入短信：字数 %1/%2，条数 %3 (%4字/条)")
            .arg(n)
            .arg(kGroupNoticeMaxLength)
            .arg(parts)
            .arg(kGroupNoticePartLength);
    }
    return QStringLiteral("录入短信：字数 %1/%2，条数 %3")
        .arg(n)
        .arg(kGroupNoticeMaxLength)
        .arg(n > 0 ? 1 : 0);
}

QString CheckGroupNotice(const QString& content) {
    const QString text = Trim(content);
    if (text.isEmpty()) throw EYbException(QStringLiteral("短信内容为空,不能发送"));
    // Exactly kGroupNoticeMaxLength characters pass; the limit uses the same SmsTextLength count
    // as the counter.
    if (SmsTextLength(text) > kGroupNoticeMaxLength)
        throw EYbException(
            QStringLiteral("短信内容超过%1字，不能发送！").arg(kGroupNoticeMaxLength));
    // The trimmed text is returned, so the notice sent is the one that was counted.
    return text;
}

QString GroupWelcomeText(const QString& groupName) {
    return QStringLiteral("您已经加入了“%1”电网，以后您可以发送短信到本号码，实现电网内短信群发。")
        .arg(groupName);
}

QString GroupAppliedText(const QString& groupName, const QString& spCode) {
    return QStringLiteral("你的电网“%1”已申请成功，请用手机发送短信到%2号码，实现群内短信群发")
        .arg(groupName, spCode);
}

QString GroupEnableCaption(bool enabled) {
    return enabled ? QStringLiteral("停用") : QStringLiteral("启用");
}

QString GroupSPCodeText(const QString& spCode) {
    return QStringLiteral("电网号码：") + spCode;
}

// ---- Member grid ----

void SetupSMSGroupMemberGrid(TStringGridModel& grid) {
    struct TColumn {
        const char16_t* Title;
        int Width;
    };
    static const TColumn columns[gmcCount] = {
        {u"序号", 30}, {u"姓名", 90}, {u"手机号", 110}, {u"允许发送", 70}, {u"", 0}};
    grid.SetColCount(gmcCount);
    for (int col = 0; col < gmcCount; ++col) {
        grid.SetCells(col, 0, QString::fromUtf16(columns[col].Title));
        grid.SetColWidth(col, columns[col].Width);
    }
    // The one data row is filled with empty cells, so it has no number and MemberRowHasNumber
    // never takes it for a member.
    grid.SetRowCount(2);
    for (int col = 0; col < gmcCount; ++col)
        grid.SetCells(col, 1, QString());
}

bool MemberRowHasNumber(const TStringGridModel& grid, int row) {
    // Title row 0, out-of-range rows and the blank row of an empty group are all refused; only a
    // filled number cell marks a member row.
    return row >= 1 && row < grid.RowCount() && !grid.Cells(gmcRowNo, row).isEmpty();
}

bool MemberAllowSendToggles(const TStringGridModel& grid, int col, int row) {
    // Compared with the exact text "True", so any other text in the Enabled cell keeps the flag
    // from toggling.
    return col == gmcAllowSend && MemberRowHasNumber(grid, row) &&
           grid.Cells(gmcEnabled, row) == u"True";
}

TMemberCellColors MemberCellColors(const TStringGridModel& grid, int row) {
    // Any Enabled text other than exactly "True" is drawn as disabled.
    if (grid.Cells(gmcEnabled, row) == u"True") return {QPalette::Base, Qt::black};
    return {QPalette::Button, Qt::blue};
}

// ---- The console ----

TfmSMSGroupCfg::TfmSMSGroupCfg(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfmSMSGroupCfg>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    KeepSizeOnceShown(*this);
    cbbGroupList = ui_->cbbGroupList;
    btnApply = ui_->btnApply;
    btnModify = ui_->btnModify;
    btnIsEnable = ui_->btnIsEnable;
    lblSPCode = ui_->lblSPCode;
    chkShowGroupName = ui_->chkShowGroupName;
    btnSelect = ui_->btnSelect;
    btnEdit = ui_->btnEdit;
    btnDelete = ui_->btnDelete;
    btnAdd = ui_->btnAdd;
    sgdMembers = ui_->sgdMembers;
    mmoSMSContent = ui_->mmoSMSContent;
    lblContent = ui_->lblContent;
    btnSendSMS = ui_->btnSendSMS;
    btnDefaultSMS = ui_->btnDefaultSMS;
    btnHistoryMessage = ui_->btnHistoryMessage;
    btnClose = ui_->btnClose;

    SetupSMSGroupMemberGrid(Members());
    // The list comes before any handler can run, so a failing load leaves no window.
    groups_.emplace(true);

    ConnectGuarded(btnApply, &QPushButton::clicked, this, &TfmSMSGroupCfg::btnApplyClick);
    ConnectGuarded(btnModify, &QPushButton::clicked, this, &TfmSMSGroupCfg::btnModifyClick);
    ConnectGuarded(btnIsEnable, &QPushButton::clicked, this, &TfmSMSGroupCfg::btnIsEnableClick);
    // Every change of the box's state, also one made by selecting a group, is its click.
    ConnectGuarded(chkShowGroupName, &QCheckBox::toggled, this,
                   &TfmSMSGroupCfg::chkShowGroupNameClick);
    ConnectGuarded(btnSelect, &QPushButton::clicked, this, &TfmSMSGroupCfg::btnSelectClick);
    ConnectGuarded(btnEdit, &QPushButton::clicked, this, &TfmSMSGroupCfg::btnEditClick);
    ConnectGuarded(btnDelete, &QPushButton::clicked, this, &TfmSMSGroupCfg::btnDeleteClick);
    ConnectGuarded(sgdMembers, &QAbstractItemView::doubleClicked, this,
                   &TfmSMSGroupCfg::sgdMembersDblClick);
    ConnectGuarded(mmoSMSContent, &QPlainTextEdit::textChanged, this,
                   &TfmSMSGroupCfg::mmoSMSContentChange);
    ConnectGuarded(btnSendSMS, &QPushButton::clicked, this, &TfmSMSGroupCfg::btnSendSMSClick);
    ConnectGuarded(btnDefaultSMS, &QPushButton::clicked, this, &TfmSMSGroupCfg::btnDefaultSMSClick);
    ConnectGuarded(btnHistoryMessage, &QPushButton::clicked, this,
                   &TfmSMSGroupCfg::btnHistoryMessageClick);
    // Only the user's choice clears the notice; the list filled from code does not.
    ConnectGuarded(cbbGroupList, &QComboBox::activated, this, &TfmSMSGroupCfg::cbbGroupListSelect);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The grid calls this for each cell; a false return lets the grid draw that cell its own way.
    sgdMembers->OnDrawCell = [this](QPainter& canvas, int col, int row, const QRect& rect,
                                    TGridDrawState state) {
        return DrawMemberCell(canvas, col, row, rect, state);
    };

    // Sets the counter text for the empty memo before any typing.
    mmoSMSContentChange();
    // With -1 as the id to look for, the first group is selected, or none when the list is empty.
    FillGroupList(-1);
}

TfmSMSGroupCfg::~TfmSMSGroupCfg() {
    // Clears the draw handler so the grid no longer calls into this form while it is torn down.
    sgdMembers->OnDrawCell = nullptr;
}

TStringGridModel& TfmSMSGroupCfg::Members() {
    return sgdMembers->Model();
}

void TfmSMSGroupCfg::FillGroupList(int selectId) {
    const TSMSGroups& groups = groups_->Groups();
    // Starts at the first group, or -1 for an empty list; the loop below moves it to the group
    // whose id is selectId, if one has it.
    int index = groups.Count() > 0 ? 0 : -1;
    {
        // The blocker keeps clear, addItem and setCurrentIndex from emitting the combo's signals;
        // the selection is applied explicitly by SelectGroup below.
        const QSignalBlocker blocker(cbbGroupList);
        cbbGroupList->clear();
        for (int i = 0; i < groups.Count(); ++i) {
            const TSMSGroupRef group = groups.Items(i);
            cbbGroupList->addItem(group->GroupName());
            if (group->Id() == selectId) index = i;
        }
        cbbGroupList->setCurrentIndex(index);
    }
    SelectGroup(index);
}

void TfmSMSGroupCfg::SelectGroup(int index) {
    group_ = index >= 0 ? groups_->Groups().Items(index) : TSMSGroupRef();
    // The old editor goes before the refill, and a new one is made only after the members show, so
    // no editor outlives the switch of group.
    editer_.reset();
    TStringGridModel& grid = Members();
    // The grid is cut back to one blank row first, so a group with no members shows none of the
    // previous group's rows.
    grid.SetRowCount(2);
    for (int col = 0; col < gmcCount; ++col)
        grid.SetCells(col, 1, QString());
    // A change of state fires toggled, which runs chkShowGroupNameClick and sends the value just
    // read back to the service for the new group_; an equal state fires nothing.
    if (group_.Assigned()) chkShowGroupName->setChecked(group_->GroupNameSend());
    UpdateEnableState();
    FillMembers();
    if (group_.Assigned()) editer_ = std::make_unique<TSMSGroupMemberEditer>(group_);
}

void TfmSMSGroupCfg::UpdateEnableState() {
    // An unassigned group counts as disabled: the caption offers enabling and the SP-code label is
    // hidden.
    const bool enabled = group_.Assigned() && group_->Enabled();
    btnIsEnable->setText(GroupEnableCaption(enabled));
    lblSPCode->setVisible(enabled);
    lblSPCode->setText(enabled ? GroupSPCodeText(group_->SpCode()) : QString());
}

void TfmSMSGroupCfg::FillMembers() {
    // Without a group the grid keeps the blank row that SelectGroup left.
    if (group_.Assigned()) group_->Members().FillGrid(Members());
    // Repaints, so DrawMemberCell recolours the rows after their cells change.
    sgdMembers->viewport()->update();
}

TSMSGroupMemberRef TfmSMSGroupCfg::MemberOfRow(int row) const {
    // Grid rows start at 1 below the titles, so row r shows member r - 1; e.g. grid row 3 is index
    // 2.
    return group_->Members().Items(row - 1);
}

void TfmSMSGroupCfg::cbbGroupListSelect(int index) {
    // The memo is cleared only here, on the user's choice, and not on selections made from code.
    mmoSMSContent->clear();
    SelectGroup(index);
}

void TfmSMSGroupCfg::btnApplyClick() {
    QString name;
    if (!EditSMSGroupName(name, false)) return;
    int id = 0;
    QString spCode;
    // The list is rebuilt: the old group handles are stale from here on.
    groups_->Groups().Apply(name, id, spCode);
    // Dropped before the boxes below are shown, so nothing uses them while the list is rebuilt.
    group_ = TSMSGroupRef();
    editer_.reset();
    // The memo gets the new group's welcome text as its default notice.
    mmoSMSContent->setPlainText(GroupWelcomeText(name));
    ShowInfoBox(GroupAppliedText(name, spCode));
    // Selects the group with the id that the application returned.
    FillGroupList(id);
}

void TfmSMSGroupCfg::btnModifyClick() {
    if (!group_.Assigned()) return;
    QString name = group_->GroupName();
    if (!EditSMSGroupName(name, true)) return;
    group_->Rename(name);
    // Only the current combo entry's text changes; the list is not reloaded, so group_ stays
    // valid.
    cbbGroupList->setItemText(cbbGroupList->currentIndex(), group_->GroupName());
}

void TfmSMSGroupCfg::btnIsEnableClick() {
    if (!group_.Assigned()) return;
    // The caption and SP-code label are refreshed on leaving, also when the enable or disable call
    // raises, so they show the state the group kept.
    const Finally update([this] { UpdateEnableState(); });
    group_->SetEnabled(!group_->Enabled());
}

void TfmSMSGroupCfg::chkShowGroupNameClick() {
    if (!group_.Assigned()) return;
    group_->SetGroupNameSend(chkShowGroupName->isChecked());
}

void TfmSMSGroupCfg::btnSelectClick() {
    if (!group_.Assigned()) return;
    // The picker may be unset, in which case nothing happens.
    const auto& pick = Windows().SelectContactors;
    TSmsRec2 recs;
    // When the picker returns false, nothing is added.
    if (!pick || !pick(recs, 0, true, 0)) return;
    // A failed addition ends the list; those added before it stay.
    const Finally refill([this] { FillMembers(); });
    group_->AddMembers(recs.Items);
}

void TfmSMSGroupCfg::btnEditClick() {
    const int row = Members().Row();
    // Needs an editor and a numbered member row; on the title row or on the blank row of an empty
    // group nothing happens.
    if (!editer_ || !MemberRowHasNumber(Members(), row)) return;
    // The grid is refilled after the edit whether it succeeded or raised, since the editor reloads
    // the members.
    const Finally refill([this] { FillMembers(); });
    editer_->EditMember(MemberOfRow(row));
}

void TfmSMSGroupCfg::btnDeleteClick() {
    const int row = Members().Row();
    if (!editer_ || !MemberRowHasNumber(Members(), row)) return;
    if (!AskYesNo(QStringLiteral("确定要删除该成员吗？"))) return;
    const Finally refill([this] { FillMembers(); });
    editer_->DeleteMember(MemberOfRow(row));
}

void TfmSMSGroupCfg::sgdMembersDblClick() {
    const TStringGridModel& grid = Members();
    // Toggles only in the allow-send column of an enabled member's numbered row.
    if (!editer_ || !MemberAllowSendToggles(grid, grid.Col(), grid.Row())) return;
    const TSMSGroupMemberRef member = MemberOfRow(grid.Row());
    // The flag is flipped on the member object; ModifyMember then stores all of its values and
    // reloads.
    member->AllowSend = !member->AllowSend;
    // Declared after the flip, so the refill runs once ModifyMember returns or raises, and the
    // grid shows the reloaded value.
    const Finally refill([this] { FillMembers(); });
    editer_->ModifyMember(member);
}

void TfmSMSGroupCfg::mmoSMSContentChange() {
    lblContent->setText(GroupNoticeCounterText(mmoSMSContent->toPlainText()));
}

void TfmSMSGroupCfg::btnDefaultSMSClick() {
    if (!group_.Assigned()) return;
    mmoSMSContent->setPlainText(GroupWelcomeText(group_->GroupName()));
}

void TfmSMSGroupCfg::btnSendSMSClick() {
    if (!group_.Assigned()) return;
    // An empty or over-long notice raises before any call; a disabled group raises inside
    // SendMessage.
    group_->SendMessage(CheckGroupNotice(mmoSMSContent->toPlainText()));
}

void TfmSMSGroupCfg::btnHistoryMessageClick() {
    if (!group_.Assigned()) return;
    // Opens the history modally for this group's id.
    ShowHistoryMessage(group_->Id());
}

bool TfmSMSGroupCfg::DrawMemberCell(QPainter& canvas, int col, int row, const QRect& rect,
                                    TGridDrawState state) {
    const TStringGridModel& grid = Members();
    // Title cells and rows without a member number are left to the grid's own drawing.
    if ((state & gdFixed) != 0 || !MemberRowHasNumber(grid, row)) return false;
    const TMemberCellColors colors = MemberCellColors(grid, row);
    // The palette's active brush for the chosen role fills the cell.
    canvas.fillRect(rect, palette().brush(QPalette::Active, colors.Brush));
    canvas.setPen(colors.Font);
    canvas.setFont(sgdMembers->font());
    // The text is inset 2 pixels from the cell's top-left corner.
    const QRect text = rect.adjusted(2, 2, 0, 0);
    canvas.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, grid.Cells(col, row));
    return true;
}

}  // namespace yb
