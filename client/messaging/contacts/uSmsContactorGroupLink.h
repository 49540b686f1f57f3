#pragma once

// The membership dialog: the operator's contact groups, marked where a contact belongs.

#include "client/shell/ybFormIntf.h"
#include "platform/data/DBClient.h"
#include "platform/ui/Grids.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace Ui {
class TfrmSmsContactorGroupLink;
}

namespace yb {

enum TGroupLinkColumn : int { glcRowNo = 0, glcMark = 1, glcName = 2, glcId = 3 };

QString GroupLinkSql(qint64 operId, qint64 contactorId);

void SetupGroupLinkGrid(TStringGridModel& grid);
// One row per group, "√" where the query's GroupId is not empty.
void FillGroupLinkGrid(TStringGridModel& grid, TDataSet& rows);
// Double-click: toggles a row that holds a group name.
void ToggleGroupLink(TStringGridModel& grid, int row);
enum class TMarkAll { Select, SelectNone, Invert };
// Nothing when the first row has no group name.
void MarkAllGroupLinks(TStringGridModel& grid, TMarkAll how);
// The marked rows' ids and names in grid order (lists emptied first; none when the first row
// has no group name).
void MarkedGroupLinks(const TStringGridModel& grid, QStringList& ids, QStringList& names);

class TfrmSmsContactorGroupLink : public TYbExceptionForm {
public:
    explicit TfrmSmsContactorGroupLink(QWidget* parent = nullptr);
    ~TfrmSmsContactorGroupLink() override;

    TStringGridModel& Grid();
    void LoadGroups(qint64 contactorId);

    void grdGroupDblClick();
    void btnSelectAllClick();
    void btnSelectNoneClick();
    void btnInvertClick();
    void btnNewGroupClick();
    void btnOKClick();
    void btnCancelClick();

private:
    std::unique_ptr<Ui::TfrmSmsContactorGroupLink> ui_;
    qint64 contactorId_ = -1;
    TClientDataSet ClientDataSet1;
};

// True on OK, with the marked groups' ids and names.
bool SelectContactorGroups(qint64 contactorId, QStringList& ids, QStringList& names);

}  // namespace yb
