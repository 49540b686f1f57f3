/*
 * Runs the message history window and the SQL rules behind it. LoadHistory builds the query from
 * the operator filter and either the new-only text or the date range, then FillHistoryGrid copies
 * the rows into the grid and returns the ids of unread received rows, which MarkReadSql then flags
 * as read. Delete turns the selected rows into one statement per row and reloads. Reply and
 * forward either hand their value back to the caller (PickMode) or open the send window and
 * reload. OperatorId, NewOnly and the range must be set before LoadHistory runs, because it reads
 * all of them.
 */
#include "client/messaging/history/uSmsRec.h"

#include "client/messaging/importexport/ybAddressBookImport.h"
#include "client/messaging/send/uSmsSend.h"
#include "client/messaging/send/uSmsSendstat.h"
#include "client/service/uSmsCom.h"
#include "platform/ui/Application.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"

#include "ui_uSmsRec.h"

#include <QFileInfo>

namespace yb {

namespace {

const QString kSystemCaption = QStringLiteral("系统提示");

// An information box with the shared caption and an OK button only.
void box(const QString& text) {
    ShowMessageBox({kSystemCaption, text, TMsgIcon::Information, TMsgButtons::Ok});
}

// The id of a grid cell or a field as SQL text: integers only.
std::optional<qint64> integerId(const QString& text) {
    // The text is trimmed, so " 42 " gives 42, while "4a" or an empty cell gives nothing. Callers
    // drop such ids, so only integers reach the SQL built from them.
    bool ok = false;
    const qint64 id = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return id;
}

}  // namespace

QString HistoryOperatorFilter(bool isAdmin, const QString& operatorId) {
    // The admin filter matches the operator's id or the empty id, so rows without an operator show
    // too. Both values go through SqlStr.
    if (isAdmin)
        return Format(u" and (OperId=%s or OperId=%s) ", {SqlStr(operatorId), SqlStr(QString())});
    return Format(u" and OperId=%s ", {SqlStr(operatorId)});
}

QString NewReceivedSql(const QString& operatorAccount, const QString& filter, bool newestFirst) {
    // Rows with State 1 are the unread received ones. The account stands in as Receive and issend
    // is fixed to 2. The direction is appended after the formatted text, so newestFirst false
    // keeps the default ascending order.
    return Format(
               u" select id as LogID,%s as Receive,PhoneNo as Sender,  RecSTime as "
               u"SendTime,Content,2 as issend,State,OperID from Sms_ReceiveLog s  where "
               u"s.Deleted = 0 and SmsType = 1 and State = 1 %s order by RecSTime ",
               {SqlStr(operatorAccount), filter}) +
           (newestFirst ? QStringLiteral("desc") : QString());
}

QString HistoryNewOnlySql(const QString& operatorAccount, const QString& filter) {
    return NewReceivedSql(operatorAccount, filter, true);
}

QString HistoryRangeSql(const QString& operatorAccount, const TRecCondition& range,
                        const QString& filter) {
    const QString account = SqlStr(operatorAccount);
    const QString begin = SqlStr(range.BeginDate);
    const QString end = SqlStr(range.EndDate);
    // A union of read received rows (State 100, issend 2) and sent rows (issend 1). Dates are
    // compared on the first 10 characters of the timestamp, which gives whole days. Both halves
    // take the same filter, and the trailing order by sorts the whole union. Unread received rows
    // appear only in NewReceivedSql.
    return Format(
               u" select id as LogID,%s as Receive,PhoneNo as Sender,RecSTime as SendTime,  "
               u"Content,2 as issend,State,OperID from Sms_ReceiveLog s  where s.Deleted = 0 "
               u"and SmsType = 1 and State = 100 and  Left(RecSTime,10) >= %s  and "
               u"Left(RecSTime,10) <= %s %s ",
               {account, begin, end, filter}) +
           QStringLiteral(" Union All ") +
           Format(
               u"select LogID,MOBIL as Receive,%s as Sender, SendTime, Content,1 as issend,  "
               u"0 as State,OperID from sms_log s  where s.Deleted = 0 and Left(SendTime,10) "
               u">= %s  and Left(SendTime,10) <= %s %s order by SendTime desc ",
               {account, begin, end, filter});
}

void SetupHistoryGrid(TStringGridModel& grid) {
    static const std::pair<const char16_t*, int> columns[] = {
        {u"行号", 30}, {u"接收人", 100}, {u"发送人", 100}, {u"发送接收时间", 130}, {u"内容", 300}};
    grid.SetColCount(5);
    grid.SetRowCount(2);
    grid.SetDefaultRowHeight(21);
    for (int col = 0; col < 5; ++col) {
        grid.SetCells(col, 0, QString::fromUtf16(columns[col].first));
        grid.SetColWidth(col, columns[col].second);
    }
    // Row and range selection are on and editing is off, so SelectedRows can hand several rows to
    // delete.
    grid.SetOptions((grid.Options() | goRowSelect | goRangeSelect) & ~TGridOptions(goEditing));
    grid.SetCells(hcRowNo, 1, QStringLiteral("1"));
}

QString FillHistoryGrid(TStringGridModel& grid, TDataSet& rows, const QString& operatorId) {
    // An inactive or empty dataset leaves one blank row numbered 1 and clears its hidden id and
    // kind cells. DeletableRows then finds nothing, and reply or forward get empty text.
    if (!rows.Active() || rows.IsEmpty()) {
        grid.SetRowCount(2);
        grid.SetCells(hcRowNo, 1, QStringLiteral("1"));
        for (const int col : {hcReceive, hcSender, hcSendTime, hcContent, hcLogId, hcIsSend})
            grid.SetCells(col, 1, QString());
        return {};
    }
    TField& logId = rows.FieldByName(u"LogID");
    TField& receive = rows.FieldByName(u"Receive");
    TField& sender = rows.FieldByName(u"Sender");
    TField& sendTime = rows.FieldByName(u"SendTime");
    TField& content = rows.FieldByName(u"Content");
    TField& isSend = rows.FieldByName(u"issend");
    TField& state = rows.FieldByName(u"State");
    TField& operId = rows.FieldByName(u"OperID");
    // One grid row per record plus the title row, so the first record lands in row 1.
    grid.SetRowCount(rows.RecordCount() + 1);
    QStringList ids;
    int row = 1;
    for (rows.First(); !rows.Eof(); rows.Next(), ++row) {
        const QString id = logId.AsString();
        const QString kind = isSend.AsString();
        grid.SetCells(hcRowNo, row, QString::number(row));
        grid.SetCells(hcReceive, row, receive.AsString());
        grid.SetCells(hcSender, row, sender.AsString());
        grid.SetCells(hcSendTime, row, sendTime.AsString());
        grid.SetCells(hcContent, row, content.AsString());
        grid.SetCells(hcLogId, row, id);
        grid.SetCells(hcIsSend, row, kind);
        // A row is collected only if it is received, not yet read, and its OperID equals
        // operatorId. For example, an admin sees rows with an empty OperID, but they do not match
        // and so stay unread.
        if (kind == u"2" && state.AsString() != u"100" && operId.AsString() == operatorId) {
            // The id is re-printed from its integer, so the joined list, e.g. "12,15", holds only
            // digits and commas for the IN clause.
            if (const auto n = integerId(id)) ids.append(QString::number(*n));
        }
    }
    return ids.join(u',');
}

QString MarkReadSql(const QString& ids) {
    // LoadHistory calls this only with a non-empty list.
    return QStringLiteral("update Sms_ReceiveLog set State = 100 where [ID] in (") + ids +
           QStringLiteral(") ");
}

std::vector<int> DeletableRows(const TStringGridModel& grid, const std::vector<int>& rows) {
    std::vector<int> result;
    for (const int row : rows)
        if (!grid.Cells(hcLogId, row).isEmpty()) result.push_back(row);
    return result;
}

QStringList HistoryDeleteStatements(const TStringGridModel& grid, const std::vector<int>& rows) {
    QStringList statements;
    for (const int row : DeletableRows(grid, rows)) {
        // Ids that are not integers are skipped silently, so the count in the confirm question can
        // exceed the number of statements.
        const auto id = integerId(grid.Cells(hcLogId, row));
        if (!id) continue;
        // Kind "1" rows live in sms_log keyed by LogID; any other kind goes to Sms_ReceiveLog
        // keyed by ID. Both only set Deleted, which the history queries exclude.
        if (grid.Cells(hcIsSend, row) == u"1")
            statements.append(QStringLiteral("update sms_log set Deleted = 1 where LogID = ") +
                              QString::number(*id));
        else
            statements.append(QStringLiteral("update Sms_ReceiveLog set Deleted = 1 where ID = ") +
                              QString::number(*id));
    }
    return statements;
}

QString ReplyTarget(const TStringGridModel& grid, int row) {
    // Any kind other than "1" counts as received, so the reply goes to the sender; for a sent row
    // it goes to the receiver.
    const bool received = grid.Cells(hcIsSend, row) != u"1";
    return grid.Cells(received ? hcSender : hcReceive, row).trimmed();
}

QString ForwardContent(const TStringGridModel& grid, int row) {
    return grid.Cells(hcContent, row).trimmed();
}

// ---- The window ----

TfrmSmsRec::TfrmSmsRec(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsRec>()) {
    ui_->setupUi(this);
    // The range panel stays hidden until ShowRange shows it.
    ui_->Button7->setVisible(false);
    ui_->btnHelp->setVisible(false);
    ui_->Panel4->setVisible(false);
    SetupHistoryGrid(Grid());
    ConnectGuarded(ui_->btnReply, &QPushButton::clicked, this, &TfrmSmsRec::btnReplyClick);
    ConnectGuarded(ui_->btnTransmit, &QPushButton::clicked, this, &TfrmSmsRec::btnTransmitClick);
    ConnectGuarded(ui_->btnDelete, &QPushButton::clicked, this, &TfrmSmsRec::btnDeleteClick);
    ConnectGuarded(ui_->btnBackup, &QPushButton::clicked, this, &TfrmSmsRec::btnBackupClick);
    ConnectGuarded(ui_->btnQueryCond, &QPushButton::clicked, this, &TfrmSmsRec::btnQueryCondClick);
    ConnectGuarded(ui_->btnClose, &QPushButton::clicked, this, &TfrmSmsRec::btnCloseClick);
    ConnectGuarded(ui_->Button7, &QPushButton::clicked, this, &TfrmSmsRec::Button7Click);
    ConnectGuarded(ui_->btnHelp, &QPushButton::clicked, this, &TfrmSmsRec::btnHelpClick);
    ui_->grdSmsRec->OnClick = [this] { RunGuarded([this] { grdSmsRecClick(); }); };
}

TfrmSmsRec::~TfrmSmsRec() = default;

TStringGridModel& TfrmSmsRec::Grid() {
    return ui_->grdSmsRec->Model();
}

void TfrmSmsRec::ShowRange(const TRecCondition& range) {
    // LoadHistory reads these two fields for range mode, so ShowRange must run before it.
    BeginDate = range.BeginDate;
    EndDate = range.EndDate;
    ui_->lbDate->setText(RangeCaption(range));
    ui_->Panel4->setVisible(true);
}

void TfrmSmsRec::LoadHistory() {
    TybClientAppInfo& info = GetClientAppInfo();
    const QString filter = HistoryOperatorFilter(info.IsAdmin(), OperatorId);
    const QString account = info.OperatorAccount();
    // Range mode compares against OperatorId, so the id must already be set.
    YB_ASSERT(NewOnly || !OperatorId.isEmpty());
    OpenSql(NewOnly ? HistoryNewOnlySql(account, filter)
                    : HistoryRangeSql(account, {BeginDate, EndDate}, filter),
            ClientDataSet1);
    const QString ids = FillHistoryGrid(Grid(), ClientDataSet1, OperatorId);
    // The fetched unread rows become State 100 in the database, so the next new-only load will not
    // list them again.
    if (!ids.isEmpty()) DoSql(MarkReadSql(ids));
    showDetail();
}

void TfrmSmsRec::showDetail() {
    // The detail shows the content cell of the grid's current row.
    ui_->memDetail->setPlainText(Grid().Cells(hcContent, Grid().Row()));
}

void TfrmSmsRec::grdSmsRecClick() {
    showDetail();
}

void TfrmSmsRec::btnReplyClick() {
    const QString target = ReplyTarget(Grid(), Grid().Row());
    // In pick mode the target goes back to the caller with empty content and the dialog closes
    // accepted. Otherwise the send window opens, and the history reloads only when that window
    // returns true.
    if (PickMode) {
        PickedMobiles = target;
        PickedContent.clear();
        accept();
        return;
    }
    if (ShowSmsSendForm(target, QString(), QString(), false, QString())) LoadHistory();
}

void TfrmSmsRec::btnTransmitClick() {
    const QString content = ForwardContent(Grid(), Grid().Row());
    // Forwarding mirrors reply: picked content with empty mobiles, or a send window prefilled with
    // the text.
    if (PickMode) {
        PickedMobiles.clear();
        PickedContent = content;
        accept();
        return;
    }
    if (ShowSmsSendForm(QString(), content, QString(), false, QString())) LoadHistory();
}

void TfrmSmsRec::btnDeleteClick() {
    const std::vector<int> rows = DeletableRows(Grid(), Grid().SelectedRows());
    if (rows.empty()) {
        box(QStringLiteral("没有要删除的短信记录！"));
        return;
    }
    const QString question =
        QStringLiteral("将有%1条记录被删除，是否继续？").arg(static_cast<int>(rows.size()));
    // Only OK goes on; any other answer deletes nothing.
    if (ShowMessageBox({kSystemCaption, question, TMsgIcon::Question, TMsgButtons::OkCancel}) !=
        IDOK)
        return;
    // A failed statement shows nothing here; the reload tells what stands.
    for (const QString& statement : HistoryDeleteStatements(Grid(), rows))
        DoSql(statement);
    LoadHistory();
}

void TfrmSmsRec::btnBackupClick() {
    // Without an open, non-empty dataset there is nothing to back up, and no dialog opens.
    if (!ClientDataSet1.Active() || ClientDataSet1.IsEmpty()) return;
    static const std::pair<const char16_t*, const char16_t*> labels[] = {
        {u"Receive", u"接收人"},
        {u"Sender", u"发送人"},
        {u"SendTime", u"发送接收时间"},
        {u"Content", u"内容"}};
    QStringList names;
    // The display labels become the export's column titles, and the name list limits the export to
    // these four fields.
    for (const auto& [name, label] : labels) {
        names.append(QString::fromUtf16(name));
        if (TField* field = ClientDataSet1.FindField(name))
            field->SetDisplayLabel(QString::fromUtf16(label));
    }
    QString fileName = PromptForSaveFile({TFileDialogKind::Save, QString(),
                                          QStringLiteral("Excel文件(*.xls)|*.xls"),
                                          QStringLiteral("xls"), QString()});
    if (fileName.isEmpty()) return;
    // A name without an extension gets ".xls": "backup" becomes "backup.xls", while "backup.txt"
    // stays as it is.
    if (QFileInfo(fileName).suffix().isEmpty()) fileName += QStringLiteral(".xls");
    TybAddressBookImport().ExportXLS(fileName, ClientDataSet1, names.join(u','));
    box(QStringLiteral("短信记录备份完成！"));
}

void TfrmSmsRec::btnQueryCondClick() {
    TRecCondition range;
    // Cancel keeps the current range and rows. Otherwise the operator id is read again before the
    // new range loads.
    if (!SelectDateRange(range, 0)) return;
    OperatorId = GetClientAppInfo().OperatorId();
    ShowRange(range);
    LoadHistory();
}

void TfrmSmsRec::btnCloseClick() {
    close();
}

void TfrmSmsRec::Button7Click() {
    ShowSendStatistics();
}

void TfrmSmsRec::btnHelpClick() {
    ShowHelpTopic(QStringLiteral("短信业务查询"));
}

// ---- Show functions ----

void ShowSmsHistory(bool NewOnly) {
    TRecCondition range;
    // New-only mode asks for no range. In range mode, cancelling the range opens no window.
    if (!NewOnly && !SelectDateRange(range, 0)) return;
    TfrmSmsRec form(Application().Window());
    form.NewOnly = NewOnly;
    form.OperatorId = GetClientAppInfo().OperatorId();
    if (!NewOnly) form.ShowRange(range);
    // NewOnly, OperatorId and the range are all set before this call, which reads them.
    form.LoadHistory();
    ExecModal(form);
}

bool PickFromHistory(QString& mobiles, QString& content) {
    TRecCondition range;
    if (!SelectDateRange(range, 0)) return false;
    TfrmSmsRec form(Application().Window());
    form.PickMode = true;
    form.OperatorId = GetClientAppInfo().OperatorId();
    form.ShowRange(range);
    form.LoadHistory();
    // Only reply or forward accept the dialog. The picked values are copied out before the form is
    // destroyed at the end of this scope.
    if (ExecModal(form) != QDialog::Accepted) return false;
    mobiles = form.PickedMobiles;
    content = form.PickedContent;
    return true;
}

}  // namespace yb
