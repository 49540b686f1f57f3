/*
 * Checks the wallet settings page and the tab dialog that holds all four wallet pages, with the
 * fixture booked. The settings page reads the enabled state, the opening amount and the SP-code
 * hint from the server when made. Its switch writes the state back, and its button opens the
 * opening-amount dialog. The tab tests install the four page classes and drive every modal dialog
 * through one ScopedModalHook, which tells the dialogs apart by type and nests: buttons clicked
 * inside the tab dialog open edit dialogs that pass through the same hook.
 */
#include "tests/client/business/wallet/WalletTestSupport.h"

#include "client/business/wallet/fuAccountQuery.h"
#include "client/business/wallet/fuInOutAccountStream.h"
#include "client/business/wallet/fuInOutAcountManager.h"
#include "client/business/wallet/fuInOutItemEdit.h"
#include "client/business/wallet/fuStartCountCfg.h"
#include "client/business/wallet/fuStartCountEdit.h"
#include "client/shell/fuTabs.h"
#include "platform/ui/ExceptionGuard.h"
#include "tests/support/FixedSize.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTabBar>

namespace yb {
namespace {

using namespace test;

class WalletSettings : public WalletServerTest {
protected:
    WalletSettings() { BookFixture(); }
};

TEST_F(WalletSettings, ShowsTheStateWithoutWritingIt) {
    QString error;
    // The state is set on the server directly and the call count is cleared, so any later set call
    // would come from the page itself.
    ASSERT_TRUE(SetPersonMoneyEnabled(true, error));
    server_.Control(u"clear-calls"_qs);
    TfmStartCountCfg page;
    EXPECT_TRUE(Control<QCheckBox>(page, "chkEnablePersonAccount").isChecked());
    EXPECT_EQ(Calls("YBSetPersonMoneyEnabled"), 0);
    QLineEdit& amount = Edit(page, "edtInitAccount");
    EXPECT_EQ(amount.text(), u"1000元");
    // The amount is shown with the 元 suffix in a read-only edit with a grey background.
    EXPECT_TRUE(amount.isReadOnly());
    EXPECT_TRUE(amount.styleSheet().contains(u"rgb(234, 234, 234)"_qs));
    const QString expected =
        u"提示：您可用通过手机短信发送 钱包期初 <金额>\"(例如：钱包期初 18000) 到号码("_qs +
        SpCode() + u") 修改您的当月短信钱包期初金额，或者在软件中设置当月期初金额。"_qs;
    EXPECT_EQ(InitHintText(SpCode()), expected);
    auto& hint = Control<QLabel>(page, "lblInitHint");
    EXPECT_EQ(hint.text(), expected);
    EXPECT_EQ(hint.textFormat(), Qt::PlainText);
}

TEST_F(WalletSettings, SetsTheOpeningAmountOnOkOnly) {
    TfmStartCountCfg page;
    {
        // Cancel discards the typed 999: no set call is made, and the edit still shows 1000元.
        const auto hook = Acting<TfmStartCountEdit>([](TfmStartCountEdit& dialog) {
            EXPECT_EQ(dialog.windowTitle(), u"月初金额设置");
            SetText(dialog, "edtStartCount", u"999"_qs);
            Click(dialog, "btnCancel");
        });
        Click(page, "btnSetStartCount");
    }
    EXPECT_EQ(Calls("ybSetPersonMoneyInit"), 0);
    EXPECT_EQ(Edit(page, "edtInitAccount").text(), u"1000元");
    {
        const auto hook = Acting<TfmStartCountEdit>([](TfmStartCountEdit& dialog) {
            QLineEdit& edit = Edit(dialog, "edtStartCount");
            EXPECT_EQ(edit.maxLength(), 14);
            // The letter is refused as it is typed, leaving 1234.5. OK sends that in one call, and
            // the month's balance then reads the new amount.
            Type(edit, u"12a34.5"_qs);
            Click(dialog, "btnOk");
        });
        Click(page, "btnSetStartCount");
    }
    EXPECT_EQ(Calls("ybSetPersonMoneyInit"), 1);
    EXPECT_EQ(Edit(page, "edtInitAccount").text(), u"1234.5元");
    EXPECT_EQ(GetWalletBalanceAt(WalletNow()), 1234.5);
}

TEST_F(WalletSettings, SwitchFollowsTheServer) {
    TfmStartCountCfg page;
    auto& box = Control<QCheckBox>(page, "chkEnablePersonAccount");
    // The fixture never enables the wallet, so the box starts clear. A click writes true, and a
    // fresh setting read from the server agrees.
    EXPECT_FALSE(box.isChecked());
    box.click();
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(Calls("YBSetPersonMoneyEnabled"), 1);
    EXPECT_TRUE(TPersonMoneySetting().Enabled());

    // Refused: reported, and the box shows again what the server keeps.
    Fail("YBSetPersonMoneyEnabled", u"操作失败"_qs);
    // This click tries to clear the box. The refusal is shown once, and the box is put back to
    // checked to match the server.
    box.click();
    ASSERT_EQ(boxes_.Requests().size(), 1u);
    EXPECT_EQ(boxes_.Requests()[0].Text, u"操作失败");
    EXPECT_EQ(boxes_.Requests()[0].Caption, u"提示");
    EXPECT_TRUE(box.isChecked());
    EXPECT_TRUE(TPersonMoneySetting().Enabled());

    // ToggleEnabled goes through, so the armed failure was spent on the refused click alone.
    page.ToggleEnabled();
    EXPECT_FALSE(box.isChecked());
    EXPECT_FALSE(TPersonMoneySetting().Enabled());
}

TEST_F(WalletSettings, RefusedFromUncheckedLeavesItUnchecked) {
    TfmStartCountCfg page;
    auto& box = Control<QCheckBox>(page, "chkEnablePersonAccount");
    Fail("YBSetPersonMoneyEnabled", u"操作失败"_qs);
    box.click();
    ASSERT_EQ(boxes_.Requests().size(), 1u);
    EXPECT_EQ(boxes_.Requests()[0].Text, u"操作失败");
    // From unchecked, the refused enable leaves the box clear.
    EXPECT_FALSE(box.isChecked());
}

// ---- The wallet dialog ----

class WalletTabs : public WalletServerTest {
protected:
    // Each tab's page class is set so that the tab dialog builds these four forms.
    WalletTabs() {
        BookFixture();
        TybWindows& windows = Windows();
        windows.StartCountCfgPage = PageClass<TfmStartCountCfg>();
        windows.InOutAccountStreamPage = PageClass<TfmInOutAccountStream>();
        windows.InOutAcountManagerPage = PageClass<TfmInOutAcountManager>();
        windows.AccountQueryPage = PageClass<TfmAccountQuery>();
    }
};

TEST_F(WalletTabs, WithoutAReplyNumberNothingOpens) {
    OperatorSendIdCancel(GetClientAppInfo().OperatorAccount());
    bool opened = false;
    const ScopedModalHook hook([&](QDialog&) { opened = true; });
    // Once reply permission is cancelled, the tabs refuse with EAbort before any modal dialog
    // shows, leaving one box that says why.
    EXPECT_THROW(ShowPersonMoneyTabs(), EAbort);
    EXPECT_FALSE(opened);
    EXPECT_EQ(BoxTexts(), QStringList{u"您还没有接收回复权限，暂时不能使用短信钱包功能！请您的管"
                                      u"理员为您分配权限。"_qs});
}

// Through the dialog: set the opening amount, book an entry, filter it.
TEST_F(WalletTabs, TabsInOrderAndAWholeRound) {
    QString title;
    QSize size;
    QStringList captions;
    bool firstShown = false;
    QStringList booked;
    QStringList filtered;
    const ScopedModalHook hook([&](QDialog& dialog) {
        if (auto* edit = dynamic_cast<TfmStartCountEdit*>(&dialog)) {
            SetText(*edit, "edtStartCount", u"2500"_qs);
            Click(*edit, "btnOk");
            return;
        }
        if (auto* item = dynamic_cast<TfmInOutItemEdit*>(&dialog)) {
            Control<QComboBox>(*item, "cbbInOutItemList").setEditText(u"交通"_qs);
            SetText(*item, "edtCount", u"-12.5"_qs);
            Control<QPlainTextEdit>(*item, "mmoComment").setPlainText(u"地铁"_qs);
            Click(*item, "btnOk");
            return;
        }
        auto* tabs = dynamic_cast<TfmTabs*>(&dialog);
        if (!tabs) return;
        title = tabs->windowTitle();
        size = tabs->size();
        const QTabBar* strip = tabs->tbcTab->findChild<QTabBar*>();
        for (int i = 0; i < strip->count(); ++i)
            captions << strip->tabText(i);
        firstShown = strip->currentIndex() == 0 &&
                     dynamic_cast<TfmStartCountCfg*>(tabs->CurrentInfo()->Form()) != nullptr;
        QWidget& settings = *tabs->CurrentInfo()->Form();
        // This click opens the opening-amount dialog modally. The hook's first branch fills in
        // 2500 and confirms it before the click returns.
        Click(settings, "btnSetStartCount");
        EXPECT_EQ(Edit(settings, "edtInitAccount").text(), u"2500元");

        tabs->ShowTab(2);
        auto& manager = dynamic_cast<TfmInOutAcountManager&>(*tabs->CurrentInfo()->Form());
        // The same nesting books a 12.5 expense through the entry dialog. It lands as the last
        // row, numbered 6.
        Click(manager, "btnAddInOutAccount");
        booked = Row(manager.Grid(), manager.Grid().RowCount() - 1);

        tabs->ShowTab(1);
        auto& stream = dynamic_cast<TfmInOutAccountStream&>(*tabs->CurrentInfo()->Form());
        // Picking one type drops the balance rows, so the grid holds the header and the new entry,
        // numbered 1 within this result.
        Control<QComboBox>(stream, "cbbInOutItemType").setCurrentText(u"交通"_qs);
        Click(stream, "btnFilter");
        filtered = Row(stream.Grid(), 1);
        EXPECT_EQ(stream.Grid().RowCount(), 2);
    });
    ShowPersonMoneyTabs();
    EXPECT_EQ(title, u"短信钱包");
    EXPECT_EQ(size, QSize(600, 500));
    EXPECT_EQ(captions, QStringList({"设置月初金额", "收支流水账统计", "收支流水账", "收支汇总"}));
    EXPECT_TRUE(firstShown);
    EXPECT_EQ(booked, QStringList({"6", "2024-05-15", "交通", "地铁", "支出", "12.5"}));
    EXPECT_EQ(filtered, QStringList({"1", "2024-05-15", "交通", "地铁", "支出", "12.5"}));
    // 2500 is the opening amount the dialog set, and the booked entry does not change it.
    EXPECT_EQ(GetWalletBalanceAt(WalletNow()), 2500);
    EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'|').toStdString();
}

// The entry tab without the SP-code text: a general error for the hook, not the user's box.
TEST_F(WalletTabs, RefusedSpCodeOnTheEntryTabGoesToTheHook) {
    QStringList hooked;
    SetExceptionHook([&](const std::exception_ptr& error) {
        try {
            std::rethrow_exception(error);
        } catch (const Exception& e) {
            hooked << QString::fromLatin1(e.ClassName()) + u':' + e.Message();
        }
    });
    bool built = true;
    const ScopedModalHook hook([&](QDialog& dialog) {
        auto* tabs = dynamic_cast<TfmTabs*>(&dialog);
        if (!tabs) return;
        // The failure is armed after the tabs dialog is open. Switching to the entry tab through
        // its tab bar then finds the SP-code call refused, and that tab's form stays unbuilt.
        Fail("ybGetOperatorSPCodeInfo", u"无权限"_qs);
        tabs->tbcTab->findChild<QTabBar*>()->setCurrentIndex(2);
        built = tabs->GetFormInfo(2)->Form() != nullptr;
    });
    ShowPersonMoneyTabs();
    SetExceptionHook({});
    EXPECT_FALSE(built);
    EXPECT_EQ(hooked, QStringList{u"Exception:无权限"_qs});
    EXPECT_TRUE(boxes_.Requests().empty());
}

TEST_F(WalletSettings, OpeningAmountDialogCannotBeResizedByTheUser) {
    TfmStartCountEdit dialog;
    EXPECT_TRUE(ShowsWithAFixedSize(dialog));
}

}  // namespace
}  // namespace yb
