/*
 * Tests the database-connection dialog and the ERP sign-in dialog on ShellTest, whose relay_
 * answers named server calls with maps set by On, records what each call received and counts the
 * calls, while boxes_ records every message box. The connection dialog loads settings through
 * ybAccountLoad when shown, checks its fields before saving through ybAccountSave under the
 * hourglass cursor, and fills its database list through YBGetAccountNames. The sign-in dialog
 * finds its user through trlOpenSql when constructed, checks the password by SQL on login, then
 * fills GetClientAppInfo from ybGetAccount and YBGetAdminId.
 */
#include "client/shell/uDBConnection.h"
#include "client/shell/uSmsAndDBLogin.h"

#include "ShellTestSupport.h"
#include "tests/support/FixedSize.h"

#include "platform/ui/Screen.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <atomic>

namespace yb {
namespace {

using test::TDialogScript;
using test::TextPacket;

class DBConnectionTest : public test::ShellTest {
protected:
    void AnswerSettings() {
        relay_.On("ybAccountLoad", QVariantMap{{"Result", true},
                                               {"Host", "127.0.0.1"},
                                               {"User", "sa"},
                                               {"Password", "sa123"},
                                               {"QueryDBName", "demo"}});
    }
    // Shows the dialog (FormShow runs) inside its modal loop and acts there.
    int Run(TfrmDBConnection& dialog, const std::function<void()>& act) {
        // The script runs act inside the modal loop, after FormShow has loaded the settings.
        TDialogScript script;
        script.Then([&](QDialog&) { act(); });
        return ExecModal(dialog);
    }
};

// Its two notes wrap: smaller than it opens, they would overlap the radio buttons and squeeze
// the fields until nothing could be read.
TEST_F(DBConnectionTest, CannotBeShrunk) {
    AnswerSettings();
    TfrmDBConnection dialog;
    EXPECT_TRUE(test::ShowsWithAFixedSize(dialog));
}

TEST_F(DBConnectionTest, ShowingLoadsTheServersSettings) {
    AnswerSettings();
    TfrmDBConnection dialog;
    Run(dialog, [&] {
        EXPECT_EQ(dialog.edtHost->currentText(), "本机");
        EXPECT_FALSE(dialog.edtHost->isEnabled());
        EXPECT_EQ(dialog.edtUser->text(), "sa");
        EXPECT_EQ(dialog.edtPassword->text(), "sa123");
        EXPECT_EQ(dialog.edtPassword->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog.cbQueryDBName->currentText(), "demo");
        EXPECT_TRUE(dialog.rdoSQLServer->isChecked());
        EXPECT_FALSE(dialog.rdoWindows->isEnabled());
    });
    EXPECT_TRUE(boxes_.Requests().empty());

    // A failed load still opens the dialog, with the LastError text in a warning box.
    relay_.On("ybAccountLoad", QVariantMap{{"Result", false}, {"LastError", "数据库未配置"}});
    TfrmDBConnection failing;
    bool opened = false;
    Run(failing, [&] { opened = failing.isVisible(); });
    EXPECT_TRUE(opened);
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Last().Caption, u"错误");
    EXPECT_EQ(boxes_.Last().Text, u"数据库未配置");
    EXPECT_EQ(boxes_.Last().Icon, TMsgIcon::Warning);
}

TEST_F(DBConnectionTest, IncompleteInputIsRefusedBeforeSaving) {
    AnswerSettings();
    const struct {
        const char* user;
        const char* name;
        const char* message;
    } cases[] = {{"sa", "  ", "请选择或录入查询帐套！"}, {" ", "demo", "请输入SQL数据库用户名！"}};
    for (const auto& c : cases) {
        boxes_.Clear();
        TfrmDBConnection dialog;
        const int result = Run(dialog, [&] {
            dialog.edtUser->setText(QString::fromUtf8(c.user));
            dialog.cbQueryDBName->setEditText(QString::fromUtf8(c.name));
            dialog.btnOk->click();
        });
        // Rejected because OK refused to accept, and no save call was made in either case.
        EXPECT_EQ(result, QDialog::Rejected) << c.message;
        EXPECT_EQ(BoxTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(boxes_.Last().Caption, u"系统提示");
    }
    EXPECT_EQ(relay_.Count("ybAccountSave"), 0);
}

TEST_F(DBConnectionTest, OkSavesWithTheBusyCursorThenReportsSuccess) {
    AnswerSettings();
    std::atomic<int> cursorWhileSaving{0};
    // Called as the relay receives each call, so it samples the cursor during the save itself.
    relay_.OnCall = [&](const QByteArray& method) {
        if (method == "ybAccountSave") cursorWhileSaving = Screen().Cursor();
    };
    relay_.On("ybAccountSave", QVariantMap{{"Result", true}});
    TfrmDBConnection dialog;
    const int result = Run(dialog, [&] {
        dialog.edtUser->setText(QStringLiteral(" admin "));
        dialog.edtPassword->setText(QStringLiteral(" pw "));
        dialog.cbQueryDBName->setEditText(QStringLiteral(" 帐套A "));
        dialog.btnOk->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    // The saved values are trimmed: " admin " is sent as admin, " 帐套A " as 帐套A; the host comes
    // from the loaded settings.
    const QVariantMap saved = relay_.Received("ybAccountSave");
    EXPECT_EQ(saved.value("Host").toString(), "127.0.0.1");
    EXPECT_EQ(saved.value("User").toString(), "admin");
    EXPECT_EQ(saved.value("Password").toString(), "pw");
    EXPECT_EQ(saved.value("FWindowsSecurity").toBool(), false);
    EXPECT_EQ(saved.value("SMSDBName").toString(), "");
    EXPECT_EQ(saved.value("QueryDBName").toString(), "帐套A");
    EXPECT_EQ(cursorWhileSaving, crHourGlass);
    // The cursor is back to the default once the save returns.
    EXPECT_EQ(Screen().Cursor(), crDefault);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("操作成功")});
}

TEST_F(DBConnectionTest, FailedSaveShowsTheErrorAndTheDialogStays) {
    AnswerSettings();
    // A failed save shows LastError under the error caption, keeps the dialog open and still
    // restores the cursor.
    relay_.On("ybAccountSave", QVariantMap{{"Result", false}, {"LastError", "登录失败"}});
    TfrmDBConnection dialog;
    bool open = false;
    Run(dialog, [&] {
        dialog.btnOk->click();
        open = dialog.isVisible();
    });
    EXPECT_TRUE(open);
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Last().Caption, u"错误");
    EXPECT_EQ(boxes_.Last().Text, u"登录失败");
    EXPECT_EQ(Screen().Cursor(), crDefault);
}

TEST_F(DBConnectionTest, DropDownListsTheServersDatabases) {
    AnswerSettings();
    relay_.On("YBGetAccountNames",
              QVariantMap{{"Result", true}, {"AccountNames", "demo,\"帐套 B\""}});
    TfrmDBConnection dialog;
    Run(dialog, [&] {
        // The password is sent trimmed, as sa123.
        dialog.edtPassword->setText(QStringLiteral(" sa123 "));
        dialog.cbQueryDBNameDropDown();
        QStringList items;
        for (int i = 0; i < dialog.cbQueryDBName->count(); ++i)
            items.append(dialog.cbQueryDBName->itemText(i));
        EXPECT_EQ(items, (QStringList{"demo", "帐套 B"}));
        const QVariantMap asked = relay_.Received("YBGetAccountNames");
        EXPECT_EQ(asked.value("Host").toString(), "127.0.0.1");
        EXPECT_EQ(asked.value("DBUser").toString(), "sa");
        EXPECT_EQ(asked.value("DBPassword").toString(), "sa123");

        dialog.edtUser->clear();
        // With the user cleared the drop-down only prompts, so the server is asked just once.
        dialog.cbQueryDBNameDropDown();
    });
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("请输入SQL数据库用户名！")});
    EXPECT_EQ(relay_.Count("YBGetAccountNames"), 1);
}

// ---- The ERP user's sign-in ----

class ErpLoginTest : public test::ShellTest {
protected:
    // Every test starts from these answers: the SQL holding YB_CheckSuperUser succeeds only when
    // it contains 'erp123', and any other query returns the SuperUsers table.
    ErpLoginTest() {
        relay_.On("ybAccountLoad", QVariantMap{{"Result", true}, {"QueryDBName", "demo"}});
        relay_.On("trlOpenSql", [this](const QVariantMap& received) {
            const QString sql = received.value("szSQL").toString();
            if (sql.contains(u"YB_CheckSuperUser")) {
                CheckedSql = sql;
                return QVariantMap{{"Result", test::OneValuePacket(sql.contains(u"'erp123'"))}};
            }
            return QVariantMap{{"Result", TextPacket({"LoginName", "LoginId"}, SuperUsers)}};
        });
    }
    // The first row supplies the dialog's user name and LoginId; clearing the list leaves the
    // constructor without a user.
    QList<QStringList> SuperUsers = {{"管理员", "00001"}};
    // The last password-check SQL, kept so a test can see which LoginId it named.
    QString CheckedSql;
};

TEST_F(ErpLoginTest, WrongPasswordKeepsTheDialogOpen) {
    TfrmSmsAndDBLogin dialog;
    EXPECT_EQ(dialog.edtQueryDBName->text(), "demo");
    EXPECT_EQ(dialog.edtDBUser->text(), "管理员");
    EXPECT_EQ(dialog.LoginId, "00001");
    dialog.show();
    dialog.edtDBPassword->setText(QStringLiteral("wrong"));
    dialog.btnLogin->click();
    // A wrong password leaves the result 0 and FErpUser empty, with the error box shown.
    EXPECT_EQ(dialog.result(), 0);
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Last().Caption, u"系统提示");
    EXPECT_EQ(boxes_.Last().Text, u"查询帐套用户名或密码错误！");
    EXPECT_TRUE(CheckedSql.contains(u"'00001'")) << CheckedSql.toStdString();
    EXPECT_EQ(GetClientAppInfo().FErpUser, "");
}

TEST_F(ErpLoginTest, RightPasswordTakesTheErpUserAndPreparesTheSmsAccount) {
    // Both calls answered: the account becomes FSmsAccount and the admin id 42 becomes the string
    // 42, marking the SMS account ready.
    relay_.On("ybGetAccount", QVariantMap{{"Result", true}, {"VAccount", "13800138000"}});
    relay_.On("YBGetAdminId", QVariantMap{{"Result", true}, {"AdminId", 42}});
    TfrmSmsAndDBLogin dialog;
    dialog.edtDBPassword->setText(QStringLiteral("erp123"));
    dialog.btnLogin->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TybClientAppInfo& info = GetClientAppInfo();
    EXPECT_EQ(info.FErpUser, "00001");
    EXPECT_EQ(info.FErpPassword, "erp123");
    EXPECT_EQ(info.FSmsAccount, "13800138000");
    EXPECT_EQ(info.FOperatorId, "42");
    EXPECT_TRUE(info.FSmsAccountReady);
    EXPECT_TRUE(boxes_.Requests().empty());
}

TEST_F(ErpLoginTest, WithoutSmsAccountTheReadyFlagStays) {
    // With no ybGetAccount answer set, the ready flag keeps whatever value it had, and the admin
    // id is never asked for.
    for (const bool ready : {false, true}) {
        GetClientAppInfo().FSmsAccountReady = ready;
        TfrmSmsAndDBLogin dialog;
        dialog.edtDBPassword->setText(QStringLiteral("erp123"));
        dialog.btnLogin->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(GetClientAppInfo().FSmsAccountReady, ready);
    }
    EXPECT_EQ(relay_.Count("YBGetAdminId"), 0);
}

// The account is found but YBGetAdminId has no answer: the flag is cleared and a box is shown, yet
// the sign-in still accepts.
TEST_F(ErpLoginTest, FailingAdminIdIsShownAndTheDialogCloses) {
    relay_.On("ybGetAccount", QVariantMap{{"Result", true}, {"VAccount", "13800138000"}});
    GetClientAppInfo().FSmsAccountReady = true;
    TfrmSmsAndDBLogin dialog;
    dialog.edtDBPassword->setText(QStringLiteral("erp123"));
    dialog.btnLogin->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(GetClientAppInfo().FSmsAccountReady);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("短信帐号设置不正确，请重新设置！")});
}

TEST_F(ErpLoginTest, DatabaseWithoutSuperUserCannotOpenTheDialog) {
    SuperUsers.clear();
    // With no super user the constructor itself fails the assertion.
    EXPECT_THROW(TfrmSmsAndDBLogin dialog, EAssertionFailed);
}

}  // namespace
}  // namespace yb
