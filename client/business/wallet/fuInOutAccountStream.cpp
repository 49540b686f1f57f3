/*
 * Holds the period rules shared by the wallet pages, and the filtered entry page. PeriodRange
 * turns a preset index into a date range, and TPeriodControls keeps the combo and the two pickers
 * in step. btnFilterClick checks the period, reads the amount bounds and the money type, queries
 * the service, decides whether the month's balance rows are shown, and refills the grid.
 */
#include "client/business/wallet/fuInOutAccountStream.h"

#include "platform/win/Clock.h"

#include "ui_fuInOutAccountStream.h"

namespace yb {

std::optional<std::pair<QDate, QDate>> PeriodRange(int index, QDate today) {
    switch (index) {
        case ppDay:
            return std::pair(today, today);
        case ppWeek: {
            // dayOfWeek counts Monday as 1 and Sunday as 7.
            const QDate sunday = today.addDays(-(today.dayOfWeek() % 7));
            return std::pair(sunday, sunday.addDays(6));
        }
        case ppMonth: {
            const QDate first(today.year(), today.month(), 1);
            // For a day in February, the end is March 1 minus one day, so leap years end on the
            // 29th.
            return std::pair(first, first.addMonths(1).addDays(-1));
        }
        case ppQuarter: {
            // Month 8 gives (7) / 3 * 3 + 1 = 7, so the quarter runs from July 1 to September 30.
            const QDate first(today.year(), (today.month() - 1) / 3 * 3 + 1, 1);
            return std::pair(first, first.addMonths(3).addDays(-1));
        }
        case ppYear:
            return std::pair(QDate(today.year(), 1, 1), QDate(today.year(), 12, 31));
        default:
            return std::nullopt;
    }
}

void CheckPeriod(QDate start, QDate end) {
    if (start > end) throw EYbException(QStringLiteral("开始时间必须比结束时间小！"));
}

bool ShowsBalanceRows(int periodIndex, const QString& moneyType, double lowBound,
                      double highBound) {
    // Exact comparison with -1 works because AmountBound returns that literal for an empty or
    // non-numeric bound.
    return periodIndex == ppMonth && moneyType == u"全部" && lowBound == -1 && highBound == -1;
}

void AddPeriodItems(QComboBox& combo) {
    combo.addItems({QStringLiteral("自定义"), QStringLiteral("当日"), QStringLiteral("本周"),
                    QStringLiteral("本月"), QStringLiteral("本季"), QStringLiteral("本年")});
}

// ---- TPeriodControls ----

TPeriodControls::TPeriodControls(QComboBox& period, QDateEdit& start, QDateEdit& end)
    : QObject(&period), period_(period), start_(start), end_(end) {
    // The QObject parent is the combo, so these controls live and die with it.
    connect(&period_, &QComboBox::currentIndexChanged, this, &TPeriodControls::ApplyPreset);
    connect(&start_, &QDateEdit::dateChanged, this, &TPeriodControls::DateChanged);
    connect(&end_, &QDateEdit::dateChanged, this, &TPeriodControls::DateChanged);
}

void TPeriodControls::ApplyPreset() {
    const auto range = PeriodRange(period_.currentIndex(), ToQDate(Date()));
    if (range) SetDates(range->first, range->second);
}

void TPeriodControls::SetDates(QDate start, QDate end) {
    // applying_ tells DateChanged that these date changes come from here, so the combo keeps its
    // preset.
    applying_ = true;
    start_.setDate(start);
    end_.setDate(end);
    applying_ = false;
}

void TPeriodControls::DateChanged() {
    // Setting ppCustom fires ApplyPreset again, which does nothing because the custom index has no
    // range.
    if (!applying_) period_.setCurrentIndex(ppCustom);
}

// ---- TfmInOutAccountStream ----

TfmInOutAccountStream::TfmInOutAccountStream(QWidget* parent)
    : TfmInOutAccount(parent), ui_(std::make_unique<Ui::TfmInOutAccountStream>()) {
    auto* filters = new QWidget(this);  // NOLINT: owned by the page
    ui_->setupUi(filters);
    TopLayout().addWidget(filters);
    SetNumberEdit(*ui_->edtLowCount, ui_->edtLowCount->maxLength());
    SetNumberEdit(*ui_->edtHighCount, ui_->edtHighCount->maxLength());

    AddPeriodItems(*ui_->cbbCountType);
    period_ = new TPeriodControls(*ui_->cbbCountType, *ui_->dtpStartDate, *ui_->dtpEndDate);
    // This runs after the controls exist, so the index change reaches ApplyPreset and fills in
    // this month's range.
    ui_->cbbCountType->setCurrentIndex(ppMonth);

    types_.SetDataSource(&typeSource_);
    typeSource_.Load();
    QStringList names;
    types_.FillStrings(names);
    // 全部 comes first, and Query sends it as an empty type.
    ui_->cbbInOutItemType->addItem(QStringLiteral("全部"));
    ui_->cbbInOutItemType->addItems(names);
    ui_->cbbInOutItemType->setCurrentIndex(0);

    ConnectGuarded(ui_->btnFilter, &QPushButton::clicked, this,
                   &TfmInOutAccountStream::btnFilterClick);
}

TfmInOutAccountStream::~TfmInOutAccountStream() = default;

void TfmInOutAccountStream::btnFilterClick() {
    const QDate start = ui_->dtpStartDate->date();
    const QDate end = ui_->dtpEndDate->date();
    CheckPeriod(start, end);
    const double low = AmountBound(ui_->edtLowCount->text());
    const double high = AmountBound(ui_->edtHighCount->text());
    const QString type = ui_->cbbInOutItemType->currentText();
    // Query takes the upper bound before the lower one.
    IoSource().Query(type, FromQDate(start), FromQDate(end), high, low);
    const bool balanceRows = ShowsBalanceRows(ui_->cbbCountType->currentIndex(), type, low, high);
    Io().SetShowBalanceRows(balanceRows);
    // The opening balance is taken at the start day, which the month preset puts on the first of
    // the month.
    if (balanceRows) Io().SetBalanceDate(FromQDate(start));
    FillAccount();
}

}  // namespace yb
