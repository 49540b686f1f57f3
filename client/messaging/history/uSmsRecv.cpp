/*
 * Fetches the operator's unread received messages and either adds them to an open send window or
 * shows them in a small stay-on-top popup that pages through them one at a time. In both cases
 * every row is added to the message log, and rows whose LogID parses as an integer are then marked
 * read with State 100. Two file-level slots hold the popup on screen and the one closed last. Both
 * are freed through deleteLater, so a popup can close or be replaced from inside its own handler.
 * The tray icon stops animating when messages reach the send window, when the popup reaches its
 * last message, and when the popup closes.
 */
#include "client/messaging/history/uSmsRecv.h"

#include "client/messaging/history/uSmsRec.h"
#include "client/messaging/send/uSmsSend.h"
#include "client/messaging/send/ybSmsLog.h"
#include "client/service/uSmsCom.h"
#include "platform/ui/TrayIcon.h"
#include "platform/win/SysUtils.h"

#include "ui_uSmsRecv.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

namespace yb {

namespace {

const QString kTrayHint = QStringLiteral("BrellowQuillet");

// Read and written only through PendingPickup and SetPendingPickup; nothing else in this file uses
// it.
int pendingPickup = 0;

// Freed through the event loop: a popup may be replaced while one of its handlers runs.
struct TLaterDelete {
    void operator()(TfrmSmsRecv* popup) const { popup->deleteLater(); }
};
using TPopupPtr = std::unique_ptr<TfrmSmsRecv, TLaterDelete>;

// closeEvent moves the current popup into lastClosedPopup, so there is at most one current popup
// and one closed popup kept alive.
TPopupPtr currentPopup;
TPopupPtr lastClosedPopup;

// Acts only while the icon is animating, so calls after the first change nothing; it restores the
// hint and the first icon.
void StopTrayAnimation() {
    TTrayIcon& icon = GetTrayIcon();
    if (!icon.Animate()) return;
    icon.SetAnimate(false);
    icon.SetHint(kTrayHint);
    icon.SetIconIndex(0);
}

}  // namespace

int PendingPickup() {
    return pendingPickup;
}

void SetPendingPickup(int value) {
    pendingPickup = value;
}

QString PickupSql(const QString& operatorAccount, const QString& filter) {
    return NewReceivedSql(operatorAccount, filter, false);
}

QString ReceivedMessageText(const QString& time, const QString& sender, const QString& content) {
    return Format(u"%s 发自: %s \r%s", {time, sender, content});
}

QString ReceivedTitle(int count, int position) {
    // %0 is used twice: for count 3 at position 2 the bracket reads (2/3).
    return Format(u"你有 %0:d 条新的消息(%1:d/%0:d)：", {count, position});
}

void PickupReceivedSms(int /*pending*/) {
    // The argument plays no part; what is fetched depends only on the operator's account, id and
    // admin filter.
    TybClientAppInfo& info = GetClientAppInfo();
    const QString account = info.OperatorAccount();
    const QString operatorId = info.OperatorId();
    const QString filter = HistoryOperatorFilter(OperatorIsAdmin(account), operatorId);
    TClientDataSet rows;
    // A failed query aborts the pickup before anything is shown, logged or marked; an inactive or
    // empty result returns quietly.
    if (!OpenSql(PickupSql(account, filter), rows)) Abort();
    if (!rows.Active() || rows.IsEmpty()) return;
    TField& logId = rows.FieldByName(u"LogID");
    TField& sender = rows.FieldByName(u"Sender");
    TField& content = rows.FieldByName(u"Content");
    TField& sendTime = rows.FieldByName(u"SendTime");
    // With a send window open, the messages go into it in query order and the window is brought
    // forward; otherwise the whole packet goes to the popup.
    if (TfrmSmsSend* form = SmsSendForm()) {
        StopTrayAnimation();
        for (rows.First(); !rows.Eof(); rows.Next())
            form->AddReceivedMessage(sender.AsString(), content.AsString(), sendTime.AsString());
        form->raise();
        form->activateWindow();
    } else {
        ShowReceivedPopup(rows.Data());
    }
    TybSmsLog& log = GetSmsLog();
    QStringList ids;
    // The rows are walked again whichever way they were shown; a LogID that doesn't parse as an
    // integer is logged but not marked, so that row is picked up again next time.
    for (rows.First(); !rows.Eof(); rows.Next()) {
        log.AddReceived(sender.AsString(), content.AsString(), operatorId,
                        StrToDateTime(sendTime.AsString()));
        bool integer = false;
        const qint64 id = logId.AsString().toLongLong(&integer);
        if (integer) ids.append(QString::number(id));
    }
    // Not checked: rows that stay unread are picked up again next time.
    if (!ids.isEmpty())
        DoSql(
            Format(u"update Sms_ReceiveLog set State = 100 where [ID] in (%s)", {ids.join(u',')}));
}

void ShowReceivedPopup(const QVariant& packet) {
    // Freeing the previously closed popup first keeps at most two popups alive.
    lastClosedPopup.reset();
    // A popup still open is closed first; it becomes the one closed last.
    if (currentPopup) currentPopup->close();
    if (currentPopup) lastClosedPopup = std::move(currentPopup);
    currentPopup.reset(new TfrmSmsRecv());
    // Loaded before show, so the title and first message are in place when the window appears.
    currentPopup->LoadPacket(packet);
    currentPopup->show();
}

TfrmSmsRecv* CurrentReceivedPopup() {
    return currentPopup.get();
}

TfrmSmsRecv* LastClosedReceivedPopup() {
    return lastClosedPopup.get();
}

// ---- The label ----

TMessageLabel::TMessageLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
    // Plain text, so message content containing markup characters shows literally.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
}

void TMessageLabel::SetCaption(const QString& caption) {
    // caption_ keeps the raw text; only the displayed copy is converted.
    caption_ = caption;
    QString shown = caption;
    // CRLF is replaced before a lone CR, otherwise "a\r\nb" would show three lines instead of two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    setText(shown);
}

void TMessageLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Only a left-button release inside the label counts, so pressing and dragging off cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        OnClick)
        OnClick();
}

// ---- The popup ----

TfrmSmsRecv::TfrmSmsRecv(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsRecv>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // Fixed size, placed at the bottom right: on a 1920-wide screen x = 1920 - 235 - 5 = 1680, and
    // the bottom edge meets the bottom of the available area. Without a primary screen the default
    // position is kept.
    setFixedSize(235, 136);
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    // The interval is set here, but nothing in this file starts the timer.
    Timer->setInterval(5000);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen)
        move(screen->geometry().width() - width() - 5,
             screen->availableGeometry().height() - height());
    // Label clicks run through RunGuarded, as the buttons' handlers do through ConnectGuarded.
    ui_->lblSms->OnClick = [this] { RunGuarded([this] { lblSmsClick(); }); };
    ConnectGuarded(ui_->BtnPrior, &QPushButton::clicked, this, &TfrmSmsRecv::BtnPriorClick);
    ConnectGuarded(ui_->btnNext, &QPushButton::clicked, this, &TfrmSmsRecv::btnNextClick);
}

TfrmSmsRecv::~TfrmSmsRecv() = default;

void TfrmSmsRecv::LoadPacket(const QVariant& packet) {
    cdsSms.SetData(packet);
    Count = cdsSms.RecordCount();
    // From 0, btnNextClick steps to 1 and shows the first record; with no rows Position already
    // equals Count, so nothing is shown.
    Position = 0;
    btnNextClick();
}

void TfrmSmsRecv::btnNextClick() {
    if (Position == Count) return;
    ++Position;
    // Stepping from 0 to 1 stays on the record SetData left current, and each later step moves
    // once, which keeps the cursor and Position in step. Reaching the last message stops the tray
    // animation, which with one message happens on load.
    if (Position > 1 && Position <= Count) cdsSms.Next();
    showCurrent();
    if (Position == Count) StopTrayAnimation();
}

void TfrmSmsRecv::BtnPriorClick() {
    // The first message has no previous one.
    if (Position <= 1) return;
    --Position;
    if (Position > 0) cdsSms.Prior();
    showCurrent();
}

void TfrmSmsRecv::showCurrent() {
    ui_->lblTitle->setText(ReceivedTitle(Count, Position));
    Sender = cdsSms.FieldByName(u"Sender").AsString();
    ui_->lblSms->SetCaption(ReceivedMessageText(cdsSms.FieldByName(u"SendTime").AsString(), Sender,
                                                cdsSms.FieldByName(u"Content").AsString()));
    // Next is off on the last message and Prior on the first.
    ui_->btnNext->setEnabled(Position < Count);
    ui_->BtnPrior->setEnabled(Position > 1);
}

void TfrmSmsRecv::lblSmsClick() {
    // Closing first moves this popup into the last-closed slot before the send window opens for
    // the shown sender.
    close();
    ShowSmsSendForm(Sender, QString(), QString(), true, QString());
}

void TfrmSmsRecv::closeEvent(QCloseEvent* event) {
    // Guarded, so a failure while stopping the icon doesn't stop the close.
    RunGuarded([this] { StopTrayAnimation(); });
    TYbExceptionForm::closeEvent(event);
    // The closed popup stays until the next one is shown.
    if (currentPopup.get() == this) {
        lastClosedPopup.reset();
        lastClosedPopup = std::move(currentPopup);
    }
}

}  // namespace yb
