/*
 * Tests the account-application dialog against the demo server through the shared account-dialog
 * fixture. Each test installs a hook that drives the dialog while it is shown modally, then checks
 * what the hook recorded, the message boxes and the server's call counts. Permission to send a
 * verification code is process-wide state, so the fixture sets it on both before and after each
 * test.
 */
#include "tests/client/business/BusinessTestSupport.h"

#include "tests/support/FixedSize.h"

#include "client/business/accounts/USMSAccountApply.h"
#include "client/business/accounts/USMSPayApply.h"
#include "client/business/accounts/uSmsAccountSet.h"

#include <QRegularExpression>

namespace yb {
namespace {

using namespace test;

class AccountApplyTest : public AccountServerTest {
protected:
    // The flag outlives a single test: sending a code turns it off, so it is reset here and again
    // on teardown to keep later tests independent.
    AccountApplyTest() { VerifyCodeSendAllowed() = true; }
    ~AccountApplyTest() override { VerifyCodeSendAllowed() = true; }

    // The code the server sent to the mobile.
    QString SentCode() {
        // Reads the demo server's outbox. Only the latest message matters, because each code
        // request appends one.
        const QJsonArray outbox = Outbox();
        if (outbox.isEmpty()) return {};
        // Takes the first run of at least four digits, so a message whose code is 5678 yields
        // "5678"; with no message the result is empty.
        const QRegularExpressionMatch match =
            QRegularExpression(u"(\\d{4,})"_qs).match(outbox.last()[u"content"].toString());
        return match.captured(1);
    }
    static bool SendEnabled(QWidget& form) {
        return Control<QWidget>(form, "btnSendVerify").isEnabled();
    }
};

// Each step appends to `seen`, and its boxes are recorded in the same order as the lists checked
// below.
TEST_F(AccountApplyTest, CodeRequestTypingAndTheApplication) {
    QStringList seen;
    bool closed = false;
    const auto hook = Acting<TfrmSMSAccountApply>([&](TfrmSMSAccountApply& form) {
        QLineEdit& mobile = Edit(form, "EdtMobile");
        // Sending with an empty mobile gives the first box, the empty-mobile warning.
        Click(form, "btnSendVerify");
        // The letter is dropped, leaving "139", and the account field copies the mobile as it is
        // typed.
        Type(mobile, u"13a9"_qs);
        seen << mobile.text() << Edit(form, "edtAccount").text();
        mobile.clear();
        // Thirteen digits are typed, but only the first twelve, "139123456789", are kept.
        Type(mobile, u"1391234567890"_qs);
        seen << mobile.text() << Edit(form, "edtAccount").text();
        mobile.setCursorPosition(3);
        Type(mobile, u"5"_qs);  // a full field takes no more digits, in the middle neither
        seen << mobile.text();
        // The account copies the leading space too, which shows no trimming takes place on that
        // path.
        mobile.setText(u" 13912345678"_qs);
        seen << Edit(form, "edtAccount").text();
        // This request succeeds (box 1, with the Information icon). It spends the one allowed
        // code, so the button goes disabled.
        Click(form, "btnSendVerify");
        seen << (SendEnabled(form) ? u"enabled"_qs : u"disabled"_qs);
        Click(form, "BtOK");  // no contact
        SetText(form, "EdtPersion", u"张三"_qs);
        // Two numbers trip the one-mobile check (box 3). That check returns focus to the mobile
        // field, which is what `seen` records last.
        mobile.setText(u"13912345678,13912345679"_qs);
        Click(form, "BtOK");
        seen << (form.focusWidget() ? form.focusWidget()->objectName() : QString());
        mobile.setText(u"13912345678"_qs);
        SetText(form, "edtVerifyCode", SentCode());
        SetText(form, "edtPassword", u"abc123"_qs);
        SetText(form, "EdtQQ", u"12345"_qs);
        EXPECT_EQ(Edit(form, "edtPassword").echoMode(), QLineEdit::Password);
        Click(form, "BtOK");
        closed = !form.isVisible();
    });
    ShowAccountApplyForm();
    EXPECT_EQ(seen, (QStringList{u"139"_qs, u"139"_qs, u"139123456789"_qs, u"139123456789"_qs,
                                 u"139123456789"_qs, u" 13912345678"_qs, u"disabled"_qs,
                                 u"EdtMobile"_qs}));
    EXPECT_EQ(BoxTexts(),
              (QStringList{u"手机号不能为空，请录入手机号！"_qs, u"验证码发送成功"_qs,
                           u"联系人姓名不能为空，请录入联系人姓名！"_qs,
                           u"只能录入一个手机号码！"_qs, u"申请成功！请用手机号登录。"_qs}));
    const TMessageBoxRequest& sent = boxes_.Requests()[1];
    EXPECT_EQ(sent.Caption, u"提示"_qs);
    EXPECT_EQ(sent.Icon, TMsgIcon::Information);
    EXPECT_EQ(boxes_.Requests()[3].Caption, u"系统提示"_qs);
    EXPECT_TRUE(closed);
    EXPECT_EQ(Calls("ybAccountApply"), 1);
    EXPECT_FALSE(VerifyCodeSendAllowed());

    QVariant answer;
    ASSERT_TRUE(AccVerifyMobile(u"13912345678"_qs, u"abc123"_qs, answer));
    TClientDataSet accounts;
    accounts.SetData(answer);
    ASSERT_EQ(accounts.RecordCount(), 1);
    accounts.First();
    EXPECT_EQ(accounts.FieldByName(u"mAccount").AsString(), u"13912345678"_qs);

    // One code per process: the next showing has the button off.
    bool enabled = true;
    const auto again = Acting<TfrmSMSAccountApply>(
        [&](TfrmSMSAccountApply& form) { enabled = SendEnabled(form); });
    // Shown again in the same process, the dialog starts with the send button off, because the
    // flag is still off.
    ShowAccountApplyForm();
    EXPECT_FALSE(enabled);
}

// In order, the boxes are: the list check's own message for the seven-digit mobile, then the empty
// code, then the empty password, then the service's refusal of the made-up code "0000". That
// refusal leaves the dialog open.
TEST_F(AccountApplyTest, ListCheckComesBeforeTheEmptyFieldsAndServiceErrorsKeepItOpen) {
    bool open = false;
    QStringList focus;
    const auto hook = Acting<TfrmSMSAccountApply>([&](TfrmSMSAccountApply& form) {
        SetText(form, "EdtPersion", u"张三"_qs);
        SetText(form, "EdtMobile", u"1391234"_qs);
        Click(form, "BtOK");
        SetText(form, "EdtMobile", u"13912345678"_qs);
        Click(form, "BtOK");
        focus << form.focusWidget()->objectName();
        SetText(form, "edtVerifyCode", u"0000"_qs);
        Click(form, "BtOK");
        focus << form.focusWidget()->objectName();
        SetText(form, "edtPassword", u"pw"_qs);
        Click(form, "BtOK");
        open = form.isVisible();
        // Enter walks the fields.
        Edit(form, "EdtPersion").setFocus();
        // Each Enter moves focus to the next field in this list, and the last field, EdtQQ, hands
        // focus to BtOK.
        for (const char* name : {"EdtPersion", "EdtMobile", "edtPassword", "EdtEmail", "EdtCompany",
                                 "EdtPhone", "EdtQQ"}) {
            Type(*form.focusWidget(), u"\r"_qs);
            focus << QString::fromLatin1(name) + u'>' + form.focusWidget()->objectName();
        }
    });
    ShowAccountApplyForm();
    EXPECT_TRUE(open);
    ASSERT_EQ(BoxTexts().size(), 4);
    EXPECT_EQ(BoxTexts().mid(1, 2), (QStringList{u"验证码不能为空，请录入验证码！"_qs,
                                                 u"账号密码不能为空，请录入账号密码！"_qs}));
    EXPECT_EQ(boxes_.Requests()[0].Caption, u"提示"_qs) << "the list check's own message";
    EXPECT_EQ(boxes_.Requests()[3].Caption, u"提示"_qs) << "the service's refusal";
    EXPECT_EQ(focus,
              (QStringList{u"edtVerifyCode"_qs, u"edtPassword"_qs, u"EdtPersion>EdtMobile"_qs,
                           u"EdtMobile>edtPassword"_qs, u"edtPassword>EdtEmail"_qs,
                           u"EdtEmail>EdtCompany"_qs, u"EdtCompany>EdtPhone"_qs,
                           u"EdtPhone>EdtQQ"_qs, u"EdtQQ>BtOK"_qs}));
}

// The account dialogs whose notes wrap keep the size they open with: smaller, the wrapped notes
// would overlap each other and squeeze the fields until nothing could be read or typed.
TEST_F(AccountApplyTest, DialogsWithWrappedNotesCannotBeShrunk) {
    SignInAdmin();
    // Each dialog is built fresh and destroyed at the end of its iteration, so no dialog carries
    // size state into the next check.
    const std::function<std::unique_ptr<QDialog>()> dialogs[] = {
        [] { return std::make_unique<TfrmSMSAccountApply>(); },
        [] { return std::make_unique<TfrmSMSPayApply>(); },
        [] { return std::make_unique<TfrmSmsAccountSet>(); },
    };
    for (const auto& make : dialogs) {
        const std::unique_ptr<QDialog> dialog = make();
        EXPECT_TRUE(ShowsWithAFixedSize(*dialog));
    }
}

}  // namespace
}  // namespace yb
