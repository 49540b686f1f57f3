/*
 * Tests the customer filing dialog and the recharge list it opens for the current customer. The
 * filing dialog lists the customers filed by the signed-in account with their recharge totals. The
 * fixture files nothing itself: it creates a customer account with three recharges and sets the
 * server clock. Each test then files the customer through the dialog or AddChildAccount and reads
 * the totals the server computes. Dialogs are driven through hooks that run when they are shown,
 * and message boxes and server calls are recorded for the checks.
 */
#include "tests/client/business/SurveyTestSupport.h"

#include "client/business/accounts/uSmsChildAccount.h"
#include "client/business/accounts/uSmsChildAccountChargeInfo.h"

namespace yb {
namespace {

using namespace test;
using namespace Qt::StringLiterals;

// A customer "20240001" with three recharges, the server clock on 2024-09-10.
class ChildAccountTest : public AccountServerTest {
protected:
    ChildAccountTest() {
        // The control answers with the new account's id, which the state and payment controls
        // below need.
        const qint64 id = server_
                              .Control(u"account"_s, {{u"account"_s, u"20240001"_s},
                                                      {u"password"_s, u"pw-c"_s},
                                                      {u"name"_s, u"甲公司"_s}})[u"id"]
                              .toInteger();
        server_.Control(u"account-state"_s, {{u"accountId"_s, id}, {u"contact"_s, u"王经理"_s}});
        struct Pay {
            const char16_t* Time;
            double Money;
            int Messages;
            const char16_t* Card;
            bool Online;
        };
        // Recharges of 1000, 2000 and 500 messages for 100, 200 and 50; only the second is online,
        // and it has no card number.
        for (const Pay& p : {Pay{u"2024-04-30 00:00:00", 100, 1000, u"C001", false},
                             Pay{u"2024-05-01 00:00:00", 200, 2000, u"", true},
                             Pay{u"2024-08-31 23:59:00", 50, 500, u"C002", false}}) {
            server_.Control(u"payment"_s, {{u"accountId"_s, id},
                                           {u"money"_s, p.Money},
                                           {u"messages"_s, p.Messages},
                                           {u"cardNo"_s, QString::fromUtf16(p.Card)},
                                           {u"online"_s, p.Online},
                                           {u"time"_s, QString::fromUtf16(p.Time)}});
        }
        server_.Control(u"clock"_s, {{u"time"_s, u"2024-09-10 09:00:00"_s}});
        SignInAdmin();
    }
    static QLineEdit& Account(QWidget& form) { return Edit(form, "edtChildAccount"); }
};

TEST_F(ChildAccountTest, ACustomerIsFiledOnceAndListedWithItsRecharges) {
    QStringList steps;
    QStringList row;
    int listCalls = 0;
    const auto hook = Acting<TfrmSmsChildAccount>([&](TfrmSmsChildAccount& form) {
        EXPECT_EQ(form.windowTitle(), u"客户报备"_s);
        EXPECT_EQ(form.parent(), nullptr);
        TSMSDbGrid& grid = form.Grid();
        EXPECT_EQ(Titles(grid), (QStringList{u"帐号"_s, u"公司"_s, u"联系人"_s, u"短信剩余条数"_s,
                                             u"充值总金额"_s, u"网上充值金额"_s, u"最近充值时间"_s,
                                             u"报备操作员"_s, u"5至8月充值金额"_s}));
        EXPECT_EQ(Widths(grid), (std::vector<int>{105, 90, 79, 95, 87, 84, 128, 76, 105}));
        EXPECT_EQ(grid.DefaultRowHeight(), 24);
        // The grid's options allow editing, yet the grid stays read-only.
        EXPECT_EQ(grid.Options(), TSMSDbGrid::CommonOptions | dgEditing);
        EXPECT_TRUE(grid.ReadOnly());
        // The requested 500×300 is not taken: the form keeps 550×370.
        form.resize(500, 300);
        EXPECT_EQ(form.size(), QSize(550, 370));

        // With the field empty, the form refuses with a box and never calls the server.
        Click(form, "btnAddChildAccount");
        steps << BoxTexts().join(u'|') << QString::number(Calls("YBAddChildAccount"));
        SetText(form, "edtChildAccount", u"20240001"_s);
        Click(form, "btnAddChildAccount");
        // Filing succeeds and clears the account field.
        steps << boxes_.Last().Text << Account(form).text();
        ASSERT_TRUE(form.ClientDataSet.Locate(u"Account", u"20240001"_s));
        row = CurrentTexts(grid);
        listCalls = Calls("YBGetChildAccountChargeInfos");
        // A second filing of the same account is refused and does not reload the list, hence 0 new
        // list calls.
        SetText(form, "edtChildAccount", u"20240001"_s);
        Click(form, "btnAddChildAccount");
        steps << boxes_.Last().Text
              << QString::number(Calls("YBGetChildAccountChargeInfos") - listCalls);
    });
    ShowSmsChildAccount();
    EXPECT_EQ(steps, (QStringList{u"必须填写要报备的客户注册帐号！"_s, u"0"_s, u"客户报备成功！"_s,
                                  QString(), u"客户帐号20240001已经被报备过！"_s, u"0"_s}));
    // Totals of the three recharges: 1000 + 2000 + 500 = 3500 messages, 350 money, 200 of it
    // online, and the last recharge's time. The last column sums only 200 + 50 = 250, leaving the
    // first recharge out.
    EXPECT_EQ(row, (QStringList{u"20240001"_s, u"甲公司"_s, u"王经理"_s, u"3500"_s, u"350"_s,
                                u"200"_s, u"2024-08-31 23:59:00"_s, u"管理员"_s, u"250"_s}));
    EXPECT_EQ(boxes_.Requests()[0].Caption, u"系统提示"_s);
}

TEST_F(ChildAccountTest, TheAccountFieldTakesDigitsUpToTwelve) {
    TfrmSmsChildAccount form;
    QLineEdit& edit = Account(form);
    // Letters are dropped, and a 13-digit entry is cut to its first 12.
    Type(edit, u"a"_s);
    EXPECT_EQ(edit.text(), QString());
    Type(edit, u"1234567890123"_s);
    EXPECT_EQ(edit.text(), u"123456789012"_s);
    // Replacing the selected last digit works even at the length limit.
    edit.setSelection(11, 1);
    Type(edit, u"9"_s);
    EXPECT_EQ(edit.text(), u"123456789019"_s);
    // Ctrl+C, Ctrl+X and Ctrl+V reach the field, so a cut followed by a paste gives the same 12
    // digits back.
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, u"\x03"_s);
    edit.selectAll();
    QApplication::sendEvent(&edit, &copy);
    QKeyEvent cut(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier, u"\x18"_s);
    QApplication::sendEvent(&edit, &cut);
    EXPECT_EQ(edit.text(), QString());  // Ctrl+X passed through to the field
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, u"\x16"_s);
    QApplication::sendEvent(&edit, &paste);
    EXPECT_EQ(edit.text(), u"123456789019"_s);
}

TEST_F(ChildAccountTest, TheRechargesOfTheCurrentCustomerOpenOnDoubleClick) {
    QString error;
    // The customer is filed first, so the list has a row for it.
    ASSERT_TRUE(AddChildAccount(u"20240001"_s, error));
    QList<QStringList> rows;
    QStringList seen;
    int shown = 0;
    const auto hook = ScopedModalHook([&](QDialog& dialog) {
        if (auto* form = dynamic_cast<TfrmSmsChildAccount*>(&dialog)) {
            ASSERT_TRUE(form->ClientDataSet.Locate(u"Account", u"20240001"_s));
            // Double-click opens the recharge list once; the cursor is placed on the customer
            // again before the button opens it a second time.
            form->Grid().DblClick();
            ASSERT_TRUE(form->ClientDataSet.Locate(u"Account", u"20240001"_s));
            Click(*form, "btnChargeInfo");
        } else if (auto* info = dynamic_cast<TfrmChildAccountChargeInfo*>(&dialog)) {
            ++shown;
            // The recharge list shows the current customer's account in a disabled field.
            seen << info->windowTitle() << Account(*info).text()
                 << (Account(*info).isEnabled() ? u"enabled"_s : u"disabled"_s);
            EXPECT_EQ(info->parent(), nullptr);
            EXPECT_EQ(Titles(info->Grid()),
                      (QStringList{u"充值卡号"_s, u"充值金额"_s, u"充值时间"_s}));
            EXPECT_EQ(Widths(info->Grid())[0], 101);
            EXPECT_EQ(Widths(info->Grid())[2], 150);
            EXPECT_EQ(info->Grid().DefaultRowHeight(), 22);
            rows = ShownRows(info->Grid());
        }
    });
    ShowSmsChildAccount();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(seen.mid(0, 3), (QStringList{u"客户充值记录"_s, u"20240001"_s, u"disabled"_s}));
    ASSERT_EQ(rows.size(), 3);
    // Column 0 holds the row number, and columns 1 to 3 the card, money and time; money shows as
    // 100 without decimals, and the online recharge's card is empty.
    QStringList cards, money;
    for (const QStringList& r : rows)
        cards << r[1], money << r[2];
    EXPECT_EQ(cards, (QStringList{u"C001"_s, QString(), u"C002"_s}));
    EXPECT_EQ(money, (QStringList{u"100"_s, u"200"_s, u"50"_s}));
    EXPECT_EQ(rows[2][3], u"2024-08-31 23:59:00"_s);
    EXPECT_EQ(rows[0][0], u"1"_s);
}

TEST_F(ChildAccountTest, AFailedLoadLeavesAnEmptyListThatOpensNothing) {
    // The list load fails with the server's error text, so the grid is empty.
    server_.Control(u"fail"_s, {{u"method"_s, u"YBGetChildAccountChargeInfos"_s},
                                {u"lastError"_s, u"服务忙"_s}});
    int others = 0;
    const auto hook = ScopedModalHook([&](QDialog& dialog) {
        if (auto* form = dynamic_cast<TfrmSmsChildAccount*>(&dialog)) {
            // On an empty list, neither the double-click nor the button opens another dialog.
            form->Grid().DblClick();
            Click(*form, "btnChargeInfo");
        } else {
            ++others;
        }
    });
    ShowSmsChildAccount();
    EXPECT_EQ(others, 0);
    EXPECT_EQ(BoxTexts(), QStringList{u"服务忙"_s});
    EXPECT_EQ(Calls("YBGetChildAccountChargeInfo"), 0);

    // A refused recharge list shows the text and stays empty.
    boxes_.Clear();
    TfrmChildAccountChargeInfo info;
    info.SetChildAccount(u"20240001"_s);  // not filed by this account
    // Showing the form and processing events lets its load run before the checks.
    info.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(BoxTexts(), QStringList{u"客户帐号20240001不是您报备的客户！"_s});
    // Either the data set is closed or it holds no row.
    EXPECT_FALSE(info.ClientDataSet.Active() && !info.ClientDataSet.IsEmpty());
}

// As the messenger's command opens it, on the demo data alone.
TEST_F(AccountServerTest, TheChildAccountCommandListsTheDemoCustomer) {
    // The plain fixture is used here, so only the demo data's customer is listed; the window hook
    // points the command at the real dialog.
    SignInAdmin();
    Windows().ShowSmsChildAccount = [] { ShowSmsChildAccount(); };
    QList<QStringList> rows;
    const auto hook = Acting<TfrmSmsChildAccount>(
        [&](TfrmSmsChildAccount& form) { rows = ShownRows(form.Grid()); });
    CmdChildAccounts();
    ASSERT_EQ(rows.size(), 1);
    // Column 0 is skipped; the account, company and contact follow, and column 4 holds 4000
    // remaining messages.
    EXPECT_EQ(rows[0].mid(1, 3), (QStringList{u"20230001"_s, u"示例客户公司"_s, u"李经理"_s}));
    EXPECT_EQ(rows[0][4], u"4000"_s);
}

}  // namespace
}  // namespace yb
