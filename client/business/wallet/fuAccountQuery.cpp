/*
 * Shows per-money-type totals between two dates. The constructor sets up a three-column grid and
 * period controls that start at this month's first day and end today. OK checks the period, loads
 * the totals from the service and has the observer fill the grid.
 */
#include "client/business/wallet/fuAccountQuery.h"

#include "client/business/wallet/fuInOutAccountStream.h"
#include "platform/win/Clock.h"

#include "ui_fuAccountQuery.h"

namespace yb {

TfmAccountQuery::TfmAccountQuery(QWidget* parent)
    : TChildTabForm(parent), ui_(std::make_unique<Ui::TfmAccountQuery>()) {
    ui_->setupUi(this);
    TStringGridModel& grid = Grid();
    grid.SetColCount(3);
    grid.SetRowCount(2);
    grid.SetFixedRows(1);
    grid.SetCells(0, 0, QStringLiteral("序号"));
    grid.SetCells(1, 0, QStringLiteral("收支项目"));
    grid.SetCells(2, 0, QStringLiteral("金额"));
    grid.SetColWidth(0, 30);

    AddPeriodItems(*ui_->cbbCountType);
    period_ = new TPeriodControls(*ui_->cbbCountType, *ui_->dtpStartDate, *ui_->dtpEndDate);
    const QDate today = ToQDate(Date());
    // SetDates does not switch the combo, and the custom preset chosen next has no range, so these
    // dates stay.
    period_->SetDates(QDate(today.year(), today.month(), 1), today);
    ui_->cbbCountType->setCurrentIndex(ppCustom);

    totals_.SetDataSource(&totalSource_);
    ConnectGuarded(ui_->btnOk, &QPushButton::clicked, this, &TfmAccountQuery::btnOkClick);
}

TfmAccountQuery::~TfmAccountQuery() = default;

TStringGridModel& TfmAccountQuery::Grid() {
    return ui_->sgdAcountTypies->Model();
}

void TfmAccountQuery::btnOkClick() {
    const QDate start = ui_->dtpStartDate->date();
    const QDate end = ui_->dtpEndDate->date();
    // CheckPeriod throws before loading, so a reversed period leaves the grid as it was.
    CheckPeriod(start, end);
    totalSource_.Load(FromQDate(start), FromQDate(end));
    totals_.FillGrid(Grid());
}

}  // namespace yb
