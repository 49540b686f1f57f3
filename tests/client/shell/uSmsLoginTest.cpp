/*
 * Tests the SMS sign-in dialog and its account-choice dialog against a recording relay and
 * recorded message boxes. The tests cover input checks that must stop before any remote call,
 * failed and successful server answers, the grid used to pick among several accounts, the recent
 * mobiles kept in the current user's registry, and password retrieval. Each test builds a fresh
 * dialog, fills it with Enter and clicks a button. It then inspects the parameters the relay
 * received, the boxes, the dialog result and the global client info. AnswerAccounts has to run
 * before the click so the relay has replies for both verification and set-operator.
 */
#include "client/shell/uSmsAccountSel.h"
#include "client/shell/uSmsLogin.h"

#include "FormKitTestSupport.h"
#include "ShellTestSupport.h"
#include "client/ClientTestSupport.h"

#include "platform/win/CommaText.h"
#include "platform/win/Registry.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace yb {
namespace {

using test::TDialogScript;
using test::TextPacket;

// Column order of the verification packet; rows passed to TextPacket follow it, so set-operator
// parameters and GetSelectedAccount outputs can be matched by position.
const QStringList kLoginFields = {"mAccount", "mPassword", "sAccount", "sPassword"};
// The same text is expected for a refusal, for an answer with no rows, and for a refused
// set-operator.
const QString kLoginFailed = QStringLiteral("登录失败，密码错误或者手机尚未注册！");

QString StoredMobiles() {
    TRegistry registry(TRegistryRoot::CurrentUser);
    if (!registry.OpenKey(kLoginMobilesKey, false)) return QStringLiteral("<none>");
    return registry.ReadString(kLoginMobilesValue);
}

// ASSERT_TRUE in a void helper only leaves this helper on failure; the calling test goes on.
void StoreMobiles(const QString& commaText) {
    TRegistry registry(TRegistryRoot::CurrentUser);
    ASSERT_TRUE(registry.OpenKey(kLoginMobilesKey, true));
    registry.WriteString(kLoginMobilesValue, commaText);
}

class SmsLoginTest : public test::ShellTest {
protected:
    // The server answers the sign-in with these accounts and takes every operator.
    void AnswerAccounts(const QList<QStringList>& rows) {
        // Result true with one row signs in directly, while two or more rows open the choice
        // dialog.
        relay_.On("ybAccVerifyMobile",
                  QVariantMap{{"Result", true}, {"Info", TextPacket(kLoginFields, rows)}});
        relay_.On("ybSetOperator", QVariantMap{{"Result", true}});
    }

    // Text is set raw, blanks included, so tests can check that the dialog trims it.
    void Enter(TfrmSmsLogin& dialog, const QString& mobile, const QString& password = {}) {
        dialog.cmbMobile->setEditText(mobile);
        dialog.edtPassword->setText(password);
    }
};

// ---- Input checks ----

struct TInputCase {
    const char* name;
    const char* mobile;
    const char* message;
};
// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const TInputCase& c, std::ostream* os) {
    *os << c.name;
}

class SmsLoginInputTest : public SmsLoginTest, public ::testing::WithParamInterface<TInputCase> {};

TEST_P(SmsLoginInputTest, BadMobileIsRefusedBeforeAnyRemoteCall) {
    // Login and password retrieval run the same mobile check, so each case is tried with both
    // buttons.
    for (const bool regetPassword : {false, true}) {
        // Cleared on each pass so a count of 1 refers to this click alone.
        boxes_.Clear();
        TfrmSmsLogin dialog;
        dialog.show();
        Enter(dialog, QString::fromUtf8(GetParam().mobile), QStringLiteral("pw"));
        // Focus is moved away first so the check below proves the dialog put it back on the mobile
        // box.
        dialog.edtPassword->setFocus();
        (regetPassword ? dialog.btnRegetPassword : dialog.btnLogin)->click();
        ASSERT_EQ(boxes_.Count(), 1u);
        EXPECT_EQ(boxes_.Last().Caption, u"提示");
        EXPECT_EQ(boxes_.Last().Text, QString::fromUtf8(GetParam().message));
        EXPECT_EQ(boxes_.Last().Icon, TMsgIcon::Information);
        // An editable combo may give focus to its inner line edit, so either one counts.
        EXPECT_TRUE(dialog.focusWidget() == dialog.cmbMobile ||
                    dialog.focusWidget() == dialog.cmbMobile->lineEdit())
            << regetPassword;
        EXPECT_EQ(dialog.result(), 0);
    }
    // Checked after both passes: no remote method was called at all.
    EXPECT_TRUE(relay_.Methods().isEmpty());
}

// Blanks alone get the same message as empty, so the mobile is trimmed before the empty check;
// short or non-digit values get the format message.
INSTANTIATE_TEST_SUITE_P(Cases, SmsLoginInputTest,
                         ::testing::Values(TInputCase{"Empty", "", "手机号码必须录入！"},
                                           TInputCase{"Blanks", "   ", "手机号码必须录入！"},
                                           TInputCase{"Short", "1234", "手机号码格式无效！"},
                                           TInputCase{"Letters", "1380013800a",
                                                      "手机号码格式无效！"}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Answers of the server ----

TEST_F(SmsLoginTest, RefusedOrEmptyAnswerShowsTheFailureAndTheDialogStays) {
    // A successful answer with zero rows must fail exactly like an explicit refusal.
    const std::vector<std::pair<const char*, QVariantMap>> answers = {
        {"empty packet", {{"Result", true}, {"Info", TextPacket(kLoginFields, {})}}},
        {"refused", {{"Result", false}}},
    };
    for (const auto& [name, answer] : answers) {
        boxes_.Clear();
        relay_.On("ybAccVerifyMobile", answer);
        TfrmSmsLogin dialog;
        dialog.show();
        Enter(dialog, QStringLiteral("13800138000"), QStringLiteral("bad"));
        dialog.btnLogin->click();
        ASSERT_EQ(boxes_.Count(), 1u) << name;
        EXPECT_EQ(boxes_.Last().Caption, u"系统提示");
        EXPECT_EQ(boxes_.Last().Text, kLoginFailed);
        EXPECT_TRUE(dialog.isVisible()) << name;
        EXPECT_EQ(dialog.result(), 0);
        EXPECT_FALSE(GetClientAppInfo().HasOperator());
    }
    // No account was found in either case, so set-operator is never reached.
    EXPECT_EQ(relay_.Count("ybSetOperator"), 0);
}

TEST_F(SmsLoginTest, OneAccountSignsInAndTellsTheServer) {
    AnswerAccounts({{"13800138000", "demo123", "管理员", "demo123"}});
    // Set before sign-in so the check below shows that a sign-in clears it.
    GetClientAppInfo().FOperatorId = QStringLiteral("7");  // kept from an earlier session
    TfrmSmsLogin dialog;
    dialog.show();
    // Blanks around both values; the relay must receive them trimmed.
    Enter(dialog, QStringLiteral(" 13800138000 "), QStringLiteral(" demo123 "));
    dialog.btnLogin->click();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes_.Requests().empty());
    const QVariantMap asked = relay_.Received("ybAccVerifyMobile");
    EXPECT_EQ(asked.value("Mobile").toString(), "13800138000");
    EXPECT_EQ(asked.value("Password").toString(), "demo123") << "trimmed";
    const QVariantMap told = relay_.Received("ybSetOperator");
    EXPECT_EQ(told.value("mAccount").toString(), "13800138000");
    EXPECT_EQ(told.value("mPassword").toString(), "demo123");
    EXPECT_EQ(told.value("sAccount").toString(), "管理员");
    EXPECT_EQ(told.value("sPassword").toString(), "demo123");
    const TybClientAppInfo& info = GetClientAppInfo();
    EXPECT_EQ(info.FSmsAccount, "13800138000");
    EXPECT_EQ(info.FSmsPassword, "demo123");
    EXPECT_EQ(info.OperatorAccount(), "管理员");
    EXPECT_EQ(info.FOperatorPassword, "demo123");
    EXPECT_EQ(info.FLoginMobile, "13800138000");
    EXPECT_TRUE(info.FOperatorId.isEmpty()) << "asked for again, not the earlier one";
    // A first sign-in with nothing stored leaves just this mobile in the list.
    EXPECT_EQ(StoredMobiles(), "13800138000");
}

TEST_F(SmsLoginTest, RefusedSetOperatorIsAFailedSignIn) {
    AnswerAccounts({{"13800138000", "demo123", "管理员", "demo123"}});
    // Registered after AnswerAccounts, so this refusal is the reply the dialog gets.
    relay_.On("ybSetOperator", QVariantMap{{"Result", false}});
    TfrmSmsLogin dialog;
    dialog.show();
    Enter(dialog, QStringLiteral("13800138000"), QStringLiteral("demo123"));
    dialog.btnLogin->click();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(BoxTexts(), QStringList{kLoginFailed});
    EXPECT_FALSE(GetClientAppInfo().HasOperator());
    // A refused set-operator leaves no SMS account and writes no mobile to the registry.
    EXPECT_FALSE(GetClientAppInfo().HasSmsAccount());
    EXPECT_EQ(StoredMobiles(), "<none>");
}

TEST_F(SmsLoginTest, TwoAccountsAreChosenFromTheGrid) {
    AnswerAccounts({{"acc1", "p1", "op1", "s1"}, {"acc2", "p2", "op2", "s2"}});
    TfrmSmsLogin dialog;
    dialog.show();
    Enter(dialog, QStringLiteral("13800138000"), QStringLiteral("pw"));

    // Cancel in the choice: back to the sign-in without a box.
    TDialogScript script;
    QStringList chosenColumn;
    // The script runs this callback on the next modal dialog; column 1 holds the tick marks.
    script.Then([&](QDialog& d) {
        auto& choice = dynamic_cast<TfrmSmsAccountSel&>(d);
        for (int row = 0; row < choice.grdAccount->Model().RowCount(); ++row)
            chosenColumn.append(choice.grdAccount->Model().Cells(1, row));
        choice.btnCancel->click();
    });
    dialog.btnLogin->click();
    EXPECT_EQ(script.Titles, QStringList{QStringLiteral("选择帐号")});
    // Header cell, then the first row ticked by default and the second blank.
    EXPECT_EQ(chosenColumn, (QStringList{"选择", "√", ""}));
    EXPECT_TRUE(boxes_.Requests().empty());
    EXPECT_EQ(dialog.result(), 0);
    // Cancel returns to the sign-in without a box and without set-operator.
    EXPECT_EQ(relay_.Count("ybSetOperator"), 0);

    // The second row ticked by a double click in the choice column, then OK.
    script.Then([&](QDialog& d) {
        auto& choice = dynamic_cast<TfrmSmsAccountSel&>(d);
        // MoveTo(column, row): column 1 is the choice column and row 2 is the second account,
        // since row 0 is the header.
        choice.grdAccount->Model().MoveTo(1, 2);
        emit choice.grdAccount->doubleClicked(choice.grdAccount->currentIndex());
        choice.btnOK->click();
    });
    Enter(dialog, QStringLiteral(" 13800138000"), QStringLiteral("pw"));
    dialog.btnLogin->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const QVariantMap told = relay_.Received("ybSetOperator");
    EXPECT_EQ((QStringList{told.value("mAccount").toString(), told.value("mPassword").toString(),
                           told.value("sAccount").toString(), told.value("sPassword").toString()}),
              (QStringList{"acc2", "p2", "op2", "s2"}));
    // FSmsAccount comes from the chosen row, while FLoginMobile keeps the typed mobile, trimmed.
    EXPECT_EQ(GetClientAppInfo().FSmsAccount, "acc2");
    EXPECT_EQ(GetClientAppInfo().FLoginMobile, "13800138000");
}

// FillAccounts is called directly, without showing any dialog.
TEST_F(SmsLoginTest, ChoiceGridShowsAccountNamesOnly) {
    TClientDataSet accounts;
    accounts.SetData(TextPacket(
        kLoginFields,
        {{"acc1", "p1", "op1", "s1"}, {"acc2", "p2", "op2", "s2"}, {"acc3", "p3", "op3", "s3"}}));
    TfrmSmsAccountSel choice;
    choice.FillAccounts(accounts);
    const TStringGridModel& grid = choice.grdAccount->Model();
    // Three accounts plus the header row.
    ASSERT_EQ(grid.RowCount(), 4);
    QStringList cells;
    for (int row = 0; row < grid.RowCount(); ++row)
        for (int column = 0; column < grid.ColCount(); ++column)
            cells.append(grid.Cells(column, row));
    // Only the row number, the tick and the account are shown; passwords and operators stay hidden
    // but are still returned by GetSelectedAccount.
    EXPECT_EQ(cells, (QStringList{"行号", "选择", "短信帐号", "1", "√", "acc1", "2", "", "acc2",
                                  "3", "", "acc3"}));
    EXPECT_EQ(choice.grdAccount->columnWidth(2), 120);

    // A double click outside the choice column changes nothing.
    choice.grdAccount->Model().MoveTo(2, 3);
    // Column 2 is not the choice column, so this double click leaves the tick on row 1.
    emit choice.grdAccount->doubleClicked(choice.grdAccount->currentIndex());
    QString m, mp, sp, s;
    choice.GetSelectedAccount(m, mp, sp, s);
    // The outputs come back as account, password, sPassword, then sAccount, so the last two are
    // swapped relative to the packet order.
    EXPECT_EQ((QStringList{m, mp, sp, s}), (QStringList{"acc1", "p1", "s1", "op1"}));
    choice.grdAccount->Model().MoveTo(1, 3);
    // A double click in the choice column moves the single tick to row 3 and clears row 1.
    emit choice.grdAccount->doubleClicked(choice.grdAccount->currentIndex());
    choice.GetSelectedAccount(m, mp, sp, s);
    EXPECT_EQ((QStringList{m, mp, sp, s}), (QStringList{"acc3", "p3", "s3", "op3"}));
    EXPECT_EQ(grid.Cells(1, 1), "");

    TClientDataSet none;
    none.SetData(TextPacket(kLoginFields, {}));
    choice.FillAccounts(none);
    // Empty data still leaves one blank row numbered 1.
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cells(0, 1), "1");
    EXPECT_EQ(grid.Cells(2, 1), "");
}

// ---- The recent mobiles ----

struct TRememberCase {
    const char* name;
    const char* stored;
    const char* mobile;
    const char* expected;
};
void PrintTo(const TRememberCase& c, std::ostream* os) {
    *os << c.name;
}

class RememberMobileTest : public SmsLoginTest,
                           public ::testing::WithParamInterface<TRememberCase> {};

// Worked cases: a known mobile swaps places with the first entry (1,2,3,4 with 3 gives 3,2,1,4). A
// new one goes in front, and with six stored the last is dropped (seven gives 7,1,…,5).
TEST_P(RememberMobileTest, SignedInMobileComesFirst) {
    const TRememberCase& c = GetParam();
    // With an empty stored list no key is written at all.
    if (*c.stored) StoreMobiles(QString::fromLatin1(c.stored));
    AnswerAccounts({{"acc", "p", "op", "s"}});
    TfrmSmsLogin dialog;
    // The combo starts on the first stored mobile; with nothing stored, the list is empty and so
    // is the text.
    EXPECT_EQ(dialog.cmbMobile->currentText(),
              SetCommaText(QString::fromLatin1(c.stored)).value(0));
    Enter(dialog, QString::fromLatin1(c.mobile));
    dialog.btnLogin->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(StoredMobiles(), QString::fromLatin1(c.expected));
}

// 1390000000x stands for the mobiles A, B, C, ...
INSTANTIATE_TEST_SUITE_P(
    Cases, RememberMobileTest,
    ::testing::Values(
        TRememberCase{"Nothing", "", "13900000003", "13900000003"},
        TRememberCase{"ThirdOfFour", "13900000001,13900000002,13900000003,13900000004",
                      "13900000003", "13900000003,13900000002,13900000001,13900000004"},
        TRememberCase{"First", "13900000001,13900000002", "13900000001", "13900000001,13900000002"},
        TRememberCase{"TrimmedKnown", "13900000001,13900000002", " 13900000002 ",
                      "13900000002,13900000001"},
        TRememberCase{"SeventhPushesTheLastOut",
                      "13900000001,13900000002,13900000003,13900000004,13900000005,13900000006",
                      "13900000007",
                      "13900000007,13900000001,13900000002,13900000003,13900000004,"
                      "13900000005"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SmsLoginTest, RecentMobilesAreOfferedToAUserWhoCannotWriteThem) {
    StoreMobiles(QStringLiteral("13900000001,13900000002"));
    // The registry is made readable only, yet the dialog must still offer the stored list.
    test::MakeReadableOnly(TRegistry::RootFile(TRegistryRoot::CurrentUser));
    QStringList offered;
    {
        const test::TScopedReader reader;
        ASSERT_TRUE(reader.Ready());
        // Constructing the dialog is enough to fill the combo; it is neither shown nor clicked.
        const TfrmSmsLogin dialog;
        for (int i = 0; i < dialog.cmbMobile->count(); ++i)
            offered.append(dialog.cmbMobile->itemText(i));
    }
    EXPECT_EQ(offered, (QStringList{"13900000001", "13900000002"}));
}

// ---- Password retrieval ----

TEST_F(SmsLoginTest, RegetPasswordTellsWhetherItWasSent) {
    for (const bool sent : {true, false}) {
        boxes_.Clear();
        // Registered on each pass so the reply matches the current value of sent.
        relay_.On("ybRegetPassword", QVariantMap{{"Result", sent}});
        TfrmSmsLogin dialog;
        Enter(dialog, QStringLiteral(" 13800138000 "));
        dialog.btnRegetPassword->click();
        // The mobile reaches the server trimmed, even though the dialog is never shown.
        EXPECT_EQ(relay_.Received("ybRegetPassword").value("Mobile").toString(), "13800138000");
        ASSERT_EQ(boxes_.Count(), 1u);
        EXPECT_EQ(boxes_.Last().Caption, u"系统提示");
        EXPECT_EQ(boxes_.Last().Text,
                  sent ? u"密码已经发送到您的手机上，请查收！"
                       : u"您的手机没有注册，如果有问题请与Dovrin公司客服人员联系！");
    }
}

TEST_F(SmsLoginTest, UnreachableServerShowsTheTransportFailure) {
    // Points the remote client at a port with nothing listening, so both calls fail in transport.
    CreateROClient().GetService(QStringLiteral("127.0.0.1"), test::DeadPort());
    test::ScopedHookRecorder hook;
    TfrmSmsLogin dialog;
    dialog.show();
    Enter(dialog, QStringLiteral("13800138000"), QStringLiteral("pw"));
    dialog.btnRegetPassword->click();
    dialog.btnLogin->click();
    EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'|').toStdString();
    // One message per click; transport failures reach the hook, not the message boxes.
    ASSERT_EQ(hook.Messages.size(), 2u);
    EXPECT_TRUE(hook.Messages[0].contains(u"连接被拒绝")) << hook.Messages[0].toStdString();
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(SmsLoginTest, AccountApplyButtonOpensTheApplicationWindowWhenWired) {
    TfrmSmsLogin dialog;
    // With ShowAccountApplyForm unset, the click does nothing and shows no box.
    dialog.btnAccApply->click();  // not wired: nothing
    int opened = 0;
    // The callback is read at click time, so wiring it after construction takes effect.
    Windows().ShowAccountApplyForm = [&] { ++opened; };
    dialog.btnAccApply->click();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(boxes_.Requests().empty());
}

}  // namespace
}  // namespace yb
