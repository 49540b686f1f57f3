#pragma once

// The group manager: the operator's contact groups and the members of the current one, with
// adding, renaming and deleting groups, and adding and removing members.

#include "client/messaging/contacts/uSmsContactor.h"
#include "client/messaging/send/uSmsSend.h"
#include "client/shell/ybFormIntf.h"
#include "platform/data/DBClient.h"
#include "platform/ui/Grids.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <span>
#include <vector>

namespace Ui {
class TfrmSmsContactorGroup;
}

namespace yb {

// The group grid ("行号", "我的分组", "Id") and the member grid (the contact columns without
// "所属分组").
std::span<const TListColumn> GroupColumns();
std::span<const TListColumn> MemberColumns();
inline constexpr int kGroupNameCol = 1;
inline constexpr int kGroupIdCol = 2;
inline constexpr int kMemberNameCol = 1;
inline constexpr int kMemberIdCol = 10;

QString GroupListSql(qint64 operId);
QString GroupMembersSql(qint64 groupId);
QString DeleteGroupSql(qint64 groupId);
QString RemoveMemberSql(qint64 groupId, qint64 contactorId);

// The link statements for the picked receivers that are not members yet (ids of the member
// grid's id column), each once, joined into one batch; "" when none is new.
QString NewMemberLinksSql(const TStringGridModel& members, const std::vector<TSmsRec>& picked,
                          qint64 groupId, qint64 operId);

class TfrmSmsContactorGroup : public TYbExceptionForm {
public:
    explicit TfrmSmsContactorGroup(QWidget* parent = nullptr);
    ~TfrmSmsContactorGroup() override;

    TStringGridModel& Groups();
    TStringGridModel& Members();
    void LoadGroups();
    void LoadMembers();

    void grdGroupClick();
    void btnAddGroupClick();
    void btnModifyGroupClick();
    void btnDeleteGroupClick();
    void btnAddMemberClick();
    void btnDeleteMemberClick();
    void btnCloseClick();

private:
    std::unique_ptr<Ui::TfrmSmsContactorGroup> ui_;
    TClientDataSet GroupData;
    TClientDataSet MemberData;
};

void ShowContactorGroupManager();

}  // namespace yb
