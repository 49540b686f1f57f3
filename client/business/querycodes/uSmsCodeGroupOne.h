#pragma once

// The editor of one quick-query code group: its name and its codes.

#include "client/shell/ybFormIntf.h"
#include "platform/ui/Grids.h"

#include <memory>

namespace Ui {
class TfrmSmsCodeGroupOne;
}

namespace yb {

QString AllQueryCodesSql();
QString GroupNameTakenSql(const QString& name);
QString GroupNameTakenByOtherSql(int groupId, const QString& name);
// One insert per code of the group ("" without codes).
QString GroupCodesInsertScript(int groupId, const QStringList& codes);
// Rename, drop of the codes and the inserts of the new ones, as one batch.
QString SaveCodeGroupSql(int groupId, const QString& name, const QStringList& codes);

// Titles and widths of the editor's two grids.
void SetupGroupCodeGrid(TStringGridModel& grid);
// Numbered rows of code and name; row count rows + 1, at least 2. False without rows.
bool FillGroupCodeGrid(TStringGridModel& grid, const QString& sql);
// row >= 1: that row of all codes joins the group's codes (once); 0: the group's current
// code leaves.
void MoveGroupCode(const TStringGridModel& all, TStringGridModel& group, int row);
// The codes of the numbered rows from 1.
QStringList GroupCodes(const TStringGridModel& group);

class TfrmSmsCodeGroupOne : public TYbExceptionForm {
public:
    explicit TfrmSmsCodeGroupOne(QWidget* parent = nullptr);
    ~TfrmSmsCodeGroupOne() override;

    // Id 0 and no name: a new group.
    void SetGroup(int groupId, const QString& groupName);
    TStringGridModel& AllCodes();
    TStringGridModel& GroupCodesGrid();
    int GroupId() const { return groupId_; }
    // Saved, or a new group's row was written (the list shows it then).
    bool Changed() const { return saved_ || created_; }

    void LoadCodes();
    void MoveCode(int row);
    // Writes the codes of a new group; sets the saved flag.
    bool SaveGroupCodes(int groupId);

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();

private:
    // False (with its box) when the query fails or finds the name.
    bool nameIsFree(const QString& sql);

    std::unique_ptr<Ui::TfrmSmsCodeGroupOne> ui_;
    int groupId_ = 0;
    QString openName_;
    bool saved_ = false;
    bool created_ = false;
};

// True when the group was saved or created.
bool EditCodeGroup(int groupId, const QString& groupName);

}  // namespace yb
