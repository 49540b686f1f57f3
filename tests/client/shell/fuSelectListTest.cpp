/*
 * Runs the select-list dialog modally with ExecModal, while a ScopedModalHook acts inside the
 * modal loop by selecting rows, clicking and double-clicking, and the test reads SelectedItems
 * once exec returns. The fixture fills four rows whose caption and mobile end in the row's index,
 * and it stores the mobile again as the row's data under ItemDataRole, so each chosen entry can be
 * traced back to its row. The tests cover the order of the result, its reset on a second OK, which
 * double clicks close the dialog, single selection, cancel, placement and the fixed size.
 */
#include "client/shell/fuSelectList.h"

#include "platform/ui/ModalHook.h"
#include "tests/support/FixedSize.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace yb {
namespace {

// A dialog filled the way callers fill it: two columns, the mobile as each entry's data.
class SelectList : public ::testing::Test {
protected:
    // Runs before each TEST_F, so every test starts with the same four unselected rows.
    void SetUp() override {
        dlg.setWindowTitle(u"提醒接收人列表"_qs);
        dlg.SetTitle(u"请选择提醒接收人（可多选）："_qs);
        dlg.lvMemberList->setHeaderLabels({u"联系人"_qs, u"手机号"_qs});
        for (int i = 0; i < 4; ++i) {
            // Row i's mobile is the prefix followed by i, so row 3 has 13812345673, the value the
            // first test expects as chosen[1].Data.
            const QString mobile = u"1381234567"_qs + QString::number(i);
            auto* item =
                new QTreeWidgetItem(dlg.lvMemberList, {u"联系人"_qs + QString::number(i), mobile});
            // The data goes in column 0 under the dialog's own role, so SelectedItems can return
            // it as Data beside the caption.
            item->setData(0, TfmSelectList::ItemDataRole, mobile);
        }
    }

    // Rows are counted in list order from 0, the same order in which SelectedItems reports them.
    QTreeWidgetItem* Row(int index) const { return dlg.lvMemberList->topLevelItem(index); }

    // One dialog per test; a test may run ExecModal on it more than once.
    TfmSelectList dlg;
};

// Row 3 is selected before row 1, yet row 1 comes first in the result, so the order follows the
// list and not the clicks.
TEST_F(SelectList, OkReturnsTheChosenEntriesInListOrder) {
    EXPECT_EQ(dlg.lblTitle->text(), u"请选择提醒接收人（可多选）：");
    EXPECT_EQ(dlg.btnOk->text(), u"确定");
    EXPECT_EQ(dlg.btnCancel->text(), u"取消");
    // The hook runs once the dialog is shown modally; clicking OK there ends the exec call below.
    const ScopedModalHook modal([&](QDialog&) {
        Row(3)->setSelected(true);
        Row(1)->setSelected(true);
        dlg.btnOk->click();
    });
    ASSERT_EQ(ExecModal(dlg), QDialog::Accepted);
    const auto& chosen = dlg.SelectedItems();
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[0].Caption, u"联系人1");
    EXPECT_EQ(chosen[0].Data.toString(), u"13812345671");
    EXPECT_EQ(chosen[1].Caption, u"联系人3");
    EXPECT_EQ(chosen[1].Data.toString(), u"13812345673");
}

// The owner sits near the screen's top-left corner, so a dialog centred on its owner would fail
// the comparison against the centre of the available screen area.
TEST(SelectListPlacement, OpensInTheMiddleOfTheScreenNotOverItsOwner) {
    QWidget owner;
    owner.setGeometry(10, 10, 200, 150);
    owner.show();
    TfmSelectList dlg(&owner);
    QPoint centre;
    const ScopedModalHook modal([&](QDialog&) {
        // Measured inside the hook, while the dialog is still shown and placed.
        centre = dlg.frameGeometry().center();
        dlg.btnCancel->click();
    });
    ExecModal(dlg);
    const QPoint screenCentre = dlg.screen()->availableGeometry().center();
    EXPECT_EQ(centre, screenCentre) << centre.x() << "," << centre.y() << " against "
                                    << screenCentre.x() << "," << screenCentre.y();
}

// Runs exec twice on one dialog: the second OK, with nothing selected, must replace the first
// result of one entry and not append to it.
TEST_F(SelectList, OkWithNothingChosenClosesWithAnEmptyList) {
    const ScopedModalHook modal([&](QDialog&) {
        Row(2)->setSelected(true);
        dlg.btnOk->click();  // a first choice...
    });
    ASSERT_EQ(ExecModal(dlg), QDialog::Accepted);
    ASSERT_EQ(dlg.SelectedItems().size(), 1);
    const ScopedModalHook again([&](QDialog&) {
        dlg.lvMemberList->clearSelection();
        dlg.btnOk->click();  // ...is cleared by the next OK
    });
    EXPECT_EQ(ExecModal(dlg), QDialog::Accepted);
    EXPECT_TRUE(dlg.SelectedItems().isEmpty());
}

TEST_F(SelectList, DoubleClickClosesOnlyWithAChoice) {
    bool openAfterEmptyDoubleClick = false;
    bool openAfterRightDoubleClick = false;
    const ScopedModalHook modal([&](QDialog&) {
        QWidget* view = dlg.lvMemberList->viewport();
        // A point 3 pixels above the viewport's bottom edge, below the four rows, where there is
        // no item.
        const QPoint empty(5, view->height() - 3);
        ASSERT_EQ(dlg.lvMemberList->itemAt(empty), nullptr);
        QTest::mouseDClick(view, Qt::LeftButton, {}, empty);
        // Visibility is sampled right after each double click; still visible means that click did
        // not close the dialog.
        openAfterEmptyDoubleClick = dlg.isVisible();
        const QPoint onRow = dlg.lvMemberList->visualItemRect(Row(2)).center();
        // Row 2 is selected first, so the right-button double click has a choice it could accept
        // and still leaves the dialog open.
        QTest::mouseClick(view, Qt::LeftButton, {}, onRow);
        QTest::mouseDClick(view, Qt::RightButton, {}, onRow);
        openAfterRightDoubleClick = dlg.isVisible();
        // A left double click on a row accepts the dialog with that row as the one choice.
        QTest::mouseDClick(view, Qt::LeftButton, {}, onRow);
    });
    ASSERT_EQ(ExecModal(dlg), QDialog::Accepted);
    EXPECT_TRUE(openAfterEmptyDoubleClick);
    EXPECT_TRUE(openAfterRightDoubleClick) << "the right button's double click chooses nothing";
    ASSERT_EQ(dlg.SelectedItems().size(), 1);
    EXPECT_EQ(dlg.SelectedItems()[0].Caption, u"联系人2");
}

TEST_F(SelectList, SingleSelectionKeepsOneChoice) {
    // With multi-select off, the ctrl-click on row 3 replaces row 0 instead of adding to it.
    dlg.SetMultiSelect(false);
    const ScopedModalHook modal([&](QDialog&) {
        QWidget* view = dlg.lvMemberList->viewport();
        QTest::mouseClick(view, Qt::LeftButton, {},
                          dlg.lvMemberList->visualItemRect(Row(0)).center());
        QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier,
                          dlg.lvMemberList->visualItemRect(Row(3)).center());
        dlg.btnOk->click();
    });
    ASSERT_EQ(ExecModal(dlg), QDialog::Accepted);
    ASSERT_EQ(dlg.SelectedItems().size(), 1);
    EXPECT_EQ(dlg.SelectedItems()[0].Caption, u"联系人3");
}

// A row is selected, yet Cancel still yields Rejected.
TEST_F(SelectList, CancelRejects) {
    const ScopedModalHook modal([&](QDialog&) {
        Row(0)->setSelected(true);
        dlg.btnCancel->click();
    });
    EXPECT_EQ(ExecModal(dlg), QDialog::Rejected);
}

// Delegates to the shared helper that shows the dialog and checks that its size cannot be changed.
TEST_F(SelectList, CannotBeResizedByTheUser) {
    EXPECT_TRUE(test::ShowsWithAFixedSize(dlg));
}

}  // namespace
}  // namespace yb
