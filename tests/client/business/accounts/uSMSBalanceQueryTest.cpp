/*
 * Tests the balance, recharge, recharge-history and alarm-threshold dialogs against the demo
 * server with the administrator signed in. Most tests drive a dialog through a modal hook, then
 * compare the recorded fields, boxes and server call counts. A later Balance() call reads the
 * effect of earlier server-side changes such as a card recharge.
 */
#include "tests/client/business/BusinessTestSupport.h"
#include "tests/support/FocusChain.h"

#include "client/business/accounts/USMSPayApply.h"
#include "client/business/accounts/uSMSBalanceQuery.h"
#include "client/business/accounts/uSMSSetBalance.h"
#include "client/business/accounts/uSmsHisPay.h"
#include "platform/ui/Grids.h"
#include "platform/ui/ShellOpen.h"
#include "platform/win/ModulePath.h"

#include <QComboBox>

namespace yb {
namespace {

using namespace test;

class BalanceTest : public AccountServerTest {
protected:
    BalanceTest() { SignInAdmin(); }

    // Returns the five field texts of the balance dialog. The list is empty when the dialog is
    // never shown, because the hook then never runs.
    QStringList Balance() {
        QStringList fields;
        const auto hook = Acting<TfrmSMSBalanceQuery>([&](TfrmSMSBalanceQuery& form) {
            for (const char* name :
                 {"EdtAccount", "EdtTotalBuy", "EdtTotalSend", "EdtTotalRemain", "EdtLastPayDate"})
                fields << Edit(form, name).text();
        });
        ShowBalanceQuery();
        return fields;
    }
};

TEST_F(BalanceTest, ShowsTheAccountsCountsOrTheRefusal) {
    EXPECT_EQ(Balance(), (QStringList{kDemoAccount, u"1000"_qs, u"0"_qs, u"1000"_qs, u""_qs}));
    // With ybAccTotal set to fail, only the error box appears and the dialog itself is not shown.
    server_.Control(u"fail"_qs, {{u"method"_qs, u"ybAccTotal"_qs}});
    EXPECT_TRUE(Balance().isEmpty()) << "no dialog";
    EXPECT_EQ(BoxTexts(), QStringList{u"读取账户信息错误，请稍后重试！"_qs});
}

TEST_F(BalanceTest, RechargeWithACardOnceThenHistoryAndBalance) {
    // Registers a card on the server worth 500 messages for money 50. The recharge below spends
    // it.
    server_.Control(u"card"_qs, {{u"cardNo"_qs, u"C001"_qs},
                                 {u"password"_qs, u"p1"_qs},
                                 {u"messages"_qs, 500},
                                 {u"money"_qs, 50}});
    QStringList seen;
    // Queued answers go to the boxes in order. The two empty-field warnings take the OKs, and the
    // first confirmation takes the Cancel. The later confirmations are accepted, as the two
    // ybCardPay calls show.
    for (const int answer : {IDOK, IDOK, IDCANCEL})  // the first question: nothing is sent
        boxes_.Answer(answer);
    const auto hook = Acting<TfrmSMSPayApply>([&](TfrmSMSPayApply& form) {
        seen << Edit(form, "EdtAccount").text()
             << Control<QComboBox>(form, "CbPayType").currentText();
        Click(form, "BtOK");
        // The spaces around the card number do not stop the later recharge from succeeding.
        SetText(form, "edtCardNo", u" C001 "_qs);
        Click(form, "BtOK");
        SetText(form, "edtCardPas", u"p1"_qs);
        Click(form, "BtOK");
        EXPECT_EQ(Calls("ybCardPay"), 0);
        Click(form, "BtOK");
        Click(form, "BtOK");
        seen << (form.isVisible() ? u"open"_qs : u"closed"_qs);
    });
    ShowPayApplyForm();
    EXPECT_EQ(seen, (QStringList{kDemoAccount, u"充值卡付费"_qs, u"open"_qs}));
    EXPECT_EQ(
        BoxTexts(),
        (QStringList{
            u"充值卡号不能为空，请录入充值卡号！"_qs, u"充值卡密码不能为空，请录入充值卡密码！"_qs,
            u"系统将为账户13800138000充值，请确认！"_qs,
            u"系统将为账户13800138000充值，请确认！"_qs, u"充值成功！"_qs,
            u"系统将为账户13800138000充值，请确认！"_qs, u"该充值卡已经使用过，充值失败！"_qs}));
    const auto& requests = boxes_.Requests();
    EXPECT_EQ(requests[2].Buttons, TMsgButtons::OkCancel);
    EXPECT_EQ(requests.back().Icon, TMsgIcon::Information);
    EXPECT_EQ(Calls("ybCardPay"), 2);
    // The 500 card messages are added to the demo's 1000. The last-pay date now holds the recharge
    // time, so it is taken from a second call rather than written out.
    EXPECT_EQ(Balance(),
              (QStringList{kDemoAccount, u"1500"_qs, u"0"_qs, u"1500"_qs, Balance().value(4)}));

    QStringList history;
    const auto historyHook = Acting<TfrmSmsHisPay>([&](TfrmSmsHisPay& form) {
        const TStringGridModel& grid = form.Grid();
        // RowCount plus the header row plus the first data row gives 1 + 3 + 3 = 7 strings. There
        // is only one data row, because the second use of the card was refused.
        history << QString::number(grid.RowCount()) << Row(grid, 0) << Row(grid, 1);
        // No cell's text is wider than its column.
        EXPECT_EQ(CutTexts(*form.findChild<TStringGrid*>()), QStringList{});
    });
    ShowHisPay();
    ASSERT_EQ(history.size(), 7);
    EXPECT_EQ(history.mid(0, 6), (QStringList{u"2"_qs, u"行号"_qs, u"充值金额"_qs, u"充值时间"_qs,
                                              u"1"_qs, u"50"_qs}));
    EXPECT_TRUE(history[6].startsWith(QDate::currentDate().toString(u"yyyy-MM-dd"_qs)))
        << history[6].toStdString();
}

// Tab goes down the recharge fields, then along the button row from the left; Shift+Tab goes
// the same way back.
TEST_F(BalanceTest, TabGoesDownTheRechargeFieldsThenAlongTheButtons) {
    int walked = 0;
    const auto hook = Acting<TfrmSMSPayApply>([&](TfrmSMSPayApply& form) {
        ExpectTabOrder(form, {u"CbPayType"_qs, u"edtCardNo"_qs, u"edtCardPas"_qs, u"Bthistory"_qs,
                              u"btnAlarmSet"_qs, u"BtOK"_qs, u"BtCancel"_qs});
        ++walked;
    });
    ShowPayApplyForm();
    // Confirms that the tab-order check ran exactly once, inside the one showing of the dialog.
    EXPECT_EQ(walked, 1);
}

TEST_F(BalanceTest, HistoryWithoutRechargesKeepsOneNumberedRow) {
    TStringGridModel grid;
    // With no dataset, the grid still gets a header row and one numbered, empty data row.
    FillHistoryPayGrid(grid, nullptr);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(Row(grid, 1), (QStringList{u"1"_qs, u""_qs, u""_qs}));
    EXPECT_EQ(grid.ColWidth(0), 30);
    EXPECT_EQ(grid.DefaultRowHeight(), 21);
    EXPECT_TRUE(grid.HasOption(goRowSelect));
}

TEST_F(BalanceTest, AlarmThresholdOfAtLeast200) {
    QStringList seen;
    const auto hook = Acting<TfrmSMSSetBalance>([&](TfrmSMSSetBalance& form) {
        QLineEdit& remain = Edit(form, "edtRemain");
        seen << remain.text();
        remain.clear();
        // Only the digits are kept, giving 199. That is below 200, so the next OK click brings the
        // first warning.
        Type(remain, u"1x9-9"_qs);
        seen << remain.text();
        Click(form, "btnOK");
        remain.clear();
        // An empty field is also refused with the same at-least-200 warning.
        Click(form, "btnOK");
        Type(remain, u"500\r"_qs);  // Enter in the digit-only field presses the default 确定
        seen << (form.isVisible() ? u"open"_qs : u"closed"_qs);
    });
    TfrmSMSSetBalance alarm;
    ExecModal(alarm);
    EXPECT_EQ(seen, (QStringList{u"0"_qs, u"199"_qs, u"closed"_qs}));
    EXPECT_EQ(BoxTexts(),
              (QStringList{u"短信报警条数必须大于等于200"_qs, u"短信报警条数必须大于等于200"_qs}));
    // Only the final 500 reached the server, and reading it back confirms what was stored.
    EXPECT_EQ(Calls("YBSetRemainingAlarm"), 1);
    int threshold = 0;
    QString error;
    ASSERT_TRUE(GetRemainingAlarm(threshold, error));
    EXPECT_EQ(threshold, 500);
}

TEST(ShopLinkTest, OnlyWebAddressesAreOpened) {
    // Only http and https addresses count. An empty text, a bare host, a command name and other
    // schemes are all rejected.
    const std::pair<const char*, bool> cases[] = {{"https://shop.example.com/sms", true},
                                                  {"http://shop.example.com", true},
                                                  {"", false},
                                                  {"shop.example.com", false},
                                                  {"calc", false},
                                                  {"file:///bin/sh", false},
                                                  {"javascript:alert(1)", false}};
    for (const auto& [text, web] : cases)
        EXPECT_EQ(IsWebAddress(QString::fromLatin1(text)), web) << text;
}

TEST_F(BalanceTest, TheRechargeDialogOpensHistoryAlarmAndTheConfiguredShop) {
    std::vector<TShellOpenRequest> opened;
    // Records each open request instead of carrying it out, so the test can check that nothing was
    // opened.
    const ScopedShellOpener opener([&](const TShellOpenRequest& request) {
        opened.push_back(request);
        return true;
    });
    QStringList dialogs;
    // Logs the title of every dialog shown, including the history and alarm dialogs opened from
    // inside the recharge dialog. Only the recharge dialog is acted on.
    const ScopedModalHook hook([&](QDialog& dialog) {
        dialogs << dialog.windowTitle();
        if (!dynamic_cast<TfrmSMSPayApply*>(&dialog)) return;
        QLabel& shop = Control<QLabel>(dialog, "lblTaobao");
        // No shop is set up in this environment, so the shop label is disabled and clicking is
        // never attempted.
        dialogs << (shop.isEnabled() ? u"shop"_qs : u"no shop"_qs);
        Click(dialog, "Bthistory");
        Click(dialog, "btnAlarmSet");
    });
    ShowPayApplyForm();
    EXPECT_EQ(dialogs, (QStringList{u"帐号充值"_qs, u"no shop"_qs, u"历史充值信息"_qs,
                                    u"短信剩余条数报警设置"_qs}));
    EXPECT_TRUE(opened.empty());
}

}  // namespace
}  // namespace yb
