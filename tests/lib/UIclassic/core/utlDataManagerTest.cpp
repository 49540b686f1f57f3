/*
 * Checks TtlDataStorage, which keeps records as byte buffers laid out by a list of value
 * definitions. Each definition is backed by a value type that sets, reads, compares, streams and
 * frees its cell. Every definition in ValueDefs gets a twin in InternalValueDefs, and records with
 * negative indexes are internal ones laid out by those twins. The tests trace the layout as
 * definitions are added and deleted under existing records, cell encodings and streams, null
 * ordering, flags that may change only while no records exist, record identifiers and stored
 * display texts. hex and bytesAt turn expected and actual bytes into QByteArray values for
 * comparison.
 */
#include "lib/UIclassic/core/utlDataManager.h"

#include "lib/UIclassic/core/utlVariant.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

// Expected bytes are written as hex digits; QByteArray::fromHex skips characters that are not hex
// digits, such as the space in "01020102 01".
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}

QByteArray bytesAt(const char* p, int size) {
    return QByteArray(p, size);
}

// A plain object, used only as a definition's link.
class Field : public TObject {};

TEST(DataStorage, LayoutGrowsIntoExistingRecords) {
    TtlDataStorage storage;
    // A cell takes a leading byte plus its data, after the record's own first byte. 1 + (1 + 4)
    // for the integer + (1 + 8) for the string gives 15, with the integer at offset 1 and the
    // string at 1 + 5 = 6.
    TtlValueDef& id = storage.ValueDefs().Add(TtlIntegerValueType::Instance());
    TtlValueDef& name = storage.ValueDefs().Add(TtlStringValueType::Instance());
    EXPECT_EQ(storage.ValueDefs().RecordSize(), 15);
    EXPECT_EQ(id.Offset(), 1);
    EXPECT_EQ(name.Offset(), 6);
    for (int i = 0; i < 3; ++i) {
        const int r = storage.AppendRecord();
        id.SetRecordValue(storage.GetRecordBuffer(r), i * 10);
        name.SetRecordValue(storage.GetRecordBuffer(r), u"名%1"_s.arg(i));
    }
    // An internal record gets a negative index and is laid out by InternalValueDefs, whose item 0
    // is the twin of id.
    const int scratch = storage.AllocInternalRecord();
    storage.InternalValueDefs().Items(0).SetRecordValue(storage.GetRecordBuffer(scratch), 99);

    // The float appends 9 bytes: 15 + 9 = 24, starting at the old end, 15. Existing records,
    // internal ones included, are widened and the new cell reads null.
    TtlValueDef& fee = storage.ValueDefs().Add(TtlFloatValueType::Instance());
    EXPECT_EQ(storage.ValueDefs().RecordSize(), 24);
    EXPECT_EQ(fee.Offset(), 15);
    EXPECT_EQ(storage.InternalValueDefs().Count(), 3) << "each definition has its twin";
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(VarIsNull(storage.GetValue(i, fee)));
        EXPECT_EQ(storage.GetValue(i, id), i * 10);
        EXPECT_EQ(storage.GetValue(i, name), u"名%1"_s.arg(i));
    }
    EXPECT_EQ(storage.GetValue(scratch, id), 99) << "read through the twin";
    EXPECT_TRUE(VarIsNull(storage.GetValue(scratch, fee)));

    // Taking a column out moves the later ones down.
    storage.ValueDefs().Delete(&name);
    // 24 - 9 = 15. The values of id, in normal and internal records alike, survive the move.
    EXPECT_EQ(storage.ValueDefs().RecordSize(), 15);
    fee.SetRecordValue(storage.GetRecordBuffer(1), 2.5);
    EXPECT_EQ(storage.GetValue(1, id), 10);
    EXPECT_EQ(storage.GetValue(1, fee), 2.5);
    EXPECT_EQ(storage.InternalValueDefs().Count(), 2);
    EXPECT_EQ(storage.GetValue(scratch, id), 99);
}

TEST(DataStorage, CurrencyCellsHoldTheScaledAmount) {
    TtlDataStorage storage;
    TtlValueDef& amount = storage.ValueDefs().Add(TtlCurrencyValueType::Instance());
    char* record = storage.GetRecordBuffer(storage.AppendRecord());
    struct Case {
        QVariant value;
        qint64 scaled;
    };
    // Amounts are kept as integers scaled by 10000, so 1.5 gives 15000 and 3 gives 30000. Text and
    // doubles round half away from zero at the fourth decimal: 0.00005 gives 1, -0.00005 gives -1
    // and 12.34567 gives 123457. A TCurrency is taken as already scaled.
    const Case cases[] = {{1.5, 15000},
                          {u"0.00005"_s, 1},
                          {-0.00005, -1},
                          {u"12.34567"_s, 123457},
                          {QVariant::fromValue(TCurrency{-7}), -7},
                          {3, 30000}};
    for (const Case& c : cases) {
        amount.SetRecordValue(record, c.value);
        qint64 cell = 0;
        // The scaled amount lies after the cell's leading byte, in the eight bytes from Offset() +
        // 1.
        std::memcpy(&cell, record + amount.Offset() + 1, 8);
        EXPECT_EQ(cell, c.scaled) << VarToStr(c.value).toStdString();
    }
    amount.SetRecordValue(record, 1.5);
    // The whole nine-byte cell: the leading byte 01, then 15000 in little-endian order.
    EXPECT_EQ(bytesAt(record + amount.Offset(), 9), hex("01983A000000000000"));
}

TEST(DataStorage, NullsSortFirstAndMissingRecordsAreNull) {
    TtlDataStorage storage;
    TtlValueDef& id = storage.ValueDefs().Add(TtlIntegerValueType::Instance());
    // Three records are made, and record 0 is not touched before the first comparisons.
    storage.SetRecordCount(3);
    id.SetRecordValue(storage.GetRecordBuffer(1), 5);
    id.SetRecordValue(storage.GetRecordBuffer(2), VarNull());
    EXPECT_EQ(storage.CompareRecords(0, 1, id), -1) << "a record without buffer is null";
    // Null sorts before any value, and two nulls compare equal.
    EXPECT_EQ(storage.CompareRecords(2, 1, id), -1);
    EXPECT_EQ(storage.CompareRecords(1, 2, id), 1);
    EXPECT_EQ(storage.CompareRecords(0, 2, id), 0);
    id.SetRecordValue(storage.GetRecordBuffer(0), std::numeric_limits<int>::min());
    id.SetRecordValue(storage.GetRecordBuffer(2), std::numeric_limits<int>::max());
    EXPECT_EQ(storage.CompareRecords(0, 2, id), -1) << "a sign, not an overflowing difference";
    EXPECT_EQ(storage.CompareRecords(2, 0, id), 1);
}

TEST(DataStorage, RemovingTheOnlyStoredDefinitionFreesEveryRecord) {
    TtlDataStorage storage;
    TtlValueDef& name = storage.ValueDefs().Add(TtlStringValueType::Instance());
    storage.SetRecordCount(2);
    name.SetRecordValue(storage.GetRecordBuffer(0), u"x"_s);
    name.SetRecordValue(storage.GetRecordBuffer(1), u"y"_s);
    storage.ValueDefs().Delete(&name);  // the strings are freed: ASan would see a leak
    EXPECT_EQ(storage.RecordCount(), 2);
    // With no definition left, no record needs storage, and each record keeps only its one-byte
    // header, here 00.
    EXPECT_FALSE(storage.HasRecords(storage.ValueDefs()));
    EXPECT_EQ(storage.ValueDefs().RecordSize(), 1);
    EXPECT_EQ(bytesAt(storage.GetRecordBuffer(1), 1), hex("00"));
}

TEST(DataStorage, InternalRecordsAreReused) {
    TtlDataStorage storage;
    storage.ValueDefs().Add(TtlIntegerValueType::Instance());
    // Internal records count down from -1.
    EXPECT_EQ(storage.AllocInternalRecord(), -1);
    EXPECT_EQ(storage.AllocInternalRecord(), -2);
    storage.DeleteRecord(-1);
    // A deleted internal index is handed out again before a new one, so the next fresh index is
    // -3.
    EXPECT_EQ(storage.AllocInternalRecord(), -1);
    EXPECT_EQ(storage.AllocInternalRecord(), -3);
    int cleared = 0;
    storage.OnInternalRecordsCleared = [&](TtlDataStorage&) { ++cleared; };
    // Only Clear(false) drops the internal records; across both clears the handler runs once.
    storage.Clear(true);
    EXPECT_EQ(storage.InternalRecordCount(), 3);
    storage.Clear(false);
    EXPECT_EQ(storage.InternalRecordCount(), 0);
    EXPECT_EQ(cleared, 1);
}

TEST(DataStorage, IndexesOutsideTheListsRaise) {
    TtlDataStorage storage;
    TtlValueDef& id = storage.ValueDefs().Add(TtlIntegerValueType::Instance());
    storage.SetRecordCount(2);
    storage.AllocInternalRecord();
    // Two normal records (0 and 1) and one internal record (-1), so indexes 2 and -2 both fall
    // outside.
    try {
        storage.GetRecordBuffer(2);
        ADD_FAILURE();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), u"List index out of bounds (2)");
    }
    EXPECT_THROW(storage.GetRecordBuffer(-2), EListError);
    EXPECT_THROW(storage.GetValue(5, id), EListError);
    EXPECT_THROW(storage.CompareRecords(0, 7, id), EListError);
    EXPECT_THROW(storage.DeleteRecord(2), EListError);
    // There is one definition, so item 1 is out of range.
    EXPECT_THROW(storage.ValueDefs().Items(1), EListError);
    EXPECT_THROW(storage.InternalValueDefs().Items(-1), EListError);
}

TEST(DataStorage, StorageFlagsCantChangeUnderRecords) {
    TtlDataStorage storage;
    TtlValueDef& id = storage.ValueDefs().Add(TtlIntegerValueType::Instance());
    TtlValueDef& name = storage.ValueDefs().Add(TtlStringValueType::Instance());
    // Storing the text adds 17 bytes to the string's cell, giving 1 + 5 + (9 + 17); the twin list
    // follows.
    name.SetTextStored(true);  // no records yet: laid out again
    EXPECT_EQ(storage.ValueDefs().RecordSize(), 1 + 5 + 9 + 17);
    EXPECT_EQ(storage.InternalValueDefs().RecordSize(), 1 + 5 + 9 + 17);
    // From here a record exists, and each flag change that would alter the layout raises
    // EInvalidOperation and leaves the flag as it was.
    storage.GetRecordBuffer(storage.AppendRecord());
    EXPECT_THROW(name.SetTextStored(false), EInvalidOperation);
    EXPECT_THROW(id.SetStored(false), EInvalidOperation);
    EXPECT_THROW(storage.SetHonourStored(true), EInvalidOperation);
    EXPECT_THROW(storage.SetRecordIDs(true), EInvalidOperation);
    EXPECT_TRUE(name.TextStored());
    storage.Clear(false);
    // With the records gone the flags can change again. With HonourStored on, an unstored
    // definition takes no room: 1 + 9 + 17.
    storage.SetHonourStored(true);
    id.SetStored(false);
    EXPECT_EQ(storage.ValueDefs().RecordSize(), 1 + 9 + 17);
    EXPECT_EQ(id.BufferSize(), 0);
    // A column without a place in the records reads nothing of its neighbours.
    char* record = storage.GetRecordBuffer(storage.AppendRecord());
    name.SetRecordValue(record, u"abc"_s);
    // Setting the unstored id writes nothing. It reads back null, and the string beside it is
    // untouched.
    id.SetRecordValue(record, 7);
    EXPECT_TRUE(VarIsNull(id.GetRecordValue(record)));
    EXPECT_EQ(name.GetRecordValue(record), u"abc"_s);
    // Without record identifiers the header has none to give.
    EXPECT_EQ(storage.GetRecordID(0), 0);
    // SetRecordID without identifiers leaves the cells intact.
    storage.SetRecordID(0, 5);
    EXPECT_EQ(name.GetRecordValue(record), u"abc"_s);
}

TEST(DataStorage, RecordIdentifiersFollowTheFlagsByte) {
    TtlDataStorage storage;
    // Identifiers must be switched on before any record exists. They take 4 bytes after the flags
    // byte, so the first cell starts at 5.
    storage.SetRecordIDs(true);
    TtlValueDef& id = storage.ValueDefs().Add(TtlIntegerValueType::Instance());
    EXPECT_EQ(id.Offset(), 5);
    EXPECT_EQ(storage.AppendRecord(), 0);
    EXPECT_EQ(storage.AppendRecord(), 1);
    // Identifiers are numbered from 1 in append order, so record 1 gets 2.
    EXPECT_EQ(storage.GetRecordID(1), 2);
    storage.SetRecordCount(0);
    storage.AppendRecord();
    EXPECT_EQ(storage.GetRecordID(0), 1) << "numbering starts again on an empty storage";
}

TEST(DataStorage, AFailedConversionLeavesTheCellAsItWas) {
    TtlDataStorage storage;
    TtlValueDef& id = storage.ValueDefs().Add(TtlIntegerValueType::Instance());
    char* record = storage.GetRecordBuffer(storage.AppendRecord());
    // A failed conversion raises before anything is written, so a null cell stays null and a set
    // cell keeps 4.
    EXPECT_THROW(id.SetRecordValue(record, u"abc"_s), EVariantTypeCastError);
    EXPECT_TRUE(VarIsNull(id.GetRecordValue(record)));
    id.SetRecordValue(record, 4);
    EXPECT_THROW(id.SetRecordValue(record, u"abc"_s), EVariantTypeCastError);
    EXPECT_EQ(id.GetRecordValue(record), 4);
}

// A value already of the cell's kind is stored as it is; it must end where the same value
// given as text ends after the checked conversion, out-of-range ones raising alike.
TEST(DataStorage, ValuesOfTheCellsOwnKindStoreAsTheirTextWould) {
    struct Case {
        const TtlValueType& type;
        QVariant value;
    };
    // Values near and beyond each type's limits. The loop checks only that the exact value and its
    // text end the same way, whether they are stored or raise.
    const Case cases[] = {
        {TtlIntegerValueType::Instance(), -7},
        {TtlIntegerValueType::Instance(), QVariant::fromValue<qlonglong>(2'147'483'647)},
        {TtlIntegerValueType::Instance(), QVariant::fromValue<qlonglong>(5'000'000'000)},
        {TtlSmallintValueType::Instance(), 300},
        {TtlSmallintValueType::Instance(), 70'000},
        {TtlWordValueType::Instance(), 65'535},
        {TtlWordValueType::Instance(), -1},
        {TtlLargeIntValueType::Instance(), QVariant::fromValue<qlonglong>(-5'000'000'000)},
        {TtlLargeIntValueType::Instance(), -5},
        {TtlFloatValueType::Instance(), 12.25},
        {TtlDateTimeValueType::Instance(), QVariant::fromValue(TDateTime(39585.5))},
        {TtlBooleanValueType::Instance(), true},
        {TtlStringValueType::Instance(), u"张三"_s},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.value.toString().toStdString());
        TtlDataStorage storage;
        TtlValueDef& def = storage.ValueDefs().Add(k.type);
        char* exact = storage.GetRecordBuffer(storage.AppendRecord());
        char* text = storage.GetRecordBuffer(storage.AppendRecord());
        // The text form goes through the checked conversion, and its outcome decides what the
        // exact value must do.
        const QVariant asText = VarToStr(k.value);
        bool textRaised = false;
        try {
            def.SetRecordValue(text, asText);
        } catch (const Exception&) {
            textRaised = true;
        }
        if (textRaised) {
            EXPECT_ANY_THROW(def.SetRecordValue(exact, k.value));
            continue;
        }
        def.SetRecordValue(exact, k.value);
        EXPECT_EQ(def.GetRecordValue(exact), def.GetRecordValue(text));
        // Besides reading back equal, the two cells compare equal under the type's own ordering.
        EXPECT_EQ(storage.CompareRecords(0, 1, def), 0);
    }
}

TEST(DataStorage, DefinitionsAreDestroyedOnceByWhicheverSideGoesFirst) {
    Field field;
    auto storage = std::make_unique<TtlDataStorage>();
    // The definition linked to field is found by that link. Its twin is linked to the definition
    // and still gives the field through GetLink.
    TtlValueDef& first = storage->ValueDefs().Add(TtlIntegerValueType::Instance(), true, &field);
    TtlValueDef& second = storage->ValueDefs().Add(TtlVariantValueType::Instance());
    EXPECT_EQ(storage->ValueDefs().FindByLink(&field), &first);
    EXPECT_EQ(storage->InternalValueDefs().FindByLink(&first)->GetLink(), &field);
    second.SetRecordValue(storage->GetRecordBuffer(storage->AppendRecord()), QVariantList{1, 2});
    storage->ValueDefs().Delete(&first);  // the owner's way
    storage->ValueDefs().Delete(&first);  // a second time: nothing
    // One definition and one twin remain, so deleting a definition also deletes its twin.
    EXPECT_EQ(storage->ValueDefs().Count(), 1);
    EXPECT_EQ(storage->InternalValueDefs().Count(), 1);
    storage.reset();  // the collection destroys the rest, and the variant (ASan)
}

TEST(DataStorage, ReadRecordTakesValuesAndTextsFromTheReader) {
    // Answers 3 for every non-string definition and 李 for strings, gives "raw" as each display
    // text, and skips the Word definition.
    class Reader : public TtlValueDefReader {
    public:
        QVariant GetValue(TtlValueDef& def) override {
            return def.ValueType().IsString() ? QVariant(u"李"_s) : QVariant(3);
        }
        QString GetDisplayText(TtlValueDef&) override { return u"raw"_s; }
        bool IsSkipped(TtlValueDef& def) override {
            return def.ValueType().GetTypeName() == u"Word";
        }
    };
    TtlDataStorage storage;
    TtlValueDef& id = storage.ValueDefs().Add(TtlIntegerValueType::Instance());
    // The fourth argument keeps a display text in the cell, so GetDisplayText can give back the
    // reader's text.
    TtlValueDef& name =
        storage.ValueDefs().Add(TtlStringValueType::Instance(), true, nullptr, true);
    TtlValueDef& skipped = storage.ValueDefs().Add(TtlWordValueType::Instance());
    Reader reader;
    // ReadRecord works alike for a normal record (0) and an internal one (-1).
    storage.ReadRecord(storage.AppendRecord(), reader);
    storage.ReadRecord(storage.AllocInternalRecord(), reader);
    for (const int r : {0, -1}) {
        EXPECT_EQ(storage.GetValue(r, id), 3);
        EXPECT_EQ(storage.GetValue(r, name), u"李"_s);
        EXPECT_EQ(storage.GetDisplayText(r, name), u"raw");
        // A skipped definition is left null.
        EXPECT_TRUE(VarIsNull(storage.GetValue(r, skipped)));
    }
}

// ---- value types

TEST(ValueTypes, StringOrderIsGbkWithForeignCharactersLast) {
    TtlDataStorage storage;
    TtlValueDef& s = storage.ValueDefs().Add(TtlStringValueType::Instance());
    TtlValueDef& w = storage.ValueDefs().Add(TtlWideStringValueType::Instance());
    // The narrow string compares GBK bytes and the wide string compares UTF-16 code units. The
    // emoji has no GBK form, yet it is kept whole and placed after the GBK texts.
    const QString texts[] = {u"张"_s, u"李"_s, u"😀"_s, u"齄"_s, u"B"_s, u"a"_s};
    for (const QString& t : texts) {
        const int r = storage.AppendRecord();
        s.SetRecordValue(storage.GetRecordBuffer(r), t);
        w.SetRecordValue(storage.GetRecordBuffer(r), t);
    }
    EXPECT_EQ(storage.CompareRecords(0, 1, s), 1) << "张 D5C5 after 李 C0EE";
    EXPECT_EQ(storage.CompareRecords(0, 1, w), -1) << "U+5F20 before U+674E";
    EXPECT_EQ(storage.GetValue(2, s), u"😀"_s) << "kept whole";
    EXPECT_EQ(storage.CompareRecords(2, 3, s), 1) << "after 齄 F7FE";
    EXPECT_EQ(storage.CompareRecords(4, 5, s), -1) << "byte-wise: 'B' before 'a'";
    EXPECT_EQ(storage.CompareRecords(0, 0, s), 0);
    // A compared cell given another text compares by the new one.
    s.SetRecordValue(storage.GetRecordBuffer(0), u"a"_s);
    EXPECT_EQ(storage.CompareRecords(0, 1, s), -1) << "'a' before 李 C0EE";
    EXPECT_EQ(storage.CompareRecords(0, 5, s), 0);

    char* record = storage.GetRecordBuffer(2);
    s.SetRecordValue(record, VarNull());  // frees the text (ASan)
    EXPECT_TRUE(VarIsNull(s.GetRecordValue(record)));
    // Once null, record 2 sorts before 齄.
    EXPECT_EQ(storage.CompareRecords(2, 3, s), -1);
}

TEST(ValueTypes, ConvertValueAndTypeNames) {
    const TtlValueType& integer = TtlIntegerValueType::Instance();
    QVariant v = u"12"_s;
    // ConvertValue converts in place and answers success: the text "12" becomes the int 12.
    EXPECT_TRUE(integer.ConvertValue(v));
    EXPECT_EQ(v.typeId(), QMetaType::Int);
    EXPECT_EQ(v, 12);
    v = u"abc"_s;
    // On failure the value is left as it was.
    EXPECT_FALSE(integer.ConvertValue(v));
    EXPECT_EQ(v, u"abc"_s);
    v = VarNull();
    // Null converts successfully.
    EXPECT_TRUE(integer.ConvertValue(v));
    QVariant big = 70000;
    // 70000 is outside Smallint, so the conversion fails.
    EXPECT_FALSE(TtlSmallintValueType::Instance().ConvertValue(big));
    EXPECT_EQ(TtlCurrencyValueType::Instance().GetTypeName(), u"Currency");
    EXPECT_EQ(TtlFMTBcdValueType::Instance().GetTypeName(), u"FMTBcd");
    // The base type has an empty name and the variant var type.
    EXPECT_EQ(TtlValueType::Instance().GetTypeName(), u"");
    EXPECT_EQ(TtlValueType::Instance().GetVarType(), varVariant);
    EXPECT_TRUE(TtlWideStringValueType::Instance().IsString());
}

TEST(ValueTypes, DisplayTexts) {
    TtlDataStorage storage;
    struct Case {
        const TtlValueType& type;
        QVariant value;
        QString text;
    };
    // The integer part of a date-time counts days and the fraction is the time of day, so .5 shows
    // as 12:00:00 and a whole number shows the date alone.
    const Case cases[] = {
        {TtlDateTimeValueType::Instance(), 39585.5, u"2008-05-17 12:00:00"_s},
        {TtlDateTimeValueType::Instance(), 39585, u"2008-05-17"_s},
        {TtlFloatValueType::Instance(), 1.0 / 3, u"0.333333333333333"_s},
        {TtlCurrencyValueType::Instance(), 1.5, u"1.5"_s},
        {TtlCurrencyValueType::Instance(), -0.0001, u"-0.0001"_s},
        {TtlBooleanValueType::Instance(), true, u"True"_s},
        {TtlBooleanValueType::Instance(), 0, u"False"_s},
        {TtlFMTBcdValueType::Instance(), u"12345678901234567890.123456789"_s,
         u"12345678901234567890.123456789"_s},
        {TtlLargeIntValueType::Instance(), u"-9000000000"_s, u"-9000000000"_s},
        {TtlWordValueType::Instance(), 65535, u"65535"_s},
        {TtlVariantValueType::Instance(), u"v"_s, u"v"_s},
    };
    // One definition per case, all in one record, so each case's cell sits beside the others.
    std::vector<TtlValueDef*> defs;
    for (const Case& c : cases)
        defs.push_back(&storage.ValueDefs().Add(c.type));
    const int r = storage.AppendRecord();
    for (std::size_t i = 0; i < defs.size(); ++i) {
        defs[i]->SetRecordValue(storage.GetRecordBuffer(r), cases[i].value);
        EXPECT_EQ(storage.GetDisplayText(r, *defs[i]), cases[i].text) << i;
    }
}

TEST(ValueTypes, CellStreamsRoundTrip) {
    struct Case {
        const TtlValueType& type;
        QVariant value;
        QByteArray bytes;
    };
    const Case cases[] = {
        {TtlIntegerValueType::Instance(), -2, hex("FEFFFFFF")},
        {TtlSmallintValueType::Instance(), -2, hex("FEFF")},
        {TtlWordValueType::Instance(), 65535, hex("FFFF")},
        {TtlBooleanValueType::Instance(), true, hex("01")},
        {TtlFloatValueType::Instance(), 2.5, hex("00000000000000A00040")},
        {TtlCurrencyValueType::Instance(), 1.5, hex("983A000000000000")},
        {TtlDateTimeValueType::Instance(), QVariant::fromValue(TDateTime(39585.5)),
         hex("000000003054E340")},
        {TtlLargeIntValueType::Instance(), QVariant::fromValue<qint64>(-1),
         hex("FFFFFFFFFFFFFFFF")},
        {TtlStringValueType::Instance(), u"中文"_s, hex("04000000D6D0CEC4")},
        {TtlWideStringValueType::Instance(), QVariant::fromValue(WideString{u"中文"_s}),
         hex("020000002D4E8765")},
        {TtlFMTBcdValueType::Instance(), u"1.25"_s, hex("0604") + "1.25"},
        {TtlVariantValueType::Instance(), QVariantList{1}, hex("01020102 01")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.GetTypeName().toStdString());
        // A zeroed cell of the type's data size receives the value. FreeValue at the end releases
        // what SetValue and ReadValue allocated.
        std::vector<char> cell(static_cast<std::size_t>(c.type.GetDataSize()), 0);
        c.type.SetValue(cell.data(), c.value);
        TMemoryStream stream;
        c.type.WriteValue(cell.data(), stream);
        EXPECT_EQ(stream.Bytes(), c.bytes);
        std::vector<char> back(cell.size(), 0);
        // Rewound so that ReadValue reads the bytes just written into a fresh cell.
        stream.SetPosition(0);
        c.type.ReadValue(back.data(), stream);
        // A round trip must give a cell equal under Compare and a value equal to the original.
        EXPECT_EQ(c.type.Compare(cell.data(), back.data()), 0);
        EXPECT_TRUE(VariantsEqual(c.type.GetValue(back.data()), c.value));
        c.type.FreeValue(cell.data());
        c.type.FreeValue(back.data());
    }
}

TEST(ValueTypes, TextCellsStream) {
    const TtlValueType& type = TtlIntegerValueType::Instance();
    // A zeroed text slot the size of a pointer, so it starts empty.
    char cell[sizeof(void*)] = {};
    type.SetText(cell, u"中文"_s);
    TMemoryStream stream;
    type.WriteText(cell, stream);
    EXPECT_EQ(stream.Bytes(), hex("04000000D6D0CEC4"));
    // After FreeText the slot reads as an empty string, ready to be read into.
    type.FreeText(cell);
    EXPECT_EQ(type.GetText(cell), QString());
    stream.SetPosition(0);
    type.ReadText(cell, stream);
    EXPECT_EQ(type.GetText(cell), u"中文");
    type.FreeText(cell);
}

TEST(DisplayText, StoredTextIsCachedUntilReplaced) {
    TtlDataStorage storage;
    TtlValueDef& name =
        storage.ValueDefs().Add(TtlStringValueType::Instance(), true, nullptr, true);
    // Storing the display text adds 17 bytes to the string's 1 + 8.
    EXPECT_EQ(name.BufferSize(), 1 + 8 + 17);
    int calls = 0;
    // The handler may change the text, and its result is cached with the record.
    name.OnGetDisplayText = [&](TtlValueDef& sender, int recordIndex, QString& text) {
        EXPECT_EQ(&sender, &name);
        EXPECT_EQ(recordIndex, 0);
        ++calls;
        text += u'*';
    };
    const int r = storage.AppendRecord();
    storage.SetDisplayText(r, name, u"x"_s);
    EXPECT_EQ(storage.GetDisplayText(r, name), u"x*");
    EXPECT_EQ(storage.GetDisplayText(r, name), u"x*");
    // The second read comes from the cache, so the handler ran only once.
    EXPECT_EQ(calls, 1);
    // Setting the record's text replaces the cache, and the next read calls the handler again.
    name.SetRecordText(storage.GetRecordBuffer(r), u"y"_s);
    EXPECT_EQ(storage.GetDisplayText(r, name), u"y*");
    EXPECT_EQ(calls, 2);
    storage.DeleteRecord(r);  // frees both texts (ASan)
}

}  // namespace
}  // namespace yb
