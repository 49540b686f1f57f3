/*
 * Builds the employee picker on the shared tree picker: the form's widgets are created first, then
 * SetUp receives the grid, buttons and employee traits; SelectEmployee opens it modally and copies
 * the current row into the record.
 */
#include "client/messaging/send/uSmsSelEmployee.h"

#include "ui_uSmsSelEmployee.h"

namespace yb {

TfrmSelEmployee::TfrmSelEmployee(QWidget* parent)
    : TfrmSmsTreePicker(parent), cdsEmployee(Data()), ui_(std::make_unique<Ui::TfrmSelEmployee>()) {
    ui_->setupUi(this);
    grdEmployee = ui_->grdEmployee;
    // SetUp has to follow setupUi, because it binds the grid and buttons that the form has just
    // created.
    SetUp({QStringLiteral("选择职员"), QStringLiteral(" EXEC YB_GetEmployees %s"),
           QStringLiteral("职员编号"), 80, QStringLiteral("职员名称"), 160,
           QStringLiteral("请选择一个职员")},
          grdEmployee, ui_->btnOK, ui_->btnClose, ui_->btnSelectAll, ui_->btnSelectNone);
}

TfrmSelEmployee::~TfrmSelEmployee() = default;

bool SelectEmployee(TEmployeeRec& employee, const QString& parentId) {
    return SelectTreeItem<TfrmSelEmployee>(employee, parentId);
}

}  // namespace yb
