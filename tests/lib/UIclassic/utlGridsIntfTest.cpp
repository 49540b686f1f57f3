/*
 * Checks the view objects that stand between a grid and its in-place editor. The null view,
 * TgaEmptyGridView, gives fixed neutral answers; a grid's own view forwards to that grid; a
 * ViewClass factory lets a grid hand out a subclass; and a view kept after its grid is destroyed
 * falls back to the null answers. The last test shows how attaching a view changes the editor's
 * frame and tab focus.
 */
#include "GridTestFixture.h"

#include <QKeyEvent>

namespace yb::test {
namespace {

// The null view leaves the key and character arguments untouched, reports no handle, no focus and
// cell (0, 0), allows any editor key and change, and gives -1 as the maximum editor length.
TEST(GridViewTest, TheNullViewAnswersHarmlessly) {
    TgaEmptyGridView view;
    int key = Qt::Key_Down;
    QChar ch = u'x';
    view.KeyDown(key, {});
    view.KeyPress(ch);
    view.FireKeyDownEvent(key, {});
    EXPECT_EQ(key, Qt::Key_Down);  // nothing touched it
    EXPECT_EQ(ch, u'x');
    EXPECT_EQ(view.Handle(), nullptr);
    EXPECT_FALSE(view.Focused());
    EXPECT_FALSE(view.UseRightToLeft());
    EXPECT_TRUE(view.CanEditorAcceptKey(u'a'));
    EXPECT_TRUE(view.CanEditorModify());
    EXPECT_FALSE(view.IsAttached());
    EXPECT_FALSE(view.MovesWithEditor());
    EXPECT_EQ(view.Column(), 0);
    EXPECT_EQ(view.Row(), 0);
    EXPECT_EQ(view.GetEditorMaxLength(), -1);
    EXPECT_EQ(view.GetEditorMask(1, 1), QString());
    EXPECT_EQ(view.GetEditorStyle(1, 1), 0);
    EXPECT_EQ(view.GetEditorText(1, 1), QString());
}

// Counts every Column call before passing it on, so a test can see that the grid used this
// subclass.
class CountingView : public TgaCustomGridView {
public:
    using TgaCustomGridView::TgaCustomGridView;
    int Asked = 0;
    int Column() override {
        ++Asked;
        return TgaCustomGridView::Column();
    }
};

TEST_F(GridInteractionTest, TheGridViewForwardsToTheGrid) {
    // GetView returns the same shared pointer each time it is called.
    const IgaGridViewPtr view = grid_->GetView();
    EXPECT_EQ(view, grid_->GetView());  // made once
    EXPECT_TRUE(view->IsAttached());
    EXPECT_EQ(view->Handle(), grid_);
    grid_->FocusCell(3, 7, true);
    EXPECT_EQ(view->Column(), 3);
    EXPECT_EQ(view->Row(), 7);
    // MovesWithEditor follows goAlwaysShowEditor.
    EXPECT_FALSE(view->MovesWithEditor());
    grid_->SetOptions(grid_->Options() | goEditing | goAlwaysShowEditor);
    EXPECT_TRUE(view->MovesWithEditor());
    EXPECT_EQ(view->GetEditorText(1, 1), QStringLiteral("abc"));
    // Writing through the view adds one entry to the grid's Written record.
    view->SetEditorText(2, 2, QStringLiteral("q"));
    EXPECT_EQ(grid_->Written->size(), 1U);
    EXPECT_TRUE(view->Focused());
    int key = Qt::Key_Down;
    // KeyDown through the view moves the grid's current cell, here from row 7 to 8.
    view->KeyDown(key, {});
    EXPECT_EQ(grid_->Row(), 8);
    // Asking a view for another interface is a cast.
    EXPECT_NE(std::dynamic_pointer_cast<TgaCustomGridView>(view), nullptr);
}

TEST(GridViewClassTest, ASubclassNamesItsViewClass) {
    QWidget form;
    auto* grid = new TTextGrid(&form);
    // ViewClass builds the grid's view, so the view comes back as a CountingView and its Column
    // calls are counted.
    grid->ViewClass = [](TgaCustomGrid& g) { return std::make_shared<CountingView>(g); };
    const auto view = std::dynamic_pointer_cast<CountingView>(grid->GetView());
    ASSERT_NE(view, nullptr);
    view->Column();
    EXPECT_EQ(view->Asked, 1);
}

// A view held past its grid answers as the null view.
TEST(GridViewClassTest, AViewOutlivingItsGridIsTheNullView) {
    IgaGridViewPtr view;
    // Written is shared from outside the block, so it can still be read after the grid and its
    // form are gone.
    auto written = std::make_shared<std::vector<TTextGrid::TWrite>>();
    {
        QWidget form;
        auto* grid = new TTextGrid(&form);
        grid->Written = written;
        grid->SetOptions(grid->Options() | goEditing | goAlwaysShowEditor);
        form.show();
        QApplication::setActiveWindow(&form);
        grid->setFocus();
        // The editor holds modified text when the form and the grid are destroyed at the end of
        // the block.
        grid->SetEditorMode(true);
        ASSERT_NE(grid->Editor(), nullptr);
        grid->Editor()->setText(QStringLiteral("typed"));
        grid->Editor()->setModified(true);
        view = grid->GetView();
        ASSERT_TRUE(view->IsAttached());
    }
    EXPECT_TRUE(written->empty());  // destruction writes nothing back
    // The same view object now answers as the null view, and KeyDown, WriteBack and SetEditorText
    // change nothing.
    EXPECT_FALSE(view->IsAttached());
    EXPECT_EQ(view->Handle(), nullptr);
    EXPECT_FALSE(view->Focused());
    EXPECT_EQ(view->Column(), 0);
    EXPECT_EQ(view->GetEditorMaxLength(), -1);
    EXPECT_TRUE(view->CanEditorModify());
    int key = Qt::Key_Down;
    view->KeyDown(key, {});
    view->WriteBack();
    view->SetEditorText(1, 1, QStringLiteral("x"));
    EXPECT_TRUE(written->empty());
}

TEST(GridViewClassTest, AttachingAnEditorDropsItsFrameAndTabStop) {
    QWidget form;
    auto* grid = new TTextGrid(&form);
    // A free-standing editor has a frame and takes tab focus. Attaching a grid's view removes
    // both, and attaching a null view restores them.
    TgaInplaceEdit editor(&form);
    EXPECT_TRUE(editor.hasFrame());
    EXPECT_TRUE(editor.focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(editor.IsAttached());
    editor.SetView(grid->GetView());
    EXPECT_FALSE(editor.hasFrame());
    EXPECT_FALSE(editor.focusPolicy() & Qt::TabFocus);
    editor.SetView(std::make_shared<TgaEmptyGridView>());
    EXPECT_TRUE(editor.hasFrame());
    EXPECT_TRUE(editor.focusPolicy() & Qt::TabFocus);
}

}  // namespace
}  // namespace yb::test
