/*
 * Exercises the sales follow-up notice page and its partner picker against the test account
 * server. Pure helpers come first: the load and update SQL texts, with quote doubling, and the
 * character counter. The page fixture signs in as admin, and each call to Page opens the notice by
 * code. The tests then drive the page's widgets and read back the sms_IMNotify table through
 * SmsRows, server call counts through Calls and message boxes through BoxTexts. The picker tests
 * install a ScopedModalHook that acts inside the modal dialog and decides what SelectPartner
 * returns.
 */
#include "client/business/alarms/uSmsSalePartnerNotify.h"
#include "client/business/alarms/uSmsSelPartner.h"
#include "client/messaging/send/uSmsReceiverFrame.h"

#include "tests/client/business/BusinessTestSupport.h"
#include "tests/client/business/alarms/ErpNoticeTestSupport.h"
#include "tests/client/messaging/send/TreePickerTestSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace yb::test {
namespace {

using namespace Qt::StringLiterals;

TEST(FollowUpRules, SqlTextsAndCounter) {
    EXPECT_EQ(
        SalePartnerNotifyLoadSql(u"XSCJKFHF"_s),
        u" SELECT Code,NotifyName,Phones,[Names],Content,State FROM sms_IMNotify WHERE Code = 'XSCJKFHF'"_s);
    // A single quote in the code is doubled inside the SQL literal, so a'b becomes 'a''b'.
    EXPECT_EQ(
        SalePartnerNotifyLoadSql(u"a'b"_s),
        u" SELECT Code,NotifyName,Phones,[Names],Content,State FROM sms_IMNotify WHERE Code = 'a''b'"_s);
    // The false enabled flag is written as State=0; the receivers' names go to [Names] and their
    // numbers to Phones.
    EXPECT_EQ(SalePartnerNotifyUpdateSql(u"杭州万达"_s, u"13900000002"_s, u"感谢惠顾，欢迎再来！"_s,
                                         false, u"XSCJKFHF"_s),
              u"Update sms_IMNotify Set "
              u"[Names]='杭州万达',Phones='13900000002',Content='感谢惠顾，欢迎再来！',"
              u"State=0 Where Code = 'XSCJKFHF'"_s);
    // Plain spaces around the text are not counted, so its ten characters give 10/60.
    EXPECT_EQ(FollowUpCounterText(u"  感谢惠顾，欢迎再来！ "_s), u"设置回访内容：(字数:10/60)");
    // The counter is not clamped: 61 characters show 61/60, so the limit only informs.
    EXPECT_EQ(FollowUpCounterText(QString(61, u'好')), u"设置回访内容：(字数:61/60)");
    // Two ideographic spaces at the start still count: 2 plus 4 characters give 6.
    EXPECT_EQ(FollowUpCounterText(u"\u3000\u3000感谢惠顾"_s), u"设置回访内容：(字数:6/60)");
}

class FollowUpPageTest : public AccountServerTest {
protected:
    FollowUpPageTest() { SignInAdmin(); }

    // Opens notice XSCJKFHF with its name, hint and procedure name, then shows the page so clicks
    // and focus reach its widgets; each call builds a new page that loads the stored row.
    static std::unique_ptr<TfrmSmsSalePartnerNotify> Page() {
        auto page = std::make_unique<TfrmSmsSalePartnerNotify>();
        page->OpenNotify(u"XSCJKFHF"_s, u"销售成交客户回访"_s, u"回访说明"_s,
                         u"YB_SalePartnerNotify"_s);
        page->show();
        return page;
    }
};

TEST_F(FollowUpPageTest, FirstSaveInsertsThenUpdates) {
    auto page = Page();
    // The hint is shown with four spaces in front of the text given to OpenNotify.
    EXPECT_EQ(page->lblHintContent->text(), u"    回访说明");
    EXPECT_TRUE(page->memContent->toPlainText().isEmpty());
    EXPECT_FALSE(page->ckEnabled->isChecked());
    // With no stored row yet, the page starts empty, disabled and unmodified.
    EXPECT_FALSE(page->IsModified());
    EXPECT_EQ(page->findChild<QLabel*>(u"lblBlackList"_s)->text(), u"设置黑名单：");
    EXPECT_EQ(page->fraSmsReceiver->findChild<QPushButton*>(u"btnSelect"_s)->text(), u"选择客户");
    EXPECT_EQ(page->fraSmsReceiver->findChild<QPushButton*>(u"btnDelete"_s)->text(), u"删除黑名单");

    // Enabled without a text is refused.
    page->ckEnabled->click();
    page->btnSave->click();
    EXPECT_EQ(BoxTexts(), QStringList{u"回访内容不能为空"_s});
    // The refusal happens before any server write.
    EXPECT_EQ(Calls("ybDatasetInsertIdentity"), 0);

    // Clears the recorded boxes so the next check sees only what this save shows.
    boxes_.Clear();
    page->fraSmsReceiver->SetReceivers(u"杭州万达"_s, u"13900000002"_s);
    page->memContent->setPlainText(u"感谢惠顾，欢迎再来！"_s);
    EXPECT_EQ(page->lblContent->text(), u"设置回访内容：(字数:10/60)");
    page->btnSave->click();
    EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'\n').toStdString();
    // The first save of a notice without a row inserts one; it stores State 1 for the checked box
    // and the procedure name given to OpenNotify.
    EXPECT_EQ(Calls("ybDatasetInsertIdentity"), 1);
    EXPECT_EQ(
        SmsRows(
            u"SELECT Code, NotifyName, ProcName, Names, Phones, Content, State FROM sms_IMNotify"_s),
        QStringList{
            u"XSCJKFHF|销售成交客户回访|YB_SalePartnerNotify|杭州万达|13900000002|感谢惠顾，欢迎再来！|1"_s});
    // A successful save clears the modified flag.
    EXPECT_FALSE(page->IsModified());

    // Switched off: the update of the row.
    page->ckEnabled->click();
    page->btnSave->click();
    // Once the row exists, a save goes through ybDoSql as an update, and the insert count stays at
    // 1.
    EXPECT_EQ(Calls("ybDoSql"), 1);
    EXPECT_EQ(Calls("ybDatasetInsertIdentity"), 1);
    EXPECT_EQ(SmsRows(u"SELECT Names, Phones, Content, State FROM sms_IMNotify"_s),
              QStringList{u"杭州万达|13900000002|感谢惠顾，欢迎再来！|0"_s});

    // Disabled with an empty text and an empty black list saves without complaint.
    page->fraSmsReceiver->SetReceivers({}, {});
    page->memContent->clear();
    // The empty-content check applies only when enabled, so this save stores empty names, phones
    // and content.
    page->btnSave->click();
    EXPECT_TRUE(boxes_.Requests().empty());
    EXPECT_EQ(SmsRows(u"SELECT Names, Phones, Content, State FROM sms_IMNotify"_s),
              QStringList{u"|||0"_s});

    // A new page shows the stored row.
    page->memContent->setPlainText(u"再见"_s);
    page->ckEnabled->click();
    // SaveChanges stores the text and the checked state, so the next page can load them.
    page->SaveChanges();
    const auto again = Page();
    EXPECT_EQ(again->memContent->toPlainText(), u"再见");
    EXPECT_TRUE(again->ckEnabled->isChecked());
    EXPECT_EQ(again->Code(), u"XSCJKFHF");
}

// A failing update is told and keeps the edits; the stored row stays as it was.
TEST_F(FollowUpPageTest, FailedUpdateIsTold) {
    auto page = Page();
    page->memContent->setPlainText(u"你好"_s);
    page->btnSave->click();
    // From here on the server raises on every ybDoSql call, so the second save, an update, fails.
    server_.Control(u"raise"_s, {{u"method"_s, u"ybDoSql"_s}, {u"message"_s, u"断开"_s}});
    page->memContent->setPlainText(u"再见"_s);
    page->btnSave->click();
    EXPECT_EQ(BoxTexts(), QStringList{u"保存失败！"_s});
    // After the failure the edit is kept and the page stays modified, so it can be saved again.
    EXPECT_TRUE(page->IsModified());
    EXPECT_EQ(page->memContent->toPlainText(), u"再见");
    EXPECT_EQ(SmsRows(u"SELECT Content FROM sms_IMNotify"_s), QStringList{u"你好"_s});
    // The page's in-memory Notify record also keeps the last stored content, not the failed edit.
    EXPECT_EQ(page->Notify().FieldByName(u"Content").AsString(), u"你好");
}

// Long texts: the counter only informs; the memo holds 800 characters whatever the input.
TEST_F(FollowUpPageTest, MemoLimitOnEveryInputPath) {
    auto page = Page();
    // The page is made active and the memo focused, so QTest key clicks reach it as typed input.
    QApplication::setActiveWindow(page.get());
    page->memContent->setFocus();
    QTest::keyClicks(page->memContent, QString(61, u'a'));
    EXPECT_EQ(page->lblContent->text(), u"设置回访内容：(字数:61/60)");
    page->btnSave->click();
    EXPECT_TRUE(boxes_.Requests().empty());
    // All 61 characters are stored as typed; only the memo's own limit trims.
    EXPECT_EQ(SmsRows(u"SELECT length(Content) FROM sms_IMNotify"_s), QStringList{u"61"_s});

    page->memContent->setPlainText(QString(799, u'x'));
    QTest::keyClicks(page->memContent, u"yz"_s);
    // 799 plus two typed characters would be 801, but typing stops at kFollowUpMaxLength.
    EXPECT_EQ(page->memContent->toPlainText().size(), kFollowUpMaxLength);

    QApplication::clipboard()->setText(QString(50, u'p'));
    page->memContent->setPlainText(QString(790, u'x'));
    page->memContent->moveCursor(QTextCursor::End);
    page->memContent->paste();
    // Pasting 50 characters onto 790 keeps only the 10 that fit.
    EXPECT_EQ(page->memContent->toPlainText(), QString(790, u'x') + QString(10, u'p'));

    page->memContent->setPlainText(QString(798, u'x'));
    page->memContent->moveCursor(QTextCursor::End);
    // An input method commit is another path: of the five committed characters, only two fit after
    // 798.
    QInputMethodEvent commit;
    commit.setCommitString(u"输入法文字"_s);
    QApplication::sendEvent(page->memContent, &commit);
    EXPECT_EQ(page->memContent->toPlainText(), QString(798, u'x') + u"输入"_s);

    // An emoji across the limit goes whole: its first half alone would be saved as '?'.
    QApplication::clipboard()->setText(u"a"_s + QString::fromUcs4(U"😀"));
    // 798, plus the a, plus the emoji's two UTF-16 units would make 801, so the cut would fall
    // inside the surrogate pair; the whole emoji is dropped, leaving 799.
    page->memContent->setPlainText(QString(798, u'x'));
    page->memContent->moveCursor(QTextCursor::End);
    page->memContent->paste();
    EXPECT_EQ(page->memContent->toPlainText(), QString(798, u'x') + u"a"_s);
}

// ---- The partner picker ----

TEST_F(FollowUpPageTest, PartnerPickerLayoutAndLevels) {
    // Starts from known values so the cancelled pick can be shown to leave the record untouched.
    TPartnersRec partner{u"x"_s, u"y"_s, u"z"_s, true};
    {
        // The hook runs inside the modal dialog that SelectPartner opens; at the end it closes the
        // dialog with the close button.
        const auto hook = ScopedModalHook([&](QDialog& dialog) {
            auto* form = dynamic_cast<TfrmSelPartner*>(&dialog);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->windowTitle(), u"选择往来单位");
            EXPECT_EQ(form->lblTitle->text(), u"选择往来单位");
            TSMSDbGrid& grid = *form->grdPartners;
            EXPECT_EQ(grid.DefaultRowHeight(), 21);
            EXPECT_TRUE(grid.ReadOnly());
            // The grid is single-select, and its third column is kept but hidden.
            EXPECT_EQ(grid.Options() & dgMultiSelect, 0);
            ASSERT_EQ(grid.Columns().Count(), 3);
            EXPECT_EQ(grid.Columns()[0].Title().Caption(), u"单位编号");
            EXPECT_EQ(grid.Columns()[0].Width(), 80);
            EXPECT_EQ(grid.Columns()[1].Title().Caption(), u"单位名称");
            EXPECT_EQ(grid.Columns()[1].Width(), 200);
            EXPECT_FALSE(grid.Columns()[2].Visible());
            // Both columns fit beside the indicator: nothing scrolls away sideways.
            EXPECT_GE(grid.CalcColAxis().LastFullVisibleCell, 2) << "the name column is cut";
            EXPECT_FALSE(form->btnSelectAll->isVisible());
            EXPECT_FALSE(form->btnSelectNone->isVisible());
            EXPECT_EQ(TreeIndicators(*form), (QStringList{u"1.."_s, u"2"_s, u"3"_s}));
            ClickTreeRow(*form, u"华东客户"_s);
            // Clicking a group row and then OK opens that group, listing its partners.
            form->btnOK->click();
            EXPECT_EQ(TreeNames(*form), (QStringList{u"上海华联"_s, u"杭州万达"_s, u"南京小店"_s}));
            // Inside a group the close button leads back: clicking it returns to the top level
            // instead of closing, and its caption changes back.
            EXPECT_EQ(form->btnClose->text(), u"返回");
            form->btnClose->click();
            EXPECT_EQ(form->btnClose->text(), u"取消");
            EXPECT_TRUE(form->isVisible());
            // The dormant multi-select mode wants a marked row.
            form->SetMultiSelect(true);
            // With multi-select on and no row marked, OK shows a message and keeps the dialog
            // open.
            form->btnOK->click();
            EXPECT_EQ(BoxTexts(), QStringList{u"请选择一个往来单位"_s});
            form->SetMultiSelect(false);
            form->btnClose->click();
        });
        // Cancelling returns false and leaves every field of the record as it was.
        EXPECT_FALSE(SelectPartner(partner, {}));
        EXPECT_EQ(partner, (TPartnersRec{u"x"_s, u"y"_s, u"z"_s, true}));
    }

    // This hook picks a partner: Enter opens the group, and a double click on a partner row
    // chooses it.
    const auto choose = ScopedModalHook([&](QDialog& dialog) {
        auto& form = dynamic_cast<TfrmSmsTreePicker&>(dialog);
        EnterOnTreeRow(form, u"华东客户"_s);
        DoubleClickTreeRow(form, u"杭州万达"_s);
    });
    EXPECT_TRUE(SelectPartner(partner, {}));
    // The chosen partner fills the record, and its last field turns false.
    EXPECT_EQ(partner, (TPartnersRec{u"0102"_s, u"0102"_s, u"杭州万达"_s, false}));
}

}  // namespace
}  // namespace yb::test
