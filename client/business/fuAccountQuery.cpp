/*
 * Shows money-type totals for a period. A period combo and two date pickers are kept in step by
 * TPeriodControls. OK checks the range, loads totalSource_ for those dates and has totals_ fill
 * the three-column grid.
 */
#include "client/business/fuAccountQuery.h"

#include "client/business/fuInOutAccountStream.h"
#include "platform/win/Clock.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace yb {

TfmAccountQuery::TfmAccountQuery(QWidget* parent) : TChildTabForm(parent) {
    resize(580, 440);
    auto* layout = new QVBoxLayout(this);
    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("统计期间："), this), 0, 0);
    cbbCountType = Named(new QComboBox(this), u"cbbCountType");
    filters->addWidget(cbbCountType, 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("开始时间："), this), 1, 0);
    dtpStartDate = NewDatePicker(this, u"dtpStartDate");
    filters->addWidget(dtpStartDate, 1, 1);
    filters->addWidget(new QLabel(QStringLiteral("结束时间："), this), 1, 2);
    dtpEndDate = NewDatePicker(this, u"dtpEndDate");
    filters->addWidget(dtpEndDate, 1, 3);
    btnOk = Named(new QPushButton(QStringLiteral("确定"), this), u"btnOk");
    filters->addWidget(btnOk, 1, 4);
    layout->addLayout(filters);
    sgdAcountTypies = Named(new TStringGrid(this), u"sgdAcountTypies");
    TStringGridModel& grid = sgdAcountTypies->Model();
    grid.SetColCount(3);
    // One fixed title row and one data row to begin; the loaded totals fill it later.
    grid.SetRowCount(2);
    grid.SetFixedRows(1);
    grid.SetCells(0, 0, QStringLiteral("序号"));
    grid.SetCells(1, 0, QStringLiteral("收支项目"));
    grid.SetCells(2, 0, QStringLiteral("金额"));
    grid.SetColWidth(0, 30);
    layout->addWidget(sgdAcountTypies, 1);

    AddPeriodItems(*cbbCountType);
    // TPeriodControls takes the combo as its QObject parent, so Qt deletes it with the combo.
    period_ = new TPeriodControls(*cbbCountType, *dtpStartDate, *dtpEndDate);
    const QDate today = ToQDate(Date());
    // The page opens on the first of the current month through today; SetDates sets applying_, so
    // these dates do not switch the combo.
    period_->SetDates(QDate(today.year(), today.month(), 1), today);
    // The custom item has no preset range in PeriodRange, so selecting it leaves the dates just
    // set.
    cbbCountType->setCurrentIndex(ppCustom);

    totals_.SetDataSource(&totalSource_);
    ConnectGuarded(btnOk, &QPushButton::clicked, this, &TfmAccountQuery::btnOkClick);
}

TfmAccountQuery::~TfmAccountQuery() = default;

void TfmAccountQuery::btnOkClick() {
    // CheckPeriod throws when the start is after the end, before anything is loaded.
    CheckPeriod(dtpStartDate->date(), dtpEndDate->date());
    totalSource_.Load(FromQDate(dtpStartDate->date()), FromQDate(dtpEndDate->date()));
    totals_.FillGrid(sgdAcountTypies->Model());
}

}  // namespace yb
