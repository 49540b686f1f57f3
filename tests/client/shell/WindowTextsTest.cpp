// The sign-in and query-database windows as the user and the scripted host see them: exact
// captions and texts, the controls found by their names, and how the inputs behave.

#include "client/shell/uDBConnection.h"
#include "client/shell/uSmsAccountSel.h"
#include "client/shell/uSmsAndDBLogin.h"
#include "client/shell/uSmsLogin.h"

#include "ShellTestSupport.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace yb {
namespace {

// One parameter row: how to build a dialog, and what it must show and how it must behave.
struct TWindowCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    const char* caption;
    // Named controls with their texts ("" for inputs and grids).
    std::vector<std::pair<const char*, const char*>> controls;
    // Labels and group titles that carry no name of their own.
    std::vector<const char*> labels;
    // The default button and the one that cancels.
    const char* defaultButton;
    const char* cancelButton;
    // Further properties of the inputs.
    std::function<void(QDialog&)> check;
};
// gtest prints the case's name in failure messages instead of its raw bytes.
void PrintTo(const TWindowCase& c, std::ostream* os) {
    *os << c.name;
}

// Finds the child of type T with this object name; findChild returns null when no such child
// exists.
template <class T>
T* Named(QDialog& dialog, const char* name) {
    return dialog.findChild<T*>(QString::fromLatin1(name));
}

class WindowTextsTest : public test::ShellTest, public ::testing::WithParamInterface<TWindowCase> {
protected:
    // The scripts are registered before any dialog is built, so the relay calls one constructor
    // makes get these answers; any other method answers empty values.
    WindowTextsTest() {
        // What the ERP sign-in reads while it is made.
        relay_.On("ybAccountLoad", QVariantMap{{"Result", true}, {"QueryDBName", "demo"}});
        // A packet of one row with two text columns.
        relay_.On("trlOpenSql", QVariantMap{{"Result", test::TextPacket({"LoginName", "LoginId"},
                                                                        {{"管理员", "00001"}})}});
    }
};

TEST_P(WindowTextsTest, ShowsTheExactTextsOnNamedControls) {
    const TWindowCase& c = GetParam();
    const std::unique_ptr<QDialog> dialog = c.make();
    // Collects the caption, the text of each named control, and every label and group title.
    const test::TShownTexts shown = test::ShownTexts(*dialog);

    EXPECT_EQ(shown.Caption, QString::fromUtf8(c.caption));
    for (const auto& [name, text] : c.controls) {
        // ASSERT stops the case when a name is missing, before its text is compared.
        ASSERT_TRUE(shown.Named.contains(QString::fromLatin1(name))) << name;
        EXPECT_EQ(shown.Named.value(QString::fromLatin1(name)), QString::fromUtf8(text)) << name;
    }
    // Labels are checked only for presence, not for order or for the control that holds them.
    for (const char* label : c.labels)
        EXPECT_TRUE(shown.Labels.contains(QString::fromUtf8(label))) << label;

    EXPECT_TRUE(Named<QPushButton>(*dialog, c.defaultButton)->isDefault());
    c.check(*dialog);

    // The dialog is shown first, so isVisible turning false afterwards proves that the cancel
    // click closed it.
    dialog->show();
    Named<QPushButton>(*dialog, c.cancelButton)->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // Cancelling must not raise any message box.
    EXPECT_TRUE(boxes_.Requests().empty());
}

// The last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Windows, WindowTextsTest,
    ::testing::Values(
        TWindowCase{"SmsLogin",
                    [] { return std::make_unique<TfrmSmsLogin>(); },
                    "登录BrellowQuillet",
                    {{"cmbMobile", ""},
                     {"edtPassword", ""},
                     {"btnLogin", "登录"},
                     {"btnCancel", "取消"},
                     {"btnQuickStart", "快速上手"},
                     {"btnAccApply", "申请账号"},
                     {"btnRegetPassword", "取回密码"}},
                    {"手机号码", "密    码"},
                    "btnLogin",
                    "btnCancel",
                    [](QDialog& d) {
                        // The mobile number box accepts typed text, and the password is masked.
                        EXPECT_TRUE(Named<QComboBox>(d, "cmbMobile")->isEditable());
                        EXPECT_EQ(Named<QLineEdit>(d, "edtPassword")->echoMode(),
                                  QLineEdit::Password);
                    }},
        TWindowCase{"SmsAccountSel",
                    [] { return std::make_unique<TfrmSmsAccountSel>(); },
                    "选择帐号",
                    {{"grdAccount", ""}, {"btnOK", "确定"}, {"btnCancel", "取消"}},
                    {"选择帐号", "您的手机号对应多个短信帐号，请选择其中一个："},
                    "btnOK",
                    "btnCancel",
                    [](QDialog& d) {
                        // The first two columns are 30 pixels wide, the third 120, and each row is
                        // 21 high.
                        const auto* grid = Named<TStringGrid>(d, "grdAccount");
                        EXPECT_EQ(grid->columnWidth(0), 30);
                        EXPECT_EQ(grid->columnWidth(1), 30);
                        EXPECT_EQ(grid->columnWidth(2), 120);
                        EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 21);
                    }},
        TWindowCase{
            "DBConnection",
            [] { return std::make_unique<TfrmDBConnection>(); },
            "查询帐套设置",
            {{"rdoWindows", "Windows 身份验证(&W)"},
             {"rdoSQLServer", "SQL Server 身份验证(&Q)"},
             {"edtHost", ""},
             {"edtUser", ""},
             {"edtPassword", ""},
             {"cbQueryDBName", ""},
             {"btnOk", "确定"},
             {"btnCancel", "取消"}},
            {"提示：请先录入sql数据库的用户名称和密码，选择你需要进行查询的账套名称。",
             "注意：在辅助工具中的相关功能可以将您的Brellow账套数据发送到指定手机，因此请"
             "确保设置中指定手机号码的准确性，避免公司信息的泄漏。",
             "连接使用", "数据库服务器(&S)", "SQL用户名(&L)", "SQL密  码(&P)", "查询帐套(&D)"},
            "btnOk",
            "btnCancel",
            [](QDialog& d) {
                // Both sign-in choices are disabled with the SQL Server one fixed as checked; the
                // host box is disabled too.
                EXPECT_FALSE(Named<QRadioButton>(d, "rdoWindows")->isEnabled());
                EXPECT_FALSE(Named<QRadioButton>(d, "rdoSQLServer")->isEnabled());
                EXPECT_TRUE(Named<QRadioButton>(d, "rdoSQLServer")->isChecked());
                EXPECT_FALSE(Named<QComboBox>(d, "edtHost")->isEnabled());
                EXPECT_EQ(Named<QLineEdit>(d, "edtPassword")->echoMode(), QLineEdit::Password);
                EXPECT_TRUE(Named<QComboBox>(d, "cbQueryDBName")->isEditable());
            }},
        TWindowCase{"SmsAndDBLogin",
                    [] { return std::make_unique<TfrmSmsAndDBLogin>(); },
                    "登陆Brellow短信辅助工具",
                    {{"edtQueryDBName", ""},
                     {"edtDBUser", ""},
                     {"edtDBPassword", ""},
                     {"btnLogin", "登陆"},
                     {"btnExit", "退出"}},
                    {"请录入当前账套的用户密码进入辅助工具", "当前帐套：", "用户名：", "密  码："},
                    "btnLogin",
                    "btnExit",
                    [](QDialog& d) {
                        EXPECT_TRUE(Named<QLineEdit>(d, "edtQueryDBName")->isReadOnly());
                        EXPECT_TRUE(Named<QLineEdit>(d, "edtDBUser")->isReadOnly());
                        const auto* password = Named<QLineEdit>(d, "edtDBPassword");
                        EXPECT_FALSE(password->isReadOnly());
                        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
                        // Focus is only set on a visible dialog, so the check shows it briefly and
                        // hides it again before the main test shows it.
                        d.show();
                        EXPECT_EQ(d.focusWidget(), password);
                        d.hide();
                    }}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace yb
