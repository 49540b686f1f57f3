/*
 * Tests how new received messages are picked up for the operator. With no send window open, they
 * are shown one at a time in a popup; with one open, they are appended to its history text. In
 * both cases they are marked read and logged. PickupTest seeds three new messages out of time
 * order and four rows that must not be picked up, loads the operator's SMS log, and sets the tray
 * icon animating with a hint, so each test can see a pickup reset it. The popup, the pending
 * count, the tray icon and the Windows() callbacks are shared, so the destructor and the tests
 * restore them.
 */
#include "tests/client/messaging/MessagingTestSupport.h"

#include "client/messaging/history/uSmsRecv.h"
#include "client/shell/ybCommands.h"
#include "platform/ui/TrayIcon.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace yb {
namespace {

using test::Control;
using test::MessagesTest;

class PickupTest : public MessagesTest {
protected:
    PickupTest() {
        oper_ = OperatorId();
        // The messages go in at 09:10, 09:00 and 09:20, so display order by time differs from
        // insertion order. Each content ends with its time (right(8)), which lets the tests tell
        // them apart.
        for (const char* time :
             {"2024-05-17 09:10:00", "2024-05-17 09:00:00", "2024-05-17 09:20:00"})
            ids_ << Received(u"13900000001"_qs, u"内容 "_qs + QString::fromLatin1(time).right(8),
                             QString::fromLatin1(time), oper_, 1);
        // Never picked up: read, deleted, another kind, another operator.
        Received(u"13900000002"_qs, u"读过"_qs, u"2024-05-17 08:00:00"_qs, oper_, 100);
        const int deleted =
            Received(u"13900000003"_qs, u"删了"_qs, u"2024-05-17 08:00:00"_qs, oper_, 1);
        // Flags one message as deleted and adds a state-1 row with SmsType 2 under this operator.
        // Both must be left alone by the pickup.
        server_.Control(u"seed-sql"_qs,
                        {{u"sql"_qs, QStringLiteral("UPDATE Sms_ReceiveLog SET Deleted = 1 "
                                                    "WHERE ID = %1; INSERT INTO Sms_ReceiveLog "
                                                    "(PhoneNo, RecSTime, Content, State, OperID, "
                                                    "SmsType) VALUES ('13900000004', "
                                                    "'2024-05-17 08:00:00', '查询', 1, %2, 2)")
                                         .arg(deleted)
                                         .arg(SqlStr(oper_))}});
        Received(u"13900000005"_qs, u"别人"_qs, u"2024-05-17 08:00:00"_qs, u"9999"_qs, 1);
        GetSmsLog().LoadFor(oper_);
        GetTrayIcon().SetAnimate(true);
        GetTrayIcon().SetIconIndex(2);
        GetTrayIcon().SetHint(u"新消息"_qs);
    }
    // Stops the icon, clears the pending count and closes any open popup, so the next test starts
    // without them.
    ~PickupTest() override {
        GetTrayIcon().SetAnimate(false);
        SetPendingPickup(0);
        ShowReceivedPopup({});  // frees the one closed last
        if (TfrmSmsRecv* popup = CurrentReceivedPopup()) popup->close();
    }

    // Counts rows still new for every operator and kind: 6 after setup, and 3 once the operator's
    // three have been picked up.
    int NewRows() { return Count(u"select count(*) from Sms_ReceiveLog where State = 1"_qs); }
    // One entry per log row as Type:SendTime; the pickups here write type 0.
    QStringList LogTypes() {
        QStringList types;
        TStringDataset& log = GetSmsLog().Dataset();
        for (log.First(); !log.Eof(); log.Next())
            types << log.FieldByName(u"Type").AsString() + u':' +
                         log.FieldByName(u"SendTime").AsString();
        return types;
    }

    QString oper_;
    QList<int> ids_;
};

// The popup is 235 x 136, stays on top, and sits 5 pixels in from the right edge of the screen, at
// the bottom of the available area. It starts on the earliest message, 09:00. Reaching the last
// one stops the tray animation and resets the hint and the icon index.
TEST_F(PickupTest, WithoutASendWindowThePopupShowsTheMessagesOneByOne) {
    PickupReceivedSms(1);
    TfrmSmsRecv* popup = CurrentReceivedPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->windowTitle(), u"BrellowQuillet");
    EXPECT_TRUE(popup->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(popup->size(), QSize(235, 136));
    const QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(popup->pos(), QPoint(screen->geometry().width() - popup->width() - 5,
                                   screen->availableGeometry().height() - popup->height()));
    auto& title = Control<QLabel>(*popup, "lblTitle");
    auto& sms = Control<TMessageLabel>(*popup, "lblSms");
    auto& prior = Control<QAbstractButton>(*popup, "BtnPrior");
    auto& next = Control<QAbstractButton>(*popup, "btnNext");
    EXPECT_EQ(title.text(), u"你有 3 条新的消息(1/3)：");
    // Caption keeps \r between the header and the content, while the label's text shows \n there.
    EXPECT_EQ(sms.Caption(), u"2024-05-17 09:00:00 发自: 13900000001 \r内容 09:00:00");
    EXPECT_EQ(sms.text(), u"2024-05-17 09:00:00 发自: 13900000001 \n内容 09:00:00");
    EXPECT_TRUE(sms.wordWrap());
    EXPECT_EQ(sms.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(prior.isEnabled());
    EXPECT_TRUE(next.isEnabled());
    // The 5000 ms timer is configured but not started when the popup opens.
    EXPECT_FALSE(popup->Timer->isActive());
    EXPECT_EQ(popup->Timer->interval(), 5000);

    next.click();
    EXPECT_TRUE(GetTrayIcon().Animate());  // not at the last one yet
    next.click();
    EXPECT_EQ(title.text(), u"你有 3 条新的消息(3/3)：");
    EXPECT_TRUE(sms.Caption().endsWith(u"\r内容 09:20:00"));
    EXPECT_FALSE(next.isEnabled());
    EXPECT_TRUE(prior.isEnabled());
    EXPECT_FALSE(GetTrayIcon().Animate());
    EXPECT_EQ(GetTrayIcon().Hint(), u"BrellowQuillet");
    EXPECT_EQ(GetTrayIcon().IconIndex(), 0);
    prior.click();
    EXPECT_EQ(title.text(), u"你有 3 条新的消息(2/3)：");
    EXPECT_TRUE(sms.Caption().endsWith(u"\r内容 09:10:00"));

    EXPECT_EQ(NewRows(), 3);  // the deleted row, the other kind, the other operator's
    for (const int id : ids_)
        EXPECT_EQ(Count(QStringLiteral("select State from Sms_ReceiveLog where ID = %1").arg(id)),
                  100);
    EXPECT_EQ(LogTypes(), (QStringList{u"0:2024-05-17 09:00:00"_qs, u"0:2024-05-17 09:10:00"_qs,
                                       u"0:2024-05-17 09:20:00"_qs}));

    // Nothing new: nothing shown, nothing logged.
    PickupReceivedSms(1);
    EXPECT_EQ(CurrentReceivedPopup(), popup);
    EXPECT_EQ(LogTypes().size(), 3);
}

// Only one popup is current at a time. A second pickup closes the first and records it as last
// closed, and closing the second clears the current pointer.
TEST_F(PickupTest, ANewPopupClosesTheOpenOne) {
    PickupReceivedSms(1);
    TfrmSmsRecv* first = CurrentReceivedPopup();
    ASSERT_NE(first, nullptr);
    Received(u"13900000001"_qs, u"再来"_qs, u"2024-05-17 11:00:00"_qs, oper_, 1);
    PickupReceivedSms(1);
    TfrmSmsRecv* second = CurrentReceivedPopup();
    ASSERT_NE(second, first);
    EXPECT_EQ(LastClosedReceivedPopup(), first);
    EXPECT_FALSE(first->isVisible());
    // One row: both buttons off from the start.
    EXPECT_FALSE(Control<QAbstractButton>(*second, "BtnPrior").isEnabled());
    EXPECT_FALSE(Control<QAbstractButton>(*second, "btnNext").isEnabled());
    GetTrayIcon().SetAnimate(true);
    second->close();
    EXPECT_FALSE(GetTrayIcon().Animate()) << "closing stops the icon";
    EXPECT_EQ(CurrentReceivedPopup(), nullptr);
    EXPECT_EQ(LastClosedReceivedPopup(), second);
}

// With a send window open, the messages are appended to its history text oldest first, separated
// by blank lines. No popup opens, and the tray icon is reset just as after a popup reaches its
// last message.
TEST_F(PickupTest, WithASendWindowTheMessagesGoIntoItsHistory) {
    QString history;
    bool popup = true;
    const ScopedModalHook hook([&](QDialog& dialog) {
        auto& form = dynamic_cast<TfrmSmsSend&>(dialog);
        const QString before = form.HistoryText();
        PickupReceivedSms(1);
        // Compares only the text the pickup added.
        history = form.HistoryText().mid(before.size());
        popup = CurrentReceivedPopup() != nullptr;
    });
    ShowSmsSendForm({}, {}, {}, true, {});
    EXPECT_FALSE(popup);
    EXPECT_EQ(history,
              u"2024-05-17 09:00:00 发自:13900000001\n内容 09:00:00\n\n"
              u"2024-05-17 09:10:00 发自:13900000001\n内容 09:10:00\n\n"
              u"2024-05-17 09:20:00 发自:13900000001\n内容 09:20:00");
    EXPECT_FALSE(GetTrayIcon().Animate());
    EXPECT_EQ(GetTrayIcon().Hint(), u"BrellowQuillet");
    EXPECT_EQ(GetTrayIcon().IconIndex(), 0);
    EXPECT_EQ(NewRows(), 3);
}

// Clicking the message hides the popup before the send window opens. The send window has the
// sender as receiver, empty content and its history button visible.
TEST_F(PickupTest, ClickingTheMessageAnswersItsSender) {
    PickupReceivedSms(1);
    TfrmSmsRecv* popup = CurrentReceivedPopup();
    ASSERT_NE(popup, nullptr);
    QStringList seen;
    const ScopedModalHook hook([&](QDialog& dialog) {
        auto& form = dynamic_cast<TfrmSmsSend&>(dialog);
        seen << form.Receivers().Cells(2, 1)
             << Control<QPlainTextEdit>(form, "memContent").toPlainText()
             << (Control<QAbstractButton>(form, "btnSmsRec").isVisibleTo(&form) ? u"history"_qs
                                                                                : u"-"_qs);
        seen << (popup->isVisible() ? u"popup shown"_qs : u"popup hidden"_qs);
    });
    QTest::mouseClick(&Control<TMessageLabel>(*popup, "lblSms"), Qt::LeftButton);
    EXPECT_EQ(seen, (QStringList{u"13900000001"_qs, QString(), u"history"_qs, u"popup hidden"_qs}));
}

// A tray click picks up only while a pickup is pending. With 0 pending, the 6 new rows stay and no
// popup opens. After SetPendingPickup(1), three rows are marked read and a popup opens.
TEST_F(PickupTest, DockedTrayClickRunsThePickupWhilePending) {
    Windows().PendingPickup = PendingPickup;
    Windows().PickupReceivedSms = PickupReceivedSms;
    SetupTrayIcon();
    TTrayIcon& icon = GetTrayIcon();
    icon.SetAnimate(true);
    EXPECT_EQ(PendingPickup(), 0);
    icon.Click();
    EXPECT_EQ(NewRows(), 6);
    EXPECT_EQ(CurrentReceivedPopup(), nullptr);
    SetPendingPickup(1);
    icon.Click();
    EXPECT_EQ(NewRows(), 3);
    EXPECT_NE(CurrentReceivedPopup(), nullptr);
    Windows() = TybWindows();
}

}  // namespace
}  // namespace yb
