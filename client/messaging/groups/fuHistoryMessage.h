#pragma once

// The message history of one SMS group ("历史消息查询"), whole days from a begin to an end
// date.

#include "client/messaging/groups/ybSMSGroupUtils.h"
#include "client/shell/ybFormIntf.h"
#include "platform/ui/Grids.h"

#include <QDate>

#include <memory>

class QDateEdit;
class QPushButton;

namespace Ui {
class TfmHistoryMessage;
}

namespace yb {

// The range check: a begin day after the end day raises EYbException.
void CheckHistoryRange(const QDate& begin, const QDate& end);

class TfmHistoryMessage : public TYbExceptionForm {
public:
    // Begins on the first of the current month and ends today.
    explicit TfmHistoryMessage(int groupId, QWidget* parent = nullptr);
    ~TfmHistoryMessage() override;

    TStringGridModel& Messages();

    QDateEdit* dtpBeginDate;
    QDateEdit* dtpEndDate;
    QPushButton* btnOK;
    TStringGrid* sgdMessages;
    QPushButton* btnClose;

    void btnOKClick();

private:
    std::unique_ptr<Ui::TfmHistoryMessage> ui_;
    int groupId_;
    TSMSSendMessagesDataSource source_;
    TSMSSendMessages messages_;
};

// Shows the history of the group modally.
void ShowHistoryMessage(int groupId);

}  // namespace yb
