#pragma once

// The message history: the operator's sent and received messages of a date range, with
// reply, forward, delete and the backup to an Excel file. Opened as a window of its own or
// as the send window's picker.
//
// The rules are free functions over the grid model and the dataset, so they run without a
// window.

#include "client/messaging/uSmsSel.h"
#include "client/shell/ybFormIntf.h"
#include "platform/data/DBClient.h"
#include "platform/ui/Grids.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Ui {
class TfrmSmsRec;
}

namespace yb {

// Columns of the history grid; the id and the kind lie beyond the visible ones.
enum THistoryColumn : int {
    hcRowNo = 0,
    hcReceive = 1,
    hcSender = 2,
    hcSendTime = 3,
    hcContent = 4,
    hcLogId = 8,
    hcIsSend = 9  // "1" sent, "2" received
};

// The administrator also sees the rows without an operator.
QString HistoryOperatorFilter(bool isAdmin, const QString& operatorId);
// The operator's new received messages, oldest first or newest first.
QString NewReceivedSql(const QString& operatorAccount, const QString& filter, bool newestFirst);
// The new received messages only, newest first.
QString HistoryNewOnlySql(const QString& operatorAccount, const QString& filter);
// Read received and sent messages of the range.
QString HistoryRangeSql(const QString& operatorAccount, const TRecCondition& range,
                        const QString& filter);

// Titles, widths and row selection; one empty row numbered "1".
void SetupHistoryGrid(TStringGridModel& grid);
// One row per record, in result order; without records one empty row numbered "1". Answers
// the ids of the operator's own received rows that are not read yet, joined by ",".
QString FillHistoryGrid(TStringGridModel& grid, TDataSet& rows, const QString& operatorId);
QString MarkReadSql(const QString& ids);

// The given rows that hold a record id.
std::vector<int> DeletableRows(const TStringGridModel& grid, const std::vector<int>& rows);
// One statement per row that holds an integer id: rows are only marked deleted.
QStringList HistoryDeleteStatements(const TStringGridModel& grid, const std::vector<int>& rows);

// The number a reply goes to: the sender of a received row, else the receiver.
QString ReplyTarget(const TStringGridModel& grid, int row);
// The text a forward takes.
QString ForwardContent(const TStringGridModel& grid, int row);

class TfrmSmsRec : public TYbExceptionForm {
public:
    explicit TfrmSmsRec(QWidget* parent = nullptr);
    ~TfrmSmsRec() override;

    QString OperatorId;
    QString BeginDate;
    QString EndDate;
    bool NewOnly = false;
    bool PickMode = false;
    QString PickedMobiles;
    QString PickedContent;
    TClientDataSet ClientDataSet1;

    TStringGridModel& Grid();
    // The range bar with the range's caption.
    void ShowRange(const TRecCondition& range);
    void LoadHistory();

    void btnReplyClick();
    void btnTransmitClick();
    void btnDeleteClick();
    void btnBackupClick();
    void btnQueryCondClick();
    void btnCloseClick();
    void grdSmsRecClick();
    void Button7Click();
    void btnHelpClick();

private:
    void showDetail();

    std::unique_ptr<Ui::TfrmSmsRec> ui_;
};

// NewOnly false asks the range first (Cancel: no window).
void ShowSmsHistory(bool NewOnly);
// The send window's picker: True when reply or forward closed the window.
bool PickFromHistory(QString& mobiles, QString& content);

}  // namespace yb
