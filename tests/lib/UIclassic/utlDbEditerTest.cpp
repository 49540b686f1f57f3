/*
 * Exercises the grid's in-place data editor: a lookup-list column that shows one field of another
 * dataset and writes its key, a read-only column, list lookups that fail without throwing, pick
 * lists read anew on each drop-down, an editor with no grid, and typed-key rules in a stand-alone
 * editor. StaffForm shows a grid over a two-record staff dataset whose Unit column looks up the
 * units dataset by Code and shows Title. A test must call Edit to open the editor on that column
 * before inspecting it. RecordChangedEvent appends each reported column list to changes, so an
 * empty changes means nothing was written.
 */
#include "lib/UIclassic/utlDbEditer.h"

#include "lib/UIclassic/utlSMSGrid.h"

#include "DbGridTestSupport.h"

#include <QApplication>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

// Staff with a unit code, the units as the lookup dataset of the code column.
struct StaffForm {
    QWidget form;
    TClientDataSet ds;
    // Brace-initialised from &ds, so ds must stay declared above it.
    TDataSource source{&ds};
    TClientDataSet units;
    TDataSource unitSource{&units};
    // Parented to form, so Qt deletes the grid with the form; the raw pointer is never deleted
    // here.
    TSMSDbGrid* grid = new TSMSDbGrid(&form);
    std::vector<std::vector<TgaColumn*>> changes;

    StaffForm() {
        // The cursor starts on the first record, whose unit is 20, so the opened editor shows the
        // title of code 20.
        ds.SetData(test::PacketOf({{u"Name"_s, ftString, 10}, {u"Unit"_s, ftInteger, 0}},
                                  {{u"张"_s, 20}, {u"李"_s, 10}}));
        // The drop-down lists these titles in this order, so code 20 is row 1 and code 10 is row
        // 0.
        units.SetData(test::PacketOf({{u"Code"_s, ftInteger, 0}, {u"Title"_s, ftString, 10}},
                                     {{10, u"财务"_s}, {20, u"销售"_s}, {30, u"仓库"_s}}));
        grid->SetOptions(test::kCommon | dgEditing);
        grid->Columns().Add().SetFieldName(u"Name"_s);
        TgaColumn& unit = grid->Columns().Add();
        unit.SetFieldName(u"Unit"_s);
        unit.SetButtonStyle(gcbsLookupList);
        // Two rows although there are three units, so the list's height follows this setting, not
        // the item count.
        unit.SetDropDownRows(2);
        grid->RecordChangedEvent = [this](TgaCustomDBGrid&, TgaDbGridColumnList& list) {
            changes.push_back(test::ColumnsOf(list));
        };
        grid->resize(400, 300);
        form.resize(420, 320);
        form.show();
        // Shown and activated before binding so that focus and key clicks reach the grid.
        QApplication::setActiveWindow(&form);
        grid->SetDataSource(&source);
        unit.SetLookupSource(&unitSource, u"Code"_s, u"Title"_s);
        grid->setFocus();
        // Lets the show, activation and focus settle before the first key is sent.
        QCoreApplication::processEvents();
    }
    TgaColumn& Unit() const { return grid->Columns()[1]; }
    // Opens the editor on the unit cell.
    TgaDBGridInplaceEdit* Edit() {
        // Column 1 is Unit, so F2 opens the editor on the unit cell; findChild yields null when no
        // editor exists, which every caller asserts against.
        grid->SetSelectedIndex(1);
        QTest::keyClick(grid, Qt::Key_F2);
        return grid->findChild<TgaDBGridInplaceEdit*>();
    }
};

// Collects item texts in row order; an empty list gives an empty QStringList.
QStringList itemTexts(const QListWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

TEST(DbEditor, ALookupListShowsTheListFieldAndWritesTheKey) {
    StaffForm f;
    TgaDBGridInplaceEdit* editor = f.Edit();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(f.grid->EditorMode());
    EXPECT_EQ(editor->text(), u"销售"_s);
    EXPECT_TRUE(editor->UseLookupList());
    editor->DropDown();
    ASSERT_TRUE(editor->ListVisible());
    QListWidget* list = editor->ActiveList();
    ASSERT_EQ(list, editor->DataList());
    EXPECT_EQ(itemTexts(*list), (QStringList{u"财务"_s, u"销售"_s, u"仓库"_s}));
    EXPECT_EQ(list->currentRow(), 1) << "the field's key is found in the list";
    // Two rows plus a 4-pixel margin: with 18-pixel rows the list is 40 pixels tall.
    EXPECT_EQ(list->height(), 2 * list->sizeHintForRow(0) + 4);

    // Esc closes the list and writes nothing.
    list->setCurrentRow(2);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_EQ(f.ds.FieldByName(u"Unit").AsInteger(), 20);
    EXPECT_TRUE(f.changes.empty());

    // Created after Esc, so it counts only the text changes the Return choice causes.
    QSignalSpy changed(editor, &QLineEdit::textChanged);
    editor->DropDown();
    list->setCurrentRow(0);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_EQ(f.ds.FieldByName(u"Unit").AsInteger(), 10);
    EXPECT_EQ(editor->Value(), QVariant(10));
    EXPECT_EQ(editor->text(), u"财务"_s);
    EXPECT_GE(changed.count(), 1);
    ASSERT_FALSE(f.changes.empty());
    EXPECT_EQ(f.changes.back(), std::vector<TgaColumn*>{&f.Unit()});
    EXPECT_EQ(editor->ListSource(), nullptr) << "the view clears the list after the choice";

    // Leaving the row keeps the chosen key: the editor has nothing else to write back.
    QTest::keyClick(f.grid, Qt::Key_Down);
    // Down left record 1; First returns to it to read what was stored.
    f.ds.First();
    EXPECT_EQ(f.ds.FieldByName(u"Unit").AsInteger(), 10);
    EXPECT_EQ(f.ds.State(), dsBrowse);
}

TEST(DbEditor, AReadOnlyColumnNeverDropsDown) {
    StaffForm f;
    TgaDBGridInplaceEdit* editor = f.Edit();
    ASSERT_NE(editor, nullptr);
    // Made read-only after the editor opened; UpdateContents makes the open editor read the
    // column's new state before the checks.
    f.Unit().SetReadOnly(true);
    editor->UpdateContents();
    EXPECT_FALSE(editor->CanModify());
    editor->DropDown();
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_EQ(f.ds.State(), dsBrowse) << "asking never starts an edit";
}

TEST(DbEditor, LocatingInTheListFailsSoftly) {
    StaffForm f;
    TgaDBGridInplaceEdit* editor = f.Edit();
    ASSERT_NE(editor, nullptr);
    // Links the editor to the units directly; a found key moves the units cursor, as the Title
    // read afterwards shows.
    editor->SetLookupList(&f.unitSource, u"Code"_s, u"Title"_s);
    EXPECT_TRUE(editor->LocateInList(30));
    EXPECT_EQ(f.units.FieldByName(u"Title").AsString(), u"仓库"_s);
    // An absent key, a null key, an unknown key field and a closed dataset each return false
    // rather than throw.
    EXPECT_FALSE(editor->LocateInList(99));
    EXPECT_FALSE(editor->LocateInList(VarNull()));
    editor->SetLookupList(&f.unitSource, u"NoSuchField"_s, u"Title"_s);
    EXPECT_FALSE(editor->LocateInList(10));
    f.units.Close();
    EXPECT_FALSE(editor->LocateInList(10));

    // A freed source leaves both links.
    auto source = std::make_unique<TDataSource>(&f.ds);
    editor->SetLookupList(source.get(), u"Code"_s, u"Title"_s);
    TgaDBGridInplaceEdit alone;
    alone.SetDataSource(source.get());
    // Destroying the source clears the editor's list link and the stand-alone editor's data link,
    // so a later locate finds nothing.
    source.reset();
    EXPECT_EQ(editor->ListSource(), nullptr);
    EXPECT_EQ(alone.DataSource(), nullptr);
    EXPECT_FALSE(editor->LocateInList(10));
}

TEST(DbEditor, DoubleClickOnAPickListCellSelectsItsText) {
    StaffForm f;
    // Null source and empty names drop the lookup, so the column falls back to its pick list.
    f.Unit().SetLookupSource(nullptr, QString(), QString());
    f.Unit().SetPickList({u"10"_s, u"20"_s, u"30"_s});
    TgaDBGridInplaceEdit* editor = f.Edit();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->ActiveList(), editor->PickList());
    EXPECT_FALSE(editor->UseLookupList());
    QTest::mouseDClick(editor, Qt::LeftButton, {}, QPoint(5, editor->height() / 2));
    // The current value 20 stays; the double click selects the whole text rather than stepping to
    // 30.
    EXPECT_EQ(editor->text(), u"20"_s) << "no step to the next item";
    EXPECT_EQ(editor->selectedText(), u"20"_s);
}

TEST(DbEditor, EachDropDownListsTheColumnsPickListOfTheMoment) {
    StaffForm f;
    f.Unit().SetLookupSource(nullptr, QString(), QString());
    f.Unit().SetPickList({u"10"_s, u"20"_s});
    TgaDBGridInplaceEdit* editor = f.Edit();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->ActiveList(), editor->PickList());
    editor->DropDown();
    ASSERT_TRUE(editor->ListVisible());
    EXPECT_EQ(itemTexts(*editor->ActiveList()), (QStringList{u"10"_s, u"20"_s}));
    editor->CloseUp(false);
    // The editor stays on the cell while the list is replaced.
    f.Unit().SetPickList({u"30"_s, u"40"_s, u"50"_s});
    editor->DropDown();
    ASSERT_TRUE(editor->ListVisible());
    EXPECT_EQ(itemTexts(*editor->ActiveList()), (QStringList{u"30"_s, u"40"_s, u"50"_s}));
}

TEST(DbEditor, WithoutAGridTheViewAnswersNeutrally) {
    TgaDBGridInplaceEdit editor;
    // With no grid every answer of the view is a neutral default: no field, empty pick list, not
    // read-only, zero rows.
    auto* view = dynamic_cast<IgaCustomDbGridView*>(editor.GetView().get());
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(editor.IsAttached());
    EXPECT_EQ(view->Field(), nullptr);
    EXPECT_TRUE(view->PickList().isEmpty());
    EXPECT_FALSE(view->ReadOnly());
    EXPECT_EQ(view->DropDownRows(), 0);
    EXPECT_FALSE(editor.CanModify()) << "no data source: nothing to modify";
}

TEST(DbEditor, StandAloneKeyRules) {
    TClientDataSet ds;
    ds.SetData(test::PacketOf({{u"Amount"_s, ftInteger, 0}}, {{12}}));
    TDataSource source(&ds);
    QWidget form;
    // No grid here: the editor is bound directly to the source and field.
    auto* editor = new TgaDBGridInplaceEdit(&form);
    editor->SetDataSource(&source);
    editor->SetDataField(u"Amount"_s);
    EXPECT_EQ(editor->text(), u"12"_s);
    form.show();
    QApplication::setActiveWindow(&form);
    editor->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor->CanModify());
    EXPECT_FALSE(editor->isReadOnly());
    editor->setCursorPosition(2);

    // Characters the field refuses, and a decimal point in an integer field, go nowhere.
    QTest::keyClicks(editor, u"a."_s);
    // Neither key was accepted, so the text is unchanged and the dataset stays in browse.
    EXPECT_EQ(editor->text(), u"12"_s);
    EXPECT_EQ(ds.State(), dsBrowse);
    editor->setCursorPosition(0);
    // The caret goes to 0 first because a sign is accepted only in front of the digits.
    QTest::keyClicks(editor, u"-"_s);
    EXPECT_EQ(editor->text(), u"-12"_s);
    EXPECT_EQ(ds.State(), dsEdit) << "a typed character starts the edit";
    QTest::keyClicks(editor, u"+"_s);
    EXPECT_EQ(editor->text(), u"-12"_s) << "one sign only";
    // A keyboard's Delete carries "\x7f", which the integer field would refuse as a character.
    QKeyEvent pressDelete(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, u"\x7f"_s);
    // Sent directly so the event carries "\x7f"; with the caret at 1 it removes the 1 of "-12",
    // giving "-2".
    QApplication::sendEvent(editor, &pressDelete);
    EXPECT_EQ(editor->text(), u"-2"_s) << "Delete deletes";
    // The caret is at 1 again, so typing 1 gives "-12" before Esc.
    QTest::keyClicks(editor, u"1"_s);

    // Esc shows the field again, all selected.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(editor->text(), u"12"_s);
    EXPECT_EQ(editor->selectedText(), u"12"_s);
    // Esc left the dataset in edit; Cancel ends it before the read-only check.
    ds.Cancel();

    // Read-only data link: the editor is read-only when it gets the focus.
    TgaDBGridInplaceEdit other(&form);
    other.SetDataSource(&source);
    other.SetDataField(u"Amount"_s);
    // Set after the second editor was bound, so CanModify reads the dataset's flag at the time of
    // asking.
    ds.SetReadOnly(true);
    EXPECT_FALSE(other.CanModify());
}

}  // namespace
}  // namespace yb
