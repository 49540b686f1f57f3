/*
 * Checks the page that lists every wallet entry and books new ones, with the fixture booked on the
 * test server. The page loads all entries when made and again on refresh, and shows a plain-text
 * hint built around the operator's SP-code text. Its add button opens the entry dialog; an Acting
 * hook fills that dialog while it is shown, and the test reads the grid and labels after it
 * closes.
 */
#include "tests/client/business/wallet/WalletTestSupport.h"

#include "client/business/wallet/fuInOutAcountManager.h"
#include "client/business/wallet/fuInOutItemEdit.h"
#include "tests/support/FixedSize.h"

#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace yb {
namespace {

using namespace test;

class WalletManager : public WalletServerTest {
protected:
    WalletManager() { BookFixture(); }
    QStringList Totals(QWidget& page) {
        return {Control<QLabel>(page, "lblInCount").text(),
                Control<QLabel>(page, "lblOutCount").text(),
                Control<QLabel>(page, "lblBalance").text()};
    }
};

TEST_F(WalletManager, CreationListsEveryEntryAndTheHint) {
    TfmInOutAcountManager page;
    EXPECT_EQ(Calls("YBGetPersonMoneyIOs"), 1);
    const TStringGridModel& grid = page.Grid();
    // This list has no opening or closing rows and includes the April lunch. Expenses are
    // therefore 20 + 30 + 1800 = 1850, and the balance is 5000 - 1850 = 3150.
    ASSERT_EQ(grid.RowCount(), 6);
    EXPECT_EQ(Row(grid, 0), QStringList({"序号", "日期", "收支项目", "备注", "收支类型", "金额"}));
    EXPECT_EQ(grid.ColWidth(0), 30);
    EXPECT_EQ(Row(grid, 1), QStringList({"1", "2024-04-28", "午餐", "", "支出", "20"}));
    EXPECT_FALSE(Column(grid, 1).contains(u"当月期初"_qs));
    EXPECT_EQ(Totals(page), QStringList({"5000", "1850", "3150"}));
    const QString expected =
        u"操作提示：您可用通过手机短信发送 \"钱包 <金额> <项目> <备注(可省略)>\" (例如：钱包 "
        u"-1800 买手机 诺基亚5500) 到号码("_qs +
        SpCode() + u")添加短信钱包收支明细"_qs;
    EXPECT_EQ(AddIOHintText(SpCode()), expected);
    auto& hint = Control<QLabel>(page, "lblAddIOHint");
    EXPECT_EQ(hint.text(), expected);
    EXPECT_EQ(hint.textFormat(), Qt::PlainText);
    EXPECT_TRUE(hint.wordWrap());

    Click(page, "btnRefresh");
    EXPECT_EQ(Calls("YBGetPersonMoneyIOs"), 2);
}

// Without the SP-code text the page is not made, and the error is not the user's box.
TEST_F(WalletManager, RefusedSpCodeLeavesNoPage) {
    // The failure armed on the SP-code call must stop the constructor with a general Exception
    // carrying the server's text, not with EYbException.
    Fail("ybGetOperatorSPCodeInfo", u"无权限"_qs);
    try {
        TfmInOutAcountManager page;
        ADD_FAILURE() << "page made";
    } catch (const EYbException&) {
        ADD_FAILURE() << "raised as the user's error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"无权限");
    }
    EXPECT_TRUE(boxes_.Requests().empty());
}

TEST_F(WalletManager, EntryDialogChecksThenBooks) {
    TfmInOutAcountManager page;
    struct Case {
        QString Item;
        QString Amount;
        QString Box;
    };
    // Each refused input shows one box, keeps the dialog open and leaves both fields as typed. A
    // blank item, a blank amount and a malformed number each have their own text.
    const Case refused[] = {
        {u""_qs, u"5"_qs, u"收支项目不能为空！"_qs},
        {u"  "_qs, u"5"_qs, u"收支项目不能为空！"_qs},
        {u"午餐"_qs, u" "_qs, u"收支金额不能为空！"_qs},
        {u"午餐"_qs, u"+"_qs, u"收支金额必须为小数！"_qs},
        {u"午餐"_qs, u"-"_qs, u"收支金额必须为小数！"_qs},
        {u"午餐"_qs, u"1.2.3"_qs, u"收支金额必须为小数！"_qs},
        {u"午餐"_qs, u"12."_qs, u"收支金额必须为小数！"_qs},
    };
    QString caption;
    QStringList types;
    const auto hook = Acting<TfmInOutItemEdit>([&](TfmInOutItemEdit& dialog) {
        caption = dialog.windowTitle();
        auto& items = Control<QComboBox>(dialog, "cbbInOutItemList");
        for (int i = 0; i < items.count(); ++i)
            types << items.itemText(i);
        EXPECT_TRUE(items.isEditable());
        EXPECT_EQ(items.lineEdit()->maxLength(), 50);
        for (const Case& c : refused) {
            boxes_.Clear();
            items.setEditText(c.Item);
            SetText(dialog, "edtCount", c.Amount);
            Click(dialog, "btnOk");
            ASSERT_EQ(boxes_.Requests().size(), 1u) << c.Amount.toStdString();
            EXPECT_EQ(boxes_.Requests()[0].Text, c.Box) << c.Amount.toStdString();
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(items.currentText(), c.Item);
            EXPECT_EQ(Edit(dialog, "edtCount").text(), c.Amount);
        }
        // Spaces around the amount are accepted. The negative amount is booked as an expense of
        // 12.5 on the server's current day, which raises expenses to 1862.5 and lowers the balance
        // to 3137.5.
        items.setEditText(u"交通"_qs);
        SetText(dialog, "edtCount", u" -12.5 "_qs);
        Control<QPlainTextEdit>(dialog, "mmoComment").setPlainText(u"地铁"_qs);
        Click(dialog, "btnOk");
    });
    Click(page, "btnAddInOutAccount");
    EXPECT_EQ(caption, u"新增短信钱包收支明细");
    // The item list offers the fixture's four types, each once.
    EXPECT_EQ(types, QStringList({"午餐", "工资", "手机", "红包"}));
    // One booking call in all: the refused inputs never reach the server.
    EXPECT_EQ(Calls("YBAddPersonMoneyIO"), 1);
    const TStringGridModel& grid = page.Grid();
    ASSERT_EQ(grid.RowCount(), 7);
    EXPECT_EQ(Row(grid, 6), QStringList({"6", "2024-05-15", "交通", "地铁", "支出", "12.5"}));
    EXPECT_EQ(Totals(page), QStringList({"5000", "1862.5", "3137.5"}));
}

TEST_F(WalletManager, RefusedBookingIsReportedAndAddsNothing) {
    TfmInOutAcountManager page;
    Fail("YBAddPersonMoneyIO", u"记账失败"_qs);
    const auto hook = Acting<TfmInOutItemEdit>([&](TfmInOutItemEdit& dialog) {
        Control<QComboBox>(dialog, "cbbInOutItemList").setEditText(u"交通"_qs);
        SetText(dialog, "edtCount", u"3"_qs);
        Click(dialog, "btnOk");
    });
    Click(page, "btnAddInOutAccount");
    // The server's refusal comes back as one box with its text, and no row is added to the grid.
    ASSERT_EQ(boxes_.Requests().size(), 1u);
    EXPECT_EQ(boxes_.Requests()[0].Text, u"记账失败");
    EXPECT_EQ(boxes_.Requests()[0].Caption, u"提示");
    EXPECT_EQ(page.Grid().RowCount(), 6);
}

// The comment holds 80 characters however they come: typed, pasted or composed.
TEST_F(WalletManager, CommentKeepsEightyCharacters) {
    TfmInOutItemEdit dialog;
    auto& memo = Control<QPlainTextEdit>(dialog, "mmoComment");
    // Starting from 79 characters, typing two keeps only the first, and a paste then adds nothing.
    memo.setPlainText(QString(79, u'字'));
    memo.moveCursor(QTextCursor::End);
    Type(memo, u"ab"_qs);
    EXPECT_EQ(memo.toPlainText().size(), 80);
    QApplication::clipboard()->setText(u"cd"_qs);
    memo.paste();
    EXPECT_EQ(memo.toPlainText().size(), 80);
    // Typing at the front of a full comment takes nothing off its end.
    memo.moveCursor(QTextCursor::Start);
    Type(memo, u"ef"_qs);
    EXPECT_EQ(memo.toPlainText(), QString(79, u'字') + u"a"_qs);
    // Text committed through an input method is held to the same limit.
    QInputMethodEvent compose;
    compose.setCommitString(u"输入法"_qs);
    QApplication::sendEvent(&memo, &compose);
    EXPECT_EQ(memo.toPlainText(), QString(79, u'字') + u"a"_qs);
}

TEST_F(WalletManager, EntryDialogCannotBeResizedByTheUser) {
    TfmInOutItemEdit dialog;
    EXPECT_TRUE(ShowsWithAFixedSize(dialog));
}

}  // namespace
}  // namespace yb
