/*
 * Checks the database-backed data controller from end to end. Each test fills a client dataset
 * from a packet, attaches a controller through a data source, and then checks that loading,
 * sorting, editing, focus, incremental search, filtering, summaries and calculated fields keep
 * three things in step: the controller's rows, the dataset cursor and the notices. The helpers
 * build packets from plain rows. The fixtures own a dataset, its source and a controller, declared
 * in that order so the source can point at an already built dataset. The Controller subclass
 * counts loads and records change reports and dataset-change notices, so tests can assert on these
 * side effects.
 */
#include "lib/UIclassic/core/utlDbHelper.h"

#include "FilterTestCriteria.h"

#include "lib/UIclassic/core/utlFilterConst.h"
#include "platform/data/DBClient.h"
#include "platform/win/AnsiCompare.h"
#include "platform/win/Classes.h"
#include "platform/win/Finally.h"
#include "platform/win/LocaleInfo.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

// Builds one packet from column definitions and rows. Each inner vector is one record with its
// values in column order, and is handed to the writer as a span. Finish returns the packet that
// the tests pass to SetData.
QVariant packetOf(const TFieldDefList& defs, const std::vector<std::vector<QVariant>>& rows) {
    TDataPacketWriter writer(defs);
    for (const auto& row : rows)
        writer.AddRow(std::span<const QVariant>(row));
    return writer.Finish();
}

// One Name column.
QVariant namesPacket(const QStringList& names) {
    // One single-value row per name, kept in the order given, so the list index becomes the record
    // index the tests expect back from Rows().
    std::vector<std::vector<QVariant>> rows;
    for (const QString& name : names)
        rows.push_back({name.isNull() ? VarNull() : QVariant(name)});
    // One string column named Name with size 20, matching the field name the fixtures add.
    return packetOf({{u"Name"_s, ftString, 20}}, rows);
}

// Counts full loads.
class Controller : public TtlCustomDbDataController {
public:
    // Raised only by AfterLoad, so a test can tell a full reload from a plain scroll by comparing
    // this count before and after.
    int Loads = 0;
    // Every change set passed to OnDataChanged, in arrival order. Tests mask the last one with
    // dccData or dccSearch.
    QList<TtlDataControllerChanges> Reports;
    // Count of layout-change notices, raised for example when a dataset field's display label
    // changes.
    int LayoutNotices = 0;
    // One entry per active-state or record notice: "active" or "inactive", or "record(<field>)"
    // for a change to one field.
    QStringList Notices;

    Controller() {
        // Both handlers are set here in the constructor. A test that assigns its own
        // OnDatasetChange replaces this one, so Notices and LayoutNotices stop growing for that
        // controller.
        OnDataChanged = [this](TtlCustomDbDataController&, TtlDataControllerChanges changes) {
            Reports.append(changes);
        };
        OnDatasetChange = [this](TtlCustomDbDataController&, TtlDatasetChange& change) {
            // Each dynamic_cast checks one kind of change on its own, so a notice is counted under
            // every kind it matches.
            if (dynamic_cast<TtlLayoutChange*>(&change) != nullptr) ++LayoutNotices;
            if (auto* active = dynamic_cast<TtlActiveChange*>(&change)) {
                Notices << (active->Active ? u"active"_s : u"inactive"_s);
            }
            if (auto* record = dynamic_cast<TtlRecordChange*>(&change)) {
                // Records the dataset field's name so a test can check which field the record
                // notice was about.
                Notices << u"record(%1)"_s.arg(record->Field->FieldName());
            }
        };
    }
    // Called by the controller after each full load. Counting here is how the tests tell loads
    // apart from focus moves.
    void AfterLoad() override { ++Loads; }

    // The record of every row, in row order.
    QList<int> Rows() {
        // Maps every visible row to its record index. After an ascending sort of b, d, a, c this
        // gives {2, 0, 3, 1}.
        QList<int> rows;
        for (int r = 0; r < RowCount(); ++r)
            rows.append(GetRowRecordIndex(r));
        return rows;
    }
    // Creates a normal field and names it. Binding to the dataset column happens when the
    // controller loads, and a name with no matching column leaves the field without a value
    // definition.
    TtlDbField& Add(const QString& name) {
        TtlDbField& field = CreateField();
        field.SetFieldName(name);
        return field;
    }
};

// A dataset, its source and a controller with one field per column name.
struct Fixture {
    // Members are built in declaration order. The dataset comes first because the source is built
    // with its address, and the controller is destroyed first, before the source and dataset it
    // reads.
    TClientDataSet ds;
    TDataSource source{&ds};
    Controller c;

    // The packet opens the dataset before any field exists. Nothing loads until Attach connects
    // the controller.
    Fixture(const QVariant& packet, const QStringList& fields) {
        // SetData fills and opens the dataset, so the later Attach finds it active and performs
        // the first load at once.
        ds.SetData(packet);
        for (const QString& name : fields)
            c.Add(name);
    }
    // Connecting the source to an open dataset triggers the controller's first load, which the
    // tests see as Loads becoming 1.
    void Attach() { c.SetDataSource(&source); }
    // Returns the i-th controller field in the controller's own order, which for the fixture is
    // the order of the names passed in.
    TtlDbField& F(int i) { return c.Fields().Items(i); }
    // Reads the dataset's current record directly. This shows whether a controller focus change
    // really moved the dataset cursor.
    QString NameAtCursor() { return ds.FieldByName(u"Name").AsString(); }
};

// ---------------------------------------------------------------------------------------
// Loading

TEST(DataController, LoadKeepsTheCursorAndCallsNoScrollHandler) {
    Fixture f(namesPacket({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}), {u"Name"_s});
    // RecNo counts from 1, so record 3 must come back as focused row 2 after the load.
    f.ds.SetRecNo(3);
    int before = 0;
    int after = 0;
    // Scroll handlers are counted so the test can show the load itself reads every record without
    // firing them.
    f.ds.BeforeScroll = [&](TDataSet&) { ++before; };
    f.ds.AfterScroll = [&](TDataSet&) { ++after; };
    f.Attach();
    EXPECT_EQ(f.c.RecordCount(), 5);
    EXPECT_EQ(f.c.RowCount(), 5);
    EXPECT_EQ(f.c.FocusedRowIndex(), 2);
    EXPECT_EQ(f.ds.RecNo(), 3);
    // The load walks the records without any scroll event, so both counters must still be zero
    // here.
    EXPECT_EQ(before + after, 0);
    EXPECT_EQ(f.c.GetValue(4, f.F(0)), u"e"_s);

    // A real cursor move fires one before-scroll and one after-scroll event, and the controller's
    // focus follows to row 3.
    f.ds.Next();
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(f.c.FocusedRowIndex(), 3);

    // Last sets EOF. The forced reload must restore that state together with the position, and
    // focus lands on the last of the five rows.
    f.ds.Last();
    f.c.Refresh(true);
    EXPECT_TRUE(f.ds.Eof()) << "EOF comes back after the reload";
    EXPECT_EQ(f.c.FocusedRowIndex(), 4);

    // An empty dataset gives zero records and rows and a focus of -1. DeleteFocused with nothing
    // focused then leaves the count at zero.
    Fixture empty(namesPacket({}), {u"Name"_s});
    empty.Attach();
    EXPECT_EQ(empty.c.RecordCount(), 0);
    EXPECT_EQ(empty.c.RowCount(), 0);
    EXPECT_EQ(empty.c.FocusedRowIndex(), -1);
    empty.c.DeleteFocused();
    EXPECT_EQ(empty.c.RecordCount(), 0);

    // Closing the dataset empties the controller, clears the focus and drops the value definitions
    // of fields bound by default.
    f.ds.Close();
    EXPECT_EQ(f.c.RecordCount(), 0);
    EXPECT_EQ(f.c.FocusedRowIndex(), -1);
    EXPECT_EQ(f.F(0).ValueDef(), nullptr) << "default fields are let go on Close";
}

// ---------------------------------------------------------------------------------------
// Fields

TEST(DataController, FieldsTakeValueTypesAndKeepTextsByTheirDatasetField) {
    // One field-type case. tweak changes the dataset field before the dataset is created, internal
    // picks CreateInternalField, valueType is the expected value-type singleton, currency is the
    // expected IsCurrency result, and keeps says whether display texts are stored alongside
    // values.
    struct Case {
        const char* name;
        TFieldType type;
        std::function<void(TField&)> tweak;
        bool internal;
        const TtlValueType* valueType;
        bool currency;
        bool keeps;
    };
    // From the table: a currency column is a currency field only without a display format, a BCD
    // column gets the currency value type, and memo columns keep their texts. A string column
    // keeps texts only with an edit mask. A boolean keeps texts unless its field is internal. A
    // date with a display format keeps texts.
    const Case cases[] = {
        {"currency", ftCurrency, nullptr, false, &TtlFloatValueType::Instance(), true, true},
        {"currency with format", ftCurrency, [](TField& f) { f.SetDisplayFormat(u"0.00"_s); },
         false, &TtlFloatValueType::Instance(), false, true},
        {"float", ftFloat, nullptr, false, &TtlFloatValueType::Instance(), false, false},
        {"bcd", ftBCD, nullptr, false, &TtlCurrencyValueType::Instance(), false, false},
        {"memo", ftMemo, nullptr, false, &TtlVariantValueType::Instance(), false, true},
        {"wide memo", ftWideMemo, nullptr, false, &TtlVariantValueType::Instance(), false, true},
        {"string", ftString, nullptr, false, &TtlStringValueType::Instance(), false, false},
        {"string with mask", ftString, [](TField& f) { f.SetEditMask(u"999"_s); }, false,
         &TtlStringValueType::Instance(), false, true},
        {"boolean", ftBoolean, nullptr, false, &TtlBooleanValueType::Instance(), false, true},
        {"internal boolean", ftBoolean, nullptr, true, &TtlBooleanValueType::Instance(), false,
         false},
        {"integer", ftInteger, nullptr, false, &TtlIntegerValueType::Instance(), false, false},
        {"date with format", ftDate, [](TField& f) { f.SetDisplayFormat(u"yyyy"_s); }, false,
         &TtlDateTimeValueType::Instance(), false, true},
        {"wide string", ftWideString, nullptr, false, &TtlWideStringValueType::Instance(), false,
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TClientDataSet ds;
        TField& field = ds.AddField({u"X"_s, k.type, 10});
        if (k.tweak) k.tweak(field);
        // CreateDataSet opens an empty dataset with the one column, so the bind below sees the
        // field as defined.
        ds.CreateDataSet();
        TDataSource source(&ds);
        Controller c;
        // An internal field binds the same way; only the boolean case shows that internal fields
        // do not keep display texts.
        TtlDbField& f = k.internal ? c.CreateInternalField() : c.CreateField();
        // Lower-case x is used on purpose: the next check expects it to bind to the column named
        // X.
        f.SetFieldName(u"x"_s);
        c.SetDataSource(&source);
        EXPECT_EQ(f.Field(), &field);
        EXPECT_EQ(f.ValueTypeClass(), k.valueType);
        ASSERT_NE(f.ValueDef(), nullptr);
        EXPECT_EQ(&f.ValueDef()->ValueType(), k.valueType);
        EXPECT_EQ(f.IsCurrency(), k.currency);
        EXPECT_EQ(f.KeepsDisplayTexts(), k.keeps);
        // The stored-text flag of the value definition must agree with the field's own
        // KeepsDisplayTexts for every case.
        EXPECT_EQ(f.ValueDef()->TextStored(), k.keeps);

        // The same dataset field again: the definition stays.
        TtlValueDef* def = f.ValueDef();
        // Reloading and binding again to the same dataset field must keep the same value
        // definition pointer instead of building a new one.
        c.Refresh(true);
        f.Bind(&field);
        EXPECT_EQ(f.ValueDef(), def);
    }
}

TEST(DataController, FieldValuesTextsAndTheFieldOrder) {
    TClientDataSet ds;
    // Two records. The second has a Null wide string and "y" as its name, so value reads can be
    // checked for both Null and text.
    ds.SetData(packetOf({{u"Wide"_s, ftWideString, 10}, {u"Name"_s, ftString, 10}},
                        {{u"宽"_s, u"x"_s}, {VarNull(), u"y"_s}}));
    TDataSource source(&ds);
    Controller c;
    TtlDbField& wide = c.Add(u"Wide"_s);
    TtlDbField& name = c.Add(u"Name"_s);
    TtlDbField& internal = c.CreateInternalField();
    // No dataset column has this name, so the field stays unbound after loading.
    TtlDbField& missing = c.Add(u"Nope"_s);
    EXPECT_EQ(&c.Fields().Items(0), &wide);
    EXPECT_EQ(&c.Fields().Items(1), &name);
    EXPECT_EQ(&c.Fields().Items(2), &missing);
    // The internal field was created before the missing one but is listed last. NormalCount counts
    // only the three normal fields.
    EXPECT_EQ(&c.Fields().Items(3), &internal) << "internal fields stay last";
    EXPECT_EQ(c.Fields().NormalCount(), 3);
    c.SetDataSource(&source);

    // A wide-string column comes back wrapped in a WideString value rather than as a plain
    // QString.
    const QVariant w = c.GetValue(0, wide);
    ASSERT_TRUE(w.canConvert<WideString>());
    EXPECT_EQ(w.value<WideString>().Value, u"宽"_s);
    EXPECT_TRUE(VarIsNull(c.GetValue(1, wide)));
    EXPECT_EQ(c.GetValue(1, name), u"y"_s);
    // An unbound field answers with an empty text and a Null value and has no value definition,
    // instead of raising.
    EXPECT_EQ(c.GetDisplayText(1, missing), QString());
    EXPECT_TRUE(VarIsNull(c.GetValue(1, missing)));
    EXPECT_EQ(missing.ValueDef(), nullptr);

    // The reader answers as the controller does, for the record it is on.
    IgaDisplayTextValueReader& reader = c.DisplayTextReader();
    // The reader works on whatever record index was last set, so it must be positioned before
    // asking for a text.
    reader.SetRecordIndex(1);
    QString text;
    reader.GetDisplayText(&name, text);
    EXPECT_EQ(text, c.GetDisplayText(1, name));
    TObject other;
    // Passing an object that is not a controller field raises EInvalidCast.
    EXPECT_THROW(reader.GetDisplayText(&other, text), EInvalidCast);
}

// A column that shows texts in brackets and reads the record's other value.
class BracketColumn : public IgaColumn {
public:
    TtlDbField* Field = nullptr;
    TtlDbField* Other = nullptr;
    QString GetDisplayText(const QString& text, IgaValueReader& reader) override {
        QVariant other;
        // The reader resolves Other against its current record index, so the value belongs to the
        // same record as the text passed in.
        reader.GetValue(Other, other);
        return u"[%1/%2]"_s.arg(text, VarToStr(other));
    }
    // Tells the controller which field this column displays, so the controller can route that
    // field's kept texts through GetDisplayText.
    TtlDbField* GetDataControllerField() override { return Field; }
};

TEST(DataController, KeptTextsGoThroughTheColumnWithTheReaderOnTheRecord) {
    TClientDataSet ds;
    TField& name = ds.AddField({u"Name"_s, ftString, 10});
    // The edit mask makes the Name field keep display texts, which is what sends its texts through
    // the column's GetDisplayText.
    name.SetEditMask(u"aaa"_s);
    ds.AddField({u"Id"_s, ftInteger});
    ds.CreateDataSet();
    // Three records, with names n1 to n3 and ids 10, 20 and 30.
    for (int i = 1; i <= 3; ++i) {
        ds.Append();
        ds.FieldByName(u"Name").SetAsString(u"n%1"_s.arg(i));
        ds.FieldByName(u"Id").SetAsInteger(i * 10);
        ds.Post();
    }
    TDataSource source(&ds);
    Controller c;
    TtlDbField& nameField = c.Add(u"Name"_s);
    TtlDbField& idField = c.Add(u"Id"_s);
    BracketColumn column;
    column.Field = &nameField;
    column.Other = &idField;
    // Attaching the column as the field's view is what makes the controller consult it when
    // building Name texts.
    nameField.SetView(&column);
    c.SetDataSource(&source);

    // The reader is set to record 0 first, so the next check can see that formatting record 2
    // moves it and then moves it back.
    c.DisplayTextReader().SetRecordIndex(0);
    // Record 2 has text n3 and id 30, so the column produces "[n3/30]".
    EXPECT_EQ(c.GetDisplayText(2, nameField), u"[n3/30]"_s);
    EXPECT_EQ(c.DisplayTextReader().GetRecordIndex(), 0) << "the reader goes back";

    // The value object reads through the reader. It is created while the reader is on record 0 but
    // is read after the reader moves to record 1, so it shows n2 and "[n2/20]".
    const auto value = c.DisplayTextReader().GetValueField(&column);
    c.DisplayTextReader().SetRecordIndex(1);
    EXPECT_EQ(value->AsString(), u"n2"_s);
    EXPECT_EQ(value->DisplayText(), u"[n2/20]"_s);
    // The text "n2" cannot be turned into an integer, so the conversion raises a variant cast
    // error.
    EXPECT_THROW(value->AsInteger(), EVariantTypeCastError);
}

// ---------------------------------------------------------------------------------------
// Sorting

const QStringList kNames = {u"b"_s,    u"A"_s,    u"李四"_s, u"a"_s,
                            QString(), u"张三"_s, u"B"_s,    u"a"_s};

TEST(DataController, SortsTextsInGbkByteOrderWithTiesInLoadingOrder) {
    Fixture f(namesPacket(kNames), {u"Name"_s});
    f.Attach();
    f.c.ChangeSorting(&f.F(0), 1);
    // Ascending order: Null (4) first, then A (1), B (6), a (3), a (7), b (0), and then the
    // Chinese texts 李四 (2) and 张三 (5). Upper case comes before lower case, and the tie 3 before 7
    // keeps loading order.
    EXPECT_EQ(f.c.Rows(), QList<int>({4, 1, 6, 3, 7, 0, 2, 5}));
    f.c.ClearSorting();
    EXPECT_EQ(f.c.Rows(), QList<int>({0, 1, 2, 3, 4, 5, 6, 7}));
    f.c.ChangeSorting(&f.F(0), 2);
    // Descending order reverses the groups, but the tied "a" records still come out as 3 then 7,
    // in loading order.
    EXPECT_EQ(f.c.Rows(), QList<int>({5, 2, 0, 3, 7, 6, 1, 4}));
    // The second argument of ChangeSorting is a request. Once the sort is applied, the field's
    // SortMode goes back to 0.
    EXPECT_EQ(f.F(0).SortMode(), 0) << "modes are reset after the sort";
}

TEST(DataController, LocaleSortIgnoringCaseFallsBackToRecordOrder) {
    const ScopedCollationLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    Fixture f(namesPacket({u"b"_s, u"A"_s, u"a"_s, u"B"_s}), {u"Name"_s});
    f.Attach();
    // With locale sorting and case-insensitive sorting, A and a are equal, and so are b and B.
    f.c.SetOptions(dcoLocaleSort | dcoCaseInsensitiveSort);
    f.c.ChangeSorting(&f.F(0), 1);
    // Records b, A, a, B sort to A (1), a (2), b (0), B (3). Inside each equal pair, record order
    // decides.
    EXPECT_EQ(f.c.Rows(), QList<int>({1, 2, 0, 3}));
    // Without the locale, case-insensitive texts compare by their upper-cased bytes.
    f.c.SetOptions(dcoCaseInsensitiveSort);
    f.c.ChangeSorting(&f.F(0), 2);
    // Case-insensitive descending without the locale puts the B group first, as b (0) then B (3),
    // and then A (1), a (2). Ties keep record order even in descending order.
    EXPECT_EQ(f.c.Rows(), QList<int>({0, 3, 1, 2}));
}

TEST(DataController, SortFieldsKeepTheirPriority) {
    // Records as (State, Name): 0 = (2, b), 1 = (1, a), 2 = (2, a), 3 = (1, b), 4 = (1, a).
    Fixture f(packetOf({{u"State"_s, ftSmallint}, {u"Name"_s, ftString, 10}},
                       {{2, u"b"_s}, {1, u"a"_s}, {2, u"a"_s}, {1, u"b"_s}, {1, u"a"_s}}),
              {u"State"_s, u"Name"_s});
    f.Attach();
    TtlDbField& state = f.F(0);
    TtlDbField& name = f.F(1);
    f.c.ChangeSorting(&state, 1);
    f.c.ChangeSorting(&name, 2);
    // State ascending, then Name descending: state 1 gives b (3), a (1), a (4), and state 2 gives
    // b (0), a (2), which yields {3, 1, 4, 0, 2}.
    EXPECT_EQ(f.c.Rows(), QList<int>({3, 1, 4, 0, 2}));
    // Flipping State to descending keeps it as the first key. The result starts with the state 2
    // group, giving {0, 2, 3, 1, 4}.
    f.c.ChangeSorting(&state, 2);
    EXPECT_EQ(f.c.Rows(), QList<int>({0, 2, 3, 1, 4}));
    EXPECT_EQ(state.SortOrder(), 2);
    EXPECT_EQ(f.c.Info().Sorting().IndexOf(&state), 0);
    f.c.ChangeSorting(&name, 0);
    // With Name removed, only State descending is left, and ties fall back to record order: 0, 2
    // and then 1, 3, 4.
    EXPECT_EQ(f.c.Rows(), QList<int>({0, 2, 1, 3, 4}));

    f.c.Reports.clear();
    // Asking a second time to remove a field that is not sorted produces no change report, and the
    // remaining State key stays in place.
    f.c.ChangeSorting(&name, 0);
    EXPECT_TRUE(f.c.Reports.isEmpty()) << "order 0 of an unsorted field changes nothing";
    EXPECT_EQ(f.c.Info().Sorting().Count(), 1);
}

// Long texts sharing their first bytes, Chinese texts, Nulls, negative numbers: the rows
// come out in the store's order, ties in record order.
TEST(DataController, SortOrderAgreesWithTheStoreCompare) {
    const QStringList pieces = {u"a"_s, u"b"_s, u"中"_s, u"ab"_s, u"abcdefg"_s, u"😀"_s};
    // A fixed seed keeps the 600 generated rows the same on every run.
    std::mt19937 random(11);
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < 600; ++i) {
        QString name;
        // Each name joins zero to three pieces, so empty texts, shared prefixes, Chinese
        // characters and characters outside the basic plane all occur.
        for (unsigned k = 0, n = random() % 4; k < n; ++k)
            name += pieces[static_cast<qsizetype>(random() % pieces.size())];
        const bool nullName = random() % 10 == 0;
        const bool nullState = random() % 10 == 0;
        // About one value in ten is Null in each column, and the states range from -3 to 3.
        rows.push_back({nullState ? VarNull() : QVariant(static_cast<int>(random() % 7) - 3),
                        nullName ? VarNull() : QVariant(name)});
    }
    Fixture f(packetOf({{u"State"_s, ftSmallint}, {u"Name"_s, ftString, 40}}, rows),
              {u"State"_s, u"Name"_s});
    f.Attach();
    TtlDataStorage& store = f.c.Storage();
    // Checks each pair of neighbouring rows. It compares them key by key using the store's
    // CompareRecords multiplied by the key's direction, stopping at the first key that differs.
    // The pair must then be strictly ordered, or tied with the smaller record index first.
    const auto check = [&](const std::vector<std::pair<TtlDbField*, int>>& keys) {
        const QList<int> order = f.c.Rows();
        ASSERT_EQ(order.size(), 600);
        for (qsizetype r = 1; r < order.size(); ++r) {
            const int a = order[r - 1];
            const int b = order[r];
            int result = 0;
            for (const auto& [field, direction] : keys) {
                result = store.CompareRecords(a, b, *field->ValueDef()) * direction;
                if (result != 0) break;
            }
            ASSERT_TRUE(result < 0 || (result == 0 && a < b)) << "rows " << r - 1 << ", " << r;
        }
    };
    f.c.ChangeSorting(&f.F(1), 2);
    // A direction of -1 mirrors the descending request. The tie rule is still ascending record
    // index.
    check({{&f.F(1), -1}});
    f.c.ClearSorting();
    f.c.ChangeSorting(&f.F(0), 1);
    f.c.ChangeSorting(&f.F(1), 1);
    // Two ascending keys: State decides first and Name only breaks ties between equal states.
    check({{&f.F(0), 1}, {&f.F(1), 1}});
}

TEST(DataController, CompareHandlerDecidesAndAnyAnswerKeepsEveryRecord) {
    std::vector<std::vector<QVariant>> rows;
    rows.reserve(200);
    for (int i = 0; i < 200; ++i)
        rows.push_back({u"n%1"_s.arg(i % 7)});
    Fixture f(packetOf({{u"Name"_s, ftString, 10}}, rows), {u"Name"_s});
    f.Attach();
    int calls = 0;
    // The handler receives the sort item index and a result preset to 0. Leaving the result at 0
    // declares every pair equal.
    f.c.OnCompareValues = [&](TtlCustomDbDataController&, int, int, int item, const QVariant&,
                              const QVariant&, int& result) {
        ++calls;
        EXPECT_EQ(item, 0);
        EXPECT_EQ(result, 0);
    };
    f.c.ChangeSorting(&f.F(0), 2);
    EXPECT_GT(calls, 0);
    QList<int> loading;
    for (int i = 0; i < 200; ++i)
        loading.append(i);
    // Because every pair compares as equal, even the descending sort leaves all 200 rows in
    // loading order.
    EXPECT_EQ(f.c.Rows(), loading);

    std::mt19937 random(7);
    f.c.OnCompareValues = [&](TtlCustomDbDataController&, int, int, int, const QVariant&,
                              const QVariant&,
                              int& result) { result = static_cast<int>(random() % 3) - 1; };
    f.c.ChangeSorting(&f.F(0), 1);
    QList<int> sorted = f.c.Rows();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, loading) << "every record once";
}

TEST(DataController, FocusAfterSortFollowsTheOption) {
    Fixture f(namesPacket({u"b"_s, u"d"_s, u"a"_s, u"c"_s}), {u"Name"_s});
    f.Attach();
    // Records b, d, a, c, so row 1 is record 1 with the name "d".
    f.c.SetFocusedRowIndex(1);  // record 1, "d"
    f.c.ChangeSorting(&f.F(0), 1);
    // Ascending order is a, b, c, d, so record 1 moves to row 3 and keeps the focus.
    EXPECT_EQ(f.c.FocusedRowIndex(), 3) << "the focused record keeps the focus";
    EXPECT_EQ(f.NameAtCursor(), u"d"_s);

    f.c.SetOptions(dcoFocusFirstRowAfterSort);
    f.c.ChangeSorting(&f.F(0), 2);
    // With the option set, focus goes to row 0. After the descending sort that row is "d", so the
    // cursor does not change record.
    EXPECT_EQ(f.c.FocusedRowIndex(), 0);
    EXPECT_EQ(f.NameAtCursor(), u"d"_s);
    f.c.ChangeSorting(&f.F(0), 1);
    EXPECT_EQ(f.c.FocusedRowIndex(), 0);
    // The ascending sort puts "a" on row 0, so moving the focus to the first row also moves the
    // dataset cursor to "a".
    EXPECT_EQ(f.NameAtCursor(), u"a"_s) << "the dataset moves to the first row";
}

// ---------------------------------------------------------------------------------------
// Editing through the dataset

TEST(DataController, InsertedRecordStaysBeforeTheFocusedOneUntilPosted) {
    Fixture f(namesPacket({u"b"_s, u"d"_s, u"a"_s, u"c"_s}), {u"Name"_s});
    f.Attach();
    f.c.ChangeSorting(&f.F(0), 2);
    // Descending order: d (1), c (3), b (0), a (2). Row 1 holds "c".
    ASSERT_EQ(f.c.Rows(), QList<int>({1, 3, 0, 2}));
    f.c.SetFocusedRowIndex(1);
    ASSERT_EQ(f.NameAtCursor(), u"c"_s);

    // Insert adds a pending row at the focused position, so "c" moves down to row 2 while the new
    // row takes row 1.
    f.ds.Insert();
    EXPECT_EQ(f.c.RowCount(), 5);
    EXPECT_EQ(f.c.FocusedRowIndex(), 1);
    const int pending = f.c.GetRowRecordIndex(1);
    EXPECT_TRUE(VarIsNull(f.c.GetValue(pending, f.F(0))));
    EXPECT_EQ(f.c.GetValue(f.c.GetRowRecordIndex(2), f.F(0)), u"c"_s);
    f.ds.FieldByName(u"Name").SetAsString(u"z"_s);
    // Setting a value does not re-sort. The pending row stays at row 1 until it is posted.
    EXPECT_EQ(f.c.FocusedRowIndex(), 1);
    EXPECT_EQ(f.c.GetValue(f.c.GetRowRecordIndex(1), f.F(0)), u"z"_s);
    f.ds.Post();
    EXPECT_EQ(f.c.RecordCount(), 5);
    // After the post the rows are sorted again, and "z" is first in descending order, so the focus
    // follows it to row 0.
    EXPECT_EQ(f.c.FocusedRowIndex(), 0);
    EXPECT_EQ(f.c.GetValue(f.c.GetRowRecordIndex(0), f.F(0)), u"z"_s);

    f.ds.Append();
    EXPECT_EQ(f.c.RowCount(), 6);
    // An appended record is shown after all the others while it is pending.
    EXPECT_EQ(f.c.FocusedRowIndex(), 5) << "an appended record shows last";
    f.ds.FieldByName(u"Name").SetAsString(u"zz"_s);
    EXPECT_EQ(f.c.FocusedRowIndex(), 5);
    f.ds.Cancel();
    EXPECT_EQ(f.c.RowCount(), 5);
    // Cancel drops the appended row. The dataset inserted "z" before "c", so "z" became record 3
    // and "c" record 4. The sort z, d, c, b, a therefore reads {3, 1, 4, 0, 2}.
    EXPECT_EQ(f.c.Rows(), QList<int>({3, 1, 4, 0, 2}));

    f.c.SetFocusedRowIndex(2);
    f.ds.Insert();
    EXPECT_EQ(f.c.RowCount(), 6);
    f.ds.Cancel();
    EXPECT_EQ(f.c.RowCount(), 5);
    // An insert that is cancelled restores the exact row order it disturbed.
    EXPECT_EQ(f.c.Rows(), QList<int>({3, 1, 4, 0, 2})) << "cancel restores the rows";
}

TEST(DataController, EditedRecordKeepsItsRowUntilPosted) {
    Fixture f(namesPacket({u"b"_s, u"d"_s, u"a"_s, u"c"_s}), {u"Name"_s});
    f.Attach();
    f.c.ChangeSorting(&f.F(0), 1);
    // Ascending order: a (2), b (0), c (3), d (1).
    ASSERT_EQ(f.c.Rows(), QList<int>({2, 0, 3, 1}));
    f.c.SetFocusedRowIndex(1);
    f.ds.Edit();
    f.ds.FieldByName(u"Name").SetAsString(u"z"_s);
    EXPECT_EQ(f.c.FocusedRowIndex(), 1);
    EXPECT_EQ(f.c.Rows(), QList<int>({2, 0, 3, 1}));
    // While the edit is open the row order stays as it was, but reads of record 0 already return
    // the edited value "z".
    EXPECT_EQ(f.c.GetValue(0, f.F(0)), u"z"_s);
    f.ds.Post();
    // Posting re-sorts to a, c, d, z, and the focus follows record 0 to the last row.
    EXPECT_EQ(f.c.Rows(), QList<int>({2, 3, 1, 0}));
    EXPECT_EQ(f.c.FocusedRowIndex(), 3);
    EXPECT_EQ(f.NameAtCursor(), u"z"_s);
}

// ---------------------------------------------------------------------------------------
// Focus and delete

TEST(DataController, FocusClampsAndDeleteFocusesTheFollowingRecord) {
    Fixture f(namesPacket({u"x"_s, u"y"_s, u"z"_s}), {u"Name"_s});
    f.Attach();
    // An index past the end is clamped to the last row, 2, and the cursor moves there too.
    f.c.SetFocusedRowIndex(5);
    EXPECT_EQ(f.c.FocusedRowIndex(), 2);
    EXPECT_EQ(f.NameAtCursor(), u"z"_s);
    f.c.SetFocusedRowIndex(-5);
    // A negative index leaves the focus on row 2 here.
    EXPECT_EQ(f.c.FocusedRowIndex(), 2);

    Fixture d(namesPacket({u"b"_s, u"d"_s, u"a"_s, u"c"_s}), {u"Name"_s});
    d.Attach();
    d.c.ChangeSorting(&d.F(0), 2);  // d c b a
    d.c.SetFocusedRowIndex(1);
    // Deleting "c" on row 1 leaves d, b, a. The focus stays on row 1, which now holds the next
    // record "b".
    d.c.DeleteFocused();
    EXPECT_EQ(d.c.RecordCount(), 3);
    EXPECT_EQ(d.c.FocusedRowIndex(), 1);
    EXPECT_EQ(d.NameAtCursor(), u"b"_s);
    EXPECT_EQ(d.c.GetValue(d.c.GetRowRecordIndex(1), d.F(0)), u"b"_s);

    d.c.SetFocusedRowIndex(2);
    // Row 2 ("a") is the last row, so after deleting it the focus goes back to row 1, which holds
    // "b".
    d.c.DeleteFocused();
    EXPECT_EQ(d.c.FocusedRowIndex(), 1);
    EXPECT_EQ(d.NameAtCursor(), u"b"_s);
    d.c.SetFocusedRowIndex(0);
    d.c.DeleteFocused();
    EXPECT_EQ(d.c.FocusedRowIndex(), 0);
    d.c.DeleteFocused();
    EXPECT_EQ(d.c.RowCount(), 0);
    // Deleting the last remaining row leaves no rows and a focus of -1.
    EXPECT_EQ(d.c.FocusedRowIndex(), -1);

    int refused = 0;
    f.ds.BeforeScroll = [&](TDataSet&) {
        ++refused;
        // Abort cancels the scroll by raising EAbort. The controller must let the exception
        // through and keep both its focus and the cursor on "z".
        Abort();
    };
    EXPECT_THROW(f.c.SetFocusedRowIndex(0), EAbort);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(f.c.FocusedRowIndex(), 2);
    EXPECT_EQ(f.NameAtCursor(), u"z"_s);
}

TEST(DataController, IndexesOutsideTheirRangeRaiseAndChangeNothing) {
    Fixture f(namesPacket({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}),
              {u"Name"_s, u"Name"_s, u"Name"_s});
    f.Attach();
    f.c.SetFocusedRowIndex(1);
    struct Case {
        const char* name;
        std::function<void()> run;
        QString message;
    };
    // Each case breaks one range check: record index 10 and record 5 of five records, item 3 of
    // three, and row 5 of five rows. Each raises with its own message.
    const Case cases[] = {
        {"record", [&] { f.c.FocusRecord(10); }, u"记录索引超出范围"_s},
        {"record text", [&] { f.c.GetItemDisplayText(5, 0); }, u"记录索引超出范围"_s},
        {"item", [&] { f.c.GetItemDisplayText(0, 3); }, u"项目索引超出范围"_s},
        {"row", [&] { f.c.GetRowRecordIndex(5); }, u"行索引超出范围"_s},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        try {
            k.run();
            ADD_FAILURE() << "no error";
        } catch (const EtlInvalidDataControllerOperation& e) {
            EXPECT_EQ(e.Message(), k.message);
        }
        // A failed range check must leave the focus, the row count and the cursor exactly as they
        // were.
        EXPECT_EQ(f.c.FocusedRowIndex(), 1);
        EXPECT_EQ(f.c.RowCount(), 5);
        EXPECT_EQ(f.NameAtCursor(), u"b"_s);
    }
}

// ---------------------------------------------------------------------------------------
// Dataset notices

TEST(DataController, DatasetChangesReloadAndScrollsOnlyMoveTheFocus) {
    Fixture f(namesPacket({u"b"_s, u"d"_s, u"a"_s, u"c"_s, u"e"_s}), {u"Name"_s});
    f.Attach();
    // Records b, d, a, c, e sorted descending give rows {4, 1, 3, 0, 2}. Row 3 is record 0, "b".
    f.c.ChangeSorting(&f.F(0), 2);  // e d c b a
    f.c.SetFocusedRowIndex(3);      // record 0, "b"
    ASSERT_EQ(f.c.Loads, 1);

    f.c.Reports.clear();
    f.ds.Edit();
    f.ds.FieldByName(u"Name").SetAsString(u"f"_s);
    // At this point the notice list holds exactly two entries: the active notice and one record
    // notice for Name.
    EXPECT_EQ(f.c.Notices, QStringList({u"active"_s, u"record(Name)"_s}));
    f.ds.Post();
    // Posting reloads the controller, and the last report carries the data-change flag.
    EXPECT_EQ(f.c.Loads, 2);
    ASSERT_FALSE(f.c.Reports.isEmpty());
    EXPECT_TRUE((f.c.Reports.last() & dccData) != 0);
    // "b" became "f", which sorts first in descending order, so the focus follows it to row 0.
    EXPECT_EQ(f.c.FocusedRowIndex(), 0);

    f.ds.Last();
    EXPECT_EQ(f.c.Loads, 3);
    // The move to Last counts as a load here. The rows are f (0), e (4), d (1), c (3), a (2), and
    // the last dataset record, "e", is on row 1.
    EXPECT_EQ(f.c.Rows(), QList<int>({0, 4, 1, 3, 2}));
    EXPECT_EQ(f.c.FocusedRowIndex(), 1);

    f.ds.First();
    const int loads = f.c.Loads;
    f.ds.Next();
    // Next only moves the focus. Record 1, "d", is row 2 in the descending order.
    EXPECT_EQ(f.c.Loads, loads) << "a scroll is no reload";
    EXPECT_EQ(f.c.FocusedRowIndex(), 2) << "record 1, \"d\"";

    const int notices = f.c.LayoutNotices;
    // Changing a dataset field's display label sends a layout notice and reloads once.
    f.ds.FieldByName(u"Name").SetDisplayLabel(u"名称"_s);
    EXPECT_GT(f.c.LayoutNotices, notices);
    EXPECT_EQ(f.c.Loads, loads + 1);
}

// A view that lays itself out when the dataset opens refreshes the controller from the
// activation handler; the controller's own refresh after the handler then loads nothing again,
// unless the dataset or the fields changed after the handler's load.
TEST(DataController, ActivationLoadsOnceWhenTheHandlerAlreadyLoaded) {
    struct Case {
        const char* name;
        // Runs after the handler's own Refresh, to change the dataset or the fields before the
        // controller finishes activating.
        std::function<void(Fixture&)> afterHandlerLoad;
        // The expected load count; -1 means "more than one load".
        int loads;
        QStringList names;  // the store's values, record order
    };
    // First case: nothing happens after the handler's load, so exactly one load. Second case: the
    // data changes after that load, so there is another. Third case: a field is added, which also
    // forces another load.
    const Case cases[] = {
        {"nothing more", nullptr, 1, {u"b"_s, u"a"_s, u"c"_s}},
        {"the dataset changes",
         [](Fixture& f) {
             f.ds.First();
             f.ds.Edit();
             f.ds.FieldByName(u"Name").SetAsString(u"x"_s);
             f.ds.Post();
         },
         -1,
         {u"x"_s, u"a"_s, u"c"_s}},
        {"a field is added", [](Fixture& f) { f.c.Add(u"Name"_s); }, -1, {u"b"_s, u"a"_s, u"c"_s}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f(namesPacket({u"b"_s, u"a"_s, u"c"_s}), {u"Name"_s});
        // The dataset is closed so that Attach loads nothing, and the first load comes from the
        // activation below.
        f.ds.Close();
        f.Attach();
        ASSERT_EQ(f.c.Loads, 0);
        // Replaces the constructor's notice handler. It reacts only when the dataset becomes
        // active and calls Refresh from inside the notice.
        f.c.OnDatasetChange = [&](TtlCustomDbDataController& c, TtlDatasetChange& change) {
            auto* active = dynamic_cast<TtlActiveChange*>(&change);
            if (active == nullptr || !active->Active) return;
            c.Refresh(true);
            if (k.afterHandlerLoad) k.afterHandlerLoad(f);
        };
        // SetData reopens the dataset, which fires the active notice and therefore the handler.
        f.ds.SetData(namesPacket({u"b"_s, u"a"_s, u"c"_s}));
        if (k.loads > 0) {
            EXPECT_EQ(f.c.Loads, k.loads);
        } else {
            EXPECT_GT(f.c.Loads, 1);
        }
        ASSERT_EQ(f.c.RecordCount(), 3);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(f.c.GetValue(r, f.F(0)), k.names[r]) << r;
            // The last field is the one added in the third case. It must carry values as well,
            // which shows the later load bound it.
            EXPECT_EQ(f.c.GetValue(r, f.F(f.c.Fields().Count() - 1)), k.names[r]) << r;
        }
        // Focus must match the dataset cursor, converting its 1-based RecNo to a 0-based row.
        EXPECT_EQ(f.c.FocusedRowIndex(), f.ds.RecNo() - 1);
        f.c.ChangeSorting(&f.F(0), 1);
        EXPECT_EQ(f.c.GetValue(f.c.GetRowRecordIndex(0), f.F(0)), u"a"_s);
    }
}

TEST(DataController, FailedLoadPutsCursorAndHandlersBack) {
    Fixture f(namesPacket({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}), {u"Name"_s});
    bool failing = false;
    f.ds.FieldByName(u"Name").OnGetText = [&](TField& field, QString& text, bool) {
        // Raises while the load reads record 4, but only after failing is set, so the first Attach
        // loads cleanly.
        if (failing && field.DataSet()->RecNo() == 4) throw EConvertError(u"bad text"_s);
        text = field.AsString();
    };
    f.Attach();
    f.ds.SetRecNo(2);
    int scrolls = 0;
    f.ds.BeforeScroll = [&](TDataSet&) { ++scrolls; };
    f.ds.AfterScroll = [&](TDataSet&) { ++scrolls; };
    failing = true;
    // The load fails partway. The checks after it show that the dataset controls are enabled
    // again, the cursor is back on record 2, and no scroll handler ran during the load.
    EXPECT_THROW(f.c.Refresh(true), EConvertError);
    EXPECT_FALSE(f.ds.ControlsDisabled());
    EXPECT_EQ(f.ds.RecNo(), 2);
    EXPECT_EQ(scrolls, 0);
    f.ds.Next();
    // After the failed load the handlers are attached again, so a real Next fires both of them.
    EXPECT_EQ(scrolls, 2) << "the scroll handlers are back";

    failing = false;
    f.c.Refresh(true);
    EXPECT_EQ(f.c.RecordCount(), 5);
    // Next earlier moved the cursor to record 3, and the successful reload keeps it there.
    EXPECT_EQ(f.ds.RecNo(), 3);
}

TEST(DataController, RowFilterNeverDropsTheRecordBeingEdited) {
    Fixture f(namesPacket({u"a"_s, u"x"_s, u"b"_s, u"c"_s}), {u"Name"_s});
    // Hides every record whose Name is "x", judged from the controller's own value for that
    // record.
    f.c.OnFilterRecord = [&f](TtlCustomDbDataController& c, int record, bool& accept) {
        accept = c.GetValue(record, f.F(0)) != u"x"_s;
    };
    f.Attach();
    EXPECT_EQ(f.c.Rows(), QList<int>({0, 2, 3}));
    f.c.SetFocusedRowIndex(1);
    f.ds.Edit();
    f.ds.FieldByName(u"Name").SetAsString(u"x"_s);
    // Record 2 now holds "x" but is still being edited, so it stays visible and focused.
    EXPECT_EQ(f.c.Rows(), QList<int>({0, 2, 3}));
    EXPECT_EQ(f.c.FocusedRowIndex(), 1);
    f.ds.Post();
    // After the post the filter sees "x" and drops record 2.
    EXPECT_EQ(f.c.Rows(), QList<int>({0, 3}));
}

TEST(DataController, AppendPostAndCancelThroughTheController) {
    Fixture f(namesPacket({u"b"_s, u"a"_s}), {u"Name"_s});
    f.Attach();
    // Records b, a sorted ascending: a (1), b (0).
    f.c.ChangeSorting(&f.F(0), 1);  // a b
    int moves = 0;
    f.c.OnFocusedRecordChanged = [&](TtlCustomDbDataController&) { ++moves; };

    f.c.Append();
    EXPECT_EQ(f.ds.State(), dsInsert);
    EXPECT_EQ(f.c.RowCount(), 3);
    EXPECT_EQ(f.c.FocusedRowIndex(), 2);
    // A pending append reports an edit state of 1. After a field value is set, the next check
    // expects 9.
    EXPECT_EQ(f.c.EditState(), 1);
    f.ds.FieldByName(u"Name").SetAsString(u"0"_s);
    EXPECT_EQ(f.c.EditState(), 1 + 8);
    // A second append posts the first.
    f.c.Append();
    // Appending again posts the pending record "0" and starts a new one on the last row.
    EXPECT_EQ(f.c.RecordCount(), 4);
    EXPECT_EQ(f.c.FocusedRowIndex(), 3);
    f.c.Cancel();
    EXPECT_EQ(f.ds.State(), dsBrowse);
    EXPECT_EQ(f.c.RecordCount(), 3);
    // Cancel drops the second pending record. "0" sorts before the letters, so the rows are "0"
    // (2), a (1), b (0).
    EXPECT_EQ(f.c.Rows(), QList<int>({2, 1, 0}));

    f.c.SetFocusedRowIndex(2);
    EXPECT_GT(moves, 0);
    f.ds.Edit();
    f.ds.FieldByName(u"Name").SetAsString(u"c"_s);
    f.c.Post();
    EXPECT_EQ(f.ds.State(), dsBrowse);
    EXPECT_EQ(f.c.GetValue(f.c.GetRowRecordIndex(2), f.F(0)), u"c"_s);
    f.ds.Edit();
    // Posting an edit that changed nothing returns the dataset to browse state.
    f.c.Post();  // nothing changed: cancelled
    EXPECT_EQ(f.ds.State(), dsBrowse);
    f.ds.Edit();
    f.ds.FieldByName(u"Name").SetAsString(u"d"_s);
    // EndEdit posts the open edit, so the new value "d" is visible through the controller at once.
    f.c.EndEdit();
    EXPECT_EQ(f.ds.State(), dsBrowse);
    EXPECT_EQ(f.c.GetValue(f.c.GetRowRecordIndex(2), f.F(0)), u"d"_s);
}

// The extras plug into the update pass: criteria hide records, summaries follow data changes.
class CriteriaController : public Controller {
public:
    int Summaries = 0;
    // Rejecting record 1 is what turns the three records into rows {0, 2}.
    bool CriteriaAccept(int recordIndex) override { return recordIndex != 1; }
    void CalculateSummaries() override { ++Summaries; }
};

TEST(DataController, UpdatePassRunsTheCriteriaAndSummarySteps) {
    TClientDataSet ds;
    ds.SetData(namesPacket({u"a"_s, u"b"_s, u"c"_s}));
    TDataSource source(&ds);
    CriteriaController c;
    c.Add(u"Name"_s);
    c.SetDataSource(&source);
    EXPECT_EQ(c.Rows(), QList<int>({0, 2}));
    const int summaries = c.Summaries;
    EXPECT_GT(summaries, 0);
    ds.Last();
    // The move to Last makes the controller run its summary step again.
    EXPECT_GT(c.Summaries, summaries);
}

// ---------------------------------------------------------------------------------------
// Summaries

// A controller over one column of values with a summary of each kind 0-5 on it.
struct SummaryFixture {
    TClientDataSet ds;
    TDataSource source{&ds};
    Controller c;
    std::vector<TtlSummary*> kinds;

    SummaryFixture(TFieldType type, const std::vector<QVariant>& values) {
        std::vector<std::vector<QVariant>> rows;
        for (const QVariant& v : values)
            rows.push_back({v});
        // One Fee column of the given type, with one record per value. A Null value becomes a Null
        // record.
        ds.SetData(packetOf({{u"Fee"_s, type, 0}}, rows));
        TtlDbField& fee = c.Add(u"Fee"_s);
        c.SetDataSource(&source);
        // Turning the summary on creates the field's first summary, and it is of kind 1.
        fee.SetHasSummary(true);
        // The field's own summary is kind 1; the others are added beside it.
        kinds.push_back(nullptr);
        kinds.push_back(c.Info().Summaries().front().get());
        for (int kind = 2; kind <= 5; ++kind) {
            // Additional summaries on the same field are added straight to the controller's
            // summary list and then given their kind.
            c.Info().Summaries().push_back(std::make_unique<TtlSummary>(c.Info(), &fee));
            c.Info().Summaries().back()->SetKind(static_cast<std::uint8_t>(kind));
            kinds.push_back(c.Info().Summaries().back().get());
        }
        // The flag asks the update pass to compute the newly added summaries.
        c.Info().AddFlags(tlUpdateSummaries);
    }
    // Uses at() on kinds, so only kinds 1 to 5 lead to a real summary.
    QString Text(int kind) { return kinds.at(static_cast<std::size_t>(kind))->Text(); }
};

QVariant dateValue(int y, int m, int d, int h = 0, int n = 0) {
    return QVariant::fromValue(EncodeDateTime(y, m, d, h, n, 0));
}

TEST(DataControllerSummaries, EachKindComputesWhatItsFormatPrints) {
    // Values 1.5, Null and 2.0. The sum is 3.50, the minimum 1.50, the maximum 2.00, the count 2
    // because the Null is skipped, and the average 3.5 / 2 = 1.75.
    SummaryFixture f(ftFloat, {1.5, VarNull(), 2.0});
    EXPECT_EQ(f.Text(1), u"3.50"_s);
    EXPECT_EQ(f.Text(2), u"MIN=1.50"_s);
    EXPECT_EQ(f.Text(3), u"MAX=2.00"_s);
    EXPECT_EQ(f.Text(4), u"2"_s);
    EXPECT_EQ(f.Text(5), u"AVG=1.75"_s);

    // With no records, the sum and count print zero, while minimum, maximum and average print
    // empty texts.
    SummaryFixture empty(ftFloat, {});
    EXPECT_EQ(empty.Text(1), u"0.00"_s);
    EXPECT_EQ(empty.Text(2), u""_s);
    EXPECT_EQ(empty.Text(3), u""_s);
    EXPECT_EQ(empty.Text(4), u"0"_s);
    EXPECT_EQ(empty.Text(5), u""_s);
}

TEST(DataControllerSummaries, FollowDataChangesAndGoWithTheirField) {
    SummaryFixture f(ftFloat, {1.5, VarNull(), 2.0});
    TtlSummary& total = *f.kinds[1];
    EXPECT_EQ(total.Text(), u"3.50"_s);
    f.ds.First();
    f.ds.Edit();
    // The first record changes from 1.5 to 10, so after the post the sum is 10 + 2 = 12.00.
    f.ds.FieldByName(u"Fee").SetAsFloat(10);
    f.ds.Post();
    EXPECT_EQ(total.Text(), u"12.00"_s);
    // Kind 0 prints the raw value 12 without a format.
    total.SetKind(0);
    EXPECT_EQ(total.Text(), u"12"_s);
    total.SetKind(1);
    total.SetCustomFormat(u"#,##0.0"_s);
    // The handler gets the raw value and the formatted text, and appends " (12)" after the custom
    // format has produced "12.0".
    total.OnGetText = [](TtlSummary&, const QVariant& value, QString& text) {
        text += u" (%1)"_s.arg(VarToStr(value));
    };
    EXPECT_EQ(total.Text(), u"12.0 (12)"_s);

    // Turning the summary off removes every summary on the field, including the four added ones.
    f.c.Fields().Items(0).SetHasSummary(false);  // every summary of the field goes
    EXPECT_TRUE(f.c.Info().Summaries().empty());
    f.c.Fields().Items(0).SetHasSummary(true);
    ASSERT_EQ(f.c.Info().Summaries().size(), 1U);
    EXPECT_EQ(f.c.Info().Summaries().front()->Text(), u"12.00"_s);
    // Removing the field from the controller removes its summary as well.
    f.c.Fields().Remove(f.c.Fields().Items(0));
    EXPECT_TRUE(f.c.Info().Summaries().empty());
}

TEST(DataControllerSummaries, MoneyUsesTheCurrencySettings) {
    // The three settings are currency text, decimal digits and placement. "￥" with 2 decimals
    // comes first.
    const ScopedCurrencySettingsOverride yuan({u"￥"_s, 2, 0});
    SummaryFixture f(ftCurrency, {1234.5, -3.0});
    // 1234.5 + (-3.0) = 1231.5, printed with grouping and two decimals.
    EXPECT_EQ(f.Text(1), u"￥1,231.50"_s);
    EXPECT_EQ(f.Text(2), u"MIN=-￥3.00"_s);
    SummaryFixture negative(ftCurrency, {-3.5});
    EXPECT_EQ(negative.Text(1), u"-￥3.50"_s);

    struct Case {
        TCurrencySettings settings;
        const char16_t* text;
    };
    // The same sum under each setting: the symbol after the value, the symbol before it with a
    // space and no decimals (so 1231.5 prints as 1,232), the symbol after it with a space and
    // three decimals, and an empty symbol with one decimal.
    const Case cases[] = {
        {{u"￥"_s, 2, 1}, u"1,231.50￥"},
        {{u"$"_s, 0, 2}, u"$ 1,232"},
        {{u"kr."_s, 3, 3}, u"1,231.500 kr."},
        {{u""_s, 1, 0}, u"1,231.5"},
    };
    for (const Case& c : cases) {
        const ScopedCurrencySettingsOverride settings(c.settings);
        EXPECT_EQ(f.Text(1), QString::fromUtf16(c.text)) << c.settings.CurrencyString.toStdString();
    }
}

TEST(DataControllerSummaries, DatesShowTheirDateTextAfterThePrefix) {
    SummaryFixture dates(ftDateTime, {dateValue(2024, 3, 5), dateValue(2024, 1, 20)});
    // Date-only values print only their date after the MIN= and MAX= prefixes.
    EXPECT_EQ(dates.Text(2), u"MIN=2024-01-20"_s);
    EXPECT_EQ(dates.Text(3), u"MAX=2024-03-05"_s);
    EXPECT_EQ(dates.Text(4), u"2"_s);
    SummaryFixture times(ftDateTime, {dateValue(2024, 3, 5), dateValue(2024, 1, 20, 8, 30)});
    // Once a value has a time part, the minimum prints both date and time.
    EXPECT_EQ(times.Text(2), u"MIN=2024-01-20 08:30:00"_s);
    SummaryFixture clock(ftDateTime, {QVariant::fromValue(EncodeTime(8, 30, 0))});
    // A value with only a time of day prints only the time.
    EXPECT_EQ(clock.Text(3), u"MAX=08:30:00"_s);
}

TEST(DataControllerSummaries, TextsAndHugeIntegersNeverBreakTheFooter) {
    // A text that is no number is skipped by every kind, as the sum skips it; a text that
    // holds a number counts as that number, so "10" is the larger of "10" and "9".
    SummaryFixture names(ftString, {u"张三"_s, u"李四"_s});
    EXPECT_EQ(names.Text(1), u"0.00"_s);
    EXPECT_EQ(names.Text(2), u""_s);
    EXPECT_EQ(names.Text(3), u""_s);
    SummaryFixture digits(ftString, {u"9"_s, u"张三"_s, u"10"_s});
    // "9" and "10" compare as numbers and "张三" is skipped, so the minimum is 9.00 and the maximum
    // 10.00.
    EXPECT_EQ(digits.Text(2), u"MIN=9.00"_s);
    EXPECT_EQ(digits.Text(3), u"MAX=10.00"_s);

    // A sum past the 64-bit range goes on in floating point (to its nearest double) instead
    // of wrapping negative.
    const qint64 top = std::numeric_limits<qint64>::max();
    // Twice the 64-bit maximum, minus 5, comes to about 2^64. That prints as
    // 18446744073709551616.00, the double nearest to the exact sum.
    SummaryFixture huge(ftLargeint, {QVariant(top), QVariant(top), QVariant(qint64{-5})});
    EXPECT_EQ(huge.Text(1), u"18446744073709551616.00"_s);
    // The average divides that double by the count of 3, giving the double 6148914691236516864.
    EXPECT_EQ(huge.Text(5), u"AVG=6148914691236516864.00"_s);
}

// ---------------------------------------------------------------------------------------
// Incremental search

TEST(DataControllerSearch, LocatesByTypedTextWrapsOnlyOnLocate) {
    // Names by row: apple, Banana, cherry, apricot, blue. The search starts from row 2, "cherry".
    Fixture f(namesPacket({u"apple"_s, u"Banana"_s, u"cherry"_s, u"apricot"_s, u"blue"_s}),
              {u"Name"_s});
    f.Attach();
    f.c.SetFocusedRowIndex(2);
    IgaDataControllerSearch* search = f.c.SearchIntf();
    ASSERT_NE(search, nullptr);
    f.c.Reports.clear();

    // Searching for "B" from cherry finds blue on row 4 and ignores case. It also marks the search
    // as active, keeps the typed text and sends a search report.
    EXPECT_TRUE(search->Locate(0, u"B"_s));
    EXPECT_EQ(f.c.FocusedRowIndex(), 4);
    EXPECT_EQ(f.NameAtCursor(), u"blue"_s);
    ASSERT_FALSE(f.c.Reports.isEmpty());
    EXPECT_NE(f.c.Reports.back() & dccSearch, 0);
    EXPECT_TRUE(f.c.SearchActive());
    EXPECT_EQ(f.c.SearchText(), u"B"_s);

    // Searching backwards from blue passes apricot and cherry and stops at Banana on row 1.
    EXPECT_TRUE(search->LocateNext(false));
    EXPECT_EQ(f.c.FocusedRowIndex(), 1);
    EXPECT_EQ(f.NameAtCursor(), u"Banana"_s);
    // Nothing before Banana matches, and LocateNext does not wrap around, so the focus stays put.
    EXPECT_FALSE(search->LocateNext(false));  // no wrapping
    EXPECT_EQ(f.c.FocusedRowIndex(), 1);

    EXPECT_TRUE(search->Locate(0, u"ch"_s));
    EXPECT_EQ(f.c.FocusedRowIndex(), 2);
    EXPECT_TRUE(search->Locate(0, u"bl"_s));
    EXPECT_EQ(f.c.FocusedRowIndex(), 4);
    EXPECT_FALSE(search->LocateNext(true));
    EXPECT_EQ(f.c.FocusedRowIndex(), 4);
    // From row 4 nothing below matches "BAN", so Locate starts again from the top and finds
    // Banana.
    EXPECT_TRUE(search->Locate(0, u"BAN"_s));  // from row 4 round to the top
    EXPECT_EQ(f.c.FocusedRowIndex(), 1);
    EXPECT_EQ(f.NameAtCursor(), u"Banana"_s);

    f.c.Reports.clear();
    // An empty text and a text with no match both return false. They leave the focus, the kept
    // search text and the reports unchanged.
    EXPECT_FALSE(search->Locate(0, u""_s));
    EXPECT_FALSE(search->Locate(0, u"x"_s));
    EXPECT_EQ(f.c.FocusedRowIndex(), 1);
    EXPECT_EQ(f.c.SearchText(), u"BAN"_s);
    EXPECT_TRUE(f.c.Reports.isEmpty());
    try {
        // Item 5 does not exist, so Locate raises the item-range error before searching.
        search->Locate(5, u"a"_s);
        ADD_FAILURE() << "no error";
    } catch (const EtlInvalidDataControllerOperation& e) {
        EXPECT_EQ(e.Message(), u"项目索引超出范围"_s);
    }
    EXPECT_EQ(f.c.FocusedRowIndex(), 1);
}

TEST(DataControllerSearch, FollowsTheRowOrderAndNeedsAnActiveSearch) {
    Fixture f(namesPacket({u"b2"_s, u"a"_s, u"b1"_s}), {u"Name"_s});
    f.Attach();
    IgaDataControllerSearch& search = *f.c.SearchIntf();
    // LocateNext has nothing to repeat before the first Locate.
    EXPECT_FALSE(search.LocateNext(true));  // nothing searched yet
    f.c.ChangeSorting(&f.F(0), 1);          // rows: a, b1, b2
    f.c.SetFocusedRowIndex(0);
    EXPECT_TRUE(search.Locate(0, u"b"_s));
    // Sorted rows are a (1), b1 (2), b2 (0). The first match after row 0 is b1, which is record 2.
    EXPECT_EQ(f.c.GetRowRecordIndex(f.c.FocusedRowIndex()), 2);
    EXPECT_TRUE(search.LocateNext(true));
    EXPECT_EQ(f.c.GetRowRecordIndex(f.c.FocusedRowIndex()), 0);

    Fixture empty(namesPacket({}), {u"Name"_s});
    empty.Attach();
    // With no rows the search returns false without checking the item index.
    EXPECT_FALSE(empty.c.SearchIntf()->Locate(7, u"a"_s));  // no rows: no index check
}

// ---------------------------------------------------------------------------------------
// Filtering

TtlDBDataFilterCriteria& criteriaOf(Controller& c) {
    // Relies on the controller's filter criteria being the database variant. The tests only use it
    // on controllers built here.
    return *dynamic_cast<TtlDBDataFilterCriteria*>(c.FilterCriteria());
}

TEST(DataControllerFilter, ConditionsOnControllerFieldsFilterTheRows) {
    Fixture f(namesPacket({u"A"_s, u"B"_s, u"A"_s, QString()}), {u"Name"_s});
    f.Attach();
    TtlDBDataFilterCriteria& criteria = criteriaOf(f.c);
    int changes = 0;
    criteria.OnChanged = [&changes](TtlFilterCriteria&) { ++changes; };
    // Turning the criteria on with no conditions does not filter, so all four rows stay.
    criteria.SetActive(true);
    EXPECT_FALSE(criteria.IsFiltering());
    EXPECT_EQ(f.c.Rows(), QList<int>({0, 1, 2, 3}));

    criteria.AddItem(nullptr, &f.F(0), foEqual, u"A"_s, u"A"_s);
    // Only the two "A" records pass. The Null record fails the equality test.
    EXPECT_EQ(f.c.Rows(), QList<int>({0, 2}));
    EXPECT_EQ(criteria.FilterText(), u"(Name = 'A')"_s);
    // One change notice came from SetActive and one from AddItem.
    EXPECT_EQ(changes, 2);
    // The item id finds the same field.
    EXPECT_EQ(criteria.FindItemByItemLink(
                  reinterpret_cast<TtlFilterItemLink>(static_cast<std::intptr_t>(f.F(0).ItemId()))),
              criteria.FindItemByItemLink(&f.F(0)));

    criteria.SetActive(false);
    EXPECT_EQ(f.c.Rows(), QList<int>({0, 1, 2, 3}));
    criteria.SetActive(true);
    EXPECT_EQ(f.c.Rows(), QList<int>({0, 2}));

    // A handler that takes the change over leaves the rows alone.
    QString announced;
    // While this handler is set, the combined text is handed to it, and the controller's rows are
    // all four records, unfiltered.
    criteria.OnBeforeChange = [&announced](TtlDBDataFilterCriteria&, TDataSet*,
                                           const QString& text) { announced = text; };
    criteria.AddItem(nullptr, &f.F(0), foEqual, u"B"_s, u"B"_s);
    EXPECT_EQ(announced, u"(Name = 'A') AND (Name = 'B')"_s);
    EXPECT_EQ(f.c.Rows(), QList<int>({0, 1, 2, 3}));
    criteria.OnBeforeChange = nullptr;

    // Removing the field also removes every condition that names it.
    f.c.Fields().Remove(f.F(0));
    EXPECT_TRUE(criteria.IsEmpty());
}

TEST(DataControllerFilter, AutoDataSetFilterHandsTheTextToTheDataset) {
    Fixture f(namesPacket({u"A"_s, u"B"_s, u"A"_s, QString(), u"a"_s}), {u"Name"_s});
    f.Attach();
    TtlDBDataFilterCriteria& criteria = criteriaOf(f.c);
    // In this mode the filter text goes to the dataset's Filter property instead of filtering the
    // controller's rows.
    criteria.SetAutoDataSetFilter(true);
    criteria.AddItem(nullptr, &f.F(0), foEqual, u"A"_s, u"A"_s);
    criteria.SetActive(true);
    EXPECT_FALSE(criteria.IsFiltering()) << "the dataset filters, not the controller";
    EXPECT_EQ(f.ds.Filter(), u"(Name = 'A')"_s);
    EXPECT_EQ(f.ds.FilterOptions(), 0);
    EXPECT_TRUE(f.ds.Filtered());
    EXPECT_EQ(f.ds.RecordCount(), 2);
    // The dataset exposes only the two "A" records, so the controller numbers them 0 and 1.
    EXPECT_EQ(f.c.Rows(), QList<int>({0, 1}));
    EXPECT_EQ(f.c.GetValue(1, f.F(0)), u"A"_s);
    EXPECT_EQ(f.c.FocusedRowIndex(), 0);

    // Case-insensitive criteria set the dataset's matching option, which admits the lowercase "a"
    // as a third record.
    criteria.SetOptions(criteria.Options() | fcoCaseInsensitive);
    EXPECT_EQ(f.ds.FilterOptions(), foCaseInsensitive);
    EXPECT_EQ(f.c.RecordCount(), 3);

    criteria.SetActive(false);
    EXPECT_FALSE(f.ds.Filtered());
    EXPECT_EQ(f.c.RecordCount(), 5);
}

TEST(DataControllerFilter, ValueListHoldsTheFixedEntriesThenEveryValueOnce) {
    Fixture f(namesPacket({u"A"_s, u"B"_s, u"A"_s, QString()}), {u"Name"_s});
    f.Attach();
    TtlDBDataFilterCriteria& criteria = criteriaOf(f.c);
    int asked = -1;
    // Records the item the list is loaded for, so the test can confirm Load(0) asks about item 0.
    criteria.OnGetValueList = [&asked](TtlFilterCriteria&, int item, TtlDataFilterValueList&) {
        asked = item;
    };
    const auto list = criteria.CreateDataValueList();
    list->Load(0);
    QStringList texts;
    QList<int> kinds;
    for (int i = 0; i < list->Count(); ++i) {
        texts << list->Items(i).DisplayText;
        kinds << list->Items(i).Kind;
    }
    EXPECT_EQ(texts, QStringList({u"(全部显示)"_s, u"(定制过滤...)"_s, u"(为空)"_s, u"(不为空)"_s,
                                  u"A"_s, u"B"_s}));
    // The fixed entries come first with kinds 0 to 3. Each distinct value follows once with kind
    // 5, so the duplicate "A" appears only once.
    EXPECT_EQ(kinds, QList<int>({0, 1, 2, 3, 5, 5}));
    EXPECT_EQ(asked, 0);

    // Without nulls, no blank entries.
    Fixture plain(namesPacket({u"A"_s}), {u"Name"_s});
    plain.Attach();
    const auto other = criteriaOf(plain.c).CreateDataValueList();
    other->Load(0);
    // Without a Null value, the two blank-related entries are left out, leaving two fixed entries
    // plus "A".
    EXPECT_EQ(other->Count(), 3);
}

TEST(DataControllerFilter, ValueListFixedEntriesGoThroughTheTextHook) {
    Fixture f(namesPacket({u"B"_s, QString()}), {u"Name"_s});
    f.Attach();
    // A global hook that rewrites the fixed entry texts. Finally clears it when the test ends, so
    // other tests see the plain texts.
    FilterGetResourceStringProc = [](const QString& text, QString& result) {
        result = u"<"_s + text + u">"_s;
    };
    const Finally unhook([] { FilterGetResourceStringProc = nullptr; });
    const auto list = criteriaOf(f.c).CreateDataValueList();
    list->Load(0);
    QStringList texts;
    for (int i = 0; i < list->Count(); ++i)
        texts << list->Items(i).DisplayText;
    // The record's own text is a value, not one of the list's words.
    EXPECT_EQ(texts, QStringList({u"<(全部显示)>"_s, u"<(定制过滤...)>"_s, u"<(为空)>"_s,
                                  u"<(不为空)>"_s, u"B"_s}));
}

TEST(DataControllerFilter, ExtraCriteriaLiveInTheListAndFollowTheFields) {
    Fixture f(namesPacket({u"A"_s, u"B"_s}), {u"Name"_s});
    f.Attach();
    TtlDataFilterList& extras = f.c.ExtraFilters();
    // Each extra criteria is added to the controller's extra list as soon as it is created.
    auto* extra = dynamic_cast<TtlDBDataFilterCriteria*>(f.c.CreateExtraFilterCriteria());
    ASSERT_NE(extra, nullptr);
    ASSERT_EQ(extras.Count(), 1);
    EXPECT_EQ(extras.IndexOf(extra), 0);
    // Extra criteria never filter the controller's rows.
    extra->AddItem(nullptr, &f.F(0), foEqual, u"A"_s, u"A"_s);
    extra->SetActive(true);
    // Even active, an extra criteria leaves both rows visible.
    EXPECT_EQ(f.c.Rows(), QList<int>({0, 1}));

    auto* second = dynamic_cast<TtlFilterCriteria*>(f.c.CreateExtraFilterCriteria());
    second->AddItem(nullptr, &f.F(0), foEqual, u"B"_s, u"B"_s);
    // Removing the field empties every criteria that referred to it, including the extras.
    f.c.Fields().Remove(f.F(0));
    EXPECT_TRUE(extra->IsEmpty());
    EXPECT_TRUE(second->IsEmpty());

    extras.Delete(0);
    ASSERT_EQ(extras.Count(), 1);
    // Deleting entry 0 moves the second criteria to the front.
    EXPECT_EQ(extras.Items(0), second);
    extras.Clear();
    EXPECT_EQ(extras.Count(), 0);
}

// Conditions name their controller field by its id, so copies and stored images keep it.
TEST(DataControllerFilter, ConditionsKeepTheirFieldThroughAssignAndStreams) {
    // Two controller fields bind to the same Name column, so each condition must keep its own
    // field. Here the condition uses the second field.
    Fixture f(namesPacket({u"A"_s, u"B"_s}), {u"Code"_s, u"Name"_s});
    f.Attach();
    TtlDBDataFilterCriteria& own = criteriaOf(f.c);
    own.SetAutoDataSetFilter(true);
    own.SetIgnoreOrigin(false);
    own.AddItem(nullptr, &f.F(1), foEqual, u"A"_s, u"A"_s);
    own.SetActive(true);

    auto& copy = *dynamic_cast<TtlDBDataFilterCriteria*>(f.c.CreateExtraFilterCriteria());
    // Assign copies the conditions and the flags. The condition still refers to the second field
    // and not to the first, even though both share the same column.
    copy.Assign(own);
    EXPECT_EQ(copy.FilterText(), u"(Name = 'A')"_s);
    EXPECT_NE(copy.FindItemByItemLink(&f.F(1)), nullptr);
    EXPECT_EQ(copy.FindItemByItemLink(&f.F(0)), nullptr);
    EXPECT_TRUE(copy.Active());
    EXPECT_TRUE(copy.AutoDataSetFilter());
    EXPECT_FALSE(copy.IgnoreOrigin());

    // Writes and reads through both the plain data calls and the component calls. Each round-trip
    // must keep the text and the field link.
    for (const bool component : {false, true}) {
        TMemoryStream out;
        component ? own.WriteToStream(out) : own.WriteData(out);
        auto& read = *dynamic_cast<TtlDataFilterCriteria*>(f.c.CreateExtraFilterCriteria());
        // Builds the input stream from the bytes just written.
        TMemoryStream in(out.Bytes());
        component ? read.ReadFromStream(in) : read.ReadData(in);
        EXPECT_EQ(read.FilterText(), u"(Name = 'A')"_s) << component;
        EXPECT_NE(read.FindItemByItemLink(&f.F(1)), nullptr) << component;
    }
}

// Each published property goes into the component form when it differs from its default.
TEST(DataControllerFilter, ComponentFormKeepsThePublishedProperties) {
    Fixture f(namesPacket({u"A"_s}), {u"Name"_s});
    f.Attach();
    TtlDBDataFilterCriteria& own = criteriaOf(f.c);
    const QByteArray head = "\x0E\0\0\0TFilterWrapper"_ba;
    const QByteArray end = "\0\0\0\0"_ba;
    // With every property at its default, the form contains only the head and the end marker.
    EXPECT_EQ(test::ComponentForm(own), head + end);

    // The seven changes are grouped between BeginUpdate and EndUpdate.
    own.BeginUpdate();
    own.SetActive(true);
    own.SetAutoDataSetFilter(true);
    own.SetDateTimeFormat(u"yyyy"_s);
    own.SetIgnoreOrigin(false);
    own.SetTranslateBetween(true);
    own.SetTranslateIn(true);
    own.SetSupportedLike(false);
    own.EndUpdate();
    // The properties are written in a fixed order, each with its name and value, between the same
    // head and end marker.
    const QByteArray bytes = head +
                             "\x0D\0\0\0Filter.Active\0\x09"
                             "\x18\0\0\0Filter.AutoDataSetFilter\0\x09"
                             "\x15\0\0\0Filter.DateTimeFormat\0\x06\x04yyyy"
                             "\x13\0\0\0Filter.IgnoreOrigin\0\x08"
                             "\x17\0\0\0Filter.TranslateBetween\0\x09"
                             "\x12\0\0\0Filter.TranslateIn\0\x09"
                             "\x14\0\0\0Filter.SupportedLike\0\x08"_ba +
                             end;
    // The bytes are compared as hex text so that a mismatch shows up readably in the failure
    // output.
    EXPECT_EQ(QString::fromLatin1(test::ComponentForm(own).toHex(' ')),
              QString::fromLatin1(bytes.toHex(' ')));

    auto& read = *dynamic_cast<TtlDBDataFilterCriteria*>(f.c.CreateExtraFilterCriteria());
    test::ReadComponentForm(read, bytes);
    EXPECT_TRUE(read.Active());
    EXPECT_TRUE(read.AutoDataSetFilter());
    EXPECT_EQ(read.DateTimeFormat(), u"yyyy"_s);
    EXPECT_FALSE(read.IgnoreOrigin());
    EXPECT_TRUE(read.TranslateBetween());
    EXPECT_TRUE(read.TranslateIn());
    EXPECT_FALSE(read.SupportedLike());

    // Four entries that must raise on reading: a text value for a boolean property, a boolean
    // value for a text property, an entry with a defined kind, and a property name that does not
    // exist.
    const std::pair<const char*, QByteArray> refused[] = {
        {"text for a Boolean", "\x0D\0\0\0Filter.Active\0\x06\x01y"_ba},
        {"Boolean for a text", "\x15\0\0\0Filter.DateTimeFormat\0\x09"_ba},
        {"defined kind", "\x0D\0\0\0Filter.Active\x01\x01\0\0\0\x09"_ba},
        {"unknown property", "\x0E\0\0\0Filter.Actives\0\x09"_ba},
    };
    for (const auto& [name, entry] : refused) {
        SCOPED_TRACE(name);
        auto& criteria = dynamic_cast<TtlFilterCriteria&>(*f.c.CreateExtraFilterCriteria());
        EXPECT_THROW(test::ReadComponentForm(criteria, head + entry + end), EReadError);
    }
}

// The tree is left out of the component form only when reading it back could not differ.
TEST(DataControllerFilter, ComponentFormStoresEveryTreeButAnEmptyAndRoot) {
    struct Case {
        TtlFilterBoolOperator root;
        bool withItem;
        bool stored;
    };
    // Only an AND root with no items is left out of the form. An AND root with an item, or an OR
    // or NOT OR root, is stored.
    const Case cases[] = {
        {fboAnd, false, false},
        {fboAnd, true, true},
        {fboOr, false, true},
        {fboNotOr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.root) << " " << c.withItem);
        Fixture f(namesPacket({u"A"_s, u"B"_s}), {u"Name"_s});
        f.Attach();
        TtlDBDataFilterCriteria& own = criteriaOf(f.c);
        own.Root().SetBoolOperator(c.root);
        if (c.withItem) own.AddItem(nullptr, &f.F(0), foEqual, u"A"_s, u"A"_s);
        const QByteArray bytes = test::ComponentForm(own);
        EXPECT_EQ(bytes.contains("Filter.Criteria"), c.stored);

        auto& read = dynamic_cast<TtlFilterCriteria&>(*f.c.CreateExtraFilterCriteria());
        test::ReadComponentForm(read, bytes);
        EXPECT_EQ(static_cast<int>(read.Root().BoolOperator()), static_cast<int>(c.root));
        // Whether stored or not, reading the form back gives the same root operator and filter
        // text.
        EXPECT_EQ(read.FilterText(), own.FilterText());
    }
}

TEST(DataControllerFilter, AChangePostsTheEditedRecordFirst) {
    TClientDataSet ds;
    // The fourth element in Code's definition is set to true. Clearing Code later and posting
    // raises the "must have a value" database error.
    ds.SetData(packetOf({{u"Name"_s, ftString, 20}, {u"Code"_s, ftString, 10, true}},
                        {{u"A"_s, u"1"_s}, {u"B"_s, u"2"_s}}));
    TDataSource source(&ds);
    Controller c;
    c.Add(u"Name"_s);
    c.SetDataSource(&source);
    TtlDBDataFilterCriteria& criteria = criteriaOf(c);
    criteria.SetActive(true);

    ds.First();
    ds.Edit();
    ds.FieldByName(u"Name").SetAsString(u"C"_s);
    // Adding a condition first posts the open edit. The dataset is then back in browse state and
    // the filter sees "C".
    criteria.AddItem(nullptr, &c.Fields().Items(0), foEqual, u"C"_s, u"C"_s);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(c.Rows(), QList<int>({0}));
    EXPECT_EQ(c.GetValue(0, c.Fields().Items(0)), u"C"_s);

    ds.Last();
    ds.Edit();
    ds.FieldByName(u"Code").Clear();
    try {
        // Clear has to post the edit first, the post fails on the empty Code, and that error is
        // raised out of Clear.
        criteria.Clear();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), u"Field 'Code' must have a value"_s);
    }
    // After the failed change the criteria report themselves as inactive.
    EXPECT_FALSE(criteria.Active());
}

// ---------------------------------------------------------------------------------------
// Calculated fields

struct CalcFixture {
    TClientDataSet ds;
    TDataSource source{&ds};
    Controller c;
    // Initialised from c in the member list. This works because c is declared before calc and is
    // therefore built first.
    TtlExpressionCalculator& calc;
    QVariant packet;

    // Every record holds PRICE 2.5, QTY 4.0 and a Null TOTAL, so a correct PRICE * QTY calculation
    // gives 10.
    explicit CalcFixture(int records) : calc(*c.ExpressionCalculator()) {
        std::vector<std::vector<QVariant>> rows(static_cast<std::size_t>(records),
                                                {2.5, 4.0, VarNull()});
        packet = packetOf(
            {{u"PRICE"_s, ftFloat, 0}, {u"QTY"_s, ftFloat, 0}, {u"TOTAL"_s, ftFloat, 0}}, rows);
        ds.SetData(packet);
        for (const QString& name : {u"PRICE"_s, u"QTY"_s, u"TOTAL"_s})
            c.Add(name);
    }
    // Reads TOTAL of the dataset's current record, not of a controller row.
    double Total() { return ds.FieldByName(u"TOTAL").AsFloat(); }
    TtlExpressionParameters& Definition(int index) {
        // Each definition text carries its parsed parameters as the attached object at the same
        // index.
        return *dynamic_cast<TtlExpressionParameters*>(calc.Definitions().Objects(index));
    }
};

TEST(DataControllerCalculator, LoadTimeDefinitionsFillEveryRecord) {
    CalcFixture f(3);
    // Added before attaching, so the definition runs for each record as the controller loads.
    f.calc.LoadTimeDefinitions().Add(u"TOTAL = PRICE * QTY"_s);
    f.c.SetDataSource(&f.source);
    // The load computes TOTAL without leaving the dataset in an editing state.
    EXPECT_EQ(f.ds.State(), dsBrowse);
    for (f.ds.First(); !f.ds.Eof(); f.ds.Next())
        EXPECT_EQ(f.Total(), 10.0) << "record " << f.ds.RecNo();
    TtlDbField& total = f.c.Fields().Items(2);
    for (int r = 0; r < f.c.RecordCount(); ++r)
        EXPECT_EQ(f.c.GetValue(r, total), QVariant(10.0));
}

TEST(DataControllerCalculator, TriggersDecideWhatAnEditRecomputes) {
    CalcFixture f(1);
    f.c.SetDataSource(&f.source);
    // Going by the checks below, only a change to QTY, the name before the colon, triggers the
    // recalculation.
    f.calc.Definitions().Add(u"QTY : TOTAL = PRICE * QTY"_s);
    f.ds.Edit();
    f.ds.FieldByName(u"TOTAL").SetAsFloat(1);
    TField& price = *f.ds.FindField(u"PRICE");
    TField& qty = *f.ds.FindField(u"QTY");
    price.SetAsFloat(3);
    f.calc.NoteChangedField(&price);
    f.calc.RecalculateNoted();
    // A change to PRICE is noted but does not trigger anything, so TOTAL keeps the value 1.
    EXPECT_EQ(f.Total(), 1.0);
    qty.SetAsFloat(5);
    f.calc.NoteChangedField(&qty);
    f.calc.RecalculateNoted();
    // The QTY change triggers the definition, giving 3 * 5 = 15.
    EXPECT_EQ(f.Total(), 15.0);

    // Reopening rebinds: the fields are listed once, not once per binding.
    for (int i = 0; i < 3; ++i) {
        f.ds.Cancel();
        f.ds.Close();
        f.ds.SetData(f.packet);
    }
    // Reopening the dataset three times rebinds each time. The source names and fields still
    // appear once each, and there is one trigger field.
    EXPECT_EQ(f.Definition(0).SourceNames(), QStringList({u"PRICE"_s, u"QTY"_s}));
    EXPECT_EQ(f.Definition(0).SourceFields().size(), 2U);
    EXPECT_EQ(f.Definition(0).TriggerFields().size(), 1U);
    // After rebinding, the source fields point at the dataset's current field objects.
    EXPECT_EQ(f.Definition(0).SourceFields().front(), f.ds.FindField(u"PRICE"));
}

TEST(DataControllerCalculator, FaultsOfADefinition) {
    CalcFixture f(1);
    f.c.SetDataSource(&f.source);
    TgdEventStringList& defs = f.calc.Definitions();
    f.ds.Edit();
    f.ds.FieldByName(u"TOTAL").SetAsFloat(7);

    defs.Add(u"TOTAL = PRICE * QTYX"_s);
    try {
        // An unknown identifier is reported only when the definition is calculated.
        f.Definition(0).Calculate();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Unknown Identifier QTYX"_s);
    }
    try {
        // A definition with a syntax error is refused as soon as it is added to the list.
        defs.Add(u"TOTAL PRICE"_s);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"语法错误"_s);
    }
    defs.Clear();
    defs.Add(u"TOTAL = 0/0"_s);
    // 0/0 assigns nothing, so TOTAL keeps the 7 set above.
    f.Definition(0).Calculate();
    EXPECT_EQ(f.Total(), 7.0);
    defs.Add(u"TOTAL = 1/0"_s);
    // 1/0 raises EZeroDivide without writing TOTAL.
    EXPECT_THROW(f.Definition(1).Calculate(), EZeroDivide);
    EXPECT_EQ(f.Total(), 7.0);
    defs.Add(u"NOFIELD = PRICE * 2"_s);
    f.Definition(2).Calculate();  // no result field: nothing happens
    EXPECT_EQ(f.Total(), 7.0);
    // Deleting the first definition moves the 1/0 one, whose result is TOTAL, to index 0.
    defs.Delete(0);
    EXPECT_EQ(defs.Count(), 2);
    EXPECT_EQ(f.Definition(0).Parser().ResultName(), u"TOTAL"_s);
}

// A dataset that reports itself as unidirectional, so the controller treats it as forward-only.
class ForwardOnly : public TClientDataSet {
public:
    bool IsUniDirectional() const override { return true; }
};

TEST(DataController, ForwardOnlyDatasetsGetNoPendingRecord) {
    ForwardOnly ds;
    ds.SetData(namesPacket({u"a"_s, u"b"_s}));
    TDataSource source(&ds);
    Controller c;
    c.Add(u"Name"_s);
    c.SetDataSource(&source);
    EXPECT_EQ(c.RecordCount(), 2);
    ds.Append();
    // The append adds no pending row to the controller, so the count stays at 2 and no record is
    // pinned.
    EXPECT_EQ(c.RecordCount(), 2);
    EXPECT_EQ(c.Provider().PinnedRecord(), tlNoRecord);
}

}  // namespace
}  // namespace yb
