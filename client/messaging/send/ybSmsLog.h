#pragma once

// The recent-message log: the last messages the operator sent or received, shown by the send
// window each time it opens and kept in the SMS table Sms_Logs.

#include "client/service/ybStringDataset.h"
#include "platform/win/DateTime.h"

#include <QString>

namespace yb {

class TybSmsLog {
public:
    TybSmsLog();

    // Rows "Mobile,Content,SendTime,Type,OperID" (all text), oldest first; Type "0" received,
    // "1" sent. The send window reads it from the first row and empties it on "clear".
    TStringDataset& Dataset() { return dataset_; }

    void AddReceived(const QString& mobile, const QString& content, const QString& operId,
                     TDateTime time);
    void AddSent(const QString& mobile, const QString& content, const QString& operId,
                 TDateTime time);

    // Makes the log the operator's: loads it from Sms_Logs unless it holds that operator's
    // rows already. Another operator's rows are dropped first; a failing query raises and
    // leaves the log unloaded, so that the next call tries again.
    void LoadFor(const QString& operId);
    // The operator whose rows the log holds; empty until a load succeeded.
    const QString& OperId() const { return operId_; }
    bool Loaded() const { return loaded_; }
    // The next LoadFor reads the table again (a new session).
    void Invalidate() { loaded_ = false; }

private:
    void add(const QString& mobile, const QString& content, const QString& operId, TDateTime time,
             const QString& type);

    TStringDataset dataset_;
    QString operId_;
    bool loaded_ = false;
};

// The process's log, made the current operator's (loaded on first use for that operator).
TybSmsLog& GetSmsLog();

// Writes the log back as its operator's rows of Sms_Logs: deletes them, cuts the log to the
// 10 newest and inserts those. A log that never loaded or holds no rows writes nothing.
void SaveSmsLog(TybSmsLog& log);

}  // namespace yb
