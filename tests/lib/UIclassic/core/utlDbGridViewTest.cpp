/*
 * Exercises TgaCustomDbGridView and its controller over a TClientDataSet, with a host and a column
 * written for these tests. Fixture builds the dataset, data source, host, view and bookmark list
 * in member order and creates the Id and Count controller fields. It then loads a packet of
 * integer rows, and only after that links the source and activates the selection. Tests cover
 * paging and the scroll bar, sorting, editing, filters, search, calculated values, value readers,
 * the bookmark list of selected rows and the TgaDataSelection mark list. They also cover loads
 * done in slices, which must end where a load done at once ends.
 */
#include "lib/UIclassic/core/utlDbGridView.h"

#include "lib/UIclassic/core/utlDbConsts.h"
#include "platform/data/DBClient.h"
#include "platform/win/Variants.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

// Builds a data packet from field definitions and rows with TDataPacketWriter, ready for
// TClientDataSet::SetData.
QVariant packetOf(const TFieldDefList& defs, const std::vector<std::vector<QVariant>>& rows) {
    TDataPacketWriter writer(defs);
    for (const auto& row : rows)
        writer.AddRow(std::span<const QVariant>(row));
    return writer.Finish();
}

// Id 0..n-1 and Count given per record.
QVariant idsPacket(int n, const std::vector<int>& counts = {}) {
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < n; ++i) {
        // Without a given count, a record's Count equals its Id, as the paging tests rely on.
        const int count =
            i < static_cast<int>(counts.size()) ? counts[static_cast<std::size_t>(i)] : i;
        rows.push_back({i, count});
    }
    return packetOf({{u"Id"_s, ftInteger, 0}, {u"Count"_s, ftInteger, 0}}, rows);
}

// The grid's side, as the view and the selected rows see it.
class Host : public IgaDbGridHost {
public:
    // The view reads these for its ReadOnly and Editing answers; the append test sets them.
    bool readOnly = false;
    bool editing = false;
    // Counters of the calls the view makes into the host, checked by the tests.
    int selectionClears = 0;
    int rowRecounts = 0;
    int currentRowRepaints = 0;
    int posts = 0;
    // Holds whatever data source the view links and gives it back on request.
    TDataSource* linkSource = nullptr;
    // The last values the view set; in the few-records test, where the bar is hidden, it keeps its
    // default values.
    TgaScrollBarValues bar;
    bool hasBar = true;
    // Each LinkActive call in order, so a test can read the last one.
    std::vector<bool> linkActive;

    bool ReadOnly() override { return readOnly; }
    bool Editing() override { return editing; }
    void ClearSelection() override { ++selectionClears; }
    void PostEditor() override { ++posts; }
    void RowsChanged() override { ++rowRecounts; }
    void InvalidateGrid() override {}
    void InvalidateCurrentRow() override { ++currentRowRepaints; }
    void LinkActive(bool active) override { linkActive.push_back(active); }
    void LayoutChanged(bool) override {}
    void RecordChanged(TField*) override {}
    TDataSource* LinkDataSource() override { return linkSource; }
    void SetLinkDataSource(TDataSource* source) override { linkSource = source; }
    bool HasScrollBar() override { return hasBar; }
    TgaScrollBarValues ScrollBar() override { return bar; }
    void SetScrollBar(const TgaScrollBarValues& values) override { bar = values; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
};

// A column over one controller field.
class Column : public IgaColumn {
public:
    // Links the field to this column through SetView. Tests undo the link with SetView(nullptr)
    // before the column goes out of scope.
    explicit Column(TtlDbField& field, bool lookup = false) : field_(&field), lookup_(lookup) {
        field.SetView(this);
    }
    // Shows the field's text unchanged, so text order and value order differ only in how numbers
    // sort as text.
    QString GetDisplayText(const QString& text, IgaValueReader&) override { return text; }
    TtlDbField* GetDataControllerField() override { return field_; }
    bool IsLookup() override { return lookup_; }

private:
    TtlDbField* field_;
    bool lookup_;
};

// The view takes the host, and the bookmark list takes both, so the members are declared in the
// order they depend on each other.
struct Fixture {
    TClientDataSet ds;
    TDataSource source{&ds};
    Host host;
    TgaCustomDbGridView view{host};
    TgaBookmarkList selected{host, view};
    TtlDbField& id;
    TtlDbField& count;

    explicit Fixture(const QVariant& packet, int visible = 10)
        : id(view.Controller().CreateField()), count(view.Controller().CreateField()) {
        id.SetFieldName(u"Id"_s);
        count.SetFieldName(u"Count"_s);
        ds.SetData(packet);
        view.SetVisibleCount(visible);
        view.Controller().SetDataSource(&source);
        selected.Activate(true);
    }
    // Id of the focused record, as the view reads it.
    int Id() { return VarToInt(view.Value(id)); }
    // Count of the record shown at a row, found through the controller's row-to-record map.
    int CountAtRow(int row) {
        return VarToInt(
            view.Controller().GetValue(view.Controller().GetRowRecordIndex(row), count));
    }
};

// ---------------------------------------------------------------------------------------
// Paging

TEST(DbGridView, PagesTheRowsAndSetsTheBar) {
    Fixture f(idsPacket(100));
    // Last on 100 records in 10 rows puts record 99 on row 9 of a page starting at 90;
    // CurrentNumber and RecNo count from 1.
    f.view.Last();
    EXPECT_EQ(f.view.TopIndex(), 90);
    EXPECT_EQ(f.view.CurrentRow(), 9);
    EXPECT_EQ(f.view.CurrentNumber(), 100);
    EXPECT_EQ(f.host.bar, (TgaScrollBarValues{1, 100, 10, 100}));
    EXPECT_EQ(f.ds.RecNo(), 100);

    // A taller grid at the end of the list: the focused record stays the current row.
    f.view.SetVisibleCount(20);
    // With 20 rows at the end of the list, the top is 100 - 20 = 80 and record 99 sits on row 19.
    EXPECT_EQ(f.view.TopIndex(), 80);
    EXPECT_EQ(f.view.CurrentRow(), 19);
    EXPECT_EQ(f.view.CurrentRecord(), 99);
    EXPECT_EQ(f.Id(), 99);

    f.view.SetVisibleCount(10);
    f.view.First();
    EXPECT_EQ(f.view.TopIndex(), 0);
    // Number 37 is record 36, below the first page, so the page scrolls just enough: the top
    // becomes 36 - 9 = 27 and the record sits on the last row.
    f.view.GoToNumber(37);
    EXPECT_EQ(f.view.TopIndex(), 27);
    EXPECT_EQ(f.view.CurrentRow(), 9);
    EXPECT_EQ(f.Id(), 36);
    EXPECT_EQ(f.ds.RecNo(), 37);

    // Moves past either end stop at the first or the last record.
    f.view.MoveBy(-1000);
    EXPECT_EQ(f.view.CurrentRecord(), 0);
    EXPECT_EQ(f.view.TopIndex(), 0);
    f.view.MoveBy(1000);
    EXPECT_EQ(f.view.CurrentRecord(), 99);
    EXPECT_EQ(f.view.ShownRows(), 10);
}

TEST(DbGridView, APageMadeOnTheLastRecordFillsWhenMoreRowsFit) {
    // The grid had room for one row while its records were loaded onto the last one.
    struct Case {
        int Records;
        int ExpectedTop;
    };
    for (const Case c : {Case{3, 0}, Case{10, 0}, Case{11, 1}, Case{100, 90}}) {
        Fixture f(idsPacket(c.Records), 1);
        f.view.Last();
        // With one visible row, Last puts the top on the last record.
        ASSERT_EQ(f.view.TopIndex(), c.Records - 1) << c.Records;
        f.view.SetVisibleCount(10);
        // Ten rows then pull the top back to max(0, Records - 10): 3 and 10 give 0, 11 gives 1 and
        // 100 gives 90.
        EXPECT_EQ(f.view.TopIndex(), c.ExpectedTop) << c.Records;
        EXPECT_EQ(f.view.CurrentRow(), c.Records - 1 - c.ExpectedTop) << c.Records;
        EXPECT_EQ(f.view.CurrentRecord(), c.Records - 1) << c.Records;
        EXPECT_EQ(f.view.ShownRows(), std::min(c.Records, 10)) << c.Records;
    }
}

TEST(DbGridView, FewOrNoRecords) {
    Fixture six(idsPacket(6));
    six.view.Last();
    // Six records fit in ten rows, so there is no scrolling and the top stays at 0.
    EXPECT_EQ(six.view.TopIndex(), 0);
    EXPECT_EQ(six.view.CurrentRow(), 5);
    EXPECT_EQ(six.view.ShownRows(), 6);
    EXPECT_EQ(six.host.bar, TgaScrollBarValues{}) << "the bar is hidden";

    Fixture none(idsPacket(0));
    // An empty dataset still reports number 1, record -1 and one shown row.
    EXPECT_EQ(none.view.CurrentNumber(), 1);
    EXPECT_EQ(none.view.CurrentRecord(), -1);
    EXPECT_EQ(none.view.DisplayText(none.id), u""_s);
    EXPECT_TRUE(VarIsNull(none.view.Value(none.id)));
    EXPECT_EQ(none.view.ShownRows(), 1);
    // Each move on an empty dataset does nothing.
    none.view.First();
    none.view.Last();
    none.view.Next();
    none.view.Prior();
    none.view.MoveBy(5);
    none.view.GoToNumber(3);
    EXPECT_EQ(none.view.CurrentRecord(), -1);
    EXPECT_EQ(none.ds.State(), dsBrowse) << "no move appends";
    EXPECT_EQ(none.view.Controller().RowCount(), 0);
}

TEST(DbGridView, SortsThroughTheControllerAndMovesInRowOrder) {
    // Counts 5, 9, 5, 2 and 7 for Ids 0 to 4.
    Fixture f(idsPacket(5, {5, 9, 5, 2, 7}));
    Column countColumn(f.count);
    f.view.Controller().ClearSorting();
    // Direction 2 gives a descending order here: 9 (Id 1), 7 (Id 4), 5 (Id 0), 5 (Id 2), 2 (Id 3).
    // Equal counts keep record order.
    f.view.Controller().SortColumn(countColumn, 2);
    const std::vector<int> descending = {9, 7, 5, 5, 2};
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(f.CountAtRow(r), descending[static_cast<std::size_t>(r)]) << r;
    EXPECT_EQ(f.view.Controller().GetRowRecordIndex(2), 0) << "record 0 before record 2";
    EXPECT_EQ(f.view.Controller().GetRowRecordIndex(3), 2);

    f.view.First();
    EXPECT_EQ(f.Id(), 1);
    f.view.Next();
    EXPECT_EQ(f.ds.RecNo(), 5) << "the second row is the record of Count 7";
    // One ClearSelection reached the host during these moves.
    EXPECT_EQ(f.host.selectionClears, 1);

    // Ascending order: 2 (Id 3), 5 (Id 0), 5 (Id 2), 7 (Id 4), 9 (Id 1). Record 4 moves from row 1
    // to row 3.
    f.view.SortByColumn(countColumn, true);
    const std::vector<int> ascending = {2, 5, 5, 7, 9};
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(f.CountAtRow(r), ascending[static_cast<std::size_t>(r)]) << r;
    EXPECT_EQ(f.view.Controller().GetRowRecordIndex(1), 0);
    EXPECT_EQ(f.view.Controller().GetRowRecordIndex(2), 2);
    EXPECT_EQ(f.Id(), 4) << "the current row follows the focused record to its new row";
    f.view.SortByColumn(countColumn, true);
    EXPECT_EQ(f.CountAtRow(0), 9) << "ascending turns descending";

    // A value reader at a row reads that row, whatever the current one.
    auto reader = f.view.Controller().GetValueReader(4);
    QVariant value;
    reader->GetValue(&f.count, value);
    // Row 4 in descending order holds Count 2.
    EXPECT_EQ(VarToInt(value), 2);
    EXPECT_EQ(f.view.Controller().GetRecordCount(), 5);
}

TEST(DbGridView, SilentAbortKeepsEverythingInPlace) {
    Fixture f(idsPacket(5));
    f.view.GoToNumber(2);
    // Every scroll is cancelled by a silent EAbort, which must propagate and leave the row, the
    // controller's focus and RecNo untouched.
    f.ds.BeforeScroll = [](TDataSet&) { throw EAbort(); };
    const auto unchanged = [&f] {
        EXPECT_EQ(f.view.CurrentRow(), 1);
        EXPECT_EQ(f.view.Controller().FocusedRowIndex(), 1);
        EXPECT_EQ(f.ds.RecNo(), 2);
    };
    EXPECT_THROW(f.view.Next(), EAbort);
    unchanged();
    EXPECT_THROW(f.view.GoToNumber(4), EAbort);
    unchanged();
    EXPECT_THROW(f.view.Controller().FocusRecord(3), EAbort);
    unchanged();
}

TEST(DbGridView, NextOnTheLastRowAppendsOnlyInAnEditingGrid) {
    struct Case {
        const char* name;
        bool readOnly;
        bool editing;
        bool appends;
    };
    // Only an editing grid that is not read-only appends a record when Next runs past the last
    // row.
    const Case cases[] = {
        {"signature list settings", false, false, false},
        {"dgEditing", false, true, true},
        {"read-only with dgEditing", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(idsPacket(3));
        f.host.readOnly = c.readOnly;
        f.host.editing = c.editing;
        f.view.Last();
        f.view.Next();
        if (c.appends) {
            // The append leaves the dataset in insert mode with a fourth row focused.
            EXPECT_EQ(f.ds.State(), dsInsert);
            EXPECT_EQ(f.view.Controller().RowCount(), 4);
            EXPECT_EQ(f.view.Controller().FocusedRowIndex(), 3) << "the new record is the last row";
            EXPECT_EQ(f.view.CurrentRow(), 3);
        } else {
            EXPECT_EQ(f.ds.State(), dsBrowse);
            EXPECT_EQ(f.view.CurrentRecord(), 2);
            EXPECT_EQ(f.view.Controller().RowCount(), 3);
        }
    }
}

TEST(DbGridView, LookupColumnsSortByTextAndKeepTheirTexts) {
    Fixture f(idsPacket(3));
    TgaDbGridController& c = f.view.Controller();
    EXPECT_FALSE(c.SortByDisplayText(f.id)) << "a field without column: the base answer";
    EXPECT_FALSE(c.KeepDisplayTextsOverride(f.id));
    // With a plain column the base answers stay; a lookup column sorts by its display texts and
    // keeps them.
    Column plain(f.id);
    Column lookup(f.count, true);
    EXPECT_FALSE(c.SortByDisplayText(f.id));
    EXPECT_FALSE(c.KeepDisplayTextsOverride(f.id));
    EXPECT_TRUE(c.SortByDisplayText(f.count));
    EXPECT_TRUE(c.KeepDisplayTextsOverride(f.count));
    // Unlinked before the columns go out of scope.
    f.count.SetView(nullptr);
    f.id.SetView(nullptr);
}

// Counts 10, 9 and 100: by value 9, 10, 100; by display text "10", "100", "9".
TEST(DbGridView, DisplayTextSortOptionSortsColumnsByTheirTexts) {
    enum ColumnKind { none, plain, lookup };
    struct Case {
        bool option;
        ColumnKind column;
        bool byText;
    };
    const Case cases[] = {
        {false, none, false}, {true, none, false},   {false, plain, false},
        {true, plain, true},  {false, lookup, true}, {true, lookup, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.option << " " << c.column);
        Fixture f(idsPacket(3, {10, 9, 100}));
        TgaDbGridController& controller = f.view.Controller();
        // dcoDisplayTextSort makes a plain column sort by its text. A lookup column sorts by text
        // regardless, and a field without a column never does.
        controller.SetOptions(c.option ? dcoDisplayTextSort : 0);
        std::optional<Column> column;
        if (c.column != none) column.emplace(f.count, c.column == lookup);
        EXPECT_EQ(controller.SortByDisplayText(f.count), c.byText);
        // 1 sorts ascending here.
        controller.ChangeSorting(&f.count, 1);
        const std::vector<int> sorted = {f.CountAtRow(0), f.CountAtRow(1), f.CountAtRow(2)};
        const std::vector<int> expected =
            c.byText ? std::vector<int>{10, 100, 9} : std::vector<int>{9, 10, 100};
        EXPECT_EQ(sorted, expected);
        f.count.SetView(nullptr);
    }
}

// A column's filter values are listed in the order of their display texts.
TEST(DbGridView, FilterValueListsOfColumnsFollowTheirTexts) {
    for (const bool withColumn : {false, true}) {
        SCOPED_TRACE(withColumn);
        Fixture f(idsPacket(3, {10, 9, 100}));
        std::optional<Column> column;
        if (withColumn) column.emplace(f.count);
        // The controller's criteria must be a TtlDataFilterCriteria; otherwise the dynamic_cast on
        // a reference throws std::bad_cast.
        auto& criteria =
            dynamic_cast<TtlDataFilterCriteria&>(*f.view.Controller().FilterCriteria());
        const auto list = criteria.CreateDataValueList();
        list->Load(f.count.ItemIndex());
        QStringList values;
        // Values start at index 2; the first two entries are left out of the comparison.
        for (int i = 2; i < list->Count(); ++i)
            values << list->Items(i).DisplayText;
        // With a column, the texts sort as strings ("10", "100", "9"); without one, the numeric
        // order stays.
        EXPECT_EQ(values, withColumn ? QStringList({u"10"_s, u"100"_s, u"9"_s})
                                     : QStringList({u"9"_s, u"10"_s, u"100"_s}));
        f.count.SetView(nullptr);
    }
}

TEST(DbGridView, ControllerOffersItsIncrementalSearch) {
    Fixture f(idsPacket(3, {7, 8, 9}));
    IgaDbGridController& c = f.view.Controller();
    IgaDataControllerSearch* search = c.GetSearch();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search, f.view.Controller().SearchIntf());
    const int item = f.count.ItemIndex();
    // Locate finds the record whose Count text is "9" and focuses its row, row 2.
    EXPECT_TRUE(search->Locate(item, u"9"_s));
    EXPECT_EQ(f.view.Controller().FocusedRowIndex(), 2);
}

TEST(DbGridView, GridFilterForwardsToTheControllerCriteria) {
    Fixture f(idsPacket(4, {7, 8, 9, 8}));
    Column countColumn(f.count);
    IgaDbGridController& c = f.view.Controller();
    IgaGridFilter& filter = *c.GetFilter();
    filter.SetActive(true);
    EXPECT_TRUE(filter.Active());
    filter.BeginUpdate();
    filter.AddCondition(countColumn, foEqual, 8);
    EXPECT_EQ(f.view.Controller().RowCount(), 4) << "applied at the end of the update";
    filter.EndUpdate();
    // Two of the four records have Count 8.
    EXPECT_EQ(f.view.Controller().RowCount(), 2);
    // Clear removes the condition, and all four rows return.
    filter.Clear();
    EXPECT_EQ(f.view.Controller().RowCount(), 4);
    EXPECT_EQ(c.GetCalculator(), f.view.Controller().ExpressionCalculator());
    EXPECT_NE(c.GetCalculator(), nullptr);
    f.count.SetView(nullptr);
}

// Count = Id * 10 computed while a record is edited: the field entered last decides what
// the edit recomputes when the row is left.
TEST(DbGridView, LeavingAnEditedRowRecomputesItsCalculatedValues) {
    struct Case {
        bool loadTime;
        const char16_t* definition;
        const char* noted;
        int count;
    };
    const Case cases[] = {
        {false, u"Count = Id * 10", "Id", 50},
        {false, u"Count = Id * 10", "Count", 1},  // Count is no source: nothing recomputed
        {false, u"Count : Count = Id * 10", "Id", 1},
        {true, u"Count = Id * 10", "Count", 50},  // load-time values follow every edit
    };
    for (const Case& c : cases) {
        Fixture f(idsPacket(3));
        // The definition goes into the load-time list or the edit-time list, as the case says.
        TtlExpressionCalculator& calc = *f.view.Controller().GetCalculator();
        (c.loadTime ? calc.LoadTimeDefinitions() : calc.Definitions())
            .Add(QString::fromUtf16(c.definition));
        f.view.First();
        f.ds.Edit();
        // Count is set to 1 before Id becomes 5, so 50 = 5 * 10 shows a recomputation and 1 shows
        // none.
        f.ds.FieldByName(u"Count").SetAsInteger(1);
        f.ds.FieldByName(u"Id").SetAsInteger(5);
        // Tells the calculator which field was entered last, which decides the edit-time cases.
        calc.NoteChangedField(f.ds.FindField(QString::fromLatin1(c.noted)));
        const int posts = f.host.posts;
        // Leaving the row posts the editor's text and then the record, recomputing as the case
        // allows.
        f.view.MoveBy(1);
        EXPECT_EQ(f.host.posts, posts + 1) << "the editor's text goes in first";
        EXPECT_EQ(f.ds.State(), dsBrowse) << c.noted;
        // Back on record 0 to read what was posted, both from the dataset and through the
        // controller.
        f.ds.First();
        EXPECT_EQ(f.ds.FieldByName(u"Count").AsInteger(), c.count) << c.noted;
        EXPECT_EQ(VarToInt(f.view.Controller().GetValue(0, f.count)), c.count) << c.noted;
    }
}

TEST(DbGridView, ReadersAtARowAndTheirCursor) {
    Fixture f(idsPacket(3, {7, 8, 9}));
    Column countColumn(f.count);
    // Cast to the concrete reader to reach its cursor calls.
    auto reader = std::static_pointer_cast<TgaDataControllerValueReader>(
        f.view.Controller().GetValueReader(0));
    std::vector<int> seen;
    // Walks every row from the first, reading the column's field at each.
    for (reader->GoFirst(); !reader->AtEnd(); reader->GoNext()) {
        auto value = reader->GetValueField(&countColumn);
        seen.push_back(value->AsInteger());
        EXPECT_EQ(std::static_pointer_cast<TgaDataControllerValueField>(value)->Text(),
                  QString::number(value->AsInteger()));
    }
    EXPECT_EQ(seen, (std::vector<int>{7, 8, 9}));
    reader->GoLast();
    EXPECT_EQ(reader->Position(), 2);
    EXPECT_FALSE(reader->AtBegin());

    // The view's reader follows the current row.
    auto current = f.view.ValueReader()->GetValueField(&countColumn);
    // The field fetched before moving reads the new current row: row 1 gives 8 and the last row
    // gives 9.
    f.view.GoToNumber(2);
    EXPECT_EQ(current->AsInteger(), 8);
    f.view.Last();
    EXPECT_EQ(current->AsInteger(), 9);
    f.count.SetView(nullptr);
}

// ---------------------------------------------------------------------------------------
// Selected rows

TEST(BookmarkList, KeepsBookmarkOrderAndTheRecordsBeside) {
    Fixture f(idsPacket(6));
    std::vector<TBookmark> marks;
    // Bookmarks of all six records in record order, to compare against the list.
    for (int i = 0; i < 6; ++i) {
        f.ds.SetRecNo(i + 1);
        marks.push_back(f.ds.GetBookmark());
    }
    // Selected out of order (RecNo 6, 3, 5); the list keeps them in bookmark order, as records 2,
    // 4 and 5.
    for (int recNo : {6, 3, 5}) {
        f.ds.SetRecNo(recNo);
        f.selected.SetCurrentRowSelected(true);
    }
    ASSERT_EQ(f.selected.Count(), 3);
    EXPECT_EQ(f.selected.Items(0), marks[2]);
    EXPECT_EQ(f.selected.Items(1), marks[4]);
    EXPECT_EQ(f.selected.Items(2), marks[5]);
    EXPECT_EQ(f.host.currentRowRepaints, 3);

    // Selecting a selected record and deselecting an unselected one change nothing.
    f.ds.SetRecNo(5);
    f.selected.SetCurrentRowSelected(true);
    f.ds.SetRecNo(2);
    f.selected.SetCurrentRowSelected(false);
    EXPECT_EQ(f.selected.Count(), 3);
    EXPECT_EQ(f.host.currentRowRepaints, 3) << "nothing changed, nothing repainted";

    for (int i = 0; i < 6; ++i) {
        f.ds.SetRecNo(i + 1);
        EXPECT_EQ(f.selected.CurrentRowSelected(), i == 2 || i == 4 || i == 5) << i;
        // Find answers whether the mark is present and puts in index where it is or would go: 0
        // for records up to 2, 1 up to 4, then 2.
        int index = -1;
        EXPECT_EQ(f.selected.Find(marks[static_cast<std::size_t>(i)], index),
                  i == 2 || i == 4 || i == 5);
        EXPECT_EQ(index, i <= 2 ? 0 : (i <= 4 ? 1 : 2)) << i;
    }

    // Delete all: last to first.
    std::vector<int> deleted;
    f.ds.BeforeDelete = [&](TDataSet& ds) { deleted.push_back(ds.FieldByName(u"Id").AsInteger()); };
    // Deletes Ids 5, 4 and 2 in turn, leaving three records, an empty list and controls enabled
    // again.
    f.selected.DeleteAll();
    EXPECT_EQ(deleted, (std::vector<int>{5, 4, 2}));
    EXPECT_EQ(f.selected.Count(), 0);
    EXPECT_EQ(f.ds.RecordCount(), 3);
    EXPECT_FALSE(f.ds.ControlsDisabled());
    EXPECT_EQ(f.view.Controller().RowCount(), 3);
}

TEST(BookmarkList, SelectsTheRecordsWalkedWithControlsDisabled) {
    Fixture f(idsPacket(6));
    // Selecting while walking with controls disabled must still mark the record under the cursor,
    // here records 0, 2 and 4.
    f.ds.DisableControls();
    int i = 0;
    for (f.ds.First(); !f.ds.Eof(); f.ds.Next(), ++i) {
        if (i % 2 == 0) f.selected.SetCurrentRowSelected(true);
    }
    f.ds.EnableControls();
    ASSERT_EQ(f.selected.Count(), 3);
    for (int record : {0, 2, 4})
        EXPECT_TRUE(f.selected.RecordSelected(record)) << record;
    for (int record : {1, 3, 5})
        EXPECT_FALSE(f.selected.RecordSelected(record)) << record;
    // Moving through the view, each even row reads as selected.
    for (int row = 0; row < 6; ++row) {
        f.view.GoToNumber(row + 1);
        EXPECT_EQ(f.selected.CurrentRowSelected(), row % 2 == 0) << row;
    }
}

TEST(BookmarkList, ClosedDatasetEmptiesAndRefuses) {
    Fixture f(idsPacket(3));
    f.selected.SetCurrentRowSelected(true);
    f.ds.Close();
    f.selected.Activate(false);  // the grid does this when its link goes inactive
    // Deactivating empties the list; selecting after that raises with the dataset-closed message.
    EXPECT_EQ(f.selected.Count(), 0);
    try {
        f.selected.SetCurrentRowSelected(true);
        ADD_FAILURE() << "no error";
    } catch (const EgaInvalidGridOperation& e) {
        EXPECT_EQ(e.Message(), SDataSetClosed);
    }
    EXPECT_EQ(f.host.linkActive.back(), false) << "the view passed the deactivation on";
}

// Marks added at the end and in between, an internal (negative) record, a record marked
// twice, marks removed from the ends and the middle, cleared: Contains agrees with the list.
TEST(DataSelection, ContainsAgreesWithTheMarksWhenThereAreMany) {
    TgaDataSelection selection;
    std::vector<int> expected;
    // Checks the count and then, for records -3 to 5002, that Contains agrees with the expected
    // list. The multiset handles a record marked twice.
    const auto check = [&](const char* step) {
        ASSERT_EQ(selection.Count(), static_cast<int>(expected.size())) << step;
        const std::multiset<int> marked(expected.begin(), expected.end());
        for (int record = -3; record < 5003; ++record)
            ASSERT_EQ(selection.Contains(record), marked.count(record) > 0)
                << step << ", record " << record;
    };
    // Each step applies the same index to the selection and to the expected vector.
    const auto insert = [&](int index, int record) {
        selection.Insert(index, record);
        expected.insert(expected.begin() + index, record);
    };
    const auto remove = [&](int index) {
        selection.Delete(index);
        expected.erase(expected.begin() + index);
    };
    // 2500 marks: the even records 0 to 4998, appended in order.
    for (int record = 0; record < 5000; record += 2)
        insert(selection.Count(), record);
    check("every second record");
    // Odd records 4999 down to 4801 are put at every third index, among the even ones.
    for (int i = 0; i < 100; ++i)
        insert(i * 3, 4999 - 2 * i);
    // -2 is an internal record, and 10 is marked a second time.
    insert(5, -2);
    insert(7, 10);
    check("more marks, an internal record, a record twice");
    // The indexes are read before any removal shifts them: the last, the first, the middle, then 7
    // and 5.
    for (const int index : {selection.Count() - 1, 0, 500, 7, 5})
        remove(index);
    check("removed from the ends and the middle");
    // Removes from the middle until 1000 marks remain.
    while (selection.Count() > 1000)
        remove(selection.Count() / 2);
    check("half removed");
    selection.Clear();
    expected.clear();
    check("cleared");
    insert(0, 4000);
    check("marked again");
}

// ---------------------------------------------------------------------------------------
// Loads in slices

// The view after a load: where it stands and what it shows.
struct LoadOutcome {
    int Rows;
    int TopIndex;
    int CurrentRow;
    int CurrentRecord;
    int RecNo;
    TgaScrollBarValues Bar;
    std::vector<int> Counts;
    std::vector<bool> Selected;
    // The defaulted comparison covers every member, so a sliced load must match in each of them.
    bool operator==(const LoadOutcome&) const = default;
};

// Reads the outcome row by row through the controller's row-to-record map.
LoadOutcome outcomeOf(Fixture& f) {
    LoadOutcome outcome{f.view.Controller().RowCount(),
                        f.view.TopIndex(),
                        f.view.CurrentRow(),
                        f.view.CurrentRecord(),
                        f.ds.RecNo(),
                        f.host.bar,
                        {},
                        {}};
    for (int row = 0; row < outcome.Rows; ++row) {
        outcome.Counts.push_back(f.CountAtRow(row));
        outcome.Selected.push_back(
            f.selected.RecordSelected(f.view.Controller().GetRowRecordIndex(row)));
    }
    return outcome;
}

// Marks records 2, 5 and 9 and leaves the cursor on record 8 with the controls disabled, as
// a window's walk does; enabling them loads the records again, in slices when set. Answers
// the slices the load took.
int markAndLoad(Fixture& f, int slice) {
    // 0 gives a single load, as the load-at-once case shows.
    f.view.Controller().SetLoadSliceRecords(slice);
    f.ds.DisableControls();
    for (const int recNo : {2, 5, 9}) {
        f.ds.SetRecNo(recNo);
        f.selected.SetCurrentRowSelected(true);
    }
    f.ds.SetRecNo(8);
    // Enabling controls starts the reload, and its first slice counts as slice 1.
    f.ds.EnableControls();
    int slices = 1;
    while (f.view.Controller().LoadPending()) {
        // While a load is pending, fewer rows than records are loaded.
        EXPECT_LT(f.view.Controller().RowCount(), f.ds.RecordCount()) << "a pending load";
        f.view.Controller().LoadNextSlice();
        // Caps the loop at 100 slices, so a load that never ends fails instead of hanging.
        if (++slices > 100) break;
    }
    return slices;
}

TEST(DbGridView, ALoadInSlicesEndsAsALoadAtOnce) {
    Fixture whole(idsPacket(10), 4);
    // The load at once fixes the outcome every slice size must reach: ten rows, record 7 current,
    // and records 1, 4 and 8 selected.
    ASSERT_EQ(markAndLoad(whole, 0), 1);
    const LoadOutcome expected = outcomeOf(whole);
    ASSERT_EQ(expected.Rows, 10);
    ASSERT_EQ(expected.CurrentRecord, 7);
    ASSERT_EQ(expected.Selected, (std::vector<bool>{false, true, false, false, true, false, false,
                                                    false, true, false}));
    struct Case {
        int Slice;
        int Slices;
    };
    // The slice count is ceil(10 / Slice): 1 gives 10, 3 gives 4 (3 + 3 + 3 + 1), 5 and 9 give 2,
    // and 10 and 11 give 1.
    for (const Case c :
         {Case{1, 10}, Case{3, 4}, Case{5, 2}, Case{9, 2}, Case{10, 1}, Case{11, 1}}) {
        Fixture f(idsPacket(10), 4);
        EXPECT_EQ(markAndLoad(f, c.Slice), c.Slices) << c.Slice;
        EXPECT_EQ(outcomeOf(f), expected) << c.Slice;
        EXPECT_EQ(f.Id(), 7) << c.Slice;
    }
}

TEST(DbGridView, ADatasetChangeBetweenSlicesLoadsAgain) {
    Fixture f(idsPacket(10), 4);
    TtlCustomDbDataController& controller = f.view.Controller();
    controller.SetLoadSliceRecords(4);
    f.ds.DisableControls();
    f.ds.EnableControls();
    // With four records per slice, only the first slice is loaded so far.
    ASSERT_TRUE(controller.LoadPending());
    ASSERT_EQ(controller.RowCount(), 4);

    // A record removed and one changed beyond the rows read so far.
    f.ds.SetRecNo(2);
    // RecNo 2 is Id 1, which is deleted; RecNo 8 is then Id 8, whose Count becomes 90.
    f.ds.Delete();
    f.ds.SetRecNo(8);
    f.ds.Edit();
    f.ds.FieldByName(u"Count").SetAsInteger(90);
    f.ds.Post();
    while (controller.LoadPending())
        controller.LoadNextSlice();
    // Finishing picks up both changes: nine rows, with Id 1 gone and Id 8 at 90.
    ASSERT_EQ(controller.RowCount(), 9);
    std::vector<int> counts;
    for (int row = 0; row < 9; ++row)
        counts.push_back(f.CountAtRow(row));
    EXPECT_EQ(counts, (std::vector<int>{0, 2, 3, 4, 5, 6, 7, 90, 9}));
    // The cursor stays on the edited record, Id 8.
    EXPECT_EQ(f.Id(), 8);

    // Controls disabled between two slices: the rest waits for the next load.
    f.ds.DisableControls();
    f.ds.EnableControls();
    ASSERT_TRUE(controller.LoadPending());
    f.ds.DisableControls();
    // A slice asked for while controls are disabled ends the pending load and keeps the four rows
    // read so far.
    controller.LoadNextSlice();
    EXPECT_FALSE(controller.LoadPending());
    EXPECT_EQ(controller.RowCount(), 4);
    // Enabling controls again starts a new load, which is finished slice by slice.
    f.ds.EnableControls();
    while (controller.LoadPending())
        controller.LoadNextSlice();
    EXPECT_EQ(controller.RowCount(), 9);
    EXPECT_EQ(f.Id(), 8);
}

}  // namespace
}  // namespace yb
