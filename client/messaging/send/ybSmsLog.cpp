/*
 * Keeps one in-memory list of recent messages per process, tied to a single operator. AddReceived
 * and AddSent append text rows tagged Type "0" or "1". LoadFor replaces the rows with that
 * operator's rows from Sms_Logs, and SaveSmsLog writes them back after trimming the list to
 * kKeptRows. Every GetSmsLog call runs LoadFor for the current operator id.
 */
#include "client/messaging/send/ybSmsLog.h"

#include "client/service/uSmsCom.h"

namespace yb {

namespace {

// This is the number of rows SaveSmsLog keeps, counted from the end of the dataset.
constexpr int kKeptRows = 10;

}  // namespace

TybSmsLog::TybSmsLog() {
    // This field list matches the SELECT and the CopyFieldsByList list in LoadFor, so loaded rows
    // and added rows share one layout.
    dataset_.CreateFieldsFromList(QStringLiteral("Mobile,Content,SendTime,Type,OperID"));
}

void TybSmsLog::AddReceived(const QString& mobile, const QString& content, const QString& operId,
                            TDateTime time) {
    add(mobile, content, operId, time, QStringLiteral("0"));
}

void TybSmsLog::AddSent(const QString& mobile, const QString& content, const QString& operId,
                        TDateTime time) {
    add(mobile, content, operId, time, QStringLiteral("1"));
}

void TybSmsLog::add(const QString& mobile, const QString& content, const QString& operId,
                    TDateTime time, const QString& type) {
    dataset_.Append();
    dataset_.FieldByName(u"Mobile").SetAsString(mobile);
    dataset_.FieldByName(u"Content").SetAsString(content);
    // SendTime is stored as text in the form that DateTimeToStr gives it.
    dataset_.FieldByName(u"SendTime").SetAsString(DateTimeToStr(time));
    dataset_.FieldByName(u"Type").SetAsString(type);
    dataset_.FieldByName(u"OperID").SetAsString(operId);
    dataset_.Post();
}

void TybSmsLog::LoadFor(const QString& operId) {
    if (loaded_ && operId == operId_) return;
    if (operId != operId_) {
        // Another operator's messages are never shown to this one, even when the load fails.
        dataset_.EmptyDataSet();
        operId_ = operId;
    }
    loaded_ = false;
    TClientDataSet rows;
    OpenSql(Format(u"Select Mobile,Content,SendTime,Type,OperID from Sms_Logs where OperID = %s",
                   {SqlStr(operId)}),
            rows);
    // The log is emptied again after the query. When the operator is the same but the log is not
    // loaded (after Invalidate), rows added since the last save are dropped and replaced by the
    // table's rows.
    dataset_.EmptyDataSet();
    // An inactive result leaves the log empty but still marks it loaded.
    if (rows.Active()) {
        for (rows.First(); !rows.Eof(); rows.Next()) {
            dataset_.Append();
            CopyFieldsByList(rows, dataset_, QStringLiteral("Mobile,Content,SendTime,Type,OperID"));
            dataset_.Post();
        }
    }
    loaded_ = true;
}

TybSmsLog& GetSmsLog() {
    static TybSmsLog log;
    // This call returns at once when the log already holds this operator's loaded rows.
    log.LoadFor(GetClientAppInfo().OperatorId());
    return log;
}

void SaveSmsLog(TybSmsLog& log) {
    TStringDataset& rows = log.Dataset();
    if (!log.Loaded() || !rows.Active() || rows.RecordCount() == 0) return;
    DoSql(Format(u"Delete from Sms_Logs where OperID = %s", {SqlStr(log.OperId())}));
    // Deleting from the first row removes the earliest rows. For example, 13 rows lose 3 and the
    // last 10 remain. The in-memory log is trimmed as well.
    rows.First();
    while (rows.RecordCount() > kKeptRows)
        rows.Delete();
    DatasetInsertIdentity(QStringLiteral("Sms_Logs"), rows.Data(), QString());
}

}  // namespace yb
