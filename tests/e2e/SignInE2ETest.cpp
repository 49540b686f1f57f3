// The exports, the sign-in and the docked commands against the real stand-in server on its
// demo data: the library finds the running server through its lock and port setting, as it
// does beside the host.

#include "client/ybClient.h"

#include "client/ClientTestSupport.h"
#include "client/business/notices/fuNotifiesCfg.h"
#include "client/business/notices/fuSchedule.h"
#include "client/messaging/history/uSmsRec.h"
#include "client/messaging/history/uSmsRecv.h"
#include "client/messaging/send/uSmsSend.h"
#include "client/messaging/uSmsSel.h"
#include "client/service/uSmsCom.h"
#include "client/shell/fuConfigTabs.h"
#include "client/shell/fuTabs.h"
#include "client/shell/uSmsAloneMainForm.h"
#include "client/shell/uSmsLogin.h"
#include "client/shell/ybCommands.h"
#include "platform/ui/MainWindowLoop.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/TrayIcon.h"
#include "platform/win/Clock.h"
#include "platform/win/Registry.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <deque>

namespace yb {
namespace {

using test::TRecordingMenuItem;

// Each test runs against its own demo server process, with two scoped hooks that intercept every
// modal dialog and the stand-alone main window so the tests can drive them. Members are built in
// declaration order, so runtimeEnv_ can read server_.RuntimeFolder() only because server_ is
// declared above it.
class DemoServerE2E : public ::testing::Test {
protected:
    DemoServerE2E()
        : server_(test::ServerProcessOptions{.Demo = true}),
          runtimeEnv_("YB_RUNTIME_DIR", QFile::encodeName(server_.RuntimeFolder())) {
        // The library reads the server's port from the user's settings.
        TRegistry registry(TRegistryRoot::CurrentUser);
        EXPECT_TRUE(registry.OpenKey(u"Software\\Trelm\\Mivra\\AppServer", true));
        registry.WriteInteger(u"AppServerPort2", server_.Port());
    }

    // Signs in inside the next sign-in dialog.
    void SignInWith(const QString& mobile, const QString& password) {
        // The lambda copies mobile and password because it runs later, when the hook meets the
        // next modal dialog, after this call has returned.
        steps_.push_back([=](QDialog& dialog) {
            // A reference dynamic_cast throws std::bad_cast if the dialog this step meets is not
            // the sign-in dialog, so a step queued out of order fails loudly.
            auto& login = dynamic_cast<TfrmSmsLogin&>(dialog);
            login.cmbMobile->setEditText(mobile);
            login.edtPassword->setText(password);
            login.btnLogin->click();
        });
    }

    // The docked item with this caption, searched depth-first.
    static const TRecordingMenuItem* Item(const TRecordingMenuItem& root, const QString& caption) {
        // Each child's caption is checked before that child's own children are searched, and the
        // first match in that order wins.
        for (const auto& item : root.Items()) {
            if (item->Caption() == caption) return item.get();
            if (const TRecordingMenuItem* found = Item(*item, caption)) return found;
        }
        return nullptr;
    }
    static void Click(const TRecordingMenuItem& root, const QString& caption) {
        const TRecordingMenuItem* item = Item(root, caption);
        // A fatal assertion here ends only Click, not the calling test, which then goes on with
        // its later checks.
        ASSERT_NE(item, nullptr) << caption.toStdString();
        ASSERT_NE(item->OnClick(), nullptr);
        // The handler runs synchronously, so every dialog the command opens passes through hook_
        // and its queued steps before Click returns.
        item->OnClick()();
    }

    QStringList BoxTexts() const {
        QStringList texts;
        for (const TMessageBoxRequest& request : boxes_.Requests())
            texts.append(request.Text);
        return texts;
    }

    test::ScopedSettingsRoot settings_;
    test::ServerProcess server_;
    test::ScopedEnv runtimeEnv_;
    TRecordedMessageBoxes boxes_;
    QStringList titles_;
    // Steps run first in, first out, one per modal dialog; a dialog that arrives when the queue is
    // empty only gets its title recorded.
    std::deque<std::function<void(QDialog&)>> steps_;
    // The messenger that the stand-alone mode runs: noted, then left through its menu.
    QStringList messengerTexts_;
    std::function<void(QWidget&)> inMessenger_;
    // The dynamic_cast throws if stand-alone mode shows any other main window. Column 0 of each
    // top-level contact item is noted before inMessenger_ runs, and miExit is triggered last so
    // that the callback still sees the messenger running.
    ScopedMainWindowHook mainHook_{[this](QWidget& window) {
        auto& form = dynamic_cast<TfrmSmsAloneMainForm&>(window);
        for (int i = 0; i < form.ContactTree->topLevelItemCount(); ++i)
            messengerTexts_.append(form.ContactTree->topLevelItem(i)->text(0));
        if (inMessenger_) inMessenger_(window);
        form.MenuAction(QStringLiteral("miExit"))->trigger();
    }};
    ScopedModalHook hook_{[this](QDialog& dialog) {
        titles_.append(dialog.windowTitle());
        if (steps_.empty()) return;
        // The step is copied and popped before it runs: a step that opens further dialogs
        // re-enters this hook, and each nested dialog must take the next queued step rather than
        // this one again.
        const auto step = steps_.front();
        steps_.pop_front();
        step(dialog);
    }};
};

TEST_F(DemoServerE2E, StandAloneModeSignsTheAdministratorIn) {
    // The spaces around the mobile test trimming: the expected account and the stored login mobile
    // below have none.
    SignInWith(QStringLiteral(" 13800138000 "), QStringLiteral("demo123"));
    YBInit(0, "one", "two", "three", "127.0.0.1", YB_MODE_STANDALONE);
    EXPECT_EQ(YBShowMainForm(), 1);

    EXPECT_EQ(titles_, QStringList{QStringLiteral("登录BrellowQuillet")});
    EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'|').toStdString();
    TybClientAppInfo& info = GetClientAppInfo();
    EXPECT_EQ(info.FSmsAccount, "13800138000");
    EXPECT_EQ(info.FLoginMobile, "13800138000");
    EXPECT_TRUE(info.HasOperator());
    EXPECT_TRUE(info.IsAdmin()) << "the server knows the signed-in operator";
    TRegistry registry(TRegistryRoot::CurrentUser);
    ASSERT_TRUE(registry.OpenKey(kLoginMobilesKey, false));
    EXPECT_EQ(registry.ReadString(kLoginMobilesValue), "13800138000");
}

TEST_F(DemoServerE2E, StandAloneModeRunsTheMessengerUntilItsExit) {
    SignInWith(QStringLiteral("13800138000"), QStringLiteral("demo123"));
    YBInit(0, "one", "two", "three", "127.0.0.1", YB_MODE_STANDALONE);
    int saves = 0;
    // SaveSmsLog is wrapped to count calls while still calling the original, and the original is
    // put back right after YBShowMainForm returns.
    const auto save = Windows().SaveSmsLog;
    Windows().SaveSmsLog = [&] {
        ++saves;
        save();
    };
    int broadcastCalls = -1;
    inMessenger_ = [&](QWidget&) {
        // Read inside the messenger, before miExit, so it counts only the fetches made while the
        // messenger started.
        broadcastCalls = server_.CallCount(QStringLiteral("YBReceiveBroadcasts"));
    };
    EXPECT_EQ(YBShowMainForm(), 1);
    Windows().SaveSmsLog = save;

    EXPECT_EQ(messengerTexts_,
              (QStringList{"客户 (0/3)", "同事 (0/2)", "其他联系人 (0/1)", "电网"}));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(broadcastCalls, 1) << "fetched once at the start";
    // Pending events are processed so that a fetch queued during the exit would show up in the
    // second count, which must still be 1.
    QCoreApplication::processEvents();
    EXPECT_EQ(server_.CallCount(QStringLiteral("YBReceiveBroadcasts")), 1);
    TTrayIcon& icon = GetTrayIcon();
    // Leaving the messenger left the tray icon with no popup menu and no mouse handlers.
    EXPECT_EQ(icon.PopupMenu(), nullptr);
    EXPECT_FALSE(icon.OnMouseDown);
    EXPECT_FALSE(icon.OnDblClick);
    EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'|').toStdString();
}

TEST_F(DemoServerE2E, StandAloneModeKeepsTheDialogOpenOnAWrongPassword) {
    SignInWith(QStringLiteral("13800138000"), QStringLiteral("wrong"));
    YBInit(0, "one", "two", "three", "127.0.0.1", YB_MODE_STANDALONE);
    // YBShowMainForm still returns 1; the single queued step was spent on the failed attempt,
    // which produced exactly one message box.
    EXPECT_EQ(YBShowMainForm(), 1);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("登录失败，密码错误或者手机尚未注册！")});
    EXPECT_FALSE(GetClientAppInfo().HasOperator());
}

TEST_F(DemoServerE2E, DockedMenuRunsItsGatesAgainstTheServer) {
    YBInit(0, "one", "two", "three", "127.0.0.1", YB_MODE_DOCKEDMENU);
    YBSetTrelmInfo("", "00001", "erp123");
    TRecordingMenuItem root(QStringLiteral("root"));
    YBDockMenuAfter(root.Intf());
    ASSERT_EQ(root.Items().size(), 14u);

    // Before any sign-in the sign-in gate asks; Cancel opens nothing else.
    Click(root, QStringLiteral("发送短信"));
    // titles_ holding only this entry shows that the command stopped at the gate.
    EXPECT_EQ(titles_, QStringList{QStringLiteral("请先登录BrellowQuillet")});
    EXPECT_TRUE(boxes_.Requests().empty());

    // The operator signs in through the gate and is no administrator.
    SignInWith(QStringLiteral("13800138001"), QStringLiteral("oper123"));
    // The queued sign-in is spent on the gate dialog that this administrator-only command opens;
    // the operator account then fails the administrator check with one box.
    Click(root, QStringLiteral("操作员管理"));
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("只有管理员才有操作权限！")});
    EXPECT_EQ(GetTrayIcon().Hint(), "BrellowQuillet");

    boxes_.Clear();
    // Already signed in, this command answers with a box instead of opening the sign-in dialog.
    Click(root, QStringLiteral("登录Quillet"));
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("您已经登录Quillet，欢迎使用！")});

    // The query-database gates: the demo's ERP user passes, another password does not.
    boxes_.Clear();
    Click(root, QStringLiteral("经营报告"));
    EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'|').toStdString();
    // Changing the ERP password makes the next query-database gate refuse, and the expectation
    // below shows that the operator was signed out as well.
    YBSetTrelmInfo("", "00001", "wrong");
    Click(root, QStringLiteral("变动通知"));
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("您没有对当前查询帐套的管理权限！")});
    EXPECT_FALSE(GetClientAppInfo().HasOperator()) << "the ERP user's change signed out";
}

TEST_F(DemoServerE2E, DockedSendCommandOpensTheSendWindowAfterTheSignIn) {
    YBInit(0, "one", "two", "three", "127.0.0.1", YB_MODE_DOCKEDMENU);
    TRecordingMenuItem root(QStringLiteral("root"));
    YBDockMenuAfter(root.Intf());
    SignInWith(QStringLiteral("13800138001"), QStringLiteral("oper123"));
    bool historyButton = false;
    QString remaining;
    // Queued after the sign-in step: the gate dialog takes that one, and this one is taken by the
    // send window that opens after it.
    steps_.push_back([&](QDialog& dialog) {
        auto& form = dynamic_cast<TfrmSmsSend&>(dialog);
        historyButton = !form.findChild<QWidget*>(QStringLiteral("btnSmsRec"))->isHidden();
        remaining = form.findChild<QLabel*>(QStringLiteral("lblRemaining"))->text();
        // Puts the receiver's mobile into column 2, row 1 of the receivers grid before the content
        // is typed and sent.
        form.Receivers().SetCells(2, 1, QStringLiteral("13912345602"));
        form.findChild<QPlainTextEdit*>(QStringLiteral("memContent"))
            ->setPlainText(QStringLiteral("明天见"));
        form.findChild<QAbstractButton*>(QStringLiteral("btnSend"))->click();
    });
    Click(root, QStringLiteral("发送短信"));
    EXPECT_EQ(titles_,
              (QStringList{QStringLiteral("请先登录BrellowQuillet"), QStringLiteral("发送短信")}));
    EXPECT_TRUE(historyButton);
    EXPECT_EQ(remaining, QStringLiteral("剩余 1000 条"));
    EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'|').toStdString();
    // The server's outbox control lists the messages it accepted; exactly one means the click sent
    // once.
    const QJsonArray outbox = server_.Control(QStringLiteral("outbox"))[u"messages"].toArray();
    ASSERT_EQ(outbox.size(), 1);
    EXPECT_EQ(outbox[0][u"mobiles"].toString(), QStringLiteral("13912345602"));
    // Only the start is compared, so any text the client adds after the typed content does not
    // fail the check.
    EXPECT_TRUE(outbox[0][u"content"].toString().startsWith(u"明天见"));
}

// The reminder dialog of the docked menu: add a reminder, open it, delete it through the
// calendar's popup.
TEST_F(DemoServerE2E, DockedScheduleAddsOpensAndDeletesAReminder) {
    YBInit(0, "one", "two", "three", "127.0.0.1", YB_MODE_DOCKEDMENU);
    TRecordingMenuItem root(QStringLiteral("root"));
    YBDockMenuAfter(root.Intf());
    SignInWith(QStringLiteral("13800138000"), QStringLiteral("demo123"));
    QStringList seen;
    // Today's panel index is the day count from the calendar's first shown date: with
    // FirstDate().Value at 45000 and Date().Value at 45006 it is panel 6.
    const auto today = [](TfmSchedule& page) -> TWorkPanel& {
        TDvnCalendar& calendar = page.Calendar();
        return *calendar.GetWorkPanel(static_cast<int>(Date().Value - calendar.FirstDate().Value));
    };
    // Runs inside the schedule dialog and opens two nested editors: btnNewNotify opens the one the
    // second step fills and confirms, and the mouse-up on the new entry opens the one the third
    // step reads and rejects. So seen fills in the order month view, caption, editor content,
    // entry count.
    steps_.push_back([&](QDialog& dialog) {
        auto& tabs = dynamic_cast<TfmTabs&>(dialog);
        auto& page = dynamic_cast<TfmSchedule&>(*tabs.CurrentInfo()->Form());
        seen << QString::number(page.Calendar().WorkType() == EMonthWork);
        page.btnNewNotify->click();
        ASSERT_EQ(today(page).EntryCount(), 1);
        TWorkLabel* entry = today(page).GetEntry(0);
        seen << entry->Caption().mid(9);
        page.CalendarMouseUp(&page.Calendar(), Qt::LeftButton, Qt::NoModifier, 0, 0, entry);
        today(page).GetEntry(0)->SetSelected(true);
        // The answer is set before the trigger so the confirmation box gets IDYES and the delete
        // goes ahead.
        boxes_.Answer(IDYES);
        page.actDelete->trigger();
        seen << QString::number(today(page).EntryCount());
    });
    steps_.push_back([&](QDialog& dialog) {
        auto& editor = dynamic_cast<TfmConfigTabs&>(dialog);
        auto& page = dynamic_cast<TfmNotifiesCfg&>(*editor.CurrentInfo()->Form());
        page.mmoContent->setPlainText(QStringLiteral("周会"));
        editor.btnOk->click();
    });
    steps_.push_back([&](QDialog& dialog) {
        auto& editor = dynamic_cast<TfmConfigTabs&>(dialog);
        seen << dynamic_cast<TfmNotifiesCfg&>(*editor.CurrentInfo()->Form())
                    .mmoContent->toPlainText();
        editor.reject();
    });
    Click(root, QStringLiteral("日程管理"));
    EXPECT_EQ(titles_,
              (QStringList{QStringLiteral("请先登录BrellowQuillet"), QStringLiteral("日程提醒"),
                           QStringLiteral("提醒设置"), QStringLiteral("提醒设置")}));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("1"), QStringLiteral("周会"),
                                 QStringLiteral("周会"), QStringLiteral("0")}));
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("确定要删除该日程吗？")});
    EXPECT_EQ(server_.CallCount(QStringLiteral("YBDeleteCalendarRule")), 1);
}

// The docked send window forwards a message from its history; the tray click picks up a new
// message while the icon animates and a pickup is pending.
TEST_F(DemoServerE2E, DockedHistoryForwardAndTrayPickup) {
    YBInit(0, "one", "two", "three", "127.0.0.1", YB_MODE_DOCKEDMENU);
    TRecordingMenuItem root(QStringLiteral("root"));
    YBDockMenuAfter(root.Intf());
    SignInWith(QStringLiteral("13800138001"), QStringLiteral("oper123"));
    // Sent at noon: the demo's messages of today are from just after midnight.
    server_.Control(QStringLiteral("clock"),
                    {{QStringLiteral("time"),
                      QDate::currentDate().toString(u"yyyy-MM-dd") + QStringLiteral(" 12:00:00")}});
    QString forwarded;
    // Sends a message, then clicks the history button, which opens the range dialog and then the
    // history list; the two steps queued next take those, and forwarding fills memContent, which
    // is read back last.
    steps_.push_back([&](QDialog& dialog) {
        auto& form = dynamic_cast<TfrmSmsSend&>(dialog);
        form.Receivers().SetCells(2, 1, QStringLiteral("13912345602"));
        form.findChild<QPlainTextEdit*>(QStringLiteral("memContent"))
            ->setPlainText(QStringLiteral("转给你看"));
        form.findChild<QAbstractButton*>(QStringLiteral("btnSend"))->click();
        auto* history = form.findChild<QAbstractButton*>(QStringLiteral("btnSmsRec"));
        // A failed ASSERT returns only from this lambda, leaving forwarded empty so that the check
        // after Click fails too.
        ASSERT_EQ(history->text(), QStringLiteral("短信历史记录(&H)"));
        history->click();
        forwarded = form.findChild<QPlainTextEdit*>(QStringLiteral("memContent"))->toPlainText();
    });
    steps_.push_back([](QDialog& dialog) {  // today's range
        dynamic_cast<TfrmSmsSel&>(dialog).findChild<QAbstractButton*>(u"btnOK"_qs)->click();
    });
    steps_.push_back([](QDialog& dialog) {  // the newest row first: the message just sent
        dynamic_cast<TfrmSmsRec&>(dialog).findChild<QAbstractButton*>(u"btnTransmit"_qs)->click();
    });
    Click(root, QStringLiteral("发送短信"));
    EXPECT_TRUE(forwarded.startsWith(u"转给你看")) << forwarded.toStdString();
    EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'|').toStdString();

    const QString operId = GetClientAppInfo().OperatorId();
    // The server's receive control injects an incoming message for the signed-in operator and
    // returns its row id, which is used below to read that row's State.
    const int id = server_
                       .Control(u"receive"_qs, {{u"mobile"_qs, u"13912345605"_qs},
                                                {u"content"_qs, u"托盘取信"_qs},
                                                {u"operatorId"_qs, operId.toInt()}})[u"id"]
                       .toInt();
    TTrayIcon& icon = GetTrayIcon();
    icon.SetAnimate(true);
    icon.Click();
    EXPECT_EQ(CurrentReceivedPopup(), nullptr) << "nothing pending";
    // The pending pickup count is set only around the second click and reset right after it.
    SetPendingPickup(1);
    icon.Click();
    SetPendingPickup(0);
    TfrmSmsRecv* popup = CurrentReceivedPopup();
    ASSERT_NE(popup, nullptr);
    // The demo's unread message and the new one.
    EXPECT_EQ(popup->findChild<QLabel*>(u"lblTitle"_qs)->text(), u"你有 2 条新的消息(1/2)：");
    TClientDataSet state;
    ASSERT_TRUE(
        OpenSql(QStringLiteral("select State from Sms_ReceiveLog where ID = %1").arg(id), state));
    EXPECT_EQ(state.Field(0).AsInteger(), 100);
    popup->close();
    icon.SetAnimate(false);
}

}  // namespace
}  // namespace yb
