/*
 * Tests the receivers grid of the SMS send window: TSmsReceiverList working directly on a
 * TStringGridModel, then the TfraSmsReceiver frame that wraps it with buttons and an in-place
 * editor. Receivers go in and out as comma texts of names and mobiles through SetReceivers and
 * GetReceivers, and the grid keeps a title row, numbered receiver rows and an empty entry row at
 * the end. The list tests call KeyPress, CellEdited, CleanUp and DeleteRow the way the frame
 * would, while the frame tests reach the same rules by real keys, mouse, clipboard and focus
 * events. The Modified flag is checked after each step because each path sets or leaves it on its
 * own.
 */
#include "client/messaging/send/uSmsReceiverFrame.h"

#include "platform/ui/Grids.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/SysUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace yb {
namespace {

using Rows = std::vector<QStringList>;

// Rows 1 to the last, three cells each.
Rows DataRows(const TStringGridModel& grid) {
    // Row 0 holds the titles, so data starts at row 1; only the three columns are read.
    Rows rows;
    for (int row = 1; row < grid.RowCount(); ++row)
        rows.push_back({grid.Cells(0, row), grid.Cells(1, row), grid.Cells(2, row)});
    return rows;
}

// Turns name and mobile pairs into picker results, each item with 0 as its first member.
TSmsRec2 Picks(const std::vector<std::pair<QString, QString>>& picks) {
    TSmsRec2 recs;
    for (const auto& [name, mobile] : picks)
        recs.Items.push_back({0, name, mobile});
    return recs;
}

class ReceiverList : public ::testing::Test {
protected:
    // grid is declared before list, so it is built first and list can take it in its constructor;
    // Setup runs before each test.
    ReceiverList() : list(grid) { list.Setup(); }

    TStringGridModel grid;
    TSmsReceiverList list;
};

TEST_F(ReceiverList, SetupGivesTheColumnsAndOneNumberedRow) {
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.FixedCols(), 1);
    EXPECT_EQ(grid.FixedRows(), 1);
    EXPECT_EQ(grid.DefaultRowHeight(), 21);
    const QStringList titles{grid.Cells(0, 0), grid.Cells(1, 0), grid.Cells(2, 0)};
    EXPECT_EQ(titles, (QStringList{"序号", "姓名", "手机号"}));
    EXPECT_EQ((std::vector<int>{grid.ColWidth(0), grid.ColWidth(1), grid.ColWidth(2)}),
              (std::vector<int>{30, 60, 80}));
    for (const TGridOption option : {goEditing, goRangeSelect, goColSizing, goAlwaysShowEditor})
        EXPECT_TRUE(grid.HasOption(option)) << option;
    // The empty list still shows one row, numbered 1, and is not yet modified.
    EXPECT_EQ(DataRows(grid), (Rows{{"1", "", ""}}));
    EXPECT_FALSE(list.Modified());
}

TEST_F(ReceiverList, StoredListsShowAndComeBackAsCommaTexts) {
    struct Case {
        QString Names, Mobiles;
        Rows Shown;
        QString NamesBack, MobilesBack;
    };
    // Each case gives names and mobiles as comma texts, the rows expected and the texts
    // GetReceivers gives back. The rows follow the mobiles: a name beyond the last mobile is
    // dropped and a missing one is empty. Back, two unnamed receivers give "," while a single
    // empty name is quoted as "".
    const Case cases[] = {
        {"",
         "13900000001,13900000002",
         {{"1", "", "13900000001"}, {"2", "", "13900000002"}, {"", "", ""}},
         ",",
         "13900000001,13900000002"},
        {"\"张 三\"",
         "13900000001",
         {{"1", "张 三", "13900000001"}, {"", "", ""}},
         "\"张 三\"",
         "13900000001"},
        // One name for three mobiles: the others are empty.
        {"张三",
         "13900000001,13900000002,13900000003",
         {{"1", "张三", "13900000001"},
          {"2", "", "13900000002"},
          {"3", "", "13900000003"},
          {"", "", ""}},
         "张三,,",
         "13900000001,13900000002,13900000003"},
        // One receiver without a name: the names text is the pair of quotes.
        {"", "13900000001", {{"1", "", "13900000001"}, {"", "", ""}}, "\"\"", "13900000001"},
        // Surplus names are not shown.
        {"甲,乙,丙",
         "13900000001",
         {{"1", "甲", "13900000001"}, {"", "", ""}},
         "甲",
         "13900000001"},
        {"甲", "", {{"1", "", ""}}, "", ""},
    };
    for (const Case& c : cases) {
        // Over a longer list the user changed: nothing of it stays.
        list.SetReceivers("a,b,c,d", "13911111111,13922222222,13933333333,13944444444");
        grid.SetCells(2, 5, "13955555555");
        list.SetModified();

        list.SetReceivers(c.Names, c.Mobiles);
        SCOPED_TRACE((c.Names + " / " + c.Mobiles).toStdString());
        EXPECT_EQ(DataRows(grid), c.Shown);
        // One title row on top of the rows shown.
        EXPECT_EQ(grid.RowCount(), static_cast<int>(c.Shown.size()) + 1);
        EXPECT_FALSE(list.Modified());
        QString names, mobiles;
        list.GetReceivers(names, mobiles);
        EXPECT_EQ(names, c.NamesBack);
        EXPECT_EQ(mobiles, c.MobilesBack);
    }
}

TEST_F(ReceiverList, GetReceiversTrimsAndSkipsRowsWithoutMobile) {
    list.SetReceivers("甲,乙,丙", "13900000001,13900000002,13900000003");
    // Edits straight into the cells: padding around a name and a mobile, a blank mobile for 乙 and
    // a name typed into the entry row.
    grid.SetCells(1, 1, " 甲 ");
    grid.SetCells(2, 1, " 13900000001 ");
    grid.SetCells(2, 2, "  ");
    grid.SetCells(1, 4, "丁");  // the entry row, a name only
    QString names, mobiles;
    list.GetReceivers(names, mobiles);
    // The padding is trimmed; 乙 goes with its blank mobile, and 丁 because its row has no mobile.
    EXPECT_EQ(names, "甲,丙");
    EXPECT_EQ(mobiles, "13900000001,13900000003");

    // A cell holding several numbers (a comma typed, a list pasted) gives each, under the
    // row's name, as the check took them.
    grid.SetCells(2, 1, "13900000001,13900000004");
    // The comma and the line break both split a cell.
    grid.SetCells(2, 3, "13900000005\n13900000006");
    list.GetReceivers(names, mobiles);
    EXPECT_EQ(names, "甲,甲,丙,丙");
    EXPECT_EQ(mobiles, "13900000001,13900000004,13900000005,13900000006");
}

// BuildReceiverText is static and works on the stored comma texts alone. A name counts only while
// it has a mobile, an unnamed receiver shows its mobile, and a text that grows too long is cut and
// ends in "...", as the second case shows.
TEST(ReceiverText, NamesOrMobilesWithinTheBudget) {
    struct Case {
        QString Names, Mobiles, Text;
    };
    const Case cases[] = {
        // More names than mobiles: the first names, as the frame shows them.
        {"张三,李四", "13900000001", "张三"},
        {"张三", "13900000001,13900000002", "张三,13900000..."},
        {"", "13900000001", "13900000001"},
        {"李四", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TfraSmsReceiver::BuildReceiverText(c.Names, c.Mobiles), c.Text)
            << c.Names.toStdString() << " / " << c.Mobiles.toStdString();
}

TEST_F(ReceiverList, PicksFollowTheLastReceiverAndSkipNamesAlreadyListed) {
    // 张三 is already listed, so the second pick is skipped even with another mobile; the others
    // follow 张三 and the entry row moves to number 4.
    list.SetReceivers("张三", "13900000001");
    list.AddPicked(
        Picks({{"李四", "13900000002"}, {"张三", "13900000009"}, {"王五", "13900000003"}}));
    EXPECT_EQ(DataRows(grid), (Rows{{"1", "张三", "13900000001"},
                                    {"2", "李四", "13900000002"},
                                    {"3", "王五", "13900000003"},
                                    {"4", "", ""}}));
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_TRUE(list.Modified());

    // When every pick is skipped the grid stays as it was and the flag stays clear.
    list.SetReceivers("张三", "13900000001");
    list.AddPicked(Picks({{"张三", "13900000008"}}));
    EXPECT_EQ(DataRows(grid), (Rows{{"1", "张三", "13900000001"}, {"", "", ""}}));
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_FALSE(list.Modified());
}

TEST_F(ReceiverList, PicksIntoAnEmptyGridAndBelowATypedEntryRow) {
    // The second pick lands past the row count until the count takes it in.
    list.AddPicked(Picks({{"甲", "13900000001"}, {"乙", "13900000002"}}));
    EXPECT_EQ(DataRows(grid),
              (Rows{{"1", "甲", "13900000001"}, {"2", "乙", "13900000002"}, {"3", "", ""}}));

    // Cleared, then a mobile typed into the entry row without CleanUp: the pick goes below it, and
    // the typed row becomes receiver 1.
    list.SetReceivers("", "");
    grid.SetCells(2, 1, "13900000005");  // typed, the grid not left yet
    list.AddPicked(Picks({{"甲", "13900000001"}}));
    EXPECT_EQ(DataRows(grid),
              (Rows{{"1", "", "13900000005"}, {"2", "甲", "13900000001"}, {"3", "", ""}}));
    EXPECT_TRUE(list.Modified());
}

TEST_F(ReceiverList, DeletingMovesTheRowsBelowUp) {
    struct Case {
        QString Mobiles;
        QString Typed;  // into the last row
        int Row;
        bool Dropped;
        Rows After;
    };
    // Each case sets names a and b over the mobiles, may type into the last row, deletes one row
    // and checks DeleteRow's result. The flag stays clear in every case: DeleteRow does not set
    // it, the frame's delete button does.
    const Case cases[] = {
        {"13900000001,13900000002", "", 1, true, {{"1", "b", "13900000002"}, {"2", "", ""}}},
        // The empty entry row stays.
        {"13900000001", "", 2, false, {{"1", "a", "13900000001"}, {"", "", ""}}},
        // The only data row is emptied and stays.
        {"", "13900000007", 1, false, {{"1", "", ""}}},
        // A typed last row goes.
        {"13900000001", "13900000007", 2, true, {{"1", "a", "13900000001"}}},
    };
    for (const Case& c : cases) {
        list.SetReceivers("a,b", c.Mobiles);
        // The last row is the entry row, or the only row when no mobiles were given.
        if (!c.Typed.isEmpty()) grid.SetCells(2, grid.RowCount() - 1, c.Typed);
        SCOPED_TRACE(c.Mobiles.toStdString() + " row " + std::to_string(c.Row));
        EXPECT_EQ(list.DeleteRow(c.Row), c.Dropped);
        EXPECT_EQ(DataRows(grid), c.After);
        EXPECT_FALSE(list.Modified());
    }
}

TEST_F(ReceiverList, LeavingTheGridClosesGapsAndKeepsOneEntryRow) {
    list.SetReceivers("a,b,c", "13900000001,13900000002,13900000003");
    // b loses its mobile and the entry row, row 4, gets a number typed in.
    grid.SetCells(2, 2, "");  // b's mobile cleared
    grid.SetCells(2, 4, "13900000009");
    // CleanUp drops b together with its name, numbers the typed row as receiver 3 and adds a new
    // entry row.
    list.CleanUp();
    EXPECT_EQ(DataRows(grid), (Rows{{"1", "a", "13900000001"},
                                    {"2", "c", "13900000003"},
                                    {"3", "", "13900000009"},
                                    {"4", "", ""}}));
    EXPECT_FALSE(list.Modified());
    // c is still listed after the clean-up, d never was.
    EXPECT_TRUE(list.IsNameNew("d"));
    EXPECT_FALSE(list.IsNameNew("c"));
    grid.SetCells(1, 4, "e");
    EXPECT_TRUE(list.IsNameNew("e")) << "the entry row is not compared";
}

TEST_F(ReceiverList, KeysOfTheMobileColumn) {
    struct Case {
        QString Text;
        char16_t Key;
        bool Passes;
    };
    // Each case puts Text in the mobile cell and presses Key there; 8 is backspace and 3, 22 and
    // 24 are the Ctrl+C, Ctrl+V and Ctrl+X control codes. The 11-digit number takes no comma and
    // no paste yet still takes a digit; "1390" takes commas and pastes but no letters and no cut;
    // an empty cell takes no space.
    const Case cases[] = {
        {"13900000001", u'2', true}, {"13900000001", u',', false}, {"13900000001", 22, false},
        {"13900000001", 8, true},    {"13900000001", 3, true},     {"1390", u'a', false},
        {"1390", u',', true},        {"1390", 22, true},           {"1390", 24, false},
        {"", u' ', false},
    };
    for (const Case& c : cases) {
        list.SetReceivers("", c.Text);
        // Column 2 is the mobile column; KeyPress looks at the current cell.
        grid.MoveTo(2, 1);
        QChar key(c.Key);
        list.KeyPress(key);
        SCOPED_TRACE(c.Text.toStdString() + " + " + std::to_string(int(c.Key)));
        // A rejected key comes back as QChar(0); one that passes comes back unchanged.
        EXPECT_EQ(key != QChar(0), c.Passes);
        if (c.Passes) {
            EXPECT_EQ(key, QChar(c.Key));
        }
        EXPECT_EQ(list.Modified(), c.Passes) << "a key that passes sets the flag";
    }
}

TEST_F(ReceiverList, EnterChecksTheMobileAndMovesToTheNextRow) {
    // A 10-digit mobile: Enter raises EAbort and the cursor stays on the cell.
    list.SetReceivers("", "1390000000");
    grid.MoveTo(2, 1);
    QChar enter(u'\r');
    EXPECT_THROW(list.KeyPress(enter), EAbort);
    EXPECT_EQ(std::pair(grid.Col(), grid.Row()), std::pair(2, 1));

    list.SetReceivers("", "");
    grid.SetCells(2, 1, "13900000001");
    grid.MoveTo(2, 1);
    // With a valid mobile Enter moves down to a new entry row without setting the flag.
    list.KeyPress(enter);
    EXPECT_EQ(std::pair(grid.Col(), grid.Row()), std::pair(2, 2));
    EXPECT_EQ(DataRows(grid), (Rows{{"1", "", "13900000001"}, {"2", "", ""}}));
    EXPECT_FALSE(list.Modified());

    // In the name column Enter moves to the mobile, without a new row or the flag.
    list.SetReceivers("", "");
    grid.MoveTo(1, 1);
    list.KeyPress(enter);
    EXPECT_EQ(std::pair(grid.Col(), grid.Row()), std::pair(2, 1));
    EXPECT_EQ(grid.RowCount(), 2);
    grid.MoveTo(1, 1);
    QChar letter(u'a');
    // Plain keys in the name column pass unchanged and leave the flag; only CellEdited for column
    // 1 sets it.
    list.KeyPress(letter);
    EXPECT_EQ(letter, u'a');
    EXPECT_FALSE(list.Modified());
    list.CellEdited(2);
    EXPECT_FALSE(list.Modified());
    list.CellEdited(1);
    EXPECT_TRUE(list.Modified());
}

TEST_F(ReceiverList, ValidationAbortsAfterItsMessage) {
    TRecordedMessageBoxes boxes;
    // With false an empty list is refused with a message and EAbort; with true it passes silently.
    EXPECT_THROW(list.ValidateReceivers(false), EAbort);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().Caption, "系统提示");
    EXPECT_EQ(boxes.Last().Text, "接收人必须选择！");

    boxes.Clear();
    EXPECT_NO_THROW(list.ValidateReceivers(true));
    EXPECT_EQ(boxes.Count(), 0u);

    // A duplicate mobile is reported by its position and the position where it first appeared.
    list.SetReceivers("", "13900000001,13900000001");
    EXPECT_THROW(list.ValidateReceivers(true), EAbort);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().Caption, "提示");
    EXPECT_EQ(boxes.Last().Text, "第2个手机号码 13900000001 与第1个的重复。");

    boxes.Clear();
    // A short number also aborts, after exactly one message.
    list.SetReceivers("", "13900000001,1390");
    EXPECT_THROW(list.ValidateReceivers(false), EAbort);
    EXPECT_EQ(boxes.Count(), 1u);

    boxes.Clear();
    // The space after the comma is not held against the second number.
    list.SetReceivers("", "13900000001, 13900000002");
    EXPECT_NO_THROW(list.ValidateReceivers(false));
    EXPECT_EQ(boxes.Count(), 0u);
}

// ---- The frame ----

class ReceiverFrame : public ::testing::Test {
protected:
    // Windows() is reset before and after each test, so a SelectContactors slot set in one test
    // never reaches the next.
    ReceiverFrame() {
        Windows() = TybWindows();
        frame.resize(300, 240);
        frame.show();
        frame.activateWindow();
        // On a display server the activation arrives later; an inactive window has no focus.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
        // Lets pending show and focus events through before the test starts.
        QApplication::processEvents();
    }
    ~ReceiverFrame() override { Windows() = TybWindows(); }

    TStringGridModel& Grid() { return frame.Receivers(); }
    QPushButton& Button(const char* name) {
        return *frame.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // The editor in place (one closed is hidden until it goes).
    QLineEdit* Editor() {
        // The grid may hold more than one InplaceEditor; the visible one is the live editor, and
        // null means none is shown.
        for (auto* editor : frame.Grid().findChildren<QLineEdit*>(QStringLiteral("InplaceEditor")))
            if (editor->isVisible()) return editor;
        return nullptr;
    }
    // The grid focused on a cell; its editor is shown there with the cursor at the end.
    QLineEdit& EditCell(int col, int row) {
        // The window must be active and the grid focused for the editor to appear; processEvents
        // lets it be placed at the new cell.
        frame.activateWindow();
        frame.Grid().setFocus();
        Grid().MoveTo(col, row);
        QApplication::processEvents();
        QLineEdit* editor = Editor();
        if (!editor) throw std::runtime_error("no editor");
        // Moves the cursor to the end without selecting, so typed text is appended to the cell's
        // contents.
        editor->end(false);
        return *editor;
    }

    TRecordedMessageBoxes boxes;
    TfraSmsReceiver frame;
};

TEST_F(ReceiverFrame, LayoutAndTheEditorShownOnTheCurrentCell) {
    EXPECT_EQ(Button("btnSelect").text(), "选择接收人");
    EXPECT_EQ(Button("btnDelete").text(), "删除接收人");
    EXPECT_EQ(frame.Grid().objectName(), "grdReceiver");
    EXPECT_EQ(frame.Grid().model()->headerData(2, Qt::Horizontal).toString(), "手机号");
    EXPECT_EQ(frame.Grid().columnWidth(1), 60);
    EXPECT_FALSE(frame.Modified());

    // The editor appears on focus alone and follows MoveTo to another cell.
    frame.Grid().setFocus();
    QApplication::processEvents();
    ASSERT_NE(Editor(), nullptr) << "focus shows the editor";
    Grid().MoveTo(1, 1);
    QApplication::processEvents();
    ASSERT_NE(Editor(), nullptr);
    EXPECT_TRUE(Editor()->isVisible());
    QTest::keyClick(Editor(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_NE(Editor(), nullptr) << "still shown after Escape";
}

TEST_F(ReceiverFrame, PickingThroughTheSendWindowsPickerSlot) {
    QList<int> asked;
    TSmsRec2 answer = Picks({{"李四", "13900000002"}, {"张三", "13900000009"}});
    bool confirm = true;
    // The slot fills recs only when it confirms and returns whether it did; it records the group
    // id, the erpAllowed flag and the mode it was asked with.
    Windows().SelectContactors = [&](TSmsRec2& recs, int groupId, bool erpAllowed, int mode) {
        asked << groupId << int(erpAllowed) << mode;
        if (confirm) recs = answer;
        return confirm;
    };
    frame.SetReceivers("张三", "13900000001");
    Button("btnSelect").click();
    // The frame asks for group 0 with erpAllowed set and mode 0.
    EXPECT_EQ(asked, (QList<int>{0, 1, 0}));
    EXPECT_EQ(DataRows(Grid()),
              (Rows{{"1", "张三", "13900000001"}, {"2", "李四", "13900000002"}, {"3", "", ""}}));
    EXPECT_TRUE(frame.Modified());

    frame.SetReceivers("张三", "13900000001");
    // A cancelled picker leaves the three rows and the clear flag.
    confirm = false;
    Button("btnSelect").click();
    EXPECT_EQ(Grid().RowCount(), 3);
    EXPECT_FALSE(frame.Modified());

    // Without a slot the button changes nothing.
    Windows().SelectContactors = nullptr;
    Button("btnSelect").click();
    EXPECT_EQ(Grid().RowCount(), 3);
}

TEST_F(ReceiverFrame, DeleteButtonSetsTheFlagOnlyWhenARowWent) {
    frame.SetReceivers("a,b", "13900000001,13900000002");
    // Row 3 is the entry row below a and b; deleting there removes nothing and leaves the flag
    // clear.
    Grid().MoveTo(2, 3);  // the entry row
    Button("btnDelete").click();
    EXPECT_EQ(Grid().RowCount(), 4);
    EXPECT_FALSE(frame.Modified());
    Grid().MoveTo(1, 1);
    Button("btnDelete").click();
    EXPECT_EQ(DataRows(Grid()), (Rows{{"1", "b", "13900000002"}, {"2", "", ""}}));
    EXPECT_TRUE(frame.Modified());
    // The focus goes back to the grid or to its editor.
    EXPECT_TRUE(frame.Grid().hasFocus() || frame.Grid().isAncestorOf(QApplication::focusWidget()));
}

TEST_F(ReceiverFrame, TypingIntoTheMobileColumn) {
    // Both pastes read this clipboard text.
    QApplication::clipboard()->setText(QStringLiteral("5"));
    struct Case {
        QString Text;
        std::function<void(QLineEdit&)> Act;
        QString After;
        bool Modified;
    };
    // Each route below brings text into the editor in its own way; all must meet the same rule as
    // KeyPress.
    const auto keys = [](const char* text) {
        return [text](QLineEdit& editor) { QTest::keyClicks(&editor, QString::fromLatin1(text)); };
    };
    const auto paste = [](QLineEdit& editor) {
        QTest::keyClick(&editor, Qt::Key_V, Qt::ControlModifier);
    };
    // Opens the editor's own context menu and triggers its paste action, found by object name.
    const auto menuPaste = [](QLineEdit& editor) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                editor.mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(&editor, &event);
        auto* menu = editor.findChild<QMenu*>();
        ASSERT_NE(menu, nullptr);
        auto* action = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
        ASSERT_NE(action, nullptr);
        action->trigger();
        menu->close();
    };
    // Commits "5a," in one input method event; the letter is dropped, the digit and comma kept.
    const auto inputMethod = [](QLineEdit& editor) {
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("5a,"));
        QApplication::sendEvent(&editor, &commit);
    };
    const auto drop = [](QLineEdit& editor) {
        QMimeData data;
        data.setText(QStringLiteral("7"));
        const QPoint atEnd(editor.width() - 1, 2);  // drops go where they land
        QDragEnterEvent enter(atEnd, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&editor, &enter);
        QDropEvent event(atEnd, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&editor, &event);
    };
    // Each case starts from Text in the mobile cell of row 1, edits it and checks the cell and the
    // flag. A route rejected on the complete number leaves the flag clear.
    const Case cases[] = {
        {"13900000001", keys("2"), "139000000012", true},
        // The rule sees the text typed so far.
        {"", keys("13900000001,"), "13900000001", true},
        {"13900000001", keys(","), "13900000001", false},
        {"13900000001", paste, "13900000001", false},
        {"13900000001", menuPaste, "13900000001", false},
        {"13900000001", drop, "13900000001", false},
        {"1390", keys("a"), "1390", false},
        {"1390", keys(","), "1390,", true},
        {"1390", paste, "13905", true},
        {"1390", menuPaste, "13905", true},
        {"1390", inputMethod, "13905,", true},
        {"1390", drop, "13907", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.Text + " -> " + c.After).toStdString());
        frame.SetReceivers("", c.Text);
        QLineEdit& editor = EditCell(2, 1);
        c.Act(editor);
        QApplication::processEvents();
        EXPECT_EQ(Grid().Cells(2, 1), c.After);
        EXPECT_EQ(frame.Modified(), c.Modified);
    }
}

TEST_F(ReceiverFrame, EnterAndNamesInTheGrid) {
    frame.SetReceivers("", "1390000000");
    // The frame swallows the EAbort of an incomplete number: no message box, and the cursor stays.
    QTest::keyClick(&EditCell(2, 1), Qt::Key_Return);
    EXPECT_EQ(std::pair(Grid().Col(), Grid().Row()), std::pair(2, 1)) << "swallowed, stays";
    EXPECT_EQ(boxes.Count(), 0u);

    frame.SetReceivers("", "");
    QTest::keyClicks(&EditCell(2, 1), QStringLiteral("13900000001"));
    QTest::keyClick(Editor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(std::pair(Grid().Col(), Grid().Row()), std::pair(2, 2));
    EXPECT_EQ(DataRows(Grid()), (Rows{{"1", "", "13900000001"}, {"2", "", ""}}));
    ASSERT_NE(Editor(), nullptr) << "the editor follows to the new row";

    frame.SetReceivers("", "13900000001");
    QTest::keyClick(&EditCell(1, 1), Qt::Key_Return);
    EXPECT_EQ(std::pair(Grid().Col(), Grid().Row()), std::pair(2, 1));
    EXPECT_FALSE(frame.Modified()) << "Enter in the name column";
    // Typing in the name column sets the flag through the cell edit, unlike KeyPress alone.
    QTest::keyClicks(&EditCell(1, 1), QStringLiteral("x"));
    EXPECT_EQ(Grid().Cells(1, 1), "x");
    EXPECT_TRUE(frame.Modified()) << "a renamed receiver is a change";
}

TEST_F(ReceiverFrame, LeavingTheGridCleansUpAndLetsTheFocusGo) {
    QPushButton& outside = Button("btnSelect");
    frame.SetReceivers("a,b", "13900000001,13900000002");
    // Clearing a's mobile and moving the focus to a button runs the clean-up, which drops row a.
    QLineEdit& editor = EditCell(2, 1);
    editor.selectAll();
    QTest::keyClick(&editor, Qt::Key_Backspace);
    outside.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), &outside) << "the clean-up keeps the focus away";
    EXPECT_EQ(DataRows(Grid()), (Rows{{"1", "b", "13900000002"}, {"2", "", ""}}));
}

}  // namespace
}  // namespace yb
