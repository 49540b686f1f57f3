/*
 * Shared fixtures for the messaging tests. DemoServerTest starts a demo server process and points
 * the client's remote service and app info at it. It then signs the demo operator in, invalidates
 * the SMS log and resets the window registry; its destructor resets the windows and app info
 * again. SendWindowTest adds helpers that act inside the modal send window, read its controls by
 * name and read or write the operator's remembered signature choice in the current user's
 * registry. MessagesTest empties the three message tables and pins the client and server clocks to
 * the same instant, so rows seeded through Sent and Received carry predictable times.
 */
#pragma once

// What the messaging tests share: the real stand-in server on its demo data with the demo
// operator signed in through the relay, isolated settings, recorded boxes, an empty picker
// table, and a hook that acts inside the send window while it is shown.

#include "client/SignInTestSupport.h"
#include "client/messaging/send/uSmsSend.h"
#include "client/messaging/send/ybSmsLog.h"
#include "client/service/uSmsCom.h"
#include "platform/ui/Grids.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/win/Clock.h"
#include "platform/win/Registry.h"
#include "platform/win/SysUtils.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <functional>

namespace yb::test {

// Login mobile of the demo operator; DemoServerTest signs it in with the password "oper123".
inline const QString kDemoOperator = QStringLiteral("13800138001");

// A named control of a window.
template <class T>
T& Control(QWidget& window, const char* name) {
    // findChild searches the whole widget tree by object name. A missing control throws with its
    // name rather than returning null, so a renamed control fails the test with a readable
    // message.
    T* control = window.findChild<T*>(QString::fromLatin1(name));
    if (!control) throw std::runtime_error(std::string("no control ") + name);
    return *control;
}

class DemoServerTest : public ::testing::Test {
protected:
    // Members are built in declaration order, settings_ then server_ then boxes_, whatever the
    // initializer list says. The isolated settings root therefore exists before the server starts
    // and before the body signs in.
    DemoServerTest() : server_(ServerProcessOptions{.Demo = true}) {
        // The client is aimed at this test's server before any call; the relay sign-in below goes
        // through it.
        CreateROClient().GetService(server_.Host(), server_.Port());
        // App info is reset to its defaults before the host is set, so an operator id or other
        // state left by an earlier test does not carry over.
        GetClientAppInfo() = TybClientAppInfo();
        GetClientAppInfo().FServerHost = server_.Host();
        SignIn(kDemoOperator, QStringLiteral("oper123"));
        // Cleared after sign-in so the SMS log is read again for the operator just signed in.
        GetSmsLog().Invalidate();
        Windows() = TybWindows();
    }
    // The body resets shared globals. The members are then destroyed in reverse order: boxes_,
    // then the server process, then the settings root.
    ~DemoServerTest() override {
        Windows() = TybWindows();
        GetClientAppInfo() = TybClientAppInfo();
    }

    // The sign-in's relay calls, without its dialog.
    static void SignIn(const QString& mobile, const QString& password) {
        SignInThroughRelay(mobile, password);
    }

    static QString OperatorId() { return GetClientAppInfo().OperatorId(); }

    // Asks the server's "outbox" control for the messages it has sent out, as a JSON array.
    QJsonArray Outbox() { return server_.Control(QStringLiteral("outbox"))[u"messages"].toArray(); }
    // Runs the query and returns the first field of the first row as an integer. It serves both
    // count(...) queries and max(LogID).
    int Count(const QString& sql) {
        TClientDataSet ds;
        OpenSql(sql, ds);
        return ds.Field(0).AsInteger();
    }
    // Texts of every message box recorded during the test, in the order they were shown.
    QStringList BoxTexts() const {
        QStringList texts;
        for (const TMessageBoxRequest& request : boxes_.Requests())
            texts.append(request.Text);
        return texts;
    }

    ScopedSettingsRoot settings_;
    ServerProcess server_;
    TRecordedMessageBoxes boxes_;
};

class SendWindowTest : public DemoServerTest {
protected:
    using Action = std::function<void(TfrmSmsSend&)>;

    // Runs the action inside the shown window; the window closes afterwards.
    static ScopedModalHook Acting(Action action) {
        // The action is moved into the hook, which fires for the modal dialog shown while the hook
        // lives. If that dialog is not the send window, ASSERT_NE returns from the lambda before
        // the action runs and reports the dialog's title.
        return ScopedModalHook([action = std::move(action)](QDialog& dialog) {
            auto* form = dynamic_cast<TfrmSmsSend*>(&dialog);
            ASSERT_NE(form, nullptr) << dialog.windowTitle().toStdString();
            action(*form);
        });
    }

    // The signature choice as the window remembers it.
    static QString SignKey() {
        // The operator id is appended, so each operator has its own remembered choice; it is only
        // meaningful after sign-in has set OperatorId.
        return QStringLiteral("\\SOFTWARE\\Trelm\\YB2\\OperParams\\") + OperatorId();
    }
    static void StoreSignChoice(const QString& id, const QString& use) {
        TRegistry registry(TRegistryRoot::CurrentUser);
        // true creates the key if it does not exist yet; a failed open ends the helper before
        // either value is written.
        ASSERT_TRUE(registry.OpenKey(SignKey(), true));
        registry.WriteString(u"SmsSignID", id);
        registry.WriteString(u"SmsSignUse", use);
    }
    static std::pair<QString, QString> StoredSignChoice() {
        TRegistry registry(TRegistryRoot::CurrentUser, TRegistryAccess::Read);
        // A missing key yields a pair of empty strings.
        if (!registry.OpenKeyReadOnly(SignKey())) return {};
        return {registry.ReadString(u"SmsSignID"), registry.ReadString(u"SmsSignUse")};
    }
    // The demo's signatures: id by text.
    static int SignId(const QString& sign) {
        QVariant data;
        QString error;
        EXPECT_TRUE(GetSigns(data, error));
        TClientDataSet signs;
        signs.SetData(data);
        // Linear search by signature text; -1 when no signature matches.
        for (signs.First(); !signs.Eof(); signs.Next())
            if (signs.FieldByName(u"Sign").AsString() == sign)
                return signs.FieldByName(u"Id").AsInteger();
        return -1;
    }
    // Signature off: the remembered choice is another signature, unticked.
    static void SignatureOff() {
        // Stores 张三's signature id together with use "False", so the window remembers a signature
        // but leaves it unticked.
        StoreSignChoice(QString::number(SignId(QStringLiteral("【张三】"))),
                        QStringLiteral("False"));
    }

    static TStringGridModel& Grid(TfrmSmsSend& form) { return form.Receivers(); }
    static QString Text(QWidget& form, const char* name) {
        // Tries the control kinds in this order: label text, group box title, plain-text contents
        // and combo box current text, then a button's caption. A name matching none of them throws
        // from Control.
        if (auto* label = form.findChild<QLabel*>(QString::fromLatin1(name))) return label->text();
        if (auto* group = form.findChild<QGroupBox*>(QString::fromLatin1(name)))
            return group->title();
        if (auto* memo = form.findChild<QPlainTextEdit*>(QString::fromLatin1(name)))
            return memo->toPlainText();
        if (auto* combo = form.findChild<QComboBox*>(QString::fromLatin1(name)))
            return combo->currentText();
        return Control<QAbstractButton>(form, name).text();
    }
    static QPlainTextEdit& Content(TfrmSmsSend& form) {
        return Control<QPlainTextEdit>(form, "memContent");
    }
    static void Click(TfrmSmsSend& form, const char* name) {
        Control<QAbstractButton>(form, name).click();
    }
};

// The demo operator's messages replaced by the test's own: no demo messages, both clocks
// at 2024-05-17 12:00:00.
class MessagesTest : public DemoServerTest {
protected:
    // The client clock is pinned first. The body then empties the three message tables and moves
    // the server clock to the same instant, so times written on either side agree.
    MessagesTest() : clock_([] { return StrToDateTime(u"2024-05-17 12:00:00"); }) {
        server_.Control(u"seed-sql"_qs, {{u"sql"_qs,
                                          u"DELETE FROM sms_log; DELETE FROM Sms_ReceiveLog; "
                                          u"DELETE FROM Sms_Logs"_qs}});
        server_.Control(u"clock"_qs, {{u"time"_qs, u"2024-05-17 12:00:00"_qs}});
    }

    // A sent row; answers its LogID.
    int Sent(const QString& mobile, const QString& content, const QString& time,
             const QString& operId) {
        // The values are quoted with SqlStr before being spliced into the INSERT.
        server_.Control(
            u"seed-sql"_qs,
            {{u"sql"_qs, QStringLiteral("INSERT INTO sms_log (MOBIL, Content, "
                                        "SendTime, OperID) VALUES (%1, %2, %3, %4)")
                             .arg(SqlStr(mobile), SqlStr(content), SqlStr(time), SqlStr(operId))}});
        // The largest LogID is taken as the id of the row just inserted.
        return Count(u"select max(LogID) from sms_log"_qs);
    }
    // A received row (state 1 new, 100 read); answers its id.
    int Received(const QString& mobile, const QString& content, const QString& time,
                 const QString& operId, int state) {
        QJsonObject args{{u"mobile"_qs, mobile},
                         {u"content"_qs, content},
                         {u"time"_qs, time},
                         {u"state"_qs, state}};
        // operatorId is sent only when one is given; an empty operId leaves the key out of the
        // request.
        if (!operId.isEmpty()) args.insert(u"operatorId"_qs, operId.toInt());
        // The id comes from the server's answer to the "receive" control.
        return server_.Control(u"receive"_qs, args)[u"id"].toInt();
    }

    ScopedClockOverride clock_;
};

}  // namespace yb::test
