/*
 * Tests operator management against the account test server. Grid layout and text helpers are
 * checked without a server. OperatorTest signs in as admin and drives the modal manager,
 * TfrmSmsOperator, and the edit and quota dialogs it opens. It does this through a ScopedModalHook
 * that runs a per-dialog callback whenever a modal dialog shows. Outcomes are read from captured
 * grid rows, the message-box texts in boxes_, counts of server calls, and the server's own
 * operator list. OwnOperatorTest signs in as the demo operator to cover changing one's own
 * password and viewing one's quota.
 */
#include "tests/client/business/BusinessTestSupport.h"

#include "client/business/operators/uSmsOperChangePassword.h"
#include "client/business/operators/uSmsOperRemaining.h"
#include "client/business/operators/uSmsOperator.h"
#include "client/business/operators/uSmsOperatorEdit.h"
#include "client/business/operators/uSmsOperatorRemaining.h"

#include <QCheckBox>
#include <QTableView>

namespace yb {
namespace {

using namespace test;

TEST(OperatorGridTest, LayoutTextsAndAnEmptyList) {
    TStringGridModel grid;
    // Row 0 is the header row. Columns 1, 4 and 6 (select, reply and password) get width 0,
    // although rows still carry values in them.
    SetupOperatorGrid(grid);
    EXPECT_EQ(Row(grid, 0),
              (QStringList{u"行号"_qs, u"选择"_qs, u"操作员"_qs, u"可用短信条数"_qs, u"接收回复"_qs,
                           u"是否管理员"_qs, u"密码"_qs, u"手机"_qs}));
    QList<int> widths;
    for (int col = 0; col < grid.ColCount(); ++col)
        widths << grid.ColWidth(col);
    EXPECT_EQ(widths, (QList<int>{30, 0, 100, 100, 0, 80, 0, 80}));
    EXPECT_EQ(grid.DefaultRowHeight(), 21);
    // An empty QVariant still leaves one blank data row numbered 1 under the header, so RowCount
    // is 2, not 1.
    FillOperatorGrid(grid, QVariant());
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(Row(grid, 1), (QStringList{u"1"_qs, {}, {}, {}, {}, {}, {}, {}}));
    // -1 is the unlimited quota. Any other number is shown as its digits, zero included.
    EXPECT_EQ(RemainingText(-1), u"无限制"_qs);
    EXPECT_EQ(RemainingText(0), u"0"_qs);
    // Account types 0 to 2 have texts. Type 3 is outside them and gives an empty string.
    EXPECT_EQ((QStringList{AccountTypeText(0), AccountTypeText(1), AccountTypeText(2),
                           AccountTypeText(3)}),
              (QStringList{u"促销用户"_qs, u"普通正式用户"_qs, u"特殊正式用户"_qs, u""_qs}));
}

class OperatorTest : public AccountServerTest {
protected:
    OperatorTest() { SignInAdmin(); }

    // Acts in the manager and in the dialogs it opens.
    struct TActions {
        std::function<void(TfrmSmsOperator&)> Manager;
        std::function<void(TfrmSmsOperatorEdit&)> Edit;
        std::function<void(TfrmOperatorRemaining&)> Quota;
    };
    // The hook tells dialogs apart with dynamic_cast. One hook therefore serves the manager and
    // the dialogs it opens while its own callback is still running. The callbacks capture test
    // locals by reference, so the returned hook must not outlive them.
    static ScopedModalHook Acting(TActions actions) {
        return ScopedModalHook([actions = std::move(actions)](QDialog& dialog) {
            if (auto* manager = dynamic_cast<TfrmSmsOperator*>(&dialog); manager && actions.Manager)
                actions.Manager(*manager);
            if (auto* edit = dynamic_cast<TfrmSmsOperatorEdit*>(&dialog); edit && actions.Edit)
                actions.Edit(*edit);
            if (auto* quota = dynamic_cast<TfrmOperatorRemaining*>(&dialog); quota && actions.Quota)
                actions.Quota(*quota);
        });
    }
    // The operator's quota as the server keeps it.
    static int ServerQuota(const QString& account) {
        QVariant list;
        EXPECT_TRUE(GetOperatorList(list));
        TClientDataSet operators;
        operators.SetData(list);
        for (operators.First(); !operators.Eof(); operators.Next())
            if (operators.FieldByName(u"OperAccount").AsString() == account)
                return operators.FieldByName(u"Remaining").AsInteger();
        return -100;
    }
};

TEST_F(OperatorTest, ListShowsBothOperatorsAndProtectsTheAdministrator) {
    std::vector<QStringList> rows;
    int rowsAfterDelete = 0;
    const auto hook = Acting({.Manager = [&](TfrmSmsOperator& form) {
        TStringGridModel& grid = form.Grid();
        // Starts at 1 to skip the header and copies every data row before anything changes.
        for (int row = 1; row < grid.RowCount(); ++row)
            rows.push_back(Row(grid, row));
        // Row 1 is the administrator. Modify and delete both stop at a message box with no server
        // call, as the call counts at the end check.
        grid.MoveTo(ocAccount, 1);
        Click(form, "btnModify");
        Click(form, "btnDelete");
        // Row 2 is the demo operator. Deleting it makes one ybDeleteOperator call and leaves a
        // single data row.
        grid.MoveTo(ocAccount, 2);
        Click(form, "btnDelete");
        rowsAfterDelete = grid.RowCount() - 1;
        EXPECT_FALSE(Control<QWidget>(form, "btnSendId").isVisibleTo(&form));
    }});
    ShowOperatorManager();
    ASSERT_EQ(rows.size(), 2u);
    // The hidden password column holds the server's placeholder, never a password.
    const QString kHidden(6, QChar(1));
    // The demo's administrator receives replies.
    EXPECT_EQ(rows[0], (QStringList{u"1"_qs, u""_qs, u"管理员"_qs, u"无限制"_qs, u"√"_qs, u"是"_qs,
                                    kHidden, u"13800138000"_qs}));
    EXPECT_EQ(rows[1], (QStringList{u"2"_qs, u""_qs, u"操作员"_qs, u"无限制"_qs, u""_qs, u"否"_qs,
                                    kHidden, u"13800138001"_qs}));
    EXPECT_EQ(rowsAfterDelete, 1);
    EXPECT_EQ(BoxTexts(), (QStringList{u"不能修改管理员！"_qs, u"不能删除管理员！"_qs}));
    EXPECT_EQ(Calls("ybDeleteOperator"), 1);
    EXPECT_EQ(Calls("ybModifyOperator"), 0);
}

TEST_F(OperatorTest, AddChecksNameAndMobileThenReloads) {
    int rows = 0;
    QStringList typed;
    const auto hook =
        Acting({.Manager =
                    [&](TfrmSmsOperator& form) {
                        Click(form, "btnAdd");
                        rows = form.Grid().RowCount() - 1;
                    },
                .Edit =
                    [&](TfrmSmsOperatorEdit& form) {
                        // The first OK, with everything empty, fails on the name. The padded name
                        // then gets past the name check but fails on the empty mobile. ServerQuota
                        // later finds the operator under the trimmed name, so surrounding spaces
                        // are dropped before saving.
                        EXPECT_EQ(Edit(form, "edtOperPassword").echoMode(), QLineEdit::Password);
                        Click(form, "btnOK");
                        SetText(form, "edtOperAccount", u" 新人 "_qs);
                        Click(form, "btnOK");
                        // Type sends keystrokes, and the field drops the letter, keeping only
                        // "1234". That too-short number is then rejected as invalid, which is the
                        // third box.
                        Type(Edit(form, "edtMobile"), u"12a34"_qs);
                        typed << Edit(form, "edtMobile").text();
                        Click(form, "btnOK");
                        // A valid mobile saves and closes the editor. The manager reloads, so the
                        // grid has three data rows.
                        SetText(form, "edtMobile", u"13912340000"_qs);
                        Click(form, "btnOK");
                    }});
    ShowOperatorManager();
    EXPECT_EQ(typed, QStringList{u"1234"_qs});
    EXPECT_EQ(BoxTexts(), (QStringList{u"操作员名称必须录入！"_qs, u"手机号码必须录入！"_qs,
                                       u"手机号码无效！"_qs}));
    EXPECT_EQ(rows, 3);
    // A newly added operator starts with no quota limit (-1).
    EXPECT_EQ(ServerQuota(u"新人"_qs), -1);
}

// The sign-in carries the operator's name as GBK text: a name with a character GBK lacks must
// still sign in, added or changed.
TEST_F(OperatorTest, ANameBeyondGbkStillSignsIn) {
    // Both sign-ins must succeed even though the names hold a character outside GBK: one for a
    // newly added operator, one for a renamed one.
    ASSERT_TRUE(AddOperator(u"小王\U0001F600"_qs, u"abc123"_qs, u"13912349999"_qs));
    SignInThroughRelay(u"13912349999"_qs, u"abc123"_qs);
    SignInAdmin();
    ASSERT_TRUE(
        ModifyOperator(u"操作员"_qs, u"老李\U00020000"_qs, kDemoOperatorPassword, kDemoOperator));
    SignInThroughRelay(kDemoOperator, kDemoOperatorPassword);
}

TEST_F(OperatorTest, ModifyKeepsThePasswordPlaceholderAndChangesTheMobile) {
    QString mobile;
    const auto hook = Acting({.Manager =
                                  [&](TfrmSmsOperator& form) {
                                      form.Grid().MoveTo(ocAccount, 2);
                                      Click(form, "btnModify");
                                      // Read after the edit dialog closes, this shows the grid row
                                      // was refreshed with the new mobile.
                                      mobile = form.Grid().Cells(ocMobile, 2);
                                  },
                              .Edit =
                                  [&](TfrmSmsOperatorEdit& form) {
                                      EXPECT_EQ(Edit(form, "edtOperAccount").text(), u"操作员"_qs);
                                      SetText(form, "edtMobile", u"13800138009"_qs);
                                      Click(form, "btnOK");
                                  }});
    ShowOperatorManager();
    EXPECT_EQ(mobile, u"13800138009"_qs);
    EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'|').toStdString();
    // The operator's password stayed: he still signs in with it.
    QVariant answer;
    // Verifying with the new mobile and the old password succeeds. So saving with the hidden
    // placeholder in the password column did not replace the password.
    EXPECT_TRUE(AccVerifyMobile(u"13800138009"_qs, kDemoOperatorPassword, answer));
}

TEST_F(OperatorTest, QuotaIsSetAndRemovedFromTheGrid) {
    QStringList cells, seen;
    // Picks the branch for each opening of the quota dialog: the first sets a limit, the second
    // removes it.
    bool limit = true;
    const auto hook =
        Acting({.Manager =
                    [&](TfrmSmsOperator& form) {
                        form.Grid().MoveTo(ocAccount, 2);
                        Click(form, "btnRemaining");
                        cells << form.Grid().Cells(ocRemaining, 2);
                        limit = false;
                        Click(form, "btnRemaining");
                        cells << form.Grid().Cells(ocRemaining, 2);
                    },
                .Quota =
                    [&](TfrmOperatorRemaining& form) {
                        QCheckBox& check = Control<QCheckBox>(form, "ckRemaining");
                        QLineEdit& field = Edit(form, "edtRemaining");
                        seen << Control<QLabel>(form, "lblOperAccount").text()
                             << (check.isChecked() ? u"checked"_qs : u"unchecked"_qs)
                             << field.text()
                             << (field.isEnabled() ? u"enabled"_qs : u"disabled"_qs);
                        // The dialog first opens unchecked, empty and disabled. Checking it
                        // enables the field. OK with the field empty gives the "must be entered"
                        // box and no server call. Ten typed digits keep only nine. 50 is then
                        // saved.
                        if (limit) {
                            check.click();
                            seen << (field.isEnabled() ? u"enabled"_qs : u"disabled"_qs);
                            Click(form, "btnOK");
                            Type(field, u"1234567890"_qs);
                            seen << field.text();
                            field.setText(u"50"_qs);
                        } else {
                            check.click();
                        }
                        Click(form, "btnOK");
                    }});
    ShowOperatorManager();
    EXPECT_EQ(seen,
              (QStringList{u"操作员"_qs, u"unchecked"_qs, u""_qs, u"disabled"_qs, u"enabled"_qs,
                           u"123456789"_qs, u"操作员"_qs, u"checked"_qs, u"50"_qs, u"enabled"_qs}));
    EXPECT_EQ(cells, (QStringList{u"50"_qs, u"无限制"_qs}));
    EXPECT_EQ(BoxTexts(), QStringList{u"可使用条数必须录入！"_qs});
    EXPECT_EQ(Calls("ybSetOperatorRemaining"), 2);
    EXPECT_EQ(ServerQuota(u"操作员"_qs), -1);
}

TEST_F(OperatorTest, DoubleClickOnTheQuotaColumnOpensTheQuota) {
    QStringList opened;
    const auto hook = Acting({.Manager =
                                  [&](TfrmSmsOperator& form) {
                                      auto& grid = Control<QTableView>(form, "grdOperator");
                                      // A double-click on the mobile column opens nothing. One on
                                      // the remaining column opens the quota dialog for the
                                      // operator selected by MoveTo.
                                      form.Grid().MoveTo(ocAccount, 2);
                                      emit grid.doubleClicked(grid.model()->index(1, ocMobile));
                                      emit grid.doubleClicked(grid.model()->index(1, ocRemaining));
                                  },
                              .Quota =
                                  [&](TfrmOperatorRemaining& form) {
                                      opened << Control<QLabel>(form, "lblOperAccount").text();
                                  }});
    ShowOperatorManager();
    EXPECT_EQ(opened, QStringList{u"操作员"_qs});
}

TEST_F(OperatorTest, ReplyRoutingTogglesTheMark) {
    QStringList marks;
    // Each press of btnSendId flips the reply mark on the selected operator. The first press makes
    // an apply call and the second a cancel call.
    const auto hook = Acting({.Manager = [&](TfrmSmsOperator& form) {
        form.Grid().MoveTo(ocAccount, 2);
        Click(form, "btnSendId");
        marks << form.Grid().Cells(ocSendId, 2);
        Click(form, "btnSendId");
        marks << form.Grid().Cells(ocSendId, 2);
    }});
    ShowOperatorManager();
    EXPECT_EQ(marks, (QStringList{u"√"_qs, u""_qs}));
    EXPECT_EQ(Calls("ybOperatorSendIdApply"), 1);
    EXPECT_EQ(Calls("ybOperatorSendIdCancel"), 1);
}

class OwnOperatorTest : public AccountServerTest {
protected:
    OwnOperatorTest() { SignInOperator(); }
};

TEST_F(OwnOperatorTest, OwnPasswordIsCheckedAgainstTheSessionAndChanged) {
    QStringList seen;
    // Taken before the dialog opens, so only the session renewal it triggers is counted on top.
    const int setOperatorCalls = Calls("ybSetOperator");
    const auto hook = Acting<TfrmSmsOperChangePassword>([&](TfrmSmsOperChangePassword& form) {
        seen << Edit(form, "edtOperAccount").text();
        // A wrong old password is rejected with a box, checked against the session. Only one
        // ybModifyOperator call happens in the whole test.
        SetText(form, "EdtOldPass", u"x"_qs);
        Click(form, "BtOK");
        SetText(form, "EdtOldPass", u"oper123"_qs);
        // Mismatched new passwords are rejected. Matching ones save, show the success box and
        // close the dialog.
        SetText(form, "EdtNewPass", u"n1"_qs);
        SetText(form, "EdtNewPassVail", u"n2"_qs);
        Click(form, "BtOK");
        SetText(form, "EdtNewPassVail", u"n1"_qs);
        Click(form, "BtOK");
        seen << (form.isVisible() ? u"open"_qs : u"closed"_qs);
    });
    ShowOperChangePasswordForm();
    EXPECT_EQ(seen, (QStringList{u"操作员"_qs, u"closed"_qs}));
    EXPECT_EQ(BoxTexts(),
              (QStringList{u"原密码错误，请重新录入！"_qs,
                           u"两次录入的新密码不一致，请重新录入！"_qs, u"修改密码成功！"_qs}));
    EXPECT_EQ(Calls("ybModifyOperator"), 1);
    EXPECT_EQ(Calls("ybSetOperator"), setOperatorCalls + 1);
    // After the change, the session holds the new password and the same operator id. The server
    // verifies the operator's mobile with the new password and returns one account.
    EXPECT_EQ(GetClientAppInfo().FOperatorPassword, u"n1"_qs);
    // The server kept the mobile and took the session with the new password.
    EXPECT_EQ(GetOperatorId(), QString::number(Demo()[u"operatorId"].toInteger()));
    QVariant answer;
    EXPECT_TRUE(AccVerifyMobile(kDemoOperator, u"n1"_qs, answer));
    TClientDataSet accounts;
    accounts.SetData(answer);
    EXPECT_EQ(accounts.RecordCount(), 1);
}

// Signed in with a password holding characters GBK lacks, the operator's own typing of it is
// the right old password (the session keeps it as the sign-in sends it).
TEST_F(OwnOperatorTest, APasswordBeyondGbkIsTheOldPasswordAfterSigningInWithIt) {
    const QString beyondGbk = u"op😀1"_qs;
    // Each call opens the dialog once, fills the old password and both new fields the same, and
    // confirms.
    const auto change = [&](const QString& oldPass, const QString& newPass) {
        const auto hook = Acting<TfrmSmsOperChangePassword>([&](TfrmSmsOperChangePassword& form) {
            SetText(form, "EdtOldPass", oldPass);
            SetText(form, "EdtNewPass", newPass);
            SetText(form, "EdtNewPassVail", newPass);
            Click(form, "BtOK");
        });
        ShowOperChangePasswordForm();
    };
    // The first change sets a password outside GBK. After signing in with it, typing it as the old
    // password must be accepted, so both changes succeed.
    change(u"oper123"_qs, beyondGbk);
    SignIn(kDemoOperator, beyondGbk);
    change(beyondGbk, u"n1"_qs);
    EXPECT_EQ(BoxTexts(), (QStringList{u"修改密码成功！"_qs, u"修改密码成功！"_qs}));
}

// Renewing the session fails after the password changed: the dialog closes anyway, and the
// failure is told after the success.
TEST_F(OwnOperatorTest, AFailedSessionRenewalStillClosesAsChanged) {
    bool open = true;
    // Makes the session renewal, ybSetOperator, raise after the password is already changed.
    server_.Control(u"raise"_qs,
                    {{u"method"_qs, u"ybSetOperator"_qs}, {u"message"_qs, u"断开"_qs}});
    const auto hook = Acting<TfrmSmsOperChangePassword>([&](TfrmSmsOperChangePassword& form) {
        SetText(form, "EdtOldPass", u"oper123"_qs);
        SetText(form, "EdtNewPass", u"n1"_qs);
        SetText(form, "EdtNewPassVail", u"n1"_qs);
        Click(form, "BtOK");
        // The dialog closes anyway. The success box comes first, then a second box containing the
        // raised message, and the session still holds the new password.
        open = form.isVisible();
    });
    ShowOperChangePasswordForm();
    EXPECT_FALSE(open);
    ASSERT_EQ(BoxTexts().size(), 2);
    EXPECT_EQ(BoxTexts()[0], u"修改密码成功！"_qs);
    EXPECT_TRUE(BoxTexts()[1].contains(u"断开"_qs)) << BoxTexts()[1].toStdString();
    EXPECT_EQ(GetClientAppInfo().FOperatorPassword, u"n1"_qs);
}

TEST_F(OwnOperatorTest, OwnQuotaOrTheAccountsRemainingCount) {
    // Opens the quota form once and returns the account field and the remaining field as shown.
    const auto shown = [] {
        QStringList fields;
        const auto hook = Acting<TfrmSmsOperRemaining>([&](TfrmSmsOperRemaining& form) {
            fields << Edit(form, "edtOperAccount").text() << Edit(form, "edtRemaining").text();
        });
        ShowOperRemainingForm();
        return fields;
    };
    // With no quota of his own, the operator sees 1000. Once the server gives him a quota of 50,
    // that value is shown instead.
    EXPECT_EQ(shown(), (QStringList{u"操作员"_qs, u"1000"_qs}));
    server_.Control(u"quota"_qs,
                    {{u"operatorId"_qs, Demo()[u"operatorId"]}, {u"remaining"_qs, 50}});
    EXPECT_EQ(shown(), (QStringList{u"操作员"_qs, u"50"_qs}));
}

}  // namespace
}  // namespace yb
