/*
 * Tests TOMPDataSource and its TOMPObject observers against a dataset built in memory.
 * TContactsSource rebuilds its dataset from tuples and then notifies its observers. TContactList
 * writes every callback it gets to a shared log, so tests can check both which callbacks ran and
 * in what order. It can also be set to throw on a chosen grid row or whenever it frees an item.
 * The tests cover an inactive source, reading the current row, attaching and moving observers,
 * either side being destroyed first, and filling grids and string lists, including when a step
 * throws partway through.
 */
#include "client/shell/ybUtilsEx.h"

#include "FormKitTestSupport.h"
#include "platform/data/DB.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

// A source with the rows of a small contact list.
class TContactsSource : public TOMPDataSource {
public:
    explicit TContactsSource(QObject* owner = nullptr) : TOMPDataSource(owner) {}

    // Closes the dataset and clears its field definitions before defining them again, so a second
    // Load replaces both the schema and the rows. An empty list leaves the dataset active but with
    // no records, which the FillGrid test uses.
    void Load(const QList<std::tuple<QString, QString, int, bool>>& rows) {
        TClientDataSet& ds = Dataset();
        ds.Close();
        ds.FieldDefs().Clear();
        ds.FieldDefs().Add(u"Name"_qs, ftString, 20);
        ds.FieldDefs().Add(u"Mobile"_qs, ftString, 12);
        ds.FieldDefs().Add(u"Id"_qs, ftInteger);
        ds.FieldDefs().Add(u"Enabled"_qs, ftBoolean);
        ds.FieldDefs().Add(u"Money"_qs, ftFloat);
        ds.FieldDefs().Add(u"Born"_qs, ftDateTime);
        // The dataset can only be created after all field definitions are added; Append on the
        // following lines needs an open dataset.
        ds.CreateDataSet();
        for (const auto& [name, mobile, id, enabled] : rows) {
            ds.Append();
            ds.FieldByName(u"Name").SetAsString(name);
            ds.FieldByName(u"Mobile").SetAsString(mobile);
            ds.FieldByName(u"Id").SetAsInteger(id);
            ds.FieldByName(u"Enabled").SetAsBoolean(enabled);
            // Money and Born are derived from the id. For example, id 2 gives Money 3.0 and Born
            // 2008-05-02, which ReadsTheCurrentRow checks.
            ds.FieldByName(u"Money").SetAsFloat(id * 1.5);
            ds.FieldByName(u"Born").SetAsDateTime(EncodeDate(2008, 5, id));
            ds.Post();
        }
        // Observers are told only once, after every row is posted, not once per row.
        NotifyChanged();
    }
};

// Item object that keeps the mobile of the row it was made for, so FreeItem can log which item it
// freed.
class TMobileItem : public TmvObject {
public:
    explicit TMobileItem(QString mobile) : Mobile(std::move(mobile)) {}
    QString Mobile;
};

// An observer that shows name and mobile, makes one item per row and logs what it is told.
class TContactList : public TOMPObject {
public:
    explicit TContactList(QString name, QStringList* log) : name_(std::move(name)), log_(log) {}

    void DataChanged() override { log_->append(name_ + u" changed"_qs); }
    void ExtraNotification() override { log_->append(name_ + u" extra"_qs); }
    void BeginFill() override { log_->append(name_ + u" begin"_qs); }
    void EndFill() override { log_->append(name_ + u" end"_qs); }
    // The names map to grid columns in order. The first name is empty, and
    // FillGridNumbersTheRowsAndShowsTheNamedFields expects the row number in column 0.
    void GetFieldNames(QStringList& names) override {
        names << QString() << u"Name"_qs << u"Mobile"_qs;
    }
    // Reads Mobile from the source's current row, so each item matches the record the fill is on.
    std::unique_ptr<TmvObject> CreateItem(const QString&) override {
        return std::make_unique<TMobileItem>(Source()->FieldAsString(u"Mobile"));
    }
    void FreeItem(std::unique_ptr<TmvObject> item) override {
        // Logs before the optional throw, so a free that fails still appears in the log.
        log_->append(name_ + u" free "_qs + static_cast<TMobileItem*>(item.get())->Mobile);
        if (FailFree) throw EYbException(u"free"_qs);
    }
    void FillGridRow(TStringGridModel& grid, const QStringList& names, int row) override {
        // Data rows start at grid row 1, so the default of 0 never matches a filled row in these
        // tests.
        if (FailOnRow == row) throw EYbException(u"row"_qs);
        TOMPObject::FillGridRow(grid, names, row);
    }

    bool FailFree = false;
    int FailOnRow = 0;

private:
    QString name_;
    QStringList* log_;
};

// The ids run from 1 to 3, so the derived Born days (the 1st to the 3rd) are valid dates.
const QList<std::tuple<QString, QString, int, bool>> kThree = {
    {u"张三"_qs, u"13812345671"_qs, 1, true},
    {u"李四"_qs, u"13812345672"_qs, 2, false},
    {u"王五"_qs, u"13812345673"_qs, 3, true},
};

// With no dataset, every reader returns its zero value, Eof is true, and moving the cursor must
// not throw.
TEST(DataSource, InactiveSourceGivesDefaults) {
    TOMPDataSource source;
    EXPECT_FALSE(source.Active());
    EXPECT_TRUE(source.Eof());
    EXPECT_FALSE(source.FieldAsBoolean(u"Enabled"));
    EXPECT_EQ(source.FieldAsDateTime(u"Born"), TDateTime(0));
    EXPECT_EQ(source.FieldAsFloat(u"Money"), 0.0);
    EXPECT_EQ(source.FieldAsInteger(u"Id"), 0);
    EXPECT_EQ(source.FieldAsString(u"Name"), u"");
    EXPECT_EQ(source.RecordCount(), 0);
    source.First();
    source.Next();
}

TEST(DataSource, ReadsTheCurrentRow) {
    TContactsSource source;
    source.Load(kThree);
    EXPECT_EQ(source.RecordCount(), 3);
    // First followed by Next puts the cursor on the second row (id 2).
    source.First();
    source.Next();
    EXPECT_EQ(source.FieldAsString(u"name"), u"李四") << "field names ignore case";
    EXPECT_EQ(source.FieldAsInteger(u"Id"), 2);
    EXPECT_FALSE(source.FieldAsBoolean(u"Enabled"));
    EXPECT_EQ(source.FieldAsFloat(u"Money"), 3.0);
    EXPECT_EQ(source.FieldAsDateTime(u"Born"), EncodeDate(2008, 5, 2));
    // An unknown field reads as an empty string but throws EDatabaseError when read as an integer.
    EXPECT_EQ(source.FieldAsString(u"NoSuchField"), u"");
    EXPECT_THROW(source.FieldAsInteger(u"NoSuchField"), EDatabaseError);
    // From the second row, one Next reaches the third row and the next one moves past it. Eof is
    // only true after that.
    source.Next();
    source.Next();
    EXPECT_TRUE(source.Eof());
}

// SetDataSource sends DataChanged at once. Attaching an observer that is already attached does not
// add it again. Setting the same source again sends nothing.
TEST(DataSource, ObserversAreToldInListOrder) {
    QStringList log;
    TContactsSource source;
    TContactList a(u"A"_qs, &log);
    TContactList b(u"B"_qs, &log);
    a.SetDataSource(&source);
    b.SetDataSource(&source);
    EXPECT_EQ(log, (QStringList{u"A changed"_qs, u"B changed"_qs})) << "told at once";
    source.Attach(&a);
    EXPECT_EQ(source.ObserverCount(), 2) << "attached once";
    EXPECT_EQ(source.Observer(1), &b);

    log.clear();
    a.SetDataSource(&source);
    EXPECT_TRUE(log.isEmpty()) << "the same source again: nothing";
    source.Load(kThree);
    source.ExtraNotify();
    EXPECT_EQ(log, (QStringList{u"A changed"_qs, u"B changed"_qs, u"A extra"_qs, u"B extra"_qs}));

    TContactsSource other;
    log.clear();
    // Moving to another source detaches A from the first source.
    a.SetDataSource(&other);
    EXPECT_EQ(a.Source(), &other);
    EXPECT_EQ(source.ObserverCount(), 1);
    EXPECT_EQ(other.ObserverCount(), 1);
    a.SetDataSource(nullptr);
    EXPECT_EQ(other.ObserverCount(), 0);
    EXPECT_EQ(a.Source(), nullptr);
    // Only one entry is logged, from attaching to other; detaching with nullptr sends no
    // notification.
    EXPECT_EQ(log, QStringList{u"A changed"_qs});
}

// Destroying the source clears each observer's pointer. IsActive follows whether the source has
// loaded.
TEST(DataSource, ObserverOfAFreedSourceReportsNoSource) {
    QStringList log;
    TContactList list(u"A"_qs, &log);
    {
        TContactsSource source;
        list.SetDataSource(&source);
        EXPECT_FALSE(list.IsActive()) << "attached to a source that has not loaded";
        source.Load(kThree);
        EXPECT_TRUE(list.IsActive());
    }
    EXPECT_EQ(list.Source(), nullptr);
    EXPECT_FALSE(list.IsActive());
    TItemStrings lines;
    list.FillStrings(lines, u"Name"_qs);
    EXPECT_EQ(lines.Count(), 0);
}

// Destroying the observer removes it from its source, so the Load below notifies no one.
TEST(DataSource, AFreedObserverLeavesItsSource) {
    QStringList log;
    TContactsSource source;
    {
        TContactList list(u"A"_qs, &log);
        list.SetDataSource(&source);
        EXPECT_EQ(source.ObserverCount(), 1);
    }
    EXPECT_EQ(source.ObserverCount(), 0);
    source.Load(kThree);  // must not reach the freed observer
}

// Whether the source is inactive or loaded with no rows, FillGrid keeps the title row, shrinks the
// grid to one cleared body row, and still calls BeginFill and EndFill.
TEST(DataSource, FillGridOfAnInactiveOrEmptySourceLeavesOneEmptyRow) {
    QStringList log;
    TContactsSource source;
    TContactList list(u"A"_qs, &log);
    list.SetDataSource(&source);
    for (bool loaded : {false, true}) {
        if (loaded) source.Load({});
        TStringGridModel grid(3, 5);
        grid.SetCells(0, 1, u"9"_qs);
        grid.SetCells(2, 1, u"old"_qs);
        grid.SetCells(1, 0, u"姓名"_qs);
        log.clear();
        list.FillGrid(grid);
        EXPECT_EQ(grid.RowCount(), 2) << "loaded: " << loaded;
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(grid.Cells(column, 1), u"") << column;
        EXPECT_EQ(grid.Cells(1, 0), u"姓名") << "titles stay";
        EXPECT_EQ(log, (QStringList{u"A begin"_qs, u"A end"_qs}));
    }
}

// Starting from two rows, three records give a RowCount of 4: the title row plus one row per
// record.
TEST(DataSource, FillGridNumbersTheRowsAndShowsTheNamedFields) {
    QStringList log;
    TContactsSource source;
    source.Load(kThree);
    TContactList list(u"A"_qs, &log);
    list.SetDataSource(&source);
    TStringGridModel grid(3, 2);
    list.FillGrid(grid);
    ASSERT_EQ(grid.RowCount(), 4);
    const QStringList expected[] = {{u"1"_qs, u"张三"_qs, u"13812345671"_qs},
                                    {u"2"_qs, u"李四"_qs, u"13812345672"_qs},
                                    {u"3"_qs, u"王五"_qs, u"13812345673"_qs}};
    for (int row = 1; row <= 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_EQ(grid.Cells(column, row), expected[row - 1][column]) << row << "," << column;
        }
    }
}

// The throw on row 2 propagates, but EndFill still runs. The cursor has moved past the failed
// record to the third row, and row 1, already filled, stays.
TEST(DataSource, AFailingRowStillMovesOnAndEndsTheFill) {
    QStringList log;
    TContactsSource source;
    source.Load(kThree);
    TContactList list(u"A"_qs, &log);
    list.SetDataSource(&source);
    list.FailOnRow = 2;
    TStringGridModel grid(3, 2);
    log.clear();
    EXPECT_EQ(test::RaisedMessage([&] { list.FillGrid(grid); }), u"row");
    EXPECT_EQ(log, (QStringList{u"A begin"_qs, u"A end"_qs}));
    EXPECT_EQ(source.FieldAsString(u"Name"), u"王五") << "moved past the failed row";
    EXPECT_EQ(grid.Cells(1, 1), u"张三");
}

// FillStrings drops the existing "old" line and adds one line per row, each carrying its item
// object.
TEST(DataSource, FillStringsAndClearItems) {
    QStringList log;
    TContactsSource source;
    source.Load(kThree);
    TContactList list(u"A"_qs, &log);
    list.SetDataSource(&source);
    TItemStrings lines;
    lines.Add(u"old"_qs);
    list.FillStrings(lines, u"Name"_qs);
    ASSERT_EQ(lines.Count(), 3);
    EXPECT_EQ(lines.Strings(0), u"张三");
    EXPECT_EQ(lines.IndexOf(u"王五"), 2);
    EXPECT_EQ(static_cast<TMobileItem*>(lines.Objects(1))->Mobile, u"13812345672");

    log.clear();
    list.FailFree = true;
    // The first failed free removes only its own line before the exception ends ClearItems, which
    // leaves 2 lines. The second call frees the remaining two, so the log shows all three mobiles.
    EXPECT_EQ(test::RaisedMessage([&] { list.ClearItems(lines); }), u"free");
    EXPECT_EQ(lines.Count(), 2) << "the line goes even when freeing fails";
    list.FailFree = false;
    list.ClearItems(lines);
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_EQ(log, (QStringList{u"A free 13812345671"_qs, u"A free 13812345672"_qs,
                                u"A free 13812345673"_qs}));
}

}  // namespace
}  // namespace yb
