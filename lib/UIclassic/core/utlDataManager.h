#pragma once

// The data controller's record store: the value types (one stateless instance per type), the
// value definitions that lay the columns out in a record, and TtlDataStorage, which keeps the
// records as flat blocks with data records at 0, 1, ... and scratch records at -1, -2, ....
// The data controller (utlDbHelper) loads its dataset into one.

#include "platform/win/Classes.h"
#include "platform/win/Variants.h"

#include <QString>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace yb {

class TtlValueDef;
class TtlValueDefs;
class TtlInternalValueDefs;
class TtlDataStorage;

// ---- value types
//
// A value type has no state: every operation takes a pointer to a cell inside a record (or
// to a value). One instance per type serves every definition of that type.

class TtlValueType {
public:
    TtlValueType() = default;
    TtlValueType(const TtlValueType&) = delete;
    TtlValueType& operator=(const TtlValueType&) = delete;
    virtual ~TtlValueType() = default;

    static const TtlValueType& Instance();

    virtual int Compare(const char* cell1, const char* cell2) const;
    virtual void FreeValue(char* cell) const;
    virtual void FreeText(char* textCell) const;
    virtual int GetDataSize() const;
    virtual QVariant GetValue(const char* cell) const;
    // A conversion error gives the empty text.
    virtual QString GetDisplayText(const char* cell) const;
    virtual QString GetText(const char* textCell) const;
    virtual void ReadValue(char* cell, TStream& stream) const;
    virtual void ReadText(char* textCell, TStream& stream) const;
    virtual void SetValue(char* cell, const QVariant& value) const;
    virtual void SetText(char* textCell, const QString& text) const;
    virtual void WriteValue(const char* cell, TStream& stream) const;
    virtual void WriteText(const char* textCell, TStream& stream) const;
    // The class name without "Ttl" and "ValueType": "Integer", "String"; empty for the base.
    virtual QString GetTypeName() const;
    virtual int CompareValues(const char* value1, const char* value2) const;
    virtual QVariant GetValueByRef(const void* ref) const;
    virtual int GetVarType() const;
    // Casts the value in place to the type's variant kind; false (value unchanged) when it
    // can't be converted. Null always passes.
    virtual bool ConvertValue(QVariant& value) const;
    virtual bool IsString() const;
    // What GetValueByRef takes for a cell: the cell itself, or the string it refers to.
    virtual const void* CellToRef(const char* cell) const;
    // An order-preserving 64-bit prefix of a value, for sorting many records: cells with
    // different prefixes order as Compare orders them. kind: 0 none; 1 equal prefixes mean
    // equal values unless their lowest byte is 0xFF; 2 equal prefixes mean equal values.
    virtual int SortPrefixKind() const { return 0; }
    virtual quint64 SortPrefix(const char* /*cell*/) const { return 0; }

protected:
    virtual const char* ClassName() const { return "TtlValueType"; }
};

// A fixed-width cell holding T, compared by sign and streamed as its own bytes.
template <class T>
class TtlFixedValueType : public TtlValueType {
public:
    int Compare(const char* cell1, const char* cell2) const override;
    int GetDataSize() const override { return static_cast<int>(sizeof(T)); }
    int SortPrefixKind() const override { return std::is_integral_v<T> ? 2 : 0; }
    quint64 SortPrefix(const char* cell) const override;
    void ReadValue(char* cell, TStream& stream) const override;
    void WriteValue(const char* cell, TStream& stream) const override;

protected:
    static T load(const char* cell);
    static void store(char* cell, T value);
};

// 8-bit strings. The cell refers to the text, kept whole (characters GBK lacks included),
// and to its GBK order key, so that comparing needs no conversion.
class TtlStringValueType : public TtlValueType {
public:
    static const TtlStringValueType& Instance();
    int Compare(const char* cell1, const char* cell2) const override;
    void FreeValue(char* cell) const override;
    int GetDataSize() const override { return static_cast<int>(sizeof(void*)); }
    QVariant GetValue(const char* cell) const override;
    QString GetDisplayText(const char* cell) const override;
    void ReadValue(char* cell, TStream& stream) const override;
    void SetValue(char* cell, const QVariant& value) const override;
    void WriteValue(const char* cell, TStream& stream) const override;
    QVariant GetValueByRef(const void* ref) const override;
    int GetVarType() const override { return varString; }
    bool IsString() const override { return true; }
    const void* CellToRef(const char* cell) const override;
    int SortPrefixKind() const override { return 1; }
    // The first 7 bytes of the GBK order key, then the key length (0xFF: longer than 7).
    quint64 SortPrefix(const char* cell) const override;

protected:
    const char* ClassName() const override { return "TtlStringValueType"; }
};

class TtlWideStringValueType : public TtlStringValueType {
public:
    static const TtlWideStringValueType& Instance();
    int Compare(const char* cell1, const char* cell2) const override;
    void FreeValue(char* cell) const override;
    QVariant GetValue(const char* cell) const override;
    QString GetDisplayText(const char* cell) const override;
    void ReadValue(char* cell, TStream& stream) const override;
    void SetValue(char* cell, const QVariant& value) const override;
    void WriteValue(const char* cell, TStream& stream) const override;
    QVariant GetValueByRef(const void* ref) const override;
    int GetVarType() const override { return varOleStr; }
    int SortPrefixKind() const override { return 0; }

protected:
    const char* ClassName() const override { return "TtlWideStringValueType"; }
};

// The fixed-width types: their cell and variant kinds, their texts.
// clang-format off
// NOLINTBEGIN(bugprone-macro-parentheses): the arguments are a class name, a type, members
#define YB_TL_FIXED_VALUE_TYPE(Name, T, Extra)                           \
    class Name : public TtlFixedValueType<T> {                           \
    public:                                                              \
        static const Name& Instance();                                   \
        QVariant GetValue(const char* cell) const override;              \
        void SetValue(char* cell, const QVariant& value) const override; \
        int GetVarType() const override;                                 \
        QString GetDisplayText(const char* cell) const override;         \
        Extra                                                            \
                                                                         \
    protected:                                                           \
        const char* ClassName() const override { return #Name; }         \
    }

#define YB_TL_EXTENDED_STREAM                                            \
    void ReadValue(char* cell, TStream& stream) const override;          \
    void WriteValue(const char* cell, TStream& stream) const override;
// NOLINTEND(bugprone-macro-parentheses)
// clang-format on

YB_TL_FIXED_VALUE_TYPE(TtlSmallintValueType, qint16, );
YB_TL_FIXED_VALUE_TYPE(TtlIntegerValueType, qint32, );
YB_TL_FIXED_VALUE_TYPE(TtlWordValueType, quint16, );
YB_TL_FIXED_VALUE_TYPE(TtlBooleanValueType, quint8, );
// Streamed as 10-byte extended precision.
YB_TL_FIXED_VALUE_TYPE(TtlFloatValueType, double, YB_TL_EXTENDED_STREAM);
// The amount times 10000.
YB_TL_FIXED_VALUE_TYPE(TtlCurrencyValueType, qint64, );
// Days since 1899-12-30, the time as the fraction.
YB_TL_FIXED_VALUE_TYPE(TtlDateTimeValueType, double, );
YB_TL_FIXED_VALUE_TYPE(TtlLargeIntValueType, qint64, );
#undef YB_TL_EXTENDED_STREAM
#undef YB_TL_FIXED_VALUE_TYPE

// Decimals of up to 64 digits in the 34-byte BCD layout; streamed as a tagged value.
class TtlFMTBcdValueType : public TtlValueType {
public:
    static const TtlFMTBcdValueType& Instance();
    int Compare(const char* cell1, const char* cell2) const override;
    int GetDataSize() const override { return static_cast<int>(sizeof(TBcd)); }
    QVariant GetValue(const char* cell) const override;
    QString GetDisplayText(const char* cell) const override;
    void SetValue(char* cell, const QVariant& value) const override;
    int GetVarType() const override { return varFMTBcd; }

protected:
    const char* ClassName() const override { return "TtlFMTBcdValueType"; }
};

// Any variant, kept behind a reference; streamed as a tagged value.
class TtlVariantValueType : public TtlValueType {
public:
    static const TtlVariantValueType& Instance();
    int Compare(const char* cell1, const char* cell2) const override;
    void FreeValue(char* cell) const override;
    int GetDataSize() const override { return static_cast<int>(sizeof(void*)); }
    QVariant GetValue(const char* cell) const override;
    void SetValue(char* cell, const QVariant& value) const override;
    QVariant GetValueByRef(const void* ref) const override;
    const void* CellToRef(const char* cell) const override;

protected:
    const char* ClassName() const override { return "TtlVariantValueType"; }
};

// ---- value definitions

// One column of the records: its value type at a fixed offset. Record layout from the
// offset: null flag (1 byte, 1 = has a value), the cell, and with text stored the raw text
// and the cached display text (a reference each) and the cached flag (1 byte).
class TtlValueDef : public TObject {
public:
    using TGetDisplayTextEvent =
        std::function<void(TtlValueDef& sender, int recordIndex, QString& text)>;

    virtual TObject* GetLink() const { return link_; }
    // The stored flag, or true when the storage doesn't honour it.
    virtual bool IsStored() const;
    virtual void SetLink(TObject* link) { link_ = link; }
    // Copies the stored and text-stored flags.
    virtual void Assign(const TtlValueDef& other);

    bool Stored() const { return stored_; }
    bool TextStored() const { return textStored_; }
    // Both raise EInvalidOperation while records exist: their layout is not redone.
    void SetStored(bool stored);
    void SetTextStored(bool textStored);
    bool IsTextStored() const { return IsStored() && textStored_; }

    void PlaceAt(int& offset);
    QVariant GetRecordValue(const char* record) const;
    void SetRecordValue(char* record, const QVariant& value) const;
    QString GetRecordDisplayText(char* record, int recordIndex);
    void SetRecordText(char* record, const QString& text) const;
    void FreeRecordValue(char* record) const;
    bool HasRecordValue(const char* record) const { return record != nullptr && hasValue(record); }
    const char* RecordCell(const char* record) const { return cell(record); }
    // Missing records and nulls first.
    int CompareRecords(const char* first, const char* second) const {
        const bool a = first != nullptr && hasValue(first);
        const bool b = second != nullptr && hasValue(second);
        if (!a || !b) return static_cast<int>(a) - static_cast<int>(b);
        return valueType_->Compare(cell(first), cell(second));
    }

    int BufferSize() const { return bufferSize_; }
    int Offset() const { return offset_; }
    TtlValueDefs& Owner() const { return *owner_; }
    const TtlValueType& ValueType() const { return *valueType_; }

    TGetDisplayTextEvent OnGetDisplayText;

protected:
    TtlValueDef(TtlValueDefs& owner, const TtlValueType& valueType);
    ~TtlValueDef() override = default;

    TObject* RawLink() const { return link_; }

private:
    friend class TtlValueDefs;
    friend class TtlDataStorage;
    struct Deleter {
        void operator()(TtlValueDef* def) const { delete def; }
    };

    bool hasValue(const char* record) const { return record[offset_] != 0; }
    const char* cell(const char* record) const { return record + offset_ + 1; }
    char* cell(char* record) const { return record + offset_ + 1; }
    char* rawText(char* record) const { return cell(record) + dataSize_; }
    char* displayText(char* record) const { return rawText(record) + sizeof(void*); }
    char* cachedFlag(char* record) const { return displayText(record) + sizeof(void*); }

    int bufferSize_ = 0;
    int dataSize_ = 0;
    bool stored_ = true;
    TObject* link_ = nullptr;
    int offset_ = 0;
    bool textStored_ = false;
    TtlValueDefs* owner_;
    const TtlValueType* valueType_;
};

// A definition of the internal records: always stored; its link is the definition it
// mirrors, and GetLink answers that definition's link.
class TtlInternalValueDef : public TtlValueDef {
public:
    TObject* GetLink() const override;
    bool IsStored() const override { return true; }
    TtlValueDef* Source() const;

protected:
    using TtlValueDef::TtlValueDef;
    friend class TtlInternalValueDefs;
};

class TtlValueDefs {
public:
    explicit TtlValueDefs(TtlDataStorage& storage);
    TtlValueDefs(const TtlValueDefs&) = delete;
    TtlValueDefs& operator=(const TtlValueDefs&) = delete;
    virtual ~TtlValueDefs();

    // Tells the storage that a definition's flags changed.
    virtual void Changed(TtlValueDef& def, int kind);
    virtual void Layout(int headerSize);

    TtlValueDef& Add(const TtlValueType& valueType, bool stored = true, TObject* link = nullptr,
                     bool textStored = false);
    // Destroys one definition, taking its column out of every record. A definition that is
    // no longer in the collection is left alone, so that it is never destroyed twice.
    void Delete(TtlValueDef* def);
    // Destroys the definitions from the last.
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    TtlValueDef& Items(int index) const;
    int StoredCount() const;
    // The last definition whose own link is `link`.
    TtlValueDef* FindByLink(const TObject* link) const;
    int IndexOf(const TtlValueDef* def) const;

    int HeaderSize() const { return headerSize_; }
    int RecordSize() const { return recordSize_; }
    TtlDataStorage& Storage() const { return *storage_; }

protected:
    // The class of the items (the class library's GetItemClass).
    virtual TtlValueDef* CreateItem(const TtlValueType& valueType);

private:
    TtlDataStorage* storage_;
    std::vector<std::unique_ptr<TtlValueDef, TtlValueDef::Deleter>> items_;
    int headerSize_ = 1;
    int recordSize_ = 1;
};

class TtlInternalValueDefs : public TtlValueDefs {
public:
    using TtlValueDefs::TtlValueDefs;
    // Destroys the twin of a definition of the data collection.
    void FreeLinked(const TtlValueDef* def);

protected:
    TtlValueDef* CreateItem(const TtlValueType& valueType) override;
};

// ---- the storage

// Where ReadRecord takes its values from.
class TtlValueDefReader {
public:
    TtlValueDefReader() = default;
    TtlValueDefReader(const TtlValueDefReader&) = delete;
    TtlValueDefReader& operator=(const TtlValueDefReader&) = delete;
    virtual ~TtlValueDefReader() = default;

    virtual QString GetDisplayText(TtlValueDef& def);
    virtual QVariant GetValue(TtlValueDef& def);
    virtual bool IsSkipped(TtlValueDef& def);
};

// Records as flat zero-filled blocks. Indexes 0, 1, ... are data records (the value
// definitions); -1, -2, ... internal scratch records (the internal definitions, each the
// twin of a data definition). Indexes outside the lists raise EListError.
class TtlDataStorage {
public:
    TtlDataStorage();
    TtlDataStorage(const TtlDataStorage&) = delete;
    TtlDataStorage& operator=(const TtlDataStorage&) = delete;
    virtual ~TtlDataStorage();

    virtual void StructureChanged(TtlValueDefs& defs);
    virtual void ValueDefChanged(TtlValueDef& def);
    TtlValueDefs& GetValueDefs(int recordIndex);

    TtlValueDefs& ValueDefs() { return *valueDefs_; }
    TtlInternalValueDefs& InternalValueDefs() { return *internalValueDefs_; }

    int AppendRecord();
    // Room for `count` data records in all, so that a load appends without regrowing.
    void ReserveRecords(int count) {
        records_.reserve(static_cast<std::size_t>(std::max(count, 0)));
    }
    // A new empty record at `index` (0..RecordCount); the later records move up by one.
    int InsertRecord(int index);
    int AllocInternalRecord();
    char* GetRecordBuffer(int index);
    int RecordCount() const { return static_cast<int>(records_.size()); }
    int InternalRecordCount() const { return static_cast<int>(internalRecords_.size()); }
    void SetRecordCount(int count);
    void DeleteRecord(int index);
    void FreeRecord(int index);
    void Clear(bool keepInternal);
    void ReadRecord(int index, TtlValueDefReader& reader);
    QVariant GetValue(int index, TtlValueDef& def);
    QString GetDisplayText(int index, TtlValueDef& def);
    void SetDisplayText(int index, TtlValueDef& def, const QString& text);
    int CompareRecords(int index1, int index2, TtlValueDef& def) {
        // The common case, inline: two data records of a data definition.
        if (index1 >= 0 && index2 >= 0 && &def.Owner() == valueDefs_.get() &&
            static_cast<std::size_t>(index1) < records_.size() &&
            static_cast<std::size_t>(index2) < records_.size()) {
            return def.CompareRecords(records_[static_cast<std::size_t>(index1)],
                                      records_[static_cast<std::size_t>(index2)]);
        }
        return compareRecords(index1, index2, def);
    }
    int GetRecordID(int index);
    void SetRecordID(int index, int id);
    void BeginLoad() {}
    void EndLoad() {}

    bool HonourStored() const { return honourStored_; }
    // Both raise EInvalidOperation while records exist.
    void SetHonourStored(bool honour);
    void SetRecordIDs(bool on);
    // Counts the changes of the record layouts (definitions added, removed or changed).
    std::uint64_t LayoutSerial() const { return layoutSerial_; }
    // Whether any record of the collection has a buffer.
    bool HasRecords(const TtlValueDefs& defs) const;

    std::function<void(TtlDataStorage& sender)> OnInternalRecordsCleared;

private:
    friend class TtlValueDefs;
    friend class TtlValueDef;
    // Record blocks carved from large chunks, so that neighbouring records lie together; a
    // freed block waits for the next record of its size. The pool owns every block.
    class RecordPool {
    public:
        char* Allocate(std::size_t size);  // zero-filled
        void Release(char* block, std::size_t size);
        void Reset();

    private:
        std::vector<std::unique_ptr<char[]>> chunks_;
        std::size_t used_ = 0;
        std::size_t capacity_ = 0;
        std::unordered_map<std::size_t, std::vector<char*>> free_;
    };

    std::vector<char*>& listOf(const TtlValueDefs& defs);
    char*& slot(int index);
    char* existingBuffer(int index) const;
    int compareRecords(int index1, int index2, TtlValueDef& def);
    // The definition to use for a record: a data definition becomes its twin for an
    // internal record; nullptr when there is none.
    TtlValueDef* resolve(int index, TtlValueDef& def);
    void insertValueDef(TtlValueDefs& defs, TtlValueDef& def);
    void removeValueDef(TtlValueDefs& defs, TtlValueDef& def);
    void checkNoRecords() const;
    int headerSize() const { return recordIDs_ ? 5 : 1; }

    bool destroying_ = false;
    std::uint64_t layoutSerial_ = 0;
    RecordPool pool_;
    std::vector<char*> internalRecords_;
    std::unique_ptr<TtlInternalValueDefs> internalValueDefs_;
    bool honourStored_ = false;
    std::vector<char*> records_;
    int nextRecordID_ = 1;
    bool recordIDs_ = false;
    std::unique_ptr<TtlValueDefs> valueDefs_;
};

}  // namespace yb
