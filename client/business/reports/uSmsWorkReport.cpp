/*
 * Builds the page of a built-in business report: it sets up the rule-list columns, hands its
 * widgets to the shared report page, and connects save and help. The page shows rules only after
 * OpenReport has set the query code and loaded that code's rules, which WorkReportPage does before
 * it returns the page.
 */
#include "client/business/reports/uSmsWorkReport.h"

#include "ui_uSmsWorkReport.h"

namespace yb {

TfrmWorkReport::TfrmWorkReport(QWidget* parent)
    : TfrmCustomWorkReport(parent), ui_(std::make_unique<Ui::TfrmWorkReport>()) {
    ui_->setupUi(this);
    AddListColumns(*ui_->grdReportList, {
                                            {u"ReceiverText", u"接收人", 125, true},
                                            {u"TimeText", u"发送时间", 223, true},
                                            {u"CustomQueryCode", u"快速查询代码", 64, false},
                                            {u"EnabledText", u"启用", 34, true},
                                        });
    // SetUpPage has to come after setupUi, because the widgets it takes are created there.
    SetUpPage({ui_->grdReportList, ui_->fraSmsReceiver, ui_->fraSmsTiming, ui_->ckEnabled,
               ui_->edtCustomQueryCode, ui_->pnlReportList, ui_->pnlDetail, ui_->btnReportList,
               ui_->btnAdd, ui_->btnDelete, ui_->lblHelp, ui_->pnlHelp, 250});
    ConnectGuarded(ui_->btnSave, &QPushButton::clicked, this, &TfrmWorkReport::btnSaveClick);
    ConnectGuarded(ui_->ImgHelp, &QToolButton::clicked, this, &TfrmWorkReport::ToggleHelp);
}

TfrmWorkReport::~TfrmWorkReport() = default;

void TfrmWorkReport::OpenReport(const QString& code, const QString& hint) {
    // QueryCode is set first because LoadRules loads the rules of that code.
    QueryCode = code;
    LoadRules();
    ShowCurrentRule();
    ui_->lblComment->setText(hint);
}

std::unique_ptr<QWidget> WorkReportPage(QWidget* owner, const QString& code, const QString& hint) {
    auto page = std::make_unique<TfrmWorkReport>(owner);
    page->OpenReport(code, hint);
    return page;
}

}  // namespace yb
