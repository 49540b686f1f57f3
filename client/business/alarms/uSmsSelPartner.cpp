/*
 * Partner picker on the shared tree picker: the constructor binds the generated controls and gives
 * SetUp the title, the YB_GetPartners query text, two column titles with widths and the no-choice
 * message. SelectPartner runs the shared SelectTreeItem flow with this form.
 */
#include "client/business/alarms/uSmsSelPartner.h"

#include "platform/ui/Screen.h"

#include "ui_uSmsSelPartner.h"

namespace yb {

TfrmSelPartner::TfrmSelPartner(QWidget* parent)
    : TfrmSmsTreePicker(parent), cdsPartners(Data()), ui_(std::make_unique<Ui::TfrmSelPartner>()) {
    ui_->setupUi(this);
    KeepSizeOnceShown(*this);
    lblTitle = ui_->lblTitle;
    grdPartners = ui_->grdPartners;
    SetUp({QStringLiteral("选择往来单位"), QStringLiteral(" EXEC YB_GetPartners %s"),
           QStringLiteral("单位编号"), 80, QStringLiteral("单位名称"), 200,
           QStringLiteral("请选择一个往来单位")},
          grdPartners, ui_->btnOK, ui_->btnClose, ui_->btnSelectAll, ui_->btnSelectNone);
}

TfrmSelPartner::~TfrmSelPartner() = default;

bool SelectPartner(TPartnersRec& partner, const QString& parentId) {
    return SelectTreeItem<TfrmSelPartner>(partner, parentId);
}

}  // namespace yb
