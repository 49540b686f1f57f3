/*
 * Period presets and the filtered income/expense list. PeriodRange turns a preset index into a
 * start and end date. TPeriodControls keeps the combo and the pickers in step both ways. The
 * filter button checks the range, reads the amount bounds and item type, queries the source and
 * refills the list, with balance rows only for an unfiltered month.
 */
#include "client/business/fuInOutAccountStream.h"

#include "platform/win/Clock.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace yb {

namespace {

// Longest text the amount-bound edits accept.
constexpr int kBoundLength = 14;

}  // namespace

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
            // The first of next month minus one day, which gives the right last day for months of
            // 28 to 31 days.
            return std::pair(first, first.addMonths(1).addDays(-1));
        }
        case ppQuarter: {
            // Month 5 gives (4 / 3) * 3 + 1 = 4, and month 12 gives 11 / 3 * 3 + 1 = 10.
            const QDate first(today.year(), (today.month() - 1) / 3 * 3 + 1, 1);
            return std::pair(first, first.addMonths(3).addDays(-1));
        }
        case ppYear:
            return std::pair(QDate(today.year(), 1, 1), QDate(today.year(), 12, 31));
        // The custom item and any unknown index give no range, so ApplyPreset leaves the pickers
        // alone.
        default:
            return std::nullopt;
    }
}

void CheckPeriod(QDate start, QDate end) {
    // Equal dates pass; only a start after the end throws.
    if (start > end) throw EYbException(QStringLiteral("开始时间必须比结束时间小！"));
}

bool ShowsBalanceRows(int periodIndex, const QString& moneyType, double lowBound,
                      double highBound) {
    // Balance rows show only for the month preset with item type "全部" and neither bound set; -1 is
    // exactly what AmountBound returns for no bound.
    return periodIndex == ppMonth && moneyType == u"全部" && lowBound == -1 && highBound == -1;
}

void AddPeriodItems(QComboBox& combo) {
    // The combo index, not the text, is what PeriodRange and ShowsBalanceRows compare with the pp
    // constants.
    combo.addItems({QStringLiteral("自定义"), QStringLiteral("当日"), QStringLiteral("本周"),
                    QStringLiteral("本月"), QStringLiteral("本季"), QStringLiteral("本年")});
}

QDateEdit* NewDatePicker(QWidget* parent, QStringView name) {
    auto* picker = Named(new QDateEdit(parent), name);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return picker;
}

// ---- TPeriodControls ----

TPeriodControls::TPeriodControls(QComboBox& period, QDateEdit& start, QDateEdit& end)
    : QObject(&period), period_(period), start_(start), end_(end) {
    // A preset choice sets the dates; a date change switches the combo to custom.
    connect(&period_, &QComboBox::currentIndexChanged, this, &TPeriodControls::ApplyPreset);
    connect(&start_, &QDateEdit::dateChanged, this, &TPeriodControls::DateChanged);
    connect(&end_, &QDateEdit::dateChanged, this, &TPeriodControls::DateChanged);
}

void TPeriodControls::ApplyPreset() {
    const auto range = PeriodRange(period_.currentIndex(), ToQDate(Date()));
    if (range) SetDates(range->first, range->second);
}

void TPeriodControls::SetDates(QDate start, QDate end) {
    // Both setDate calls fire dateChanged; applying_ makes DateChanged ignore them, so a preset
    // does not flip the combo back to custom.
    applying_ = true;
    start_.setDate(start);
    end_.setDate(end);
    applying_ = false;
}

void TPeriodControls::DateChanged() {
    // Only a hand edit of either picker sets the combo to 自定义.
    if (!applying_) period_.setCurrentIndex(ppCustom);
}

// ---- TfmInOutAccountStream ----

TfmInOutAccountStream::TfmInOutAccountStream(QWidget* parent) : TfmInOutAccount(parent) {
    auto* filters = new QGridLayout;
    const auto label = [&](const char16_t* text, int row, int col) {
        filters->addWidget(new QLabel(QString::fromUtf16(text), this), row, col);
    };
    label(u"统计期间：", 0, 0);
    cbbCountType = Named(new QComboBox(this), u"cbbCountType");
    filters->addWidget(cbbCountType, 0, 1);
    label(u"收支项目：", 0, 2);
    cbbInOutItemType = Named(new QComboBox(this), u"cbbInOutItemType");
    filters->addWidget(cbbInOutItemType, 0, 3);
    label(u"开始时间：", 1, 0);
    dtpStartDate = NewDatePicker(this, u"dtpStartDate");
    filters->addWidget(dtpStartDate, 1, 1);
    label(u"结束时间：", 1, 2);
    dtpEndDate = NewDatePicker(this, u"dtpEndDate");
    filters->addWidget(dtpEndDate, 1, 3);
    label(u"金额大于：", 2, 0);
    edtLowCount = Named(new QLineEdit(this), u"edtLowCount");
    SetNumberEdit(*edtLowCount, kBoundLength);
    filters->addWidget(edtLowCount, 2, 1);
    label(u"金额小于：", 2, 2);
    edtHighCount = Named(new QLineEdit(this), u"edtHighCount");
    SetNumberEdit(*edtHighCount, kBoundLength);
    filters->addWidget(edtHighCount, 2, 3);
    btnFilter = Named(new QPushButton(QStringLiteral("过滤"), this), u"btnFilter");
    filters->addWidget(btnFilter, 2, 4);
    TopLayout().addLayout(filters);

    AddPeriodItems(*cbbCountType);
    period_ = new TPeriodControls(*cbbCountType, *dtpStartDate, *dtpEndDate);
    // Choosing the month preset fills the pickers through ApplyPreset.
    cbbCountType->setCurrentIndex(ppMonth);

    types_.SetDataSource(&typeSource_);
    typeSource_.Load();
    QStringList names;
    types_.FillStrings(names);
    // "全部" comes first, before the loaded names, and is the value ShowsBalanceRows treats as no
    // type filter.
    cbbInOutItemType->addItem(QStringLiteral("全部"));
    cbbInOutItemType->addItems(names);
    cbbInOutItemType->setCurrentIndex(0);

    ConnectGuarded(btnFilter, &QPushButton::clicked, this, &TfmInOutAccountStream::btnFilterClick);
}

TfmInOutAccountStream::~TfmInOutAccountStream() = default;

void TfmInOutAccountStream::btnFilterClick() {
    const QDate start = dtpStartDate->date();
    const QDate end = dtpEndDate->date();
    CheckPeriod(start, end);
    const double low = AmountBound(edtLowCount->text());
    const double high = AmountBound(edtHighCount->text());
    const QString type = cbbInOutItemType->currentText();
    // The high bound goes before the low one in this call.
    IoSource().Query(type, FromQDate(start), FromQDate(end), high, low);
    const bool balanceRows = ShowsBalanceRows(cbbCountType->currentIndex(), type, low, high);
    Io().SetShowBalanceRows(balanceRows);
    // Balance rows are dated from the period's start.
    if (balanceRows) Io().SetBalanceDate(FromQDate(start));
    FillAccount();
}

void TfmInOutAccountStream::CloseDialog() {
    // Closes only when the page sits in a tab form.
    if (TabForm()) TabForm()->Close();
}

}  // namespace yb
