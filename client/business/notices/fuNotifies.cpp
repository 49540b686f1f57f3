/*
 * Lists the reminders of a date range in a string grid and opens them for editing or deletion. The
 * page binds its rules object to its data source in the constructor and unbinds it in the
 * destructor. Refresh loads the range from the pickers into the source, then walks the loaded
 * records through the rules object to fill the grid. Edit and delete find the reminder by the id
 * kept in the current row, hand it to the editor, and reload the list afterwards.
 */
#include "client/business/notices/fuNotifies.h"

#include "ui_fuNotifies.h"

#include "platform/ui/Grids.h"
#include "platform/win/Clock.h"
#include "platform/win/SysUtils.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace yb {

namespace {

// Row 0 holds the titles; column 0 is narrowed to fit the row number.
void SetGridTitles(TStringGridModel& grid) {
    grid.SetColCount(3);
    grid.SetCells(0, 0, QStringLiteral("序号"));
    grid.SetCells(1, 0, QStringLiteral("内容"));
    grid.SetCells(2, 0, QStringLiteral("提醒时间"));
    grid.SetColWidth(0, 30);
}

}  // namespace

// Id, Content and DescribeReminder read the source's current record, so each pass of the loop
// fills one row and then advances the source.
void TNotifyRulesForQuery::FillReminderGrid(TStringGridModel& grid) {
    SetGridTitles(grid);
    TOMPDataSource* source = Source();
    if (source != nullptr && source->Active() && source->RecordCount() > 0) {
        // One row per record plus the title row: 3 records give rows 0 to 3. The loop also stops
        // early if the source reaches its end first.
        grid.SetRowCount(source->RecordCount() + 1);
        source->First();
        for (int row = 1; row < grid.RowCount() && !source->Eof(); ++row) {
            grid.SetCells(kIdColumn, row, QString::number(Id()));
            grid.SetCells(0, row, QString::number(row));
            grid.SetCells(1, row, Content());
            grid.SetCells(2, row, DescribeReminder());
            source->Next();
        }
        return;
    }
    // The empty result is one blank row, with its id cell cleared as well, so CurrentId sees an
    // empty column 0 and returns 0.
    grid.SetRowCount(2);
    for (int col = 0; col <= kIdColumn; ++col)
        grid.SetCells(col, 1, QString());
}

QString TNotifyRulesForQuery::DescribeReminder() const {
    if (!IsMulti()) return DateTimeToStr(sDateTime());
    // Recurring reminders start with their span, for example "<begin>到<end> ", followed by the
    // recurrence.
    const QString period =
        DateToStr(mBeginDate()) + QStringLiteral("到") + DateToStr(mEndDate()) + u' ';
    const QString time = TimeToStr(mTime());
    switch (mTimeMode()) {
        case ntmEveryDays:
            return period + QStringLiteral("每%1天 %2").arg(mInterval()).arg(time);
        case ntmWeekly:
            return period +
                   QStringLiteral("每%1周 %2 %3").arg(mInterval()).arg(WeekdayNames(), time);
        case ntmMonthly:
            // For monthly reminders mInterval is the day of the month, not a count of months.
            return period + QStringLiteral("每月%1日 %2").arg(mInterval()).arg(time);
        default:
            // An unknown mode shows only the span and the time, with one more space between them.
            return period + u' ' + time;
    }
}

// mWeeks is read as one character per day, Sunday first. For example, "1000001" gives 星期日,星期六. A
// shorter string covers only the days it has, and characters after the seventh are ignored.
QString TNotifyRulesForQuery::WeekdayNames() const {
    static const std::array<QString, 7> names = {QStringLiteral("星期日"), QStringLiteral("星期一"),
                                                 QStringLiteral("星期二"), QStringLiteral("星期三"),
                                                 QStringLiteral("星期四"), QStringLiteral("星期五"),
                                                 QStringLiteral("星期六")};
    const QString weeks = mWeeks();
    QStringList picked;
    for (int i = 0; i < 7 && i < weeks.size(); ++i)
        if (weeks[i] == u'1') picked << names[static_cast<std::size_t>(i)];
    return picked.join(u',');
}

// ---- The page ----

TfmNotifies::TfmNotifies(QWidget* parent)
    : TChildTabForm(parent),
      source_(std::make_unique<TRulesDataSource>()),
      rules_(std::make_unique<TNotifyRulesForQuery>()),
      editor_(std::make_unique<TNotifyRuleEditer>()),
      ui_(std::make_unique<Ui::TfmNotifies>()) {
    rules_->SetDataSource(source_.get());
    ui_->setupUi(this);
    dtpBegin = ui_->dtpBegin;
    dtpEnd = ui_->dtpEnd;
    btnQuery = ui_->btnQuery;
    sgdNotifies = ui_->sgdNotifies;
    btnModify = ui_->btnModify;
    btnDelete = ui_->btnDelete;
    TStringGridModel& grid = sgdNotifies->Model();
    grid.SetRowCount(2);
    SetGridTitles(grid);
    grid.SetOptions(grid.Options() | goRowSelect | goRangeSelect | goRowSizing | goColSizing);

    // The range starts as the first of the current month through today. The grid stays empty until
    // a query is run.
    const QDate today = ToQDate(Date());
    dtpBegin->setDate(QDate(today.year(), today.month(), 1));
    dtpEnd->setDate(today);

    ConnectGuarded(btnQuery, &QPushButton::clicked, this, &TfmNotifies::actQueryExecute);
    ConnectGuarded(btnModify, &QPushButton::clicked, this, &TfmNotifies::actEditExecute);
    ConnectGuarded(btnDelete, &QPushButton::clicked, this, &TfmNotifies::actDeleteExecute);
    ConnectGuarded(sgdNotifies, &QAbstractItemView::doubleClicked, this,
                   &TfmNotifies::actEditExecute);
}

TfmNotifies::~TfmNotifies() {
    rules_->SetDataSource(nullptr);
}

// Refresh reads the pickers, not beginDate_ and endDate_, so the pickers must be set first.
void TfmNotifies::SetRange(TDateTime beginDate, TDateTime endDate) {
    beginDate_ = beginDate;
    endDate_ = endDate;
    dtpBegin->setDate(ToQDate(beginDate));
    dtpEnd->setDate(ToQDate(endDate));
    Refresh();
}

void TfmNotifies::Refresh() {
    source_->LoadReminders(FromQDate(dtpBegin->date()), FromQDate(dtpEnd->date()));
    rules_->FillReminderGrid(sgdNotifies->Model());
    // The texts and the timings are read whole, without dragging the columns wider.
    sgdNotifies->resizeColumnToContents(1);
    sgdNotifies->resizeColumnToContents(2);
}

void TfmNotifies::actQueryExecute() {
    try {
        // Equal dates are allowed and query a single day. A reversed range shows the message and
        // leaves the grid as it was.
        if (dtpBegin->date() > dtpEnd->date())
            throw EYbException(QStringLiteral("开始时间必须比结束时间小！"));
        beginDate_ = FromQDate(dtpBegin->date());
        endDate_ = FromQDate(dtpEnd->date());
        Refresh();
    } catch (const EYbException& error) {
        ShowExceptionMessage(error);
    }
}

int TfmNotifies::CurrentId() const {
    const TStringGridModel& grid = sgdNotifies->Model();
    const int row = grid.Row();
    // Row 0 is the titles and the blank row has an empty number cell, so 0 means no reminder is
    // selected.
    if (row < 1 || row >= grid.RowCount() || grid.Cells(0, row).isEmpty()) return 0;
    return grid.Cells(TNotifyRulesForQuery::kIdColumn, row).toInt();
}

void TfmNotifies::actEditExecute() {
    const int id = CurrentId();
    if (id == 0) return;
    // The list is reloaded even when the id is no longer found, so a stale row goes away.
    if (rules_->LocateRule(id)) editor_->EditRule(*rules_);
    Refresh();
}

void TfmNotifies::actDeleteExecute() {
    const int id = CurrentId();
    if (id == 0) return;
    // Deletion works by id alone, with no need to locate the record first.
    editor_->DeleteReminder(id);
    Refresh();
}

}  // namespace yb
