/*
 * Shows a survey's answer counts. The form builds an in-memory dataset of Key and Count. On first
 * show it fetches the survey's results, copies them in with upper-cased keys, and sorts them by
 * count. SetInvestigateId must be called before the form is shown, because loading runs then.
 */
#include "client/business/surveys/uSmsInvestigateResult.h"

#include "client/service/uSmsCom.h"
#include "lib/UIclassic/utlSMSGrid.h"

#include "ui_uSmsInvestigateResult.h"

#include <QScopeGuard>

namespace yb {

void FillInvestigateResult(TClientDataSet& counts, const QVariant& packet) {
    TClientDataSet answers;
    answers.SetData(packet);
    counts.DisableControls();
    const auto enable = qScopeGuard([&] { counts.EnableControls(); });
    // Emptied before the inactive check, so an empty packet clears the grid instead of leaving old
    // counts.
    counts.EmptyDataSet();
    if (!answers.Active()) return;
    for (answers.First(); !answers.Eof(); answers.Next()) {
        counts.Append();
        // An answer "a" shows as "A". Keys that differ only in case remain separate rows.
        counts.FieldByName(u"Key").SetAsString(answers.FieldByName(u"Key").AsString().toUpper());
        counts.FieldByName(u"Count").SetAsInteger(answers.FieldByName(u"Count").AsInteger());
        counts.Post();
    }
}

TfrmInvestigateResult::TfrmInvestigateResult(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmInvestigateResult>()) {
    ui_->setupUi(this);
    cdsResult.FieldDefs().Add(QStringLiteral("Key"), ftString, 50);
    cdsResult.FieldDefs().Add(QStringLiteral("Count"), ftInteger);
    cdsResult.CreateDataSet();
    TSMSDbGrid& grid = grdResult();
    grid.SetOptions(TSMSDbGrid::CommonOptions);
    grid.SetDefaultRowHeight(24);
    grid.AddColumns({{u"Key", u"答案项", 69}, {u"Count", u"计数", 98}});
    grid.SetDataSource(&dsResult);
    ConnectGuarded(ui_->btnRefresh, &QPushButton::clicked, this,
                   &TfrmInvestigateResult::btnRefreshClick);
    connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmInvestigateResult::~TfrmInvestigateResult() {
    // The grid is a child widget and outlives cdsResult and dsResult, so it is unbound first.
    grdResult().SetDataSource(nullptr);
}

TSMSDbGrid& TfrmInvestigateResult::grdResult() {
    return *ui_->grdResult;
}

void TfrmInvestigateResult::showEvent(QShowEvent* event) {
    TYbExceptionForm::showEvent(event);
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { LoadResult(); });
}

void TfrmInvestigateResult::LoadResult() {
    QVariant packet;
    QString lastError;
    ShowRefusal(InvestigateResult(investigateId_, packet, lastError), lastError);
    FillInvestigateResult(cdsResult, packet);
    TSMSDbGrid& grid = grdResult();
    grid.GetDataController().ClearSorting();
    // Any earlier sorting is cleared so that only the second column, Count, orders the rows.
    grid.GetDataController().SortColumn(grid.Columns()[1], 2);
}

}  // namespace yb
