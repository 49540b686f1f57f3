/*
 * Counts the sms_log rows of the current operator over a chosen date range and shows the count in
 * a three-column grid with a total line. ShowSendStatistics asks for the range and builds the
 * form, and Load sets the caption, runs the query from SendStatisticsSql and passes the result to
 * FillSendStatistics. That function resets the grid through SetupSendStatisticsGrid before it
 * writes anything, so an inactive or empty result leaves only the header and one blank row.
 */
#include "client/messaging/send/uSmsSendstat.h"

#include "client/service/uSmsCom.h"
#include "platform/data/DBClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalHook.h"

#include "ui_uSmsSendstat.h"

namespace yb {

QString RangeCaption(const TRecCondition& condition) {
    return QStringLiteral("查询时间：") + condition.BeginDate + QStringLiteral(" 至 ") +
           condition.EndDate;
}

QString SendStatisticsSql(const QString& operatorAccount, const QString& operatorId,
                          const TRecCondition& condition) {
    // The query has no GROUP BY and selects the operator account as a literal for fullname, so it
    // returns one aggregate row. The range test compares the first 10 characters of SendTime with
    // BeginDate and EndDate as strings.
    return QStringLiteral("select ") + SqlStr(operatorAccount) +
           QStringLiteral(" as fullname,count(1) as cnt from sms_log a ") +
           QStringLiteral(" where Left(SendTime,10) >= ") + SqlStr(condition.BeginDate) +
           QStringLiteral(" and  Left(SendTime,10) <= ") + SqlStr(condition.EndDate) +
           QStringLiteral(" and OperID = ") + SqlStr(operatorId);
}

void SetupSendStatisticsGrid(TStringGridModel& grid) {
    grid.SetColCount(3);
    // The grid has two rows: row 0 is the header and row 1 is the blank line that stays when there
    // is no data.
    grid.SetRowCount(2);
    grid.SetDefaultRowHeight(21);
    const QString titles[] = {QStringLiteral("行号"), QStringLiteral("发送人"),
                              QStringLiteral("发送条数")};
    for (int col = 0; col < 3; ++col) {
        grid.SetCells(col, 0, titles[col]);
        grid.SetCells(col, 1, QString());
    }
    grid.SetColWidth(0, 30);
}

void FillSendStatistics(TStringGridModel& grid, TDataSet& rows) {
    SetupSendStatisticsGrid(grid);
    if (!rows.Active() || rows.IsEmpty()) return;
    // There is one row for the header, one per record and one for the total. For example, 1 record
    // gives 3 rows: the header in row 0, the record in row 1 and "合计" in row 2.
    grid.SetRowCount(rows.RecordCount() + 2);
    qint64 total = 0;
    int row = 1;
    // row starts at 1 and moves forward with each record. After the loop it points just past the
    // last record, which is where the total line goes.
    for (rows.First(); !rows.Eof(); rows.Next(), ++row) {
        const qint64 count = rows.FieldByName(u"cnt").AsInteger();
        // The row-number column shows the grid row index, so the first record is numbered 1.
        grid.SetCells(0, row, QString::number(row));
        grid.SetCells(1, row, rows.FieldByName(u"fullname").AsString());
        grid.SetCells(2, row, QString::number(count));
        total += count;
    }
    grid.SetCells(0, row, QStringLiteral("合计"));
    grid.SetCells(1, row, QString());
    grid.SetCells(2, row, QString::number(total));
}

TfrmSmsSendstat::TfrmSmsSendstat(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsSendstat>()) {
    ui_->setupUi(this);
    SetupSendStatisticsGrid(Grid());
    ConnectGuarded(ui_->btnClose, &QPushButton::clicked, this, &TfrmSmsSendstat::btnCloseClick);
}

TfrmSmsSendstat::~TfrmSmsSendstat() = default;

TStringGridModel& TfrmSmsSendstat::Grid() {
    return ui_->grdSendStat->Model();
}

void TfrmSmsSendstat::Load(const TRecCondition& condition) {
    ui_->lbDate->setText(RangeCaption(condition));
    TybClientAppInfo& info = GetClientAppInfo();
    TClientDataSet rows;
    OpenSql(SendStatisticsSql(info.OperatorAccount(), info.OperatorId(), condition), rows);
    FillSendStatistics(Grid(), rows);
}

void TfrmSmsSendstat::btnCloseClick() {
    close();
}

void ShowSendStatistics() {
    TRecCondition condition;
    // If the range dialog returns false, no form is built or shown.
    if (!SelectDateRange(condition, 0)) return;
    TfrmSmsSendstat form(Application().Window());
    form.Load(condition);
    ExecModal(form);
}

}  // namespace yb
