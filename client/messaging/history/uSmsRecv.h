#pragma once

// The pickup of new received messages and the new-message popup. The pickup hands the
// operator's unread messages to an open send window or to the popup, puts them into the
// recent-message log and marks them read.

#include "client/shell/ybFormIntf.h"
#include "platform/data/DBClient.h"

#include <QLabel>
#include <QTimer>

#include <functional>
#include <memory>

namespace Ui {
class TfrmSmsRecv;
}

namespace yb {

// The value the tray click hands to the pickup; 0 once the library is loaded.
int PendingPickup();
// For tests only: nothing in the program sets it.
void SetPendingPickup(int value);

// The new received messages of the operator, oldest first.
QString PickupSql(const QString& operatorAccount, const QString& filter);
// "%s 发自: %s " CR "%s"
QString ReceivedMessageText(const QString& time, const QString& sender, const QString& content);
// "你有 <count> 条新的消息(<position>/<count>)："
QString ReceivedTitle(int count, int position);

// The argument is not used.
void PickupReceivedSms(int pending);
// Shows the popup for a packet of received-message rows.
void ShowReceivedPopup(const QVariant& packet);

// A word-wrapping label that keeps its caption as given and shows a carriage return as a
// line break; clicks are reported.
class TMessageLabel : public QLabel {
public:
    explicit TMessageLabel(QWidget* parent = nullptr);

    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString caption_;
};

class TfrmSmsRecv : public TYbExceptionForm {
public:
    explicit TfrmSmsRecv(QWidget* parent = nullptr);
    ~TfrmSmsRecv() override;

    TClientDataSet cdsSms;
    QTimer* Timer = nullptr;
    int Count = 0;
    int Position = 0;
    QString Sender;

    void LoadPacket(const QVariant& packet);
    void BtnPriorClick();
    void btnNextClick();
    void lblSmsClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showCurrent();

    std::unique_ptr<Ui::TfrmSmsRecv> ui_;
};

// The popup on screen, and the one closed last (freed when the next is shown).
TfrmSmsRecv* CurrentReceivedPopup();
TfrmSmsRecv* LastClosedReceivedPopup();

}  // namespace yb
