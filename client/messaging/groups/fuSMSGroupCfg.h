#pragma once

// The SMS-group console ("电网"): apply for, rename, enable and disable the operator's
// groups, invite and edit their members, send group notices and open a group's history.
//
// The texts and the member-row rules are free functions, so they run without a window; the
// member grid's painting reads the grid's cells only, never member objects, which a reload
// frees.

#include "client/messaging/groups/ybSMSGroupUtils.h"
#include "client/shell/ybFormIntf.h"
#include "platform/ui/Grids.h"

#include <QPalette>
#include <QString>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class TfmSMSGroupCfg;
}

namespace yb {

// ---- Texts ----

inline constexpr int kGroupNoticeMaxLength = 400;
inline constexpr int kGroupNoticeSingleLength = 60;
inline constexpr int kGroupNoticePartLength = 55;

// The counter under the notice: characters of the trimmed text and its parts.
QString GroupNoticeCounterText(const QString& content);
// The notice to send: the trimmed text; empty or too long raises EYbException.
QString CheckGroupNotice(const QString& content);
// The default notice of a group, also put in the memo after an application.
QString GroupWelcomeText(const QString& groupName);
// What the box says after an application.
QString GroupAppliedText(const QString& groupName, const QString& spCode);
// The enable button offers the opposite of the group's state.
QString GroupEnableCaption(bool enabled);
QString GroupSPCodeText(const QString& spCode);

// ---- Member grid ----

// Columns of the member grid; the last one (hidden) holds the member's Enabled text.
enum TGroupMemberColumn { gmcRowNo, gmcName, gmcMobile, gmcAllowSend, gmcEnabled, gmcCount };

// Titles and widths; one empty row.
void SetupSMSGroupMemberGrid(TStringGridModel& grid);
// The grid row shows a member: below the titles, with its number.
bool MemberRowHasNumber(const TStringGridModel& grid, int row);
// A double-click there switches the member's "允许发送": only in that column, and only for a
// member whose Enabled cell reads "True".
bool MemberAllowSendToggles(const TStringGridModel& grid, int col, int row);

// How a data cell of the member grid is drawn: enabled members on the window colour in
// black, disabled ones on the button face in blue.
struct TMemberCellColors {
    QPalette::ColorRole Brush;
    Qt::GlobalColor Font;
    bool operator==(const TMemberCellColors&) const = default;
};
TMemberCellColors MemberCellColors(const TStringGridModel& grid, int row);

// ---- The console ----

class TfmSMSGroupCfg : public TYbExceptionForm {
public:
    // Holds the shared group list with every group's members while it lives; a failing
    // load raises here.
    explicit TfmSMSGroupCfg(QWidget* parent = nullptr);
    ~TfmSMSGroupCfg() override;

    // The current group, unassigned for an account without groups.
    const TSMSGroupRef& CurrentGroup() const { return group_; }
    TStringGridModel& Members();

    QComboBox* cbbGroupList;
    QPushButton* btnApply;
    QPushButton* btnModify;
    QPushButton* btnIsEnable;
    QLabel* lblSPCode;
    QCheckBox* chkShowGroupName;
    QPushButton* btnSelect;
    QPushButton* btnEdit;
    QPushButton* btnDelete;
    QPushButton* btnAdd;
    TStringGrid* sgdMembers;
    QPlainTextEdit* mmoSMSContent;
    QLabel* lblContent;
    QPushButton* btnSendSMS;
    QPushButton* btnDefaultSMS;
    QPushButton* btnHistoryMessage;
    QPushButton* btnClose;

    void btnApplyClick();
    void btnModifyClick();
    void btnIsEnableClick();
    void chkShowGroupNameClick();
    void btnSelectClick();
    void btnEditClick();
    void btnDeleteClick();
    void sgdMembersDblClick();
    void mmoSMSContentChange();
    void btnDefaultSMSClick();
    void btnSendSMSClick();
    void btnHistoryMessageClick();
    // The user chose another group.
    void cbbGroupListSelect(int index);

private:
    // Refills the choice from the list and selects the group with that id (the first one
    // when none has it).
    void FillGroupList(int selectId);
    void SelectGroup(int index);
    void UpdateEnableState();
    void FillMembers();
    // The member of a numbered grid row.
    TSMSGroupMemberRef MemberOfRow(int row) const;
    bool DrawMemberCell(QPainter& canvas, int col, int row, const QRect& rect,
                        TGridDrawState state);

    std::unique_ptr<Ui::TfmSMSGroupCfg> ui_;
    std::optional<TSMSGroupsUse> groups_;
    TSMSGroupRef group_;
    std::unique_ptr<TSMSGroupMemberEditer> editer_;
};

}  // namespace yb
