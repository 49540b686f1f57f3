/*
 * Drives the grid's in-place editor with real key, mouse, wheel and input method events on the
 * shown form of the GridInteractionTest fixture. The fixture's grid_ reads cell texts from Texts
 * and records each write in Written. EditorTest turns editing on. PickListTest and EllipsisTest
 * also set an editor style and a SetUpEditor hook, then make the editor always shown so their
 * tests start with it open and focused. The checks compare the editor's geometry, text, caret and
 * focus with the grid's current cell and with the writes recorded.
 */
#include "GridTestFixture.h"

#include "platform/win/Clock.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace yb::test {
namespace {

// Editor tests on the shown grid, which edits.
class EditorTest : public GridInteractionTest {
protected:
    // The base SetUp runs first so grid_ exists before editing is switched on.
    void SetUp() override {
        GridInteractionTest::SetUp();
        grid_->SetOptions(grid_->Options() | goEditing);
    }
    TgaInplaceEditList* Editor() const { return grid_->Editor(); }
    static void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = {}) {
        // Key codes arrive as int so that Qt::Key_* constants pass straight through; QTest wants a
        // Qt::Key.
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    }
    // A key to whatever holds the focus.
    static void Key(int key, Qt::KeyboardModifiers modifiers = {}) {
        // Sending to the focus widget lets one helper follow focus as it passes between the grid
        // and its editor.
        Key(QApplication::focusWidget(), key, modifiers);
    }
    TgaCoord Current() const { return {grid_->Col(), grid_->Row()}; }
    // The editor is created on first use, so a null editor counts as not shown.
    bool Shown() const { return Editor() != nullptr && Editor()->isVisible(); }
};

TEST_F(EditorTest, F2EnterAndTypingOpenTheEditor) {
    // F2 opens the editor over cell (1, 1), with the caret after the three characters of "abc" and
    // nothing selected.
    Key(grid_, Qt::Key_F2);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Editor()->geometry(), grid_->GetCellRect(1, 1));
    EXPECT_EQ(Editor()->text(), u"abc"_s);
    EXPECT_EQ(Editor()->cursorPosition(), 3);
    EXPECT_FALSE(Editor()->hasSelectedText());
    EXPECT_TRUE(Editor()->hasFocus());
    // Return closes the editor and gives focus back to the grid; Return again reopens it with the
    // whole text selected.
    Key(Qt::Key_Return);
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(grid_->hasFocus());
    Key(Qt::Key_Return);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Editor()->selectedText(), u"abc"_s);
    // Opening and closing with nothing typed writes nothing back.
    EXPECT_TRUE(grid_->Written->empty());

    Key(Qt::Key_Return);
    ASSERT_FALSE(Shown());
    // A typed character opens the editor, replaces the text and is written at once.
    QTest::keyClicks(grid_, u"x"_s);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Editor()->text(), u"x"_s);
    EXPECT_EQ(*grid_->Written, (std::vector<TTextGrid::TWrite>{{1, 1, u"x"_s}}));
    // Down closes the editor and moves to row 2 without a second write.
    Key(Qt::Key_Down);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Current(), (TgaCoord{1, 2}));
    EXPECT_EQ(grid_->Written->size(), 1U);
}

TEST_F(EditorTest, AnAlwaysShownEditorFollowsTheCurrentCell) {
    grid_->SetOptions(grid_->Options() | goAlwaysShowEditor);
    ASSERT_TRUE(Shown());
    Key(Qt::Key_Down);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Editor()->geometry(), grid_->GetCellRect(1, 2));
    EXPECT_EQ(Editor()->text(), u"def"_s);
    EXPECT_EQ(Editor()->selectedText(), u"def"_s);
    // Scrolling the current cell out of view hides the editor; scrolling it back shows the editor
    // again over its cell.
    grid_->SetTopLeft(1, 5);
    EXPECT_FALSE(Shown());
    grid_->SetTopLeft(1, 1);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Editor()->geometry(), grid_->GetCellRect(1, 2));
}

// A reload of the editor writes nothing into the cell; an edit writes at once.
TEST_F(EditorTest, OnlyEditsWriteBack) {
    grid_->SetOptions(grid_->Options() | goAlwaysShowEditor);
    // A reload of the editor by moving the focus is no edit, so Written stays empty.
    grid_->InvalidateEditor();
    grid_->FocusCell(1, 2, true);
    EXPECT_TRUE(grid_->Written->empty());
    Editor()->CaretToEnd();
    QTest::keyClicks(Editor(), u"g"_s);
    // The key is written straight into the cell text, and moving away adds no second write.
    EXPECT_EQ((grid_->Texts[{1, 2}]), u"defg"_s);
    grid_->FocusCell(1, 1, true);
    EXPECT_EQ(grid_->Written->size(), 1U);
}

// A write-back that raises still leaves the editor hidden and unbound.
TEST_F(EditorTest, HidingAfterAFailedWriteBack) {
    Key(grid_, Qt::Key_F2);
    ASSERT_TRUE(Shown());
    // FailWrite makes the next write throw.
    grid_->FailWrite = true;
    Editor()->setText(u"y"_s);
    Editor()->setModified(true);
    // The editor is hidden before the throw reaches the caller.
    EXPECT_THROW(grid_->HideEditorWindow(), EgaInvalidGridOperation);
    EXPECT_FALSE(Shown());
    grid_->FailWrite = false;
    // After the failure the editor reloads "abc" from the cell instead of keeping "y", and nothing
    // was written.
    grid_->UpdateEditor();  // bound anew: reloaded from the cell
    EXPECT_EQ(Editor()->text(), u"abc"_s);
    EXPECT_TRUE(grid_->Written->empty());
}

// The editor's mask, font and text margins come from the grid.
TEST_F(EditorTest, MaskFontAndMargins) {
    grid_->Mask = u"999;_"_s;
    grid_->Texts[{1, 1}] = u"12"_s;
    Key(grid_, Qt::Key_F2);
    EXPECT_EQ(Editor()->inputMask(), u"999;_"_s);
    EXPECT_EQ(Editor()->text(), u"12"_s);
    // The grid sets these text margins on the editor: 2 pixels left, top and right, and 0 at the
    // bottom.
    EXPECT_EQ(Editor()->textMargins(), QMargins(2, 2, 2, 0));
    QFont font = grid_->font();
    font.setPointSize(font.pointSize() + 3);
    grid_->setFont(font);
    EXPECT_EQ(Editor()->font(), font);
}

// The wheel over the editor turns the grid's rows.
TEST_F(EditorTest, WheelOverTheEditorGoesToTheGrid) {
    grid_->SetOptions(grid_->Options() | goAlwaysShowEditor);
    ASSERT_TRUE(Shown());
    // A delta of -120 is one notch downward. Sent to the editor, it moves the grid to row 2, and
    // the editor reloads "def".
    QWheelEvent wheel(QPointF(5, 5), QPointF(Editor()->mapToGlobal(QPoint(5, 5))), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Editor(), &wheel);
    EXPECT_TRUE(wheel.isAccepted());
    EXPECT_EQ(Current(), (TgaCoord{1, 2}));
    EXPECT_EQ(Editor()->text(), u"def"_s);
}

// Without a grid the editor is a plain edit box: its keys stay its own and Tab leaves it.
TEST_F(EditorTest, ADetachedEditorKeepsItsKeys) {
    // This editor has no grid, so its keys stay its own: Right and Left move the caret, and typing
    // inserts at it.
    auto* editor = new TgaInplaceEdit(form_.get());
    editor->setText(u"abc"_s);
    editor->show();
    editor->setFocus();
    editor->setCursorPosition(3);
    Key(editor, Qt::Key_Right);
    Key(editor, Qt::Key_Left);
    EXPECT_EQ(editor->cursorPosition(), 2);
    QTest::keyClicks(editor, u"x"_s);
    EXPECT_EQ(editor->text(), u"abxc"_s);
    // The grid's current cell is untouched by the detached editor.
    EXPECT_EQ(Current(), (TgaCoord{1, 1}));
    Key(editor, Qt::Key_Tab);
    EXPECT_FALSE(editor->hasFocus());
}

TEST_F(EditorTest, CaretKeysGoToTheGridAtTheEnds) {
    grid_->SetOptions(grid_->Options() | goAlwaysShowEditor);
    // Focuses cell (1, 1) and puts the caret at the given place with no selection. A selection
    // would change how the caret keys behave.
    auto from = [&](int caret) {
        grid_->FocusCell(1, 1, true);
        Editor()->setCursorPosition(caret);
        ASSERT_FALSE(Editor()->hasSelectedText());
    };
    // With the caret at the end of "abc", Right leaves for column 2. From caret 1 it only moves
    // the caret.
    from(3);
    Key(Qt::Key_Right);
    EXPECT_EQ(Current(), (TgaCoord{2, 1}));
    from(1);
    Key(Qt::Key_Right);
    EXPECT_EQ(Current(), (TgaCoord{1, 1}));
    EXPECT_EQ(Editor()->cursorPosition(), 2);
    // Ctrl+Right from inside the text leaves the cell; the test expects column 3.
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Current(), (TgaCoord{3, 1}));
    from(1);
    // Tab moves the cell while the always-shown editor keeps the focus.
    Key(Qt::Key_Tab);
    EXPECT_EQ(Current(), (TgaCoord{2, 1}));
    EXPECT_TRUE(Editor()->hasFocus());

    // Without always-show, Right at the end of the text stays in the cell.
    grid_->SetOptions(grid_->Options() & ~TgaGridOptions(goAlwaysShowEditor));
    grid_->FocusCell(1, 1, true);
    Key(grid_, Qt::Key_F2);
    ASSERT_EQ(Editor()->cursorPosition(), 3);
    Key(Qt::Key_Right);
    EXPECT_EQ(Current(), (TgaCoord{1, 1}));
}

TEST_F(EditorTest, AnEditorThatMayNotModifyChangesNothing) {
    // A maximum length of -1 makes the editor refuse to modify.
    grid_->MaxLength = -1;
    grid_->SetOptions(grid_->Options() | goAlwaysShowEditor);
    ASSERT_TRUE(Shown());
    QGuiApplication::clipboard()->setText(u"zz"_s);
    Editor()->setCursorPosition(1);
    QTest::keyClicks(Editor(), u"q"_s);
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Delete);
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    Editor()->selectAll();
    Key(Qt::Key_X, Qt::ControlModifier);
    // Typing, Backspace, Delete, both paste keys and cut all leave "abc" unchanged, with no write.
    EXPECT_EQ(Editor()->text(), u"abc"_s);
    EXPECT_TRUE(grid_->Written->empty());

    // Ctrl+Delete and a plain Insert are offered to the grid, which records them in OfferedKeys.
    grid_->OfferedKeys.clear();
    Key(Qt::Key_Delete, Qt::ControlModifier);
    Key(Qt::Key_Insert);
    EXPECT_EQ(grid_->OfferedKeys, (std::vector<int>{Qt::Key_Delete, Qt::Key_Insert}));
}

// A keyboard's Delete carries "\x7f" as its text; it is a key, never a typed character.
TEST_F(EditorTest, TheDeleteKeyTypesNothing) {
    const auto pressDelete = [](QWidget* target) {
        // Sent as a raw event, because the "\x7f" text must be part of the event for the check to
        // mean anything.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, u"\x7f"_s);
        QApplication::sendEvent(target, &press);
    };
    pressDelete(grid_);
    EXPECT_FALSE(Shown()) << "Delete on the grid opens no editor";
    Key(grid_, Qt::Key_F2);
    ASSERT_TRUE(Shown());
    Editor()->setCursorPosition(1);
    pressDelete(Editor());
    // With the caret at 1, Delete removes "b" from "abc" rather than typing a character.
    EXPECT_EQ(Editor()->text(), u"ac"_s);
}

// The context menu of an editor that may not modify has nothing that changes the text.
TEST_F(EditorTest, ContextMenuWithoutModifying) {
    // Opens the protected CreateContextMenu to the test.
    class Menus : public TgaInplaceEdit {
    public:
        using TgaInplaceEdit::CreateContextMenu;
    };
    // Finds a paste entry by the text of its action.
    auto hasPaste = [](QMenu& menu) {
        for (const QAction* action : menu.actions())
            if (action->text().contains(u"Paste"_s)) return true;
        return false;
    };
    Menus editor;
    // Bound to the grid's view while the editor may still modify, the menu offers Paste.
    editor.SetView(grid_->GetView());
    EXPECT_TRUE(hasPaste(*editor.CreateContextMenu()));
    grid_->MaxLength = -1;
    grid_->SetOptions(grid_->Options() | goAlwaysShowEditor);  // binds, can-modify off
    EXPECT_FALSE(hasPaste(*editor.CreateContextMenu()));
    // The menu drops Paste, yet the edit box itself is not set read-only.
    EXPECT_FALSE(editor.isReadOnly());
}

TEST_F(EditorTest, MaximumLengthCountsGbkBytes) {
    grid_->Texts[{1, 1}] = QString();
    // The maximum of 4 counts GBK bytes. "ab" takes 2 and "中" takes 2, so "c" is refused.
    grid_->MaxLength = 4;
    grid_->SetOptions(grid_->Options() | goAlwaysShowEditor);
    QTest::keyClicks(Editor(), u"ab"_s);
    // The wide character is sent as a key event carrying its text.
    QKeyEvent wide(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, u"中"_s);
    QApplication::sendEvent(Editor(), &wide);
    EXPECT_EQ(Editor()->text(), u"ab中"_s);
    QTest::keyClicks(Editor(), u"c"_s);
    EXPECT_EQ(Editor()->text(), u"ab中"_s);
    // The accepted text is already written to the cell.
    EXPECT_EQ((grid_->Texts[{1, 1}]), u"ab中"_s);
}

// Text an input method commits to the grid starts editing as typing does.
TEST_F(EditorTest, CommittedInputMethodTextIsTyped) {
    QInputMethodEvent commit;
    commit.setCommitString(u"中"_s);
    // A commit string sent to the grid opens the editor and is written, as a typed character would
    // be.
    QApplication::sendEvent(grid_, &commit);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Editor()->text(), u"中"_s);
    EXPECT_EQ(*grid_->Written, (std::vector<TTextGrid::TWrite>{{1, 1, u"中"_s}}));
}

TEST_F(EditorTest, FocusAndTheEditorsDoubleClick) {
    int doubleClicks = 0;
    grid_->OnDblClick = [&](TgaCustomGrid&) { ++doubleClicks; };
    Key(grid_, Qt::Key_F2);
    ASSERT_TRUE(Editor()->hasFocus());
    // Focus in the editor still counts as the grid having input focus.
    EXPECT_TRUE(grid_->HasInputFocus());
    EXPECT_TRUE(grid_->GetView()->Focused());
    // Moving the focus away hides the editor.
    other_->setFocus();
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(grid_->HasInputFocus());

    const std::uint64_t time = 100'000;
    // A click with a given time stamp opens the editor, which keeps that stamp as its ClickTime.
    Mouse(QEvent::MouseButtonPress, {70, 25}, {}, time);
    Mouse(QEvent::MouseButtonRelease, {70, 25}, {}, time);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Editor()->ClickTime(), time);
    // A press on the editor within half the double-click interval of that stamp counts as a double
    // click of the grid.
    MouseTo(Editor(), QEvent::MouseButtonPress, {5, 5}, {},
            time + QApplication::doubleClickInterval() / 2);
    EXPECT_EQ(doubleClicks, 1);
    // A second press 10 ms later adds nothing, because each stamp is used once.
    MouseTo(Editor(), QEvent::MouseButtonPress, {5, 5}, {},
            time + QApplication::doubleClickInterval() / 2 + 10);
    EXPECT_EQ(doubleClicks, 1);  // the stamp counts once
}

// --- Pick lists -------------------------------------------------------------------------------

class PickListTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Twelve items, "item 0" to "item 11"; the cell shows "item 3".
        for (int i = 0; i < 12; ++i)
            items_.append(u"item %1"_s.arg(i));
        grid_->Style = esPickList;
        grid_->Texts[{1, 1}] = u"item 3"_s;
        // The hook reads items_ each time the list is filled, so tests can change items_ and call
        // InvalidateEditor to load the new items.
        grid_->SetUpEditor = [this](TgaInplaceEditList& editor) {
            editor.SetDropDownRows(8);
            editor.OnGetPickListItems = [this](int, int, QStringList& items) { items = items_; };
        };
        grid_->SetOptions(grid_->Options() | goAlwaysShowEditor);
        ASSERT_TRUE(Shown());
        ASSERT_TRUE(Editor()->hasFocus());
    }
    QListWidget* List() const { return Editor()->PickList(); }
    // The height of one row of the list, taken from its first row.
    int ItemHeight() const { return List()->sizeHintForRow(0); }
    std::size_t Writes() const { return grid_->Written->size(); }

    QStringList items_;
};

TEST_F(PickListTest, DropDownSizeSelectionAndPlace) {
    // Alt+Down opens the list with eight rows plus 4 pixels. Its current row is 3, matching the
    // cell text.
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(Editor()->ListVisible());
    EXPECT_TRUE(List()->isVisible());
    EXPECT_EQ(List()->height(), 8 * ItemHeight() + 4);
    EXPECT_EQ(List()->currentRow(), 3);
    const QPoint corner = Editor()->mapToGlobal(QPoint(0, 0));
    // The list opens under the editor, aligned with its left edge.
    EXPECT_EQ(List()->geometry().topLeft(), QPoint(corner.x(), corner.y() + Editor()->height()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(Editor()->ListVisible());
    // Focus stays in the editor while the list is open.
    EXPECT_TRUE(Editor()->hasFocus());  // the list never takes the keyboard
    Key(Qt::Key_Escape);
    EXPECT_FALSE(List()->isVisible());

    // With five items, fewer than the eight drop-down rows, the list shrinks to five rows.
    items_ = items_.mid(0, 5);
    grid_->InvalidateEditor();
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(List()->height(), 5 * ItemHeight() + 4);
    Key(Qt::Key_Escape);

    // Near the bottom of the screen the list opens above the editor.
    const QRect screen = form_->screen()->availableGeometry();
    // The form is moved to 60 pixels above the bottom of the screen, which leaves too little room
    // for the list below.
    form_->move(form_->x(), screen.bottom() - 60);
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(form_.get());
    Key(Editor(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(Editor()->ListVisible());
    // The list's bottom edge then meets the editor's top edge.
    EXPECT_EQ(List()->geometry().bottom() + 1, Editor()->mapToGlobal(QPoint(0, 0)).y());
    Key(Qt::Key_Escape);
}

TEST_F(PickListTest, EnterAcceptsEscWritesNothing) {
    Key(Qt::Key_Down, Qt::AltModifier);
    // The open list takes Down, moving from item 3 to item 4.
    Key(Qt::Key_Down);  // the list takes the key
    EXPECT_EQ(List()->currentRow(), 4);
    // Return accepts the item, writes it and closes the list; the editor stays shown.
    Key(Qt::Key_Return);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Editor()->text(), u"item 4"_s);
    EXPECT_EQ(*grid_->Written, (std::vector<TTextGrid::TWrite>{{1, 1, u"item 4"_s}}));

    Key(Qt::Key_Down, Qt::AltModifier);
    Key(Qt::Key_Down);
    // Escape closes the list with no change and no write.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Editor()->text(), u"item 4"_s);
    EXPECT_EQ(Writes(), 1U);

    Key(Qt::Key_Down, Qt::AltModifier);
    Key(Qt::Key_Down);
    // Alt+Down on an open list accepts like Return, giving "item 5" and a second write.
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Editor()->text(), u"item 5"_s);
    EXPECT_EQ(Writes(), 2U);
}

TEST_F(PickListTest, ButtonPressWithTheListOpenClosesIt) {
    const QPoint button = Editor()->ButtonRect().center();
    ASSERT_FALSE(Editor()->ButtonRect().isEmpty());
    // A press on the button opens the list.
    MouseTo(Editor(), QEvent::MouseButtonPress, button);
    EXPECT_TRUE(Editor()->ListVisible());
    MouseTo(Editor(), QEvent::MouseButtonRelease, button);
    Key(Qt::Key_Down);
    // A press on the button with the list open closes it without taking the item Down moved to.
    MouseTo(Editor(), QEvent::MouseButtonPress, button);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Editor()->text(), u"item 3"_s);
    EXPECT_EQ(Writes(), 0U);
}

// A press elsewhere closes the list unaccepted; a release on the list accepts.
TEST_F(PickListTest, PressesOutsideCloseAndReleasesOnTheListAccept) {
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(Editor()->ListVisible());
    Key(Qt::Key_Down);
    // The press on another widget closes the list and writes nothing.
    MouseTo(other_, QEvent::MouseButtonPress, {2, 2});
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Writes(), 0U);

    Key(Qt::Key_Down, Qt::AltModifier);
    const QRect second = List()->visualItemRect(List()->item(1));
    // Pressing and releasing on the second item accepts "item 1".
    MouseTo(List()->viewport(), QEvent::MouseButtonPress, second.center());
    MouseTo(List()->viewport(), QEvent::MouseButtonRelease, second.center());
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Editor()->text(), u"item 1"_s);
    EXPECT_EQ(Writes(), 1U);
}

TEST_F(PickListTest, DoubleClickCyclesThroughTheItems) {
    // The cell starts on the last of the twelve items.
    grid_->Texts[{1, 1}] = u"item 11"_s;
    grid_->InvalidateEditor();
    // A double click moves to the next item and wraps from "item 11" to "item 0"; each step is
    // selected and written.
    MouseTo(Editor(), QEvent::MouseButtonDblClick, {5, 5});
    EXPECT_EQ(Editor()->text(), u"item 0"_s);
    EXPECT_EQ(Editor()->selectedText(), u"item 0"_s);
    MouseTo(Editor(), QEvent::MouseButtonDblClick, {5, 5});
    EXPECT_EQ(Editor()->text(), u"item 1"_s);
    EXPECT_EQ(*grid_->Written,
              (std::vector<TTextGrid::TWrite>{{1, 1, u"item 0"_s}, {1, 1, u"item 1"_s}}));
}

// An editor that may not modify takes no value from its list.
TEST_F(PickListTest, AnEditorThatMayNotModifyTakesNoPick) {
    // An editor that may not modify ignores both a double click and a pick from the list.
    grid_->MaxLength = -1;
    grid_->InvalidateEditor();
    MouseTo(Editor(), QEvent::MouseButtonDblClick, {5, 5});
    Key(Qt::Key_Down, Qt::AltModifier);
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_EQ(Editor()->text(), u"item 3"_s);
    EXPECT_EQ(Writes(), 0U);
}

TEST_F(PickListTest, TypingSearchesTheList) {
    items_ = {u"apple"_s, u"abacus"_s, u"banana"_s};
    grid_->Texts[{1, 1}] = QString();
    grid_->InvalidateEditor();
    // TDateTime counts days, so 3 / 86400 below is three seconds on the overridden clock.
    double now = 46'000.5;
    const ScopedClockOverride clock([&] { return TDateTime(now); });
    Key(Qt::Key_Down, Qt::AltModifier);
    // The list opens with no current row, because no item equals the empty text.
    EXPECT_EQ(List()->currentRow(), -1);  // nothing equals an empty text
    // "a" finds "apple" at row 0.
    QTest::keyClicks(Editor(), u"a"_s);
    EXPECT_EQ(List()->currentRow(), 0);
    now += 3.0 / 86'400;
    // After three seconds "b" starts a new search, finding "banana" at row 2 rather than "abacus".
    QTest::keyClicks(Editor(), u"b"_s);
    EXPECT_EQ(List()->currentRow(), 2);
    EXPECT_EQ(Editor()->text(), QString());  // the keys went to the list
}

// --- Ellipsis button --------------------------------------------------------------------------

class EllipsisTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        grid_->Style = esEllipsis;
        // A 100-pixel column and 20-pixel rows give a 100 by 20 editor, so the button rect checked
        // below is known.
        grid_->SetColWidth(1, 100);
        grid_->SetDefaultRowHeight(20);
        grid_->SetUpEditor = [this](TgaInplaceEditList& editor) {
            editor.OnEditButtonClick = [this](TgaInplaceEditList&) { ++clicks_; };
        };
        grid_->SetOptions(grid_->Options() | goAlwaysShowEditor);
        ASSERT_TRUE(Shown());
        ASSERT_EQ(Editor()->size(), QSize(100, 20));
    }
    int clicks_ = 0;
};

TEST_F(EllipsisTest, TheButtonClicks) {
    // The square button takes the editor's right 20 pixels, from x 80 to 100.
    EXPECT_EQ(Editor()->ButtonRect(), QRect(80, 0, 20, 20));
    MouseTo(Editor(), QEvent::MouseButtonPress, {90, 10});
    MouseTo(Editor(), QEvent::MouseButtonRelease, {90, 10});
    EXPECT_EQ(clicks_, 1);
    // A press on the button released outside it, at x 30, is no click.
    MouseTo(Editor(), QEvent::MouseButtonPress, {90, 10});
    MouseTo(Editor(), QEvent::MouseButtonRelease, {30, 10});
    EXPECT_EQ(clicks_, 1);
    // Ctrl+Return clicks the button while the editor stays shown and in editor mode.
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicks_, 2);
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(grid_->EditorMode());
    // A double click on the text part also counts as a button click.
    MouseTo(Editor(), QEvent::MouseButtonDblClick, {10, 10});
    EXPECT_EQ(clicks_, 3);
}

}  // namespace
}  // namespace yb::test
