#pragma once

// The date-range dialog: a begin and an end date for the message history and the send
// statistics.

#include "client/shell/ybFormIntf.h"

#include <QString>

#include <memory>

namespace Ui {
class TfrmSmsSel;
}

namespace yb {

// Dates as "yyyy-mm-dd".
struct TRecCondition {
    QString BeginDate;
    QString EndDate;
};

// "" when the range may be used, else the refusal (an end text that sorts before the begin).
QString DateRangeRefusal(const QString& beginDate, const QString& endDate);

class TfrmSmsSel : public TYbExceptionForm {
public:
    explicit TfrmSmsSel(QWidget* parent = nullptr);
    ~TfrmSmsSel() override;

    TRecCondition Condition;

    // Both pickers at today.
    void SetToday();

    void btnOKClick();
    void btnCloseClick();

private:
    std::unique_ptr<Ui::TfrmSmsSel> ui_;
};

// True when the user confirmed; the condition then holds the dates. A keep flag of 0 starts
// both pickers at today.
bool SelectDateRange(TRecCondition& condition, int keep);

}  // namespace yb
