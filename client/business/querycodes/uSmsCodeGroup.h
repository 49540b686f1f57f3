#pragma once

// The quick-query code groups: their mobiles and their codes.

#include "client/shell/ybFormIntf.h"
#include "platform/ui/Grids.h"

#include <memory>

namespace Ui {
class TfrmSmsCodeGroup;
}

namespace yb {

QString CodeGroupsSql();
QString GroupMembersSql(int groupId);
QString DeleteCodeGroupSql(int groupId);
QString ReplaceGroupMobilesSql(int groupId, const QString& mobiles);

void SetupCodeGroupGrid(TStringGridModel& grid);
void SetupGroupMemberGrid(TStringGridModel& grid);

QString GetGroupMobiles(int groupId);

class TfrmSmsCodeGroup : public TYbExceptionForm {
public:
    explicit TfrmSmsCodeGroup(QWidget* parent = nullptr);
    ~TfrmSmsCodeGroup() override;

    TStringGridModel& Groups();
    TStringGridModel& Members();

    void LoadGroups();
    void LoadMembers();

    void StringGrid1Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();

private:
    // The current group row when it has a number, else 0.
    int numberedRow();

    std::unique_ptr<Ui::TfrmSmsCodeGroup> ui_;
    bool loading_ = false;
    int memberRowOf_ = -1;
};

// Modal, without owner.
void ShowCodeGroupManager();

}  // namespace yb
