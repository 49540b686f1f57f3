/*
 * Tests the SMS account settings dialog, its interval normalisation and the SMS password change
 * dialog against the account test server. Each of the two fixtures' Run methods shows its dialog
 * through a hook that records what the form shows, fills the given fields and presses OK. Run then
 * reports whether the dialog accepted or is still open. Server calls are counted per method and
 * message boxes are collected, so tests check both what reached the server and what the user was
 * told.
 */
#include "tests/client/business/BusinessTestSupport.h"

#include "client/business/accounts/uSMSChangePassword.h"
#include "client/business/accounts/uSmsAccountSet.h"

#include <QFocusEvent>

namespace yb {
namespace {

using namespace test;

TEST(SmsIntervalTest, ZeroAndEmptyBecomeTheMinimum) {
    // Blank or all-zero input becomes 1; any other digits are kept as typed, leading zero
    // included, as 05 shows.
    const std::pair<const char*, const char*> cases[] = {
        {"", "1"}, {"  ", "1"}, {"0", "1"}, {"00", "1"}, {"05", "05"}, {"3", "3"}, {"120", "120"}};
    for (const auto& [typed, left] : cases)
        EXPECT_EQ(NormalizeSmsInterval(QString::fromLatin1(typed)), QString::fromLatin1(left))
            << typed;
}

class AccountSetTest : public AccountServerTest {
protected:
    struct TResult {
        QString Account, Password, Interval;
        bool PasswordMasked = false;
        bool Accepted = false;
    };
    // Shows the dialog, fills what is given and presses OK.
    TResult Run(std::optional<QString> account, std::optional<QString> password) {
        // A field passed as nullopt keeps what the form showed; the result also holds the values
        // shown before any change was made.
        TResult result;
        const auto hook = Acting<TfrmSmsAccountSet>([&](TfrmSmsAccountSet& form) {
            result.Account = Edit(form, "EdtSmsAccount").text();
            result.Password = Edit(form, "EdtPassword").text();
            result.PasswordMasked = Edit(form, "EdtPassword").echoMode() == QLineEdit::Password;
            result.Interval = Edit(form, "EdtSmsTime").text();
            if (account) SetText(form, "EdtSmsAccount", *account);
            if (password) SetText(form, "EdtPassword", *password);
            Click(form, "BtOK");
        });
        // Accepted is whatever the show function returns once the hook has pressed OK.
        result.Accepted = ShowAccountSetForm();
        return result;
    }
};

TEST_F(AccountSetTest, ShowsTheServersAccountAndRefusesEmptyFields) {
    // An empty account is refused before any server call; the readings of this first Run show what
    // the form loads from the server.
    const TResult shown = Run(u""_qs, std::nullopt);
    EXPECT_EQ(shown.Account, kDemoAccount);
    EXPECT_EQ(shown.Password, kDemoAdminPassword);
    EXPECT_TRUE(shown.PasswordMasked);
    EXPECT_EQ(shown.Interval, u"3"_qs);
    EXPECT_FALSE(shown.Accepted);
    // A password of blanks counts as empty, so it is refused with the second box.
    Run(std::nullopt, u"  "_qs);
    EXPECT_EQ(BoxTexts(), (QStringList{u"短信账号不能为空，请先录入短信账号！"_qs,
                                       u"验证密码不能为空，请先录入验证密码！"_qs}));
    EXPECT_EQ(Calls("ybSetAccount"), 0);
}

TEST_F(AccountSetTest, AWrongPasswordTriesBothRunModesAndStaysOpen) {
    // A refused password is retried once in the other run mode; both calls fail, one failure box
    // is shown and the dialog is not accepted.
    const TResult result = Run(std::nullopt, u"wrong"_qs);
    EXPECT_FALSE(result.Accepted);
    EXPECT_EQ(Calls("ybSetAccount"), 2) << "\"T\", then \"R\"";
    EXPECT_EQ(BoxTexts(),
              QStringList{u"操作失败，请确认正确输入了您的短信帐号和密码，稍后重试！"_qs});
    EXPECT_EQ(boxes_.Last().Caption, u"系统提示"_qs);
}

TEST_F(AccountSetTest, TheRightPasswordSucceedsAlsoOnTheSecondRunMode) {
    EXPECT_TRUE(Run(std::nullopt, std::nullopt).Accepted);
    EXPECT_EQ(Calls("ybSetAccount"), 1);
    // The count going from 1 to 3 shows that after this control the second Run needed both run
    // modes and still succeeded.
    server_.Control(u"fail"_qs, {{u"method"_qs, u"ybSetAccount"_qs}});
    EXPECT_TRUE(Run(std::nullopt, std::nullopt).Accepted);
    EXPECT_EQ(Calls("ybSetAccount"), 3);
    EXPECT_EQ(BoxTexts(), (QStringList{u"操作成功！"_qs, u"操作成功！"_qs}));
}

TEST_F(AccountSetTest, IntervalFieldTakesDigitsAndBecomesOneWhenLeftEmpty) {
    QStringList seen;
    const auto hook = Acting<TfrmSmsAccountSet>([&](TfrmSmsAccountSet& form) {
        QLineEdit& interval = Edit(form, "EdtSmsTime");
        interval.clear();
        // Typing keeps only digits, so 1a2- leaves 12.
        Type(interval, u"1a2-"_qs);
        seen << interval.text();
        interval.clear();
        // On focus loss an empty or all-zero interval becomes 1, the same rule as
        // NormalizeSmsInterval, while 07 stays as typed.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(&interval, &out);
        seen << interval.text();
        interval.setText(u"00"_qs);
        QApplication::sendEvent(&interval, &out);
        seen << interval.text();
        interval.setText(u"07"_qs);
        QApplication::sendEvent(&interval, &out);
        seen << interval.text();
        // Enter in the interval field moves focus to the OK button.
        Type(interval, u"\r"_qs);
        seen << (form.focusWidget() == &Control<QWidget>(form, "BtOK") ? u"BtOK"_qs : u"?"_qs);
    });
    ShowAccountSetForm();
    EXPECT_EQ(seen, (QStringList{u"12"_qs, u"1"_qs, u"1"_qs, u"07"_qs, u"BtOK"_qs}));
}

class ChangePasswordTest : public AccountServerTest {
protected:
    ChangePasswordTest() { SignInAdmin(); }

    // Checks that the account field shows the demo account and is disabled, and that every
    // password field is masked. Then fills the three fields, presses OK and returns whether the
    // form is still visible; focused, when given, receives the name of the widget holding focus
    // afterwards.
    bool Run(const QString& oldPass, const QString& newPass, const QString& confirmation,
             QString* focused = nullptr) {
        // Starts true, so a hook that never runs reads as the dialog staying open.
        bool open = true;
        const auto hook = Acting<TfrmSMSChangePassword>([&](TfrmSMSChangePassword& form) {
            EXPECT_EQ(Edit(form, "EdtSmsAccount").text(), kDemoAccount);
            EXPECT_FALSE(Edit(form, "EdtSmsAccount").isEnabled());
            for (const char* name : {"EdtOldPass", "EdtNewPass", "EdtNewPassVail"})
                EXPECT_EQ(Edit(form, name).echoMode(), QLineEdit::Password) << name;
            SetText(form, "EdtOldPass", oldPass);
            SetText(form, "EdtNewPass", newPass);
            SetText(form, "EdtNewPassVail", confirmation);
            Click(form, "BtOK");
            open = form.isVisible();
            if (focused && form.focusWidget()) *focused = form.focusWidget()->objectName();
        });
        ShowChangePasswordForm();
        return open;
    }
};

TEST_F(ChangePasswordTest, RefusalsBeforeTheServer) {
    QString focused;
    // Each refusal keeps the dialog open and moves focus: an empty new password and a wrong old
    // one to the old-password field, a mismatched confirmation to the confirmation field.
    EXPECT_TRUE(Run(u"demo123"_qs, u""_qs, u"x"_qs, &focused));
    EXPECT_EQ(focused, u"EdtOldPass"_qs);
    EXPECT_TRUE(Run(u"nope"_qs, u"a"_qs, u"a"_qs, &focused));
    EXPECT_EQ(focused, u"EdtOldPass"_qs);
    EXPECT_TRUE(Run(u"demo123"_qs, u"a"_qs, u"b"_qs, &focused));
    EXPECT_EQ(focused, u"EdtNewPassVail"_qs);
    EXPECT_EQ(BoxTexts(),
              (QStringList{u"密码不能录入空值，请重新录入！"_qs, u"原密码错误，请重新录入！"_qs,
                           u"两次录入的新密码不一致，请重新录入！"_qs}));
    EXPECT_EQ(Calls("ybChangePassword"), 0) << "the old password is checked against the session";
}

TEST_F(ChangePasswordTest, ChangedPasswordGoesIntoTheSessionAndTheServer) {
    const int setOperatorCalls = Calls("ybSetOperator");
    // The confirmation with surrounding blanks is accepted, so the two new passwords are compared
    // without them; success closes the dialog.
    EXPECT_FALSE(Run(u"demo123"_qs, u"new456"_qs, u" new456 "_qs));
    EXPECT_EQ(BoxTexts(), QStringList{u"修改密码成功！"_qs});
    EXPECT_EQ(Calls("ybChangePassword"), 1);
    // The session is renewed once with ybSetOperator, and both session passwords take the new
    // value.
    EXPECT_EQ(Calls("ybSetOperator"), setOperatorCalls + 1);
    EXPECT_EQ(GetClientAppInfo().FSmsPassword, u"new456"_qs);
    EXPECT_EQ(GetClientAppInfo().FOperatorPassword, u"new456"_qs);
    // The server took the session again: it answers as the administrator.
    EXPECT_TRUE(OperatorIsAdmin(GetClientAppInfo().OperatorAccount()));
    QVariant answer;
    // The server now opens the account with the new password, answering with one account record.
    EXPECT_TRUE(AccVerifyMobile(kDemoAccount, u"new456"_qs, answer));
    TClientDataSet accounts;
    accounts.SetData(answer);
    EXPECT_EQ(accounts.RecordCount(), 1);
}

// A password with characters GBK lacks is kept as the sign-in sends it ('?' for each); signed
// in with it, the user's own typing of it is the right old password.
TEST_F(ChangePasswordTest, APasswordBeyondGbkIsTheOldPasswordAfterSigningInWithIt) {
    const QString beyondGbk = u"pw😀한"_qs;
    ASSERT_FALSE(Run(u"demo123"_qs, beyondGbk, beyondGbk));
    SignIn(kDemoAccount, beyondGbk);
    EXPECT_FALSE(Run(beyondGbk, u"abc123"_qs, u"abc123"_qs));
    EXPECT_EQ(BoxTexts(), (QStringList{u"修改密码成功！"_qs, u"修改密码成功！"_qs}));
}

// Renewing the session fails after the service changed the password: the user is told it
// changed, then the failure, and the dialog closes (the old password would be refused now).
TEST_F(ChangePasswordTest, AFailedSessionRenewalStillTellsThePasswordChanged) {
    // Renewing the session raises an error carrying the given message; the change is already done,
    // so the session password still moves to the new one.
    server_.Control(u"raise"_qs,
                    {{u"method"_qs, u"ybSetOperator"_qs}, {u"message"_qs, u"断开"_qs}});
    EXPECT_FALSE(Run(u"demo123"_qs, u"new456"_qs, u"new456"_qs));
    ASSERT_EQ(BoxTexts().size(), 2);
    EXPECT_EQ(BoxTexts()[0], u"修改密码成功！"_qs);
    // The second box carries the raised message rather than a fixed text.
    EXPECT_TRUE(BoxTexts()[1].contains(u"断开"_qs)) << BoxTexts()[1].toStdString();
    EXPECT_EQ(GetClientAppInfo().FSmsPassword, u"new456"_qs);
}

// The sign-in carries the password as GBK text: a new password with a character GBK lacks
// must still open the account when typed the same way.
TEST_F(ChangePasswordTest, APasswordBeyondGbkSignsInAsTyped) {
    const QString typed = u"pw\U0001F600x"_qs;
    EXPECT_FALSE(Run(u"demo123"_qs, typed, typed));
    EXPECT_EQ(BoxTexts(), QStringList{u"修改密码成功！"_qs});
    QVariant answer;
    EXPECT_TRUE(AccVerifyMobile(kDemoAccount, typed, answer));
    TClientDataSet accounts;
    accounts.SetData(answer);
    EXPECT_EQ(accounts.RecordCount(), 1);
}

TEST_F(ChangePasswordTest, QueryingOffClosesAndOtherRefusalsStayOpen) {
    // With SMS querying switched off for the account, the change is refused with a box and the
    // dialog closes.
    server_.Control(u"account-state"_qs,
                    {{u"accountId"_qs, Demo()[u"accountId"]}, {u"smsQuery"_qs, false}});
    EXPECT_FALSE(Run(u"demo123"_qs, u"n"_qs, u"n"_qs));
    server_.Control(u"account-state"_qs,
                    {{u"accountId"_qs, Demo()[u"accountId"]}, {u"smsQuery"_qs, true}});
    // The session's password is not the server's: the server refuses with 2.
    GetClientAppInfo().FSmsPassword = u"stale"_qs;
    // The typed old password matches the session, so the request reaches the server; its refusal
    // keeps the dialog open and leaves the session password unchanged.
    EXPECT_TRUE(Run(u"stale"_qs, u"n"_qs, u"n"_qs));
    EXPECT_EQ(BoxTexts(),
              (QStringList{u"操作失败，本账套没有启用短信查询功能，不能修改账号密码！"_qs,
                           u"修改密码失败，请稍后重试！"_qs}));
    EXPECT_EQ(GetClientAppInfo().FSmsPassword, u"stale"_qs);
}

}  // namespace
}  // namespace yb
