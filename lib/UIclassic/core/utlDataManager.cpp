/*
 * Keeps records as raw byte buffers laid out by lists of value definitions, and reads, writes,
 * compares and frees each cell through a shared value-type object. TtlDataStorage owns two
 * definition lists. Data definitions serve data records (indexes 0 up); their internal twins, one
 * added per data definition, serve internal records (indexes -1 down). Adding or removing a
 * definition reshapes every existing buffer and then relays the list out, while changing a
 * definition's storage flags is refused whenever any record buffer exists. Buffers come from a
 * pool bucketed by size, and string and text cells point at objects from per-thread slot pools.
 */
#include "lib/UIclassic/core/utlDataManager.h"

#include "lib/UIclassic/core/utlVariant.h"
#include "platform/win/GbkCodec.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <ranges>
#include <utility>
#include <vector>

namespace yb {

namespace {

// Cells hold pointers unaligned inside a byte buffer, so they are copied out and in with memcpy
// rather than dereferenced.
template <class T>
T loadPtr(const char* cell) {
    T p = nullptr;
    std::memcpy(&p, cell, sizeof(p));  // NOLINT(bugprone-sizeof-expression): the pointer itself
    return p;
}

template <class T>
void storePtr(char* cell, T p) {
    std::memcpy(cell, &p, sizeof(p));  // NOLINT(bugprone-sizeof-expression): the pointer itself
}

template <class T>
int signOf(T a, T b) {
    // Gives -1, 0 or 1; with bools, a present value sorts after an absent one, so nulls come
    // first.
    return (a > b) - (a < b);
}

// The GBK order key of a String cell's text.
struct TtlStringKey {
    QByteArray Key;
    // Lets most comparisons decide on one integer compare without touching the key bytes.
    quint64 Head = 0;  // the first 8 key bytes, big-endian, zero-padded
};

struct TtlStringKeyDeleter {
    void operator()(TtlStringKey* key) const noexcept;
};

// What a String cell refers to: the text and its GBK order key. The key is made when a
// compare first needs it, so that loading many records converts no text and a store that
// is never sorted holds no keys (a load of many records keeps one cell per string value).
struct TtlStringCell {
    QString Text;
    // Built lazily by keyed() from a const cell, hence mutable.
    mutable std::unique_ptr<TtlStringKey, TtlStringKeyDeleter> Sort;

    void assign(QString text) {
        Text = std::move(text);
        // The old key no longer matches the new text, so it is dropped and rebuilt on the next
        // compare.
        Sort.reset();
    }
    const TtlStringKey& keyed() const;
};

// Fixed slots for the objects a store keeps per cell (texts and their keys): a load makes one
// per string cell of every record, and a free list per thread spares the general heap those
// allocations. Slots only go back to the list, so a cell may be freed by any thread.
template <class T>
class TCellPool {
public:
    template <class... Args>
    static T* Create(Args&&... args) {
        // The list belongs to the calling thread. A thread that finds it empty takes a fresh chunk
        // of 1024 slots instead of borrowing another thread's.
        Slot*& head = freeList();
        if (head == nullptr) head = grow();
        Slot* slot = head;
        Slot* next = slot->Next;
        T* object = ::new (static_cast<void*>(slot->Bytes)) T(std::forward<Args>(args)...);
        head = next;  // only once built, so a throwing constructor keeps the slot
        return object;
    }
    // The slot joins the destroying thread's list, which may differ from the creating thread's.
    // That is why slots are never given back to a chunk.
    static void Destroy(T* object) noexcept {
        if (object == nullptr) return;
        object->~T();
        // The object was built at the slot's start, and Next overlays those bytes once the object
        // is destroyed.
        auto* slot = reinterpret_cast<Slot*>(object);  // NOLINT: the slot the object lives in
        slot->Next = std::exchange(freeList(), slot);
    }

private:
    union Slot {
        Slot* Next;
        alignas(T) unsigned char Bytes[sizeof(T)];
    };
    static constexpr std::size_t kChunk = 1024;

    static Slot*& freeList() {
        thread_local Slot* head = nullptr;
        return head;
    }
    // A new chunk of slots chained together; chunks live as long as the program.
    static Slot* grow() {
        static std::mutex mutex;
        // A deliberately leaked vector, so that no chunk is freed during static destruction while
        // another static still holds cells.
        static auto* chunks = new std::vector<std::unique_ptr<Slot[]>>;  // NOLINT: never freed
        auto chunk = std::make_unique<Slot[]>(kChunk);
        for (std::size_t i = 0; i + 1 < kChunk; ++i)
            chunk[i].Next = &chunk[i + 1];
        chunk[kChunk - 1].Next = nullptr;
        Slot* first = chunk.get();
        // Only the shared chunk list needs the lock; the new slots themselves are not yet visible
        // to any thread.
        const std::lock_guard lock(mutex);
        chunks->push_back(std::move(chunk));
        return first;
    }
};

using TTextPool = TCellPool<QString>;

void TtlStringKeyDeleter::operator()(TtlStringKey* key) const noexcept {
    TCellPool<TtlStringKey>::Destroy(key);
}

const TtlStringKey& TtlStringCell::keyed() const {
    if (!Sort) {
        std::unique_ptr<TtlStringKey, TtlStringKeyDeleter> key(TCellPool<TtlStringKey>::Create());
        key->Key = GbkSortKey(Text);
        for (qsizetype i = 0; i < 8; ++i) {
            // Packs the first eight key bytes big-endian and pads with zeros. The key bytes 0x41
            // 0x42 give Head 0x4142000000000000, so comparing heads as integers matches comparing
            // the bytes.
            key->Head = (key->Head << 8) |
                        (i < key->Key.size() ? static_cast<unsigned char>(key->Key[i]) : 0U);
        }
        Sort = std::move(key);
    }
    return *Sort;
}

// The value itself when the variant already holds a T; nullptr when it needs converting.
template <class T>
const T* exactly(const QVariant& value) {
    // Lets setters skip a variant conversion in the common case where the type already matches.
    return value.typeId() == qMetaTypeId<T>() ? static_cast<const T*>(value.constData()) : nullptr;
}

const QString kNoRecordChanges = QStringLiteral("已有记录时不能改变值定义的存储方式");

}  // namespace

// ---- TtlValueType

const TtlValueType& TtlValueType::Instance() {
    static const TtlValueType instance;
    return instance;
}

int TtlValueType::Compare(const char* cell1, const char* cell2) const {
    return CompareValues(cell1, cell2);
}

void TtlValueType::FreeValue(char* /*cell*/) const {}

void TtlValueType::FreeText(char* textCell) const {
    // A text cell holds a pool-made QString pointer; nulling it lets SetText build a new one
    // later.
    TTextPool::Destroy(loadPtr<QString*>(textCell));
    storePtr<QString*>(textCell, nullptr);
}

int TtlValueType::GetDataSize() const {
    return 0;
}

QVariant TtlValueType::GetValue(const char* /*cell*/) const {
    return VarNull();
}

QString TtlValueType::GetDisplayText(const char* cell) const {
    try {
        // A value the text conversion can't handle shows as empty instead of raising.
        return VarToStr(GetValue(cell));
    } catch (const EVariantTypeCastError&) {
        return {};
    }
}

QString TtlValueType::GetText(const char* textCell) const {
    const QString* text = loadPtr<QString*>(textCell);
    return text != nullptr ? *text : QString();
}

void TtlValueType::ReadValue(char* cell, TStream& stream) const {
    SetValue(cell, ReadTaggedValue(stream));
}

void TtlValueType::ReadText(char* textCell, TStream& stream) const {
    SetText(textCell, ReadString(stream));
}

void TtlValueType::SetValue(char* /*cell*/, const QVariant& /*value*/) const {}

void TtlValueType::SetText(char* textCell, const QString& text) const {
    if (auto* existing = loadPtr<QString*>(textCell)) {
        *existing = text;
    } else {
        // The first text for a cell creates its string; later ones overwrite it in place.
        storePtr(textCell, TTextPool::Create(text));
    }
}

void TtlValueType::WriteValue(const char* cell, TStream& stream) const {
    WriteTaggedValue(stream, GetValue(cell));
}

void TtlValueType::WriteText(const char* textCell, TStream& stream) const {
    WriteString(stream, GetText(textCell));
}

QString TtlValueType::GetTypeName() const {
    QString name = QString::fromLatin1(ClassName());
    // A class named TtlIntegerValueType yields "Integer".
    if (name.startsWith(u"Ttl")) name.remove(0, 3);
    if (name.endsWith(u"ValueType")) name.chop(9);
    return name;
}

int TtlValueType::CompareValues(const char* value1, const char* value2) const {
    return CompareVariants(GetValue(value1), GetValue(value2));
}

QVariant TtlValueType::GetValueByRef(const void* ref) const {
    return GetValue(static_cast<const char*>(ref));
}

int TtlValueType::GetVarType() const {
    return varVariant;
}

bool TtlValueType::ConvertValue(QVariant& value) const {
    // Null values and types that store any variant accept the value unchanged; only a failed cast
    // gives false.
    if (VarIsNull(value) || GetVarType() == varVariant) return true;
    try {
        value = VarAsType(value, GetVarType());
        return true;
    } catch (const EVariantTypeCastError&) {
        return false;
    }
}

bool TtlValueType::IsString() const {
    return false;
}

// Fixed-width types refer to the cell itself; pointer types override this to refer to the
// pointed-to object.
const void* TtlValueType::CellToRef(const char* cell) const {
    return cell;
}

// ---- fixed-width cells

template <class T>
T TtlFixedValueType<T>::load(const char* cell) {
    T value{};
    std::memcpy(&value, cell, sizeof(T));
    return value;
}

template <class T>
void TtlFixedValueType<T>::store(char* cell, T value) {
    std::memcpy(cell, &value, sizeof(T));
}

template <class T>
int TtlFixedValueType<T>::Compare(const char* cell1, const char* cell2) const {
    return signOf(load(cell1), load(cell2));
}

template <class T>
quint64 TtlFixedValueType<T>::SortPrefix(const char* cell) const {
    // Integral types get a prefix whose unsigned order equals their numeric order; other types
    // return 0 and give no prefix order.
    if constexpr (std::is_integral_v<T>) {
        // The sign bit flipped: signed order becomes unsigned order.
        return static_cast<quint64>(static_cast<qint64>(load(cell))) ^ (quint64{1} << 63);
    } else {
        return 0;
    }
}

template <class T>
void TtlFixedValueType<T>::ReadValue(char* cell, TStream& stream) const {
    store(cell, ReadFixed<T>(stream));
}

template <class T>
void TtlFixedValueType<T>::WriteValue(const char* cell, TStream& stream) const {
    WriteFixed<T>(stream, load(cell));
}

template class TtlFixedValueType<qint16>;
template class TtlFixedValueType<qint32>;
template class TtlFixedValueType<quint16>;
template class TtlFixedValueType<quint8>;
template class TtlFixedValueType<double>;
template class TtlFixedValueType<qint64>;

#define YB_TL_INSTANCE(Name)        \
    const Name& Name::Instance() {  \
        static const Name instance; \
        return instance;            \
    }

YB_TL_INSTANCE(TtlSmallintValueType)
YB_TL_INSTANCE(TtlIntegerValueType)
YB_TL_INSTANCE(TtlWordValueType)
YB_TL_INSTANCE(TtlBooleanValueType)
YB_TL_INSTANCE(TtlFloatValueType)
YB_TL_INSTANCE(TtlCurrencyValueType)
YB_TL_INSTANCE(TtlDateTimeValueType)
YB_TL_INSTANCE(TtlLargeIntValueType)
YB_TL_INSTANCE(TtlStringValueType)
YB_TL_INSTANCE(TtlWideStringValueType)
YB_TL_INSTANCE(TtlFMTBcdValueType)
YB_TL_INSTANCE(TtlVariantValueType)
#undef YB_TL_INSTANCE

namespace {
// An integer variant that T holds as it is; anything else takes the checked conversion.
template <class T>
std::optional<T> integerIn(const QVariant& value) {
    qint64 n = 0;
    if (const auto* i = exactly<int>(value)) {
        n = *i;
    } else if (const auto* l = exactly<qlonglong>(value)) {
        n = *l;
    } else {
        return std::nullopt;
    }
    // An int 40000 for a qint16 fails this range check and falls to the checked conversion in the
    // setter.
    if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(n);
}
}  // namespace

// Small integers: converted with range checks, shown as numbers.
#define YB_TL_INTEGER_TYPE(Name, T, Code)                                \
    QVariant Name::GetValue(const char* cell) const {                    \
        return QVariant::fromValue(load(cell));                          \
    }                                                                    \
    void Name::SetValue(char* cell, const QVariant& value) const {       \
        if (const std::optional<T> n = integerIn<T>(value)) {            \
            store(cell, *n);                                             \
            return;                                                      \
        }                                                                \
        store(cell, static_cast<T>(VarToInt64(VarAsType(value, Code)))); \
    }                                                                    \
    int Name::GetVarType() const {                                       \
        return Code;                                                     \
    }                                                                    \
    QString Name::GetDisplayText(const char* cell) const {               \
        return QString::number(load(cell));                              \
    }

YB_TL_INTEGER_TYPE(TtlSmallintValueType, qint16, varSmallint)
YB_TL_INTEGER_TYPE(TtlIntegerValueType, qint32, varInteger)
YB_TL_INTEGER_TYPE(TtlWordValueType, quint16, varWord)
YB_TL_INTEGER_TYPE(TtlLargeIntValueType, qint64, varInt64)
#undef YB_TL_INTEGER_TYPE

QVariant TtlBooleanValueType::GetValue(const char* cell) const {
    return load(cell) != 0;
}
void TtlBooleanValueType::SetValue(char* cell, const QVariant& value) const {
    const auto* exact = exactly<bool>(value);
    // Anything but a real bool is converted with VarToBool; the cell stores 1 or 0.
    store(cell, (exact != nullptr ? *exact : VarToBool(value)) ? 1 : 0);
}
int TtlBooleanValueType::GetVarType() const {
    return varBoolean;
}
QString TtlBooleanValueType::GetDisplayText(const char* cell) const {
    return load(cell) != 0 ? QStringLiteral("True") : QStringLiteral("False");
}

QVariant TtlFloatValueType::GetValue(const char* cell) const {
    return load(cell);
}
void TtlFloatValueType::SetValue(char* cell, const QVariant& value) const {
    const auto* exact = exactly<double>(value);
    store(cell, exact != nullptr ? *exact : VarToFloat(value));
}
int TtlFloatValueType::GetVarType() const {
    return varDouble;
}
QString TtlFloatValueType::GetDisplayText(const char* cell) const {
    return FloatToStr(load(cell));
}
void TtlFloatValueType::ReadValue(char* cell, TStream& stream) const {
    store(cell, ReadExtended(stream));
}
void TtlFloatValueType::WriteValue(const char* cell, TStream& stream) const {
    WriteExtended(stream, load(cell));
}

QVariant TtlCurrencyValueType::GetValue(const char* cell) const {
    return QVariant::fromValue(TCurrency{load(cell)});
}
void TtlCurrencyValueType::SetValue(char* cell, const QVariant& value) const {
    store(cell, VarToCurrency(value).Value);
}
int TtlCurrencyValueType::GetVarType() const {
    return varCurrency;
}
QString TtlCurrencyValueType::GetDisplayText(const char* cell) const {
    return CurrToStr(TCurrency{load(cell)});
}

QVariant TtlDateTimeValueType::GetValue(const char* cell) const {
    return QVariant::fromValue(TDateTime(load(cell)));
}
void TtlDateTimeValueType::SetValue(char* cell, const QVariant& value) const {
    const auto* exact = exactly<TDateTime>(value);
    store(cell, exact != nullptr ? exact->Value : VarToDateTime(value).Value);
}
int TtlDateTimeValueType::GetVarType() const {
    return varDate;
}
QString TtlDateTimeValueType::GetDisplayText(const char* cell) const {
    return DateTimeToStr(TDateTime(load(cell)));
}

// ---- strings

namespace {
const TtlStringCell* stringCell(const char* cell) {
    return loadPtr<const TtlStringCell*>(cell);
}
const QString* wideCell(const char* cell) {
    return loadPtr<const QString*>(cell);
}
}  // namespace

int TtlStringValueType::Compare(const char* cell1, const char* cell2) const {
    const TtlStringCell* a = stringCell(cell1);
    const TtlStringCell* b = stringCell(cell2);
    // A null cell sorts before any text, and two nulls compare equal.
    if (a == nullptr || b == nullptr) return signOf(a != nullptr, b != nullptr);
    const TtlStringKey& ka = a->keyed();
    const TtlStringKey& kb = b->keyed();
    // Short keys (most names) are decided by their heads alone.
    if (ka.Head != kb.Head) return ka.Head < kb.Head ? -1 : 1;
    const qsizetype la = ka.Key.size();
    const qsizetype lb = kb.Key.size();
    // Equal heads with a key of eight bytes or fewer mean the shorter key is a prefix of the
    // other, so the lengths decide.
    if (la > 8 && lb > 8) {
        const auto n = static_cast<std::size_t>(std::min(la, lb) - 8);
        if (const int c = std::memcmp(ka.Key.constData() + 8, kb.Key.constData() + 8, n); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    return signOf(la, lb);
}

quint64 TtlStringValueType::SortPrefix(const char* cell) const {
    const TtlStringCell* s = stringCell(cell);
    if (s == nullptr) return 0;
    const TtlStringKey& key = s->keyed();
    const qsizetype length = key.Key.size();
    // Keeps the first seven key bytes and puts the length in the last byte, capped at 0xFF for
    // eight or more. "AB" with key bytes 0x41 0x42 gives 0x4142000000000002, which sorts after the
    // one-byte key 0x41 (0x4100000000000001). Keys that tie on this prefix still need Compare.
    return (key.Head & ~quint64{0xFF}) | (length > 7 ? 0xFFU : static_cast<quint64>(length));
}

void TtlStringValueType::FreeValue(char* cell) const {
    // The cell's pointer goes back to the slot pool and the cell is left null, so the next
    // SetValue makes a new one.
    TCellPool<TtlStringCell>::Destroy(loadPtr<TtlStringCell*>(cell));
    storePtr<TtlStringCell*>(cell, nullptr);
}

QVariant TtlStringValueType::GetValue(const char* cell) const {
    return GetValueByRef(CellToRef(cell));
}

QString TtlStringValueType::GetDisplayText(const char* cell) const {
    const TtlStringCell* s = stringCell(cell);
    return s != nullptr ? s->Text : QString();
}

void TtlStringValueType::ReadValue(char* cell, TStream& stream) const {
    SetValue(cell, ReadString(stream));
}

void TtlStringValueType::SetValue(char* cell, const QVariant& value) const {
    auto* s = loadPtr<TtlStringCell*>(cell);
    // A null cell gets its object on the first write; later writes reuse it.
    if (s == nullptr) {
        s = TCellPool<TtlStringCell>::Create();
        storePtr(cell, s);
    }
    const auto* text = exactly<QString>(value);
    // assign also drops any cached order key.
    s->assign(text != nullptr ? *text : VarToStr(value));
}

void TtlStringValueType::WriteValue(const char* cell, TStream& stream) const {
    WriteString(stream, GetDisplayText(cell));
}

QVariant TtlStringValueType::GetValueByRef(const void* ref) const {
    const auto* s = static_cast<const TtlStringCell*>(ref);
    return s != nullptr ? s->Text : QString();
}

const void* TtlStringValueType::CellToRef(const char* cell) const {
    return loadPtr<const void*>(cell);
}

int TtlWideStringValueType::Compare(const char* cell1, const char* cell2) const {
    const QString* a = wideCell(cell1);
    const QString* b = wideCell(cell2);
    if (a == nullptr || b == nullptr) return signOf(a != nullptr, b != nullptr);
    // Case-sensitive, by UTF-16 code units, unlike String cells, which order by their GBK key.
    return signOf(QStringView(*a).compare(*b, Qt::CaseSensitive), 0);
}

void TtlWideStringValueType::FreeValue(char* cell) const {
    TTextPool::Destroy(loadPtr<QString*>(cell));
    storePtr<QString*>(cell, nullptr);
}

QVariant TtlWideStringValueType::GetValue(const char* cell) const {
    return GetValueByRef(CellToRef(cell));
}

QString TtlWideStringValueType::GetDisplayText(const char* cell) const {
    const QString* s = wideCell(cell);
    return s != nullptr ? *s : QString();
}

void TtlWideStringValueType::ReadValue(char* cell, TStream& stream) const {
    // Wrapped as WideString so the text takes SetValue's plain VarToStr path.
    SetValue(cell, QVariant::fromValue(WideString{ReadWideString(stream)}));
}

void TtlWideStringValueType::SetValue(char* cell, const QVariant& value) const {
    QString text = VarToStr(value);
    if (auto* s = loadPtr<QString*>(cell)) {
        *s = std::move(text);
    } else {
        storePtr(cell, TTextPool::Create(std::move(text)));
    }
}

void TtlWideStringValueType::WriteValue(const char* cell, TStream& stream) const {
    WriteWideString(stream, GetDisplayText(cell));
}

QVariant TtlWideStringValueType::GetValueByRef(const void* ref) const {
    const auto* s = static_cast<const QString*>(ref);
    return QVariant::fromValue(WideString{s != nullptr ? *s : QString()});
}

// ---- BCD and variants

int TtlFMTBcdValueType::Compare(const char* cell1, const char* cell2) const {
    TBcd a;
    TBcd b;
    std::memcpy(&a, cell1, sizeof(TBcd));
    std::memcpy(&b, cell2, sizeof(TBcd));
    return BcdCompare(a, b);
}

QVariant TtlFMTBcdValueType::GetValue(const char* cell) const {
    TBcd value;
    std::memcpy(&value, cell, sizeof(TBcd));
    return QVariant::fromValue(value);
}

QString TtlFMTBcdValueType::GetDisplayText(const char* cell) const {
    TBcd value;
    std::memcpy(&value, cell, sizeof(TBcd));
    return BcdToStr(value);
}

void TtlFMTBcdValueType::SetValue(char* cell, const QVariant& value) const {
    const TBcd bcd = VarToBcd(value);
    std::memcpy(cell, &bcd, sizeof(TBcd));
}

int TtlVariantValueType::Compare(const char* cell1, const char* cell2) const {
    const auto* a = loadPtr<const QVariant*>(cell1);
    const auto* b = loadPtr<const QVariant*>(cell2);
    // Null cells sort first, as for the string types.
    if (a == nullptr || b == nullptr) return signOf(a != nullptr, b != nullptr);
    return CompareVariants(*a, *b);
}

void TtlVariantValueType::FreeValue(char* cell) const {
    delete loadPtr<QVariant*>(cell);  // NOLINT(cppcoreguidelines-owning-memory)
    storePtr<QVariant*>(cell, nullptr);
}

QVariant TtlVariantValueType::GetValue(const char* cell) const {
    return GetValueByRef(CellToRef(cell));
}

void TtlVariantValueType::SetValue(char* cell, const QVariant& value) const {
    if (auto* v = loadPtr<QVariant*>(cell)) {
        *v = value;
    } else {
        // Plain heap variants, freed by FreeValue's delete, not by the slot pools.
        storePtr(cell, new QVariant(value));  // NOLINT(cppcoreguidelines-owning-memory)
    }
}

QVariant TtlVariantValueType::GetValueByRef(const void* ref) const {
    const auto* v = static_cast<const QVariant*>(ref);
    return v != nullptr ? *v : VarNull();
}

const void* TtlVariantValueType::CellToRef(const char* cell) const {
    return loadPtr<const void*>(cell);
}

// ---- TtlValueDef

TtlValueDef::TtlValueDef(TtlValueDefs& owner, const TtlValueType& valueType)
    : owner_(&owner), valueType_(&valueType) {}

bool TtlValueDef::IsStored() const {
    // When the storage ignores the stored flag, every definition takes space in the record.
    return stored_ || !owner_->Storage().HonourStored();
}

void TtlValueDef::Assign(const TtlValueDef& other) {
    SetStored(other.stored_);
    SetTextStored(other.textStored_);
}

void TtlValueDef::SetStored(bool stored) {
    if (stored == stored_) return;
    // Refused while any record buffer exists, because that buffer's layout would no longer match.
    owner_->Storage().checkNoRecords();
    stored_ = stored;
    owner_->Changed(*this, 0);
}

void TtlValueDef::SetTextStored(bool textStored) {
    if (textStored == textStored_) return;
    TtlDataStorage& storage = owner_->Storage();
    storage.checkNoRecords();
    textStored_ = textStored;
    owner_->Changed(*this, 1);
    // The twin keeps the texts of the internal records.
    if (owner_ == &storage.ValueDefs()) {
        if (TtlValueDef* twin = storage.InternalValueDefs().FindByLink(this)) {
            twin->SetTextStored(textStored);
        }
    }
}

// Assigns offset_ to every definition, but only stored ones advance the offset.
void TtlValueDef::PlaceAt(int& offset) {
    dataSize_ = valueType_->GetDataSize();
    offset_ = offset;
    if (IsStored()) {
        // Takes one presence byte, the data, two pointer-sized text slots and one byte when texts
        // are kept. For example, 8 bytes of data with texts on a 64-bit build take 1 + 8 + 16 + 1
        // = 26 bytes.
        bufferSize_ = 1 + dataSize_ + (textStored_ ? 2 * static_cast<int>(sizeof(void*)) + 1 : 0);
        offset += bufferSize_;
    } else {
        bufferSize_ = 0;
    }
}

QVariant TtlValueDef::GetRecordValue(const char* record) const {
    if (!IsStored() || !hasValue(record)) return VarNull();
    return valueType_->GetValue(cell(record));
}

void TtlValueDef::SetRecordValue(char* record, const QVariant& value) const {
    if (!IsStored()) return;
    if (VarIsNull(value)) {
        valueType_->FreeValue(cell(record));
        // The cell is freed and then zeroed, so a later SetValue sees a null pointer and allocates
        // afresh.
        std::memset(cell(record), 0, static_cast<size_t>(dataSize_));
        // The presence byte at the definition's offset records whether the cell holds a value.
        record[offset_] = 0;
    } else {
        valueType_->SetValue(cell(record), value);
        record[offset_] = 1;
    }
}

QString TtlValueDef::GetRecordDisplayText(char* record, int recordIndex) {
    if (!IsStored()) return {};
    if (!IsTextStored()) {
        return hasValue(record) ? valueType_->GetDisplayText(cell(record)) : QString();
    }
    // A cached flag of 1 means the display text already went through OnGetDisplayText and is
    // reused as it is.
    if (*cachedFlag(record) == 1) return valueType_->GetText(displayText(record));
    QString text = valueType_->GetText(rawText(record));
    // The handler may rewrite the text, and its result is cached, so it runs once per record until
    // the raw text changes.
    if (OnGetDisplayText) OnGetDisplayText(*this, recordIndex, text);
    valueType_->SetText(displayText(record), text);
    *cachedFlag(record) = 1;
    return text;
}

void TtlValueDef::SetRecordText(char* record, const QString& text) const {
    if (!IsTextStored()) return;
    valueType_->SetText(rawText(record), text);
    *cachedFlag(record) = 0;
}

void TtlValueDef::FreeRecordValue(char* record) const {
    if (!IsStored()) return;
    valueType_->FreeValue(cell(record));
    if (IsTextStored()) {
        valueType_->FreeText(rawText(record));
        valueType_->FreeText(displayText(record));
        *cachedFlag(record) = 0;
    }
}

TObject* TtlInternalValueDef::GetLink() const {
    const TtlValueDef* source = Source();
    // An internal definition's link is the data definition it twins, so its own link comes from
    // that definition.
    return source != nullptr ? source->GetLink() : nullptr;
}

TtlValueDef* TtlInternalValueDef::Source() const {
    return static_cast<TtlValueDef*>(RawLink());
}

// ---- TtlValueDefs

TtlValueDefs::TtlValueDefs(TtlDataStorage& storage) : storage_(&storage) {}

TtlValueDefs::~TtlValueDefs() {
    Clear();
}

void TtlValueDefs::Changed(TtlValueDef& def, int /*kind*/) {
    // Bumped on every change of a definition's storage, so holders of this serial can notice that
    // layouts have moved.
    ++storage_->layoutSerial_;
    storage_->ValueDefChanged(def);
    // No record exists (the definition checked), so the layout can follow the change.
    storage_->StructureChanged(*this);
}

void TtlValueDefs::Layout(int headerSize) {
    // Offsets start after the record header, so every definition lies past the header bytes.
    headerSize_ = headerSize;
    int offset = headerSize;
    for (const auto& def : items_)
        def->PlaceAt(offset);
    recordSize_ = offset;
}

TtlValueDef* TtlValueDefs::CreateItem(const TtlValueType& valueType) {
    return new TtlValueDef(*this, valueType);  // NOLINT(cppcoreguidelines-owning-memory)
}

TtlValueDef& TtlValueDefs::Add(const TtlValueType& valueType, bool stored, TObject* link,
                               bool textStored) {
    std::unique_ptr<TtlValueDef, TtlValueDef::Deleter> def(CreateItem(valueType));
    def->link_ = link;
    def->stored_ = stored;
    def->textStored_ = textStored;
    // Placed at 0 only to learn its buffer size for insertValueDef; Layout in StructureChanged
    // gives the real offset.
    int offset = 0;
    def->PlaceAt(offset);
    // Runs before the push so that RecordSize() is still the old size when existing buffers are
    // grown; for a data definition it also adds the twin.
    storage_->insertValueDef(*this, *def);
    TtlValueDef& result = *def;
    items_.push_back(std::move(def));
    storage_->StructureChanged(*this);
    return result;
}

void TtlValueDefs::Delete(TtlValueDef* def) {
    const int index = IndexOf(def);
    if (index < 0) return;
    // Runs while the definition is still listed, so its offset and the old record size are still
    // valid for shrinking buffers.
    storage_->removeValueDef(*this, *def);
    items_.erase(items_.begin() + IndexOf(def));
    storage_->StructureChanged(*this);
}

void TtlValueDefs::Clear() {
    while (!items_.empty())
        Delete(items_.back().get());
}

TtlValueDef& TtlValueDefs::Items(int index) const {
    if (index < 0 || index >= Count()) ListIndexError(index);
    return *items_[static_cast<std::size_t>(index)];
}

int TtlValueDefs::StoredCount() const {
    return static_cast<int>(
        std::count_if(items_.begin(), items_.end(), [](const auto& d) { return d->IsStored(); }));
}

TtlValueDef* TtlValueDefs::FindByLink(const TObject* link) const {
    // Searches from the end, so the most recent definition with that link wins.
    for (const auto& def : std::views::reverse(items_)) {
        if (def->link_ == link) return def.get();
    }
    return nullptr;
}

int TtlValueDefs::IndexOf(const TtlValueDef* def) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == def) return static_cast<int>(i);
    }
    return -1;
}

void TtlInternalValueDefs::FreeLinked(const TtlValueDef* def) {
    // A definition without a twin gives nullptr, which Delete ignores since IndexOf returns -1.
    Delete(FindByLink(def));
}

TtlValueDef* TtlInternalValueDefs::CreateItem(const TtlValueType& valueType) {
    return new TtlInternalValueDef(*this, valueType);  // NOLINT(cppcoreguidelines-owning-memory)
}

// ---- TtlValueDefReader

QString TtlValueDefReader::GetDisplayText(TtlValueDef& /*def*/) {
    return {};
}

QVariant TtlValueDefReader::GetValue(TtlValueDef& /*def*/) {
    return VarNull();
}

bool TtlValueDefReader::IsSkipped(TtlValueDef& /*def*/) {
    return false;
}

// ---- TtlDataStorage

TtlDataStorage::TtlDataStorage()
    : internalValueDefs_(std::make_unique<TtlInternalValueDefs>(*this)),
      valueDefs_(std::make_unique<TtlValueDefs>(*this)) {}

TtlDataStorage::~TtlDataStorage() {
    // Skips the cleared-records callback and the buffer reshaping while the definitions are torn
    // down.
    destroying_ = true;
    // Records are freed while their definitions still exist, since freeing needs each definition's
    // value type.
    Clear(false);
    valueDefs_.reset();
    internalValueDefs_.reset();
}

void TtlDataStorage::StructureChanged(TtlValueDefs& defs) {
    defs.Layout(headerSize());
}

void TtlDataStorage::ValueDefChanged(TtlValueDef& /*def*/) {}

TtlValueDefs& TtlDataStorage::GetValueDefs(int recordIndex) {
    // Negative indexes name internal records and use the twin layout.
    if (recordIndex < 0) return *internalValueDefs_;
    return *valueDefs_;
}

char* TtlDataStorage::RecordPool::Allocate(std::size_t size) {
    // Rounds up to a multiple of 8: a 26-byte record takes 32, so blocks of one layout share a
    // bucket.
    size = (size + 7) & ~std::size_t{7};
    if (auto it = free_.find(size); it != free_.end() && !it->second.empty()) {
        char* block = it->second.back();
        it->second.pop_back();
        // A reused block may hold old bytes, so it is zeroed; fresh chunk memory is already zero.
        std::memset(block, 0, size);
        return block;
    }
    // Whatever is left of the current chunk is abandoned. A chunk is at least 64 KiB, or larger
    // for one oversized record.
    if (used_ + size > capacity_) {
        capacity_ = std::max<std::size_t>(size, std::size_t{64} * 1024);
        chunks_.push_back(std::make_unique<char[]>(capacity_));  // value-initialised: zeros
        used_ = 0;
    }
    char* block = chunks_.back().get() + used_;
    used_ += size;
    return block;
}

void TtlDataStorage::RecordPool::Release(char* block, std::size_t size) {
    // Only filed by rounded size for reuse; memory goes back to the system only on Reset.
    free_[(size + 7) & ~std::size_t{7}].push_back(block);
}

void TtlDataStorage::RecordPool::Reset() {
    // Drops every chunk at once, so it is valid only when no record still points into the pool.
    chunks_.clear();
    free_.clear();
    used_ = 0;
    capacity_ = 0;
}

std::vector<char*>& TtlDataStorage::listOf(const TtlValueDefs& defs) {
    return &defs == internalValueDefs_.get() ? internalRecords_ : records_;
}

char*& TtlDataStorage::slot(int index) {
    if (index >= 0) {
        if (index >= RecordCount()) ListIndexError(index);
        return records_[static_cast<std::size_t>(index)];
    }
    // Index -1 maps to position 0 and -3 to position 2.
    const qint64 position = -static_cast<qint64>(index) - 1;
    if (position >= InternalRecordCount()) ListIndexError(index);
    return internalRecords_[static_cast<std::size_t>(position)];
}

char* TtlDataStorage::existingBuffer(int index) const {
    return const_cast<TtlDataStorage*>(this)->slot(index);
}

int TtlDataStorage::AppendRecord() {
    // The buffer stays null until first needed, unless record IDs force one at once.
    records_.emplace_back();
    const int index = RecordCount() - 1;
    if (recordIDs_) SetRecordID(index, nextRecordID_++);
    return index;
}

int TtlDataStorage::InsertRecord(int index) {
    if (index < 0 || index > RecordCount()) ListIndexError(index);
    records_.insert(records_.begin() + index, nullptr);
    if (recordIDs_) SetRecordID(index, nextRecordID_++);
    return index;
}

int TtlDataStorage::AllocInternalRecord() {
    std::size_t position = 0;
    // Reuses the first internal slot that has no buffer or whose header bit 0 is clear, and
    // appends one only when none is free.
    while (position < internalRecords_.size() && internalRecords_[position] != nullptr &&
           (internalRecords_[position][0] & 1) != 0) {
        ++position;
    }
    if (position == internalRecords_.size()) internalRecords_.emplace_back();
    const int index = -static_cast<int>(position) - 1;
    char* buffer = GetRecordBuffer(index);
    // Bit 0 of the header byte marks the internal record as taken.
    buffer[0] = static_cast<char>(buffer[0] | 1);
    return index;
}

char* TtlDataStorage::GetRecordBuffer(int index) {
    char*& buffer = slot(index);
    if (buffer == nullptr) {
        // Sized from the layout for the record's side; Allocate hands back zeros, so every value
        // starts null.
        buffer = pool_.Allocate(static_cast<std::size_t>(GetValueDefs(index).RecordSize()));
    }
    return buffer;
}

void TtlDataStorage::SetRecordCount(int count) {
    // A negative count empties the list.
    count = std::max(count, 0);
    while (RecordCount() > count)
        DeleteRecord(RecordCount() - 1);
    while (RecordCount() < count)
        AppendRecord();
}

void TtlDataStorage::DeleteRecord(int index) {
    FreeRecord(index);
    // An internal record keeps its slot, now null, which AllocInternalRecord can hand out again.
    if (index >= 0) {
        records_.erase(records_.begin() + index);
        // IDs restart at 1 once the last data record is gone.
        if (records_.empty()) nextRecordID_ = 1;
    }
}

void TtlDataStorage::FreeRecord(int index) {
    char*& buffer = slot(index);
    if (buffer == nullptr) return;
    const TtlValueDefs& defs = GetValueDefs(index);
    for (int i = 0; i < defs.Count(); ++i)
        defs.Items(i).FreeRecordValue(buffer);
    pool_.Release(std::exchange(buffer, nullptr), static_cast<std::size_t>(defs.RecordSize()));
}

void TtlDataStorage::Clear(bool keepInternal) {
    if (!keepInternal) {
        for (int i = 0; i < InternalRecordCount(); ++i)
            FreeRecord(-i - 1);
        internalRecords_.clear();
        // The handler is not called from the destructor.
        if (OnInternalRecordsCleared && !destroying_) OnInternalRecordsCleared(*this);
    }
    for (int i = 0; i < RecordCount(); ++i)
        FreeRecord(i);
    records_.clear();
    nextRecordID_ = 1;
    // The pool is reset only when no internal buffer remains; Clear(true) with internal records
    // keeps the pool.
    if (internalRecords_.empty()) pool_.Reset();
}

void TtlDataStorage::ReadRecord(int index, TtlValueDefReader& reader) {
    char* buffer = GetRecordBuffer(index);
    const TtlValueDefs& defs = GetValueDefs(index);
    for (int i = 0; i < defs.Count(); ++i) {
        TtlValueDef& def = defs.Items(i);
        // A skipped definition keeps whatever its cell held.
        if (reader.IsSkipped(def)) continue;
        def.SetRecordValue(buffer, reader.GetValue(def));
        // Texts are read only for definitions that keep them.
        if (def.IsTextStored()) def.SetRecordText(buffer, reader.GetDisplayText(def));
    }
}

TtlValueDef* TtlDataStorage::resolve(int index, TtlValueDef& def) {
    const bool internalDef = &def.Owner() == internalValueDefs_.get();
    // A data definition asked about an internal record is answered through its twin.
    if (index < 0 && !internalDef) return internalValueDefs_->FindByLink(&def);
    // Internal definitions have no cells in data records.
    if (index >= 0 && internalDef) return nullptr;
    return &def;
}

QVariant TtlDataStorage::GetValue(int index, TtlValueDef& def) {
    TtlValueDef* target = resolve(index, def);
    const char* buffer = existingBuffer(index);
    // A record with no buffer yet reads as null without allocating one.
    if (target == nullptr || buffer == nullptr) return VarNull();
    return target->GetRecordValue(buffer);
}

QString TtlDataStorage::GetDisplayText(int index, TtlValueDef& def) {
    TtlValueDef* target = resolve(index, def);
    char* buffer = existingBuffer(index);
    if (target == nullptr || buffer == nullptr) return {};
    return target->GetRecordDisplayText(buffer, index);
}

void TtlDataStorage::SetDisplayText(int index, TtlValueDef& def, const QString& text) {
    TtlValueDef* target = resolve(index, def);
    if (target == nullptr || !target->IsTextStored()) return;
    // Writing a text allocates the record's buffer if it has none.
    target->SetRecordText(GetRecordBuffer(index), text);
}

int TtlDataStorage::compareRecords(int index1, int index2, TtlValueDef& def) {
    // A data definition meets its twin on the internal side.
    const TtlValueDef* def1 = resolve(index1, def);
    const TtlValueDef* def2 = resolve(index2, def);
    const char* first = def1 != nullptr ? existingBuffer(index1) : nullptr;
    const char* second = def2 != nullptr ? existingBuffer(index2) : nullptr;
    // A missing buffer, an unstored definition and an absent value all count as null and sort
    // first.
    const bool a = first != nullptr && def1->IsStored() && def1->hasValue(first);
    const bool b = second != nullptr && def2->IsStored() && def2->hasValue(second);
    if (!a || !b) return signOf(a, b);
    // The twin shares the data definition's value type, so one Compare serves both sides.
    return def.ValueType().Compare(def1->cell(first), def2->cell(second));
}

int TtlDataStorage::GetRecordID(int index) {
    if (!recordIDs_) return 0;
    qint32 id = 0;
    // The ID sits in header bytes 1 to 4, just after the flag byte.
    std::memcpy(&id, GetRecordBuffer(index) + 1, 4);
    return id;
}

void TtlDataStorage::SetRecordID(int index, int id) {
    if (!recordIDs_) return;
    std::memcpy(GetRecordBuffer(index) + 1, &id, 4);
}

bool TtlDataStorage::HasRecords(const TtlValueDefs& defs) const {
    const auto& list = const_cast<TtlDataStorage*>(this)->listOf(defs);
    // Only allocated buffers count; records appended without IDs and never written have none, so
    // they don't block layout changes.
    return std::any_of(list.begin(), list.end(), [](const char* b) { return b != nullptr; });
}

void TtlDataStorage::checkNoRecords() const {
    if (HasRecords(*valueDefs_) || HasRecords(*internalValueDefs_)) {
        throw EInvalidOperation(kNoRecordChanges);
    }
}

void TtlDataStorage::SetHonourStored(bool honour) {
    if (honour == honourStored_) return;
    checkNoRecords();
    honourStored_ = honour;
    ++layoutSerial_;
    StructureChanged(*valueDefs_);
    StructureChanged(*internalValueDefs_);
}

void TtlDataStorage::SetRecordIDs(bool on) {
    if (on == recordIDs_) return;
    checkNoRecords();
    recordIDs_ = on;
    ++layoutSerial_;
    StructureChanged(*valueDefs_);
    StructureChanged(*internalValueDefs_);
}

void TtlDataStorage::insertValueDef(TtlValueDefs& defs, TtlValueDef& def) {
    ++layoutSerial_;
    if (&defs == valueDefs_.get()) {
        // Every data definition gets an always-stored twin with the same type and text setting;
        // the nested Add grows the internal buffers too.
        internalValueDefs_->Add(def.ValueType(), true, &def, def.TextStored());
    }
    const int grow = def.BufferSize();
    // A definition that takes no bytes needs no buffer copied.
    if (grow == 0) return;
    const auto oldSize = static_cast<std::size_t>(defs.RecordSize());
    for (char*& buffer : listOf(defs)) {
        if (buffer == nullptr) continue;
        // The new column goes at the end and starts null: the grown block is zero there.
        char* grown = pool_.Allocate(oldSize + static_cast<std::size_t>(grow));
        std::memcpy(grown, buffer, oldSize);
        pool_.Release(std::exchange(buffer, grown), oldSize);
    }
}

void TtlDataStorage::removeValueDef(TtlValueDefs& defs, TtlValueDef& def) {
    ++layoutSerial_;
    // The twin goes first, so internal buffers are shrunk through the same path.
    if (&defs == valueDefs_.get()) internalValueDefs_->FreeLinked(&def);
    if (destroying_ || !def.IsStored()) return;
    // Counted before the erase, so 1 means this definition is the last stored one.
    const bool onlyStored = defs.StoredCount() == 1;
    const auto recordSize = static_cast<std::size_t>(defs.RecordSize());
    const auto offset = static_cast<std::size_t>(def.Offset());
    const auto size = static_cast<std::size_t>(def.BufferSize());
    for (char*& buffer : listOf(defs)) {
        if (buffer == nullptr) continue;
        // Pointer cells of the removed definition are freed before its bytes are dropped.
        def.FreeRecordValue(buffer);
        if (onlyStored) {
            pool_.Release(std::exchange(buffer, nullptr), recordSize);
            continue;
        }
        char* shrunk = pool_.Allocate(recordSize - size);
        // Copies the bytes before the definition and then those after it. With a record of 40
        // bytes, offset 10 and size 26, it keeps bytes 0 to 9 and 36 to 39.
        std::memcpy(shrunk, buffer, offset);
        std::memcpy(shrunk + offset, buffer + offset + size, recordSize - offset - size);
        pool_.Release(std::exchange(buffer, shrunk), recordSize);
    }
}

}  // namespace yb
