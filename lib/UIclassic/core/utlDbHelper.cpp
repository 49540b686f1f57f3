/*
 * Loads the records of a dataset into an in-memory store and presents them as filtered, sorted
 * rows with a focused row, an incremental search, column summaries and calculated fields. A
 * TtlDbDataLink receives the dataset's events and passes them to TtlDbDataProvider and the
 * controller. Refresh binds each TtlDbField to its dataset field, giving it a value def in the
 * store, and reloadAll copies every record into the store. Changes are recorded as flags on
 * TtlCustomDbDataControllerInfo, which rebuilds, filters and sorts the rows, recalculates
 * summaries and checks the focus when the outermost update lock is released. reportChanges then
 * passes the collected change bits to OnDataChanged, so callers that make several changes wrap
 * them in BeginUpdate/EndUpdate to get one pass.
 */
#include "lib/UIclassic/core/utlDbHelper.h"

#include "lib/UIclassic/core/ugdClasses.h"
#include "lib/UIclassic/core/utlDbConsts.h"
#include "lib/UIclassic/core/utlFilterConst.h"
#include "lib/UIclassic/core/utlVariant.h"
#include "platform/data/DBClient.h"
#include "platform/win/AnsiCompare.h"
#include "platform/win/Finally.h"
#include "platform/win/FormatFloat.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/LocaleInfo.h"
#include "platform/win/ScopedOverride.h"
#include "platform/win/SysUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace yb {

namespace {

// A merge sort: it reads and writes only inside the list whatever the comparisons answer,
// so that an inconsistent compare handler still gives some order of every record.
template <typename T, typename Less>
void mergeSort(std::vector<T>& items, Less less) {
    // The sort is stable: equal items keep their relative order, because insertion stops at an
    // equal item and a merge takes the right item only when it is strictly less.
    const std::size_t n = items.size();
    // Short runs by insertion first, then merges of doubling width.
    constexpr std::size_t kRun = 8;
    // Blocks of kRun items are each sorted in place. With n = 20 the blocks are [0,8), [8,16) and
    // [16,20).
    for (std::size_t lo = 0; lo < n; lo += kRun) {
        const std::size_t hi = std::min(lo + kRun, n);
        for (std::size_t i = lo + 1; i < hi; ++i) {
            T item = items[i];
            std::size_t j = i;
            // Items shift right until one that is not greater is found, so j never goes below the
            // block start lo.
            for (; j > lo && less(item, items[j - 1]); --j)
                items[j] = items[j - 1];
            items[j] = item;
        }
    }
    // The buffer has the same size as the list, and every pass writes every slot of it, so after
    // the swap both vectors still hold n items.
    std::vector<T> buffer(n);
    // Widths run 8, 16, 32 and so on. With n = 20, width 8 merges [0,8) with [8,16) and copies
    // [16,20) alone, width 16 merges [0,16) with [16,20), and width 32 ends the loop.
    for (std::size_t width = kRun; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            // Both bounds are clamped to n, so a last run that is short or missing is copied
            // rather than read past the end.
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t i = lo;
            std::size_t j = mid;
            std::size_t k = lo;
            while (i < mid && j < hi)
                buffer[k++] = less(items[j], items[i]) ? items[j++] : items[i++];
            while (i < mid)
                buffer[k++] = items[i++];
            while (j < hi)
                buffer[k++] = items[j++];
        }
        // After the swap, items holds this pass's merged runs and buffer holds the old order as
        // scratch space for the next pass.
        items.swap(buffer);
    }
}

// The large-object types. FieldKeepsDisplayTexts gives these the caller's default instead of
// deciding for them.
bool isBlobType(TFieldType type) {
    return type == ftBlob || type == ftMemo || type == ftWideMemo;
}

bool isNumericType(TFieldType type) {
    return IsIntegerFieldType(type) || IsFloatFieldType(type) || type == ftLargeint;
}

// The only types for which TField::Currency() is consulted, both here and in IsCurrencyField.
bool isMoneyCapable(TFieldType type) {
    return type == ftFloat || type == ftCurrency || type == ftBCD;
}

}  // namespace

// ---- dataset fields seen by the store

const TtlValueType& ValueTypeOfField(const TField* field) {
    // A null field maps to the string type. Bind never asks for a null field, because it checks
    // for one first.
    if (field == nullptr) return TtlStringValueType::Instance();
    switch (field->DataType()) {
        case ftString:
            return TtlStringValueType::Instance();
        case ftSmallint:
            return TtlSmallintValueType::Instance();
        case ftInteger:
        case ftAutoInc:
            return TtlIntegerValueType::Instance();
        case ftWord:
            return TtlWordValueType::Instance();
        case ftBoolean:
            return TtlBooleanValueType::Instance();
        // ftCurrency is stored as a float. Only ftBCD uses the currency value type, and the money
        // display flag is decided separately by IsCurrencyField.
        case ftFloat:
        case ftCurrency:
            return TtlFloatValueType::Instance();
        case ftBCD:
            return TtlCurrencyValueType::Instance();
        case ftDate:
        case ftTime:
        case ftDateTime:
            return TtlDateTimeValueType::Instance();
        case ftWideString:
            return TtlWideStringValueType::Instance();
        case ftLargeint:
            return TtlLargeIntValueType::Instance();
        // Every other type, blobs included, is stored as a variant.
        default:
            return TtlVariantValueType::Instance();
    }
}

// Decides whether the store keeps a display text beside each value. The answer is true for a null
// field, an OnGetText handler or an edit mask. Blobs and booleans take the caller's default.
// Numbers need a display or edit format, or a money-capable type with Currency set. Date and time
// fields need a display format. For example, a plain ftInteger gives false, and an ftFloat with
// Currency gives true.
bool FieldKeepsDisplayTexts(const TField* field, bool defaultValue) {
    if (field == nullptr || field->OnGetText || !field->EditMask().isEmpty()) return true;
    const TFieldType type = field->DataType();
    if (isBlobType(type) || type == ftBoolean) return defaultValue;
    // ftLargeint counts as numeric here but is not money-capable, so Currency alone never makes it
    // keep texts.
    if (isNumericType(type)) {
        if (!field->DisplayFormat().isEmpty() || !field->EditFormat().isEmpty()) return true;
        return isMoneyCapable(type) && field->Currency();
    }
    // For dates only a display format counts. An edit format alone gives false.
    if (IsDateTimeFieldType(type)) return !field->DisplayFormat().isEmpty();
    return false;
}

// Money display applies only when nothing else formats the text. An ftBCD field with Currency set
// and an empty DisplayFormat gives true; the same field with DisplayFormat "0.0" gives false.
bool IsCurrencyField(const TField& field) {
    return isMoneyCapable(field.DataType()) && field.Currency() &&
           field.DisplayFormat().isEmpty() && !field.OnGetText;
}

// A null becomes VarNull. A wide string is wrapped in WideString, so the variant carries that type
// and not a plain QString. Any other value comes from AsVariant.
QVariant DbFieldValue(const TField& field) {
    if (field.IsNull()) return VarNull();
    if (field.DataType() == ftWideString) {
        return QVariant::fromValue(WideString{field.Value().toString()});
    }
    return field.AsVariant();
}

// ---- TtlDbField

TtlDbField::TtlDbField(TtlCustomDbDataController& controller, bool internal)
    : controller_(&controller), internal_(internal) {}

TtlDbField::~TtlDbField() {
    // A field takes its summaries along.
    if (hasSummary_) SetHasSummary(false);
    // The value def goes back to the store through its owner. Without this, the store would keep a
    // def linked to a deleted field.
    freeValueDef();
}

// The pointer is cleared before the owner deletes the def, so the field never points at a deleted
// def.
void TtlDbField::freeValueDef() {
    if (valueDef_ == nullptr) return;
    TtlValueDef* def = std::exchange(valueDef_, nullptr);
    def->Owner().Delete(def);
}

// Moves the other field's def and value type here and leaves the other with neither. The
// self-check matters: freeValueDef would delete the def that is about to be taken over. The def's
// link and display-text callback are pointed at this field, so the store's text requests reach
// this field's view.
void TtlDbField::AssignValueDef(TtlDbField& other) {
    if (&other == this) return;
    freeValueDef();
    valueDef_ = std::exchange(other.valueDef_, nullptr);
    valueType_ = std::exchange(other.valueType_, nullptr);
    if (valueDef_ != nullptr) {
        valueDef_->SetLink(this);
        valueDef_->OnGetDisplayText = [this](TtlValueDef&, int recordIndex, QString& text) {
            displayText(recordIndex, text);
        };
    }
}

// Binds the field to a dataset field, or to none, and keeps its value def in step. The def is
// recreated only when the value type, the currency flag, the keep-texts flag or whether a def
// exists would change. Otherwise the existing def, and the values stored under it, stay as they
// are.
void TtlDbField::Bind(TField* field) {
    // The weak handle and the raw pointer are both refreshed. A null field clears both.
    field_ = field != nullptr ? field->Handle() : std::weak_ptr<TField>();
    rawField_ = field;
    // The controller's override wins. Only when it answers false is the field's own rule asked,
    // and non-internal fields then keep texts for blobs and booleans by default.
    bool keeps = controller_->KeepDisplayTextsOverride(*this);
    if (!keeps) keeps = FieldKeepsDisplayTexts(field, !internal_);
    // A field naming no dataset field holds no values.
    const TtlValueType* type = field != nullptr ? &ValueTypeOfField(field) : nullptr;
    const bool currency = field != nullptr && IsCurrencyField(*field);
    // For example, a reopened dataset whose ftInteger field has the same settings returns here.
    // Nothing is freed and the store's column is kept.
    if (type == valueType_ && currency == currency_ && keeps == keepsDisplayTexts_ &&
        (valueDef_ != nullptr) == (type != nullptr)) {
        return;
    }
    valueType_ = type;
    currency_ = currency;
    keepsDisplayTexts_ = keeps;
    freeValueDef();
    // An unbound field ends with no def, so GetValue gives Null and GetDisplayText gives an empty
    // text for it.
    if (type == nullptr) return;
    // The store creates and owns the def, with this field as its link. freeValueDef later hands it
    // back through the def's owner.
    valueDef_ = &controller_->Storage().ValueDefs().Add(*type, true, this, keeps);
    // The lambda captures this field, so the def must not outlive it. The destructor and
    // freeValueDef make sure of that.
    valueDef_->OnGetDisplayText = [this](TtlValueDef&, int recordIndex, QString& text) {
        displayText(recordIndex, text);
    };
}

// Called by the store when it builds a display text. The controller's one display-text reader is
// moved to the record so that the column view can read the record's other values. The Finally puts
// the reader back even if the view throws. Without a view, the text stays as the store gave it.
void TtlDbField::displayText(int recordIndex, QString& text) {
    if (view_ == nullptr) return;
    IgaDisplayTextValueReader& reader = controller_->DisplayTextReader();
    const int old = reader.GetRecordIndex();
    reader.SetRecordIndex(recordIndex);
    const Finally restore([&] { reader.SetRecordIndex(old); });
    text = view_->GetDisplayText(text, reader);
}

// Adds or removes this field's TtlSummary in the info's list, and flags the summaries for
// recalculation at the next update pass. Setting the current value again does nothing.
void TtlDbField::SetHasSummary(bool on) {
    if (hasSummary_ == on) return;
    hasSummary_ = on;
    TtlCustomDbDataControllerInfo& info = controller_->Info();
    auto& summaries = info.Summaries();
    if (on) {
        summaries.push_back(std::make_unique<TtlSummary>(info, this));
    } else {
        // Every summary of this field is removed, not just the first one found.
        std::erase_if(summaries, [this](const auto& s) { return s->Field() == this; });
    }
    info.AddFlags(tlUpdateSummaries);
}

// A linear search of the info's summaries. It gives null when the field has none.
TtlSummary* TtlDbField::Summary() const {
    for (const auto& summary : controller_->Info().Summaries()) {
        if (summary->Field() == this) return summary.get();
    }
    return nullptr;
}

// Gives 0 when the field is not in the sorting list, otherwise the order stored for it.
int TtlDbField::SortOrder() const {
    return controller_->Info().Sorting().OrderOf(this);
}

// ---- TtlCustomDataFieldList

TtlCustomDataFieldList::TtlCustomDataFieldList(TtlCustomDbDataController& controller)
    : controller_(&controller) {}

TtlCustomDataFieldList::~TtlCustomDataFieldList() {
    // Fields are destroyed from the back. ItemRemoved is not called, so only Remove detaches a
    // field from the search, filters, summaries and sort lists.
    Clear();
}

// Normal fields are inserted at NormalCount() and internal ones are appended and counted. The
// reference is taken before the move, because the unique_ptr is empty afterwards.
TtlDbField& TtlCustomDataFieldList::Add(std::unique_ptr<TtlDbField> field) {
    TtlDbField& result = *field;
    if (field->Internal()) {
        items_.push_back(std::move(field));
        ++internalCount_;
    } else {
        items_.insert(items_.begin() + NormalCount(), std::move(field));
    }
    return result;
}

// The controller drops the search item, filter conditions, summaries and sort entries that name
// the field before it is destroyed. `gone` keeps the field alive until the end of the function,
// after the erase. The internal count is recounted rather than adjusted.
void TtlCustomDataFieldList::Remove(TtlDbField& field) {
    const int index = IndexOf(&field);
    if (index < 0) return;
    controller_->ItemRemoved(field);
    const std::unique_ptr<TtlDbField> gone = std::move(items_[static_cast<std::size_t>(index)]);
    items_.erase(items_.begin() + index);
    internalCount_ = static_cast<int>(
        std::count_if(items_.begin(), items_.end(), [](const auto& f) { return f->Internal(); }));
}

void TtlCustomDataFieldList::Clear() {
    while (!items_.empty()) {
        const std::unique_ptr<TtlDbField> gone = std::move(items_.back());
        items_.pop_back();
        // Keeps internalCount_ equal to the internal fields still listed while the list empties.
        if (gone->Internal()) --internalCount_;
    }
}

TtlDbField& TtlCustomDataFieldList::Items(int index) const {
    // An out-of-range index raises the list index error and never reads the vector.
    if (index < 0 || index >= Count()) ListIndexError(index);
    return *items_[static_cast<std::size_t>(index)];
}

// A linear search by item id. It gives null when no field has that id.
TtlDbField* TtlCustomDataFieldList::FieldByItemId(int id) const {
    for (const auto& field : items_) {
        if (field->ItemId() == id) return field.get();
    }
    return nullptr;
}

int TtlCustomDataFieldList::IndexOf(const TtlDbField* field) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == field) return static_cast<int>(i);
    }
    return -1;
}

void TtlCustomDataFieldList::NotifyAll() {
    for (const auto& field : items_)
        field->Notify();
}

// ---- readers

TtlDbField& TtlValueDefDBReader::OwnerOf(TtlValueDef& def) {
    // Caches def-to-field pairs, so the dynamic_cast runs once per def for the life of the reader.
    // The assert requires every def read through this reader to be linked to a TtlDbField.
    for (const auto& [known, owner] : owners_) {
        if (known == &def) return *owner;
    }
    auto* owner = dynamic_cast<TtlDbField*>(def.GetLink());
    YB_ASSERT(owner != nullptr);
    owners_.emplace_back(&def, owner);
    return *owner;
}

// A bound field's text and value come from the dataset's current record. An unbound one falls back
// to the base reader.
QString TtlValueDefDBReader::GetDisplayText(TtlValueDef& def) {
    const TField* field = OwnerOf(def).Field();
    return field != nullptr ? field->DisplayText() : TtlValueDefReader::GetDisplayText(def);
}

QVariant TtlValueDefDBReader::GetValue(TtlValueDef& def) {
    const TField* field = OwnerOf(def).Field();
    return field != nullptr ? DbFieldValue(*field) : TtlValueDefReader::GetValue(def);
}

// dynamic_cast gives null both for a null item and for any object that is not a TtlDbField, so
// both raise EInvalidCast.
TtlDbField& TtlDbDataControllerDisplayTextReader::fieldOf(TObject* item) {
    auto* field = dynamic_cast<TtlDbField*>(item);
    if (field == nullptr) throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return *field;
}

// Reads from the store at the reader's record index, not from the dataset's cursor.
void TtlDbDataControllerDisplayTextReader::GetDisplayText(TObject* item, QString& text) {
    text = controller_->GetDisplayText(recordIndex_, fieldOf(item));
}

void TtlDbDataControllerDisplayTextReader::GetValue(TObject* item, QVariant& value) {
    value = controller_->GetValue(recordIndex_, fieldOf(item));
}

// A column without a controller field gives a value field whose item is null, so its reads later
// fail in fieldOf. shared_from_this keeps this reader alive as long as the value field.
std::shared_ptr<IgaValueField> TtlDbDataControllerDisplayTextReader::GetValueField(
    IgaColumn* column) {
    TtlDbField* item = column != nullptr ? column->GetDataControllerField() : nullptr;
    return std::make_shared<TgaValueField>(shared_from_this(), item);
}

// Each typed getter reads the value again through AsVariant and converts it with the variant
// helpers.
bool TgaValueField::AsBoolean() {
    return VarToBool(AsVariant());
}
TDateTime TgaValueField::AsDateTime() {
    return VarToDateTime(AsVariant());
}
double TgaValueField::AsFloat() {
    return VarToFloat(AsVariant());
}
QString TgaValueField::AsString() {
    return VarToStr(AsVariant());
}
int TgaValueField::AsInteger() {
    return VarToInt(AsVariant());
}
// Reads the value at the reader's record index at the time of the call. Moving the reader changes
// what later calls return.
QVariant TgaValueField::AsVariant() {
    QVariant value;
    reader_->GetValue(item_, value);
    return value;
}
QString TgaValueField::DisplayText() {
    QString text;
    reader_->GetDisplayText(item_, text);
    return text;
}

// ---- TtlSortingFieldList

void TtlSortingFieldList::SetOrder(TtlDbField* field, int order) {
    // Order 0 removes the field's entry. A new nonzero order appends an entry, which becomes the
    // last sort key. An existing entry changes in place and keeps its key position.
    const int index = IndexOf(field);
    if (index >= 0) {
        if (order != 0) {
            SetOrderAt(index, order);
        } else {
            Delete(index);
        }
    } else if (order != 0) {
        Add(field, order);
    }
}

// changed() fires the list's change notification. On the info's sorting list this sets
// tlUpdateSort, as wired in the info's constructor.
void TtlSortingFieldList::Add(TtlDbField* field, int order) {
    items_.push_back({field, static_cast<std::uint8_t>(order)});
    changed();
}

void TtlSortingFieldList::Delete(int index) {
    if (index < 0 || index >= Count()) ListIndexError(index);
    items_.erase(items_.begin() + index);
    changed();
}

void TtlSortingFieldList::Clear() {
    // Entries are deleted one at a time, so changed() fires once per entry.
    while (!items_.empty())
        Delete(0);
}

int TtlSortingFieldList::IndexOf(const TtlDbField* field) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].Field == field) return static_cast<int>(i);
    }
    return -1;
}

// Gives a copy. Changing it does not change the list; SetOrderAt does that.
TtlSortingField TtlSortingFieldList::Items(int index) const {
    if (index < 0 || index >= Count()) ListIndexError(index);
    return items_[static_cast<std::size_t>(index)];
}

void TtlSortingFieldList::SetOrderAt(int index, int order) {
    if (index < 0 || index >= Count()) ListIndexError(index);
    auto& entry = items_[static_cast<std::size_t>(index)];
    // Setting the same order again raises no change notification.
    if (entry.Order == order) return;
    entry.Order = static_cast<std::uint8_t>(order);
    changed();
}

int TtlSortingFieldList::OrderOf(const TtlDbField* field) const {
    const int index = IndexOf(field);
    return index >= 0 ? items_[static_cast<std::size_t>(index)].Order : 0;
}

// Appends the entries of `other` that are not yet present, in other's order. sortRows calls it on
// a cleared list to copy the sorting keys.
void TtlSortingFieldList::AddMissing(const TtlSortingFieldList& other) {
    for (const TtlSortingField& entry : other.items_) {
        if (IndexOf(entry.Field) < 0) Add(entry.Field, entry.Order);
    }
}

// ---- TtlDbDataLink

void TtlDbDataLink::ActiveChanged() {
    TtlDbDataProvider& p = *provider_;
    TtlCustomDbDataController& c = p.Controller();
    const bool active = Active();
    // The load count is taken before the handler runs, so a load done inside the handler can be
    // detected afterwards.
    const std::uint64_t loads = c.loads_;
    if (c.OnDatasetChange) {
        TtlActiveChange change(active);
        c.OnDatasetChange(c, change);
    }
    // A handler that laid its view out may have loaded this activation's records already;
    // loading them a second time would give the same store.
    if (!(active && c.loads_ != loads && c.loadIsCurrent())) c.Refresh(active);
    // The pinned, before and after records named record indexes of the store that was just
    // replaced.
    p.ResetPendingMarks();
    TDataSet* ds = DataSet();
    // The controller fields are unbound on close only for a dataset with default fields.
    // Persistent fields stay bound.
    if (!active && ds != nullptr && ds->DefaultFields()) c.unbindFields();
}

void TtlDbDataLink::DataEvent(TDataEvent event, const TDataEventInfo& info) {
    // Every event is counted. loadIsCurrent compares this count with the count at the last load.
    ++events_;
    TDataLink::DataEvent(event, info);
    // A disabled-state change at distance 0 is handled as a layout change by the next
    // DataSetChanged.
    if (event == deDisabledStateChange && info.Distance == 0) layoutPending_ = true;
}

void TtlDbDataLink::DataSetChanged() {
    TtlDbDataProvider& p = *provider_;
    TtlCustomDbDataController& c = p.Controller();
    // Events raised by the provider's own RecNo move are ignored. MoveToRecNo syncs the focus
    // itself.
    if (p.ownRecNoMove_) return;
    if (layoutPending_) {
        LayoutChanged();
        return;
    }
    const TtlCustomDbDataControllerInfo& info = c.Info();
    // Under a locked update with pending flags, and with no edit cancelled by a load or a scroll,
    // the change is treated as a scroll only.
    if (info.Locked() && info.Flags() != 0 && !p.changed_) {
        DataSetScrolled(0);
        return;
    }
    TDataSet* ds = DataSet();
    if (ds == nullptr) return;
    // Outside editing, any change reloads: kind 4 makes the controller call Refresh(false). The
    // pin is then cleared.
    if (!p.Editing()) {
        p.DataChanged(4, -1, -1);
        p.pinned_ = tlNoRecord;
    }
    // A new insert on a bidirectional dataset gets a matching record in the store, appended when
    // the cursor is at Eof. creatingPending_ stops a nested change event from creating a second
    // record.
    if (ds->State() == dsInsert && !p.inserted_ && p.IsActiveAndBidirectional() &&
        !p.creatingPending_) {
        p.CreatePendingRecord(ds->Eof());
    }
}

void TtlDbDataLink::DataSetScrolled(int distance) {
    // The provider's current record moves by the scroll distance first, so the focus sync reads
    // the new position.
    provider_->MoveCurrentRecord(distance);
    provider_->Controller().syncFocusedRecord();
}

void TtlDbDataLink::EditingChanged() {
    TtlDbDataProvider& p = *provider_;
    if (!p.IsActiveAndBidirectional()) return;
    TDataSet* ds = DataSet();
    // Entering edit pins the focused record so that sorting keeps it in place. Leaving edit clears
    // the pin and the neighbour marks.
    if (Active() && ds->State() == dsEdit) {
        p.PinEditedRecord();
    } else if (!p.Editing()) {
        p.ResetPendingMarks();
    }
}

void TtlDbDataLink::LayoutChanged() {
    TtlDbDataProvider& p = *provider_;
    TtlCustomDbDataController& c = p.Controller();
    TDataSet* ds = DataSet();
    // During an insert a layout change is handled as a data change, which keeps the pending
    // inserted record.
    if (ds != nullptr && ds->State() == dsInsert) {
        layoutPending_ = false;
        DataSetChanged();
        return;
    }
    if (c.OnDatasetChange) {
        TtlLayoutChange change;
        c.OnDatasetChange(c, change);
    }
    layoutPending_ = false;
    // The refresh is forced only when the dataset can be loaded now.
    c.Refresh(c.canLoad());
}

void TtlDbDataLink::RecordChanged(TField* field) {
    TtlDbDataProvider& p = *provider_;
    p.RecordChanged(field);
}

void TtlDbDataLink::UpdateData() {
    // Nothing of the controller holds unposted values of its own.
}

// ---- TtlDbDataProvider

TtlDbDataProvider::TtlDbDataProvider(TtlCustomDbDataController& controller)
    : controller_(&controller) {}

TtlDbDataProvider::~TtlDbDataProvider() = default;

TtlDbDataLink& TtlDbDataProvider::DataLink() {
    // The link is created on first use. The getters below give null without creating it.
    if (!link_) link_ = std::make_unique<TtlDbDataLink>(*this);
    return *link_;
}

TDataSource* TtlDbDataProvider::DataSource() const {
    return link_ ? link_->DataSource() : nullptr;
}

void TtlDbDataProvider::SetDataSource(TDataSource* source) {
    DataLink().SetDataSource(source);
}

TDataSet* TtlDbDataProvider::DataSet() const {
    return link_ ? link_->DataSet() : nullptr;
}

bool TtlDbDataProvider::IsActiveAndBidirectional() {
    TDataSet* ds = DataSet();
    return ds != nullptr && ds->Active() && !ds->IsUniDirectional();
}

bool TtlDbDataProvider::CanModify() {
    TDataSet* ds = DataSet();
    return ds != nullptr && ds->Active() && ds->CanModify();
}

bool TtlDbDataProvider::CanDelete() {
    // CanModify has already required a dataset, so DataSet() is not null here.
    return CanModify() && !DataSet()->IsEmpty();
}

bool TtlDbDataProvider::Editing() {
    TDataSet* ds = DataSet();
    return ds != nullptr && (ds->State() == dsEdit || ds->State() == dsInsert);
}

bool TtlDbDataProvider::Modified() {
    TDataSet* ds = DataSet();
    return ds != nullptr && ds->Modified();
}

bool TtlDbDataProvider::Eof() {
    TDataSet* ds = DataSet();
    // Without a dataset the provider reports Eof, so loops that test Eof stop at once.
    return ds == nullptr || ds->Eof();
}

bool TtlDbDataProvider::BookmarkValid(const TBookmark& bookmark) {
    TDataSet* ds = DataSet();
    return ds != nullptr && !bookmark.isEmpty() && ds->BookmarkValid(bookmark);
}

int TtlDbDataProvider::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
    // Gives -1 when there is no link or it is inactive.
    if (!link_ || !link_->Active()) return -1;
    return DataSet()->CompareBookmarks(a, b);
}

void TtlDbDataProvider::DataChanged(int kind, int item, int record) {
    // While loading, changes are not passed to the controller, because the load reports its own.
    // The pending marks are cleared in every case.
    if (!Loading()) controller_->DataChanged(kind, item, record);
    ResetPendingMarks();
}

int TtlDbDataProvider::CurrentRecordIndex() {
    TDataSet* ds = DataSet();
    // While inserting, the pinned store record is the current one. The dataset's insert has no
    // loaded position.
    if (ds != nullptr && ds->State() == dsInsert) return pinned_;
    return currentRecord_;
}

void TtlDbDataProvider::ResetPendingMarks() {
    pinned_ = after_ = before_ = tlNoRecord;
    inserted_ = false;
}

// Must be paired with EndLoad, as reloadAll does even on failure. The dataset must be set.
// Controls are disabled so that the load's cursor moves are not shown. An edit in progress is
// cancelled and changed_ records it.
void TtlDbDataProvider::BeginLoad() {
    ++loadLock_;
    TDataSet* ds = DataSet();
    ds->DisableControls();
    if (ds->Active() && Editing()) {
        changed_ = true;
        ds->Cancel();
    }
}

void TtlDbDataProvider::EndLoad() {
    TDataSet* ds = DataSet();
    // The Finally keeps loadLock_ balanced even if EnableControls throws.
    const Finally release([this] { --loadLock_; });
    if (ds != nullptr) ds->EnableControls();
}

// Remembers the bookmark and the Bof and Eof state. The dataset's scroll handlers are detached so
// that the load's First and Next calls don't fire them. currentRecord_ stays -1 until RecordLoaded
// meets the bookmarked record.
void TtlDbDataProvider::SavePosition() {
    TDataSet* ds = DataSet();
    savedPos_ = {};
    savedPos_.Bookmark = ds->GetBookmark();
    savedPos_.Bof = ds->Bof();
    savedPos_.Eof = ds->Eof();
    // The dataset keeps no buffer window: its current record is always buffer row 0.
    savedPos_.ActiveRecord = 0;
    currentRecord_ = -1;
    savedBeforeScroll_ = std::exchange(ds->BeforeScroll, nullptr);
    savedAfterScroll_ = std::exchange(ds->AfterScroll, nullptr);
    handlersSaved_ = true;
}

void TtlDbDataProvider::RestorePosition() {
    TDataSet* ds = DataSet();
    if (ds == nullptr || !handlersSaved_) return;
    // The scroll handlers are put back in every case, even when there is no usable bookmark or
    // GotoBookmark fails.
    const Finally handlers([this, ds] {
        ds->BeforeScroll = std::exchange(savedBeforeScroll_, nullptr);
        ds->AfterScroll = std::exchange(savedAfterScroll_, nullptr);
        handlersSaved_ = false;
    });
    if (savedPos_.Bookmark.isEmpty() || !BookmarkValid(savedPos_.Bookmark)) return;
    try {
        ds->GotoBookmark(savedPos_.Bookmark);
        // Bof and Eof are reapplied after the goto: a cursor that was at Eof is moved one Next
        // further so that Eof holds again.
        if (savedPos_.Bof && !ds->Bof()) ds->Prior();
        if (savedPos_.Eof && !ds->Eof()) ds->Next();
    } catch (const EDatabaseError&) {  // NOLINT(bugprone-empty-catch): a gone record stays gone
    }
}

// Called for each record loaded while the cursor is still on it. If the saved position was the
// third dataset record, currentRecord_ becomes the store index 2.
void TtlDbDataProvider::RecordLoaded(int recordIndex) {
    if (savedPos_.Bookmark.isEmpty()) return;
    // Equal bookmarks name the same record; their bytes are compared without a lookup.
    if (DataSet()->AtBookmark(savedPos_.Bookmark)) {
        currentRecord_ = recordIndex;
    }
}

void TtlDbDataProvider::BeginScroll() {
    // Nested scrolls are counted. An edit in progress during a scroll sets changed_, which
    // DataSetChanged checks.
    ++scrollLock_;
    if (Editing()) changed_ = true;
}

void TtlDbDataProvider::EndScroll() {
    --scrollLock_;
}

// ownRecNoMove_ makes DataSetChanged ignore this move. currentRecord_ moves by the RecNo change
// actually made: from RecNo 3 to 7 it grows by 4, and a clamped move counts only the distance
// moved. The override ends before the focus is synced.
void TtlDbDataProvider::MoveToRecNo(int recNo) {
    TDataSet* ds = DataSet();
    {
        const TScopedOverride<bool> own(ownRecNoMove_, true);
        const int old = ds->RecNo();
        ds->SetRecNo(recNo);
        currentRecord_ += ds->RecNo() - old;
    }
    controller_->syncFocusedRecord();
}

void TtlDbDataProvider::Append() {
    // An insert in progress is posted first, and an edit's control values are written through the
    // data link, before the dataset appends.
    TDataSet* ds = DataSet();
    if (ds->State() == dsInsert) {
        controller_->Post();
    } else if (ds->State() == dsEdit) {
        DataLink().UpdateRecord();
    }
    ds->Append();
}

void TtlDbDataProvider::Insert() {
    // Same order of steps as Append, but the dataset inserts at the cursor.
    TDataSet* ds = DataSet();
    if (ds->State() == dsInsert) {
        controller_->Post();
    } else if (ds->State() == dsEdit) {
        DataLink().UpdateRecord();
    }
    ds->Insert();
}

void TtlDbDataProvider::Cancel() {
    if (TDataSet* ds = DataSet()) ds->Cancel();
}

// Finds the record to focus after a delete: the next row's record, or the previous row's when the
// focused row is the last. With rows [5, 2, 9] and row 2 focused, the result is record 2. It gives
// -1 without a focus or with fewer than two rows.
int TtlDbDataProvider::PrepareDelete() {
    TtlCustomDbDataController& c = *controller_;
    const int row = c.FocusedRowIndex();
    const int count = c.RowCount();
    if (row < 0 || count <= 1) return -1;
    return c.GetRowRecordIndex(row < count - 1 ? row + 1 : row - 1);
}

// The dataset deletes with its controls disabled. When a restore record is set and records remain,
// the cursor goes to 1-based RecNo restore + 1.
void TtlDbDataProvider::Delete() {
    TDataSet* ds = DataSet();
    ds->DisableControls();
    const Finally enable([ds] { ds->EnableControls(); });
    ds->Delete();
    const int restore = controller_->restoreFocusRecord_;
    if (restore >= 0 && !ds->IsEmpty()) ds->SetRecNo(restore + 1);
}

void TtlDbDataProvider::AfterDelete() {
    TtlCustomDbDataController& c = *controller_;
    // restoreFocusRecord_ is used once and set back to -1. It is focused only if it is still a
    // valid record index.
    const int restore = std::exchange(c.restoreFocusRecord_, -1);
    if (restore >= 0 && restore < c.RecordCount()) c.FocusRecord(restore);
}

// creatingPending_ keeps DataSetChanged from creating another record while this runs. The store
// changes happen under one info lock, and the record is focused once the rows include it.
void TtlDbDataProvider::CreatePendingRecord(bool append) {
    TtlCustomDbDataController& c = *controller_;
    const TScopedOverride<bool> creating(creatingPending_, true);
    {
        c.Info().BeginUpdate();
        const Finally close([&c] { c.Info().EndUpdate(); });
        const int rows = static_cast<int>(c.Info().Rows().size());
        int record = 0;
        if (append) {
            // When appending, after_ is the last row's record, or -1 with no rows. compareRows
            // then sorts the new record after every other row.
            after_ = rows > 0 ? c.Info().Rows().back() : -1;
            record = c.Storage().AppendRecord();
        } else {
            const int focused = c.FocusedRowIndex();
            // Without a focused row the new record goes in at store index 0.
            const int b = focused >= 0 ? c.Info().Rows()[static_cast<std::size_t>(focused)] : 0;
            record = c.Storage().InsertRecord(b);
            // compareRows sorts the pinned record just ahead of record b + 1.
            before_ = b + 1;
        }
        // Kind 2 adds tlUpdateSelection and marks the rows for rebuilding.
        c.DataChanged(2, -1, record);
        pinned_ = record;
        // The reader takes the values from the dataset's fields, which are on the record being
        // inserted.
        TtlValueDefDBReader reader;
        c.Storage().ReadRecord(record, reader);
        c.RecordLoaded(record);
        c.addChanges(dccRecord);
        c.MarkRecalculation(false);
        inserted_ = true;
    }
    c.FocusRecord(pinned_);
}

// Pins the focused record while it is edited and sets the neighbour marks compareRows uses.
// before_ is the next row's record; when the focused row is the last, after_ is the previous row's
// record. With rows [4, 1, 7], focusing row 1 gives before_ 7, and focusing row 2 gives after_ 1.
void TtlDbDataProvider::PinEditedRecord() {
    TtlCustomDbDataController& c = *controller_;
    pinned_ = c.FocusedRecordIndex();
    if (pinned_ >= 0) {
        after_ = before_ = tlNoRecord;
        const int r = c.FocusedRowIndex();
        const auto& rows = c.Info().Rows();
        if (r >= 0) {
            if (r < static_cast<int>(rows.size()) - 1) {
                before_ = rows[static_cast<std::size_t>(r) + 1];
            } else {
                // A single row sets after_ to its own record, because r - 1 is clamped to 0.
                after_ = rows[static_cast<std::size_t>(r > 0 ? r - 1 : 0)];
            }
        }
    }
    c.addChanges(dccRecord);
}

// While a pinned record is being edited, its store copy is re-read, so the rows show the unposted
// values, and the summaries are flagged. The handler runs before the changes are reported.
void TtlDbDataProvider::RecordChanged(TField* field) {
    TtlCustomDbDataController& c = *controller_;
    if (Editing() && pinned_ != tlNoRecord) {
        c.ReReadRecord(pinned_);
        c.addChanges(dccRecord);
        c.MarkRecalculation(false);
    }
    if (c.OnDatasetChange) {
        TtlRecordChange change(field);
        c.OnDatasetChange(c, change);
    }
    c.reportChanges();
}

void TtlDbDataProvider::RecordRemoved(int recordIndex) {
    // Record indexes that name a removed record are cleared so that nothing later reads them.
    if (pinned_ == recordIndex) pinned_ = tlNoRecord;
    if (currentRecord_ == recordIndex) currentRecord_ = -1;
}

// ---- TtlSummary

namespace {

// Bool counts as an integer type here, so a boolean is added through the 64-bit integer path.
bool isIntegerVariant(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Char:
        case QMetaType::Bool:
            return true;
        default:
            return false;
    }
}

bool isCurrencyVariant(const QVariant& v) {
    return v.typeId() == qMetaTypeId<TCurrency>();
}

// The class library's variant addition for the totals: texts join, a date stays a date,
// money stays money, integers stay integers while they fit; a text that is no number
// raises the cast error.
QVariant addVariants(const QVariant& a, const QVariant& b) {
    if (VarIsStr(a) && VarIsStr(b)) return VarToStr(a) + VarToStr(b);
    if (isIntegerVariant(a) && isIntegerVariant(b)) {
        const qint64 sum = VarToInt64(a) + VarToInt64(b);
        // A sum that fits in int stays int, and a larger one stays qint64. For example, 2 + 3
        // gives int 5, and 2,000,000,000 + 2,000,000,000 gives the qint64 4,000,000,000.
        if (sum >= std::numeric_limits<int>::min() && sum <= std::numeric_limits<int>::max()) {
            return static_cast<int>(sum);
        }
        return sum;
    }
    // Any other pair is added as doubles. The result then takes the date type, or failing that the
    // money type, of either side.
    const double sum = VarToFloat(a) + VarToFloat(b);
    if (VarIsDate(a) || VarIsDate(b)) return QVariant::fromValue(TDateTime(sum));
    if (isCurrencyVariant(a) || isCurrencyVariant(b)) {
        return QVariant::fromValue(DoubleToCurr(sum));
    }
    return sum;
}

QVariant divideVariant(const QVariant& sum, int count) {
    // Called only from Finish with a count above zero. An average of dates stays a date and an
    // average of money stays money.
    const double value = VarToFloat(sum) / count;
    if (VarIsDate(sum)) return QVariant::fromValue(TDateTime(value));
    if (isCurrencyVariant(sum)) return QVariant::fromValue(DoubleToCurr(value));
    return value;
}

// The money picture of the format settings: ",0.00" with the symbol placed as they say,
// the symbol's "," and "." quoted so that they print as they stand.
QString currencyPicture() {
    // With CurrencyDecimals 2 the picture is ",0.00", and with 0 it is ",0.".
    const TCurrencySettings settings = CurrencySettings();
    QString c = QStringLiteral(",0.");
    for (int i = 0; i < settings.CurrencyDecimals; ++i)
        c += QLatin1Char('0');
    QString symbol;
    for (const QChar ch : settings.CurrencyString) {
        if (ch == QLatin1Char(',') || ch == QLatin1Char('.')) {
            symbol += QLatin1Char('\'') + ch + QLatin1Char('\'');
        } else {
            symbol += ch;
        }
    }
    // With an empty symbol, the number picture is used alone.
    if (symbol.isEmpty()) return c;
    // Format 1 puts the symbol after, 2 before with a space, 3 after with a space, and any other
    // value before with no space. For example, symbol "kr" with format 3 gives ",0.00 kr".
    switch (settings.CurrencyFormat) {
        case 1:
            return c + symbol;
        case 2:
            return symbol + QLatin1Char(' ') + c;
        case 3:
            return c + QLatin1Char(' ') + symbol;
        default:
            return symbol + c;
    }
}

}  // namespace

int TtlSummary::FormatClass(const QVariant& value) const {
    // For a summary with a field, the field's currency flag decides money. Without a field, the
    // value's type does. Class 1 is money, 2 a date and 0 a number.
    if (field_ != nullptr ? field_->IsCurrency() : IsCurrency(value)) return 1;
    return VarIsDate(value) ? 2 : 0;
}

bool TtlSummary::IsCurrency(const QVariant& value) const {
    return isCurrencyVariant(value);
}

// Kinds 1 to 5 index the tables, and any other kind leaves the format untouched. As Accumulate and
// Finish show, 2 is the minimum, 3 the maximum, 4 the count (formatted "0") and 5 the average.
void TtlSummary::DefaultFormat(int formatClass, int kind, QString& format) const {
    static const std::array<const char*, 5> numberFormats = {
        "0.00;-0.00", "MIN=0.00;MIN=-0.00", "MAX=0.00;MAX=-0.00", "0", "AVG=0.00;AVG=-0.00"};
    static const std::array<const char*, 5> currencyPatterns = {
        "%s;-%s", "MIN=%s;MIN=-%s", "MAX=%s;MAX=-%s", "0", "AVG=%s;AVG=-%s"};
    static const std::array<const char*, 5> datePrefixes = {"", "MIN=", "MAX=", "0", "AVG="};
    if (kind < 1 || kind > 5) return;
    const auto at = static_cast<std::size_t>(kind - 1);
    switch (formatClass) {
        case 1: {
            const QString c = currencyPicture();
            // For example, the picture ",0.00" with kind 2 gives "MIN=,0.00;MIN=-,0.00".
            format = Format(QString::fromLatin1(currencyPatterns.at(at)), {c, c});
            break;
        }
        case 2:
            // A date gets only its prefix here. DisplayText appends the date text to it.
            format = QString::fromLatin1(datePrefixes.at(at));
            break;
        default:
            format = QString::fromLatin1(numberFormats.at(at));
            break;
    }
}

void TtlSummary::DisplayText(const QVariant& value, QString& text) {
    // A null or empty value shows nothing. Kind 0 shows the plain variant text. Otherwise format_
    // is used, or the default format for the value's class.
    if (VarIsNullOrEmpty(value)) {
        text.clear();
    } else if (kind_ == 0) {
        text = VarToStr(value);
    } else {
        QString format = format_;
        if (format.isEmpty()) DefaultFormat(FormatClass(value), kind_, format);
        // A date that is not a count shows as the prefix plus the date text. With no time part it
        // shows the date only, with no date part the time only, and otherwise both. A maximum of
        // 45000.5 gives "MAX=" followed by a date and time.
        if (VarIsDate(value) && kind_ != 4) {
            const TDateTime d = VarToDateTime(value);
            double whole = 0;
            const double fraction = std::modf(d.Value, &whole);
            QString date;
            if (fraction == 0) {
                date = DateToStr(d);
            } else if (whole == 0) {
                date = TimeToStr(d);
            } else {
                date = DateTimeToStr(d);
            }
            text = format + date;
        } else {
            text = FormatFloat(format, VarToFloat(value));
        }
    }
    // The handler runs last and may replace the text, the empty text of a null included.
    if (OnGetText) OnGetText(*this, value, text);
}

QVariant TtlSummary::Value() {
    // Pending update flags are applied first, so the value covers the current rows.
    info_->ApplyPending();
    return value_;
}

void TtlSummary::Reset() {
    // The minimum and maximum start as Null, and every other kind starts at 0. The count is reset
    // as well.
    value_ = (kind_ == 2 || kind_ == 3) ? VarNull() : QVariant(0);
    count_ = 0;
}

void TtlSummary::Accumulate(const QVariant& value) {
    try {
        switch (kind_) {
            case 2:
            case 3: {
                // The first value is taken as it is. Later values replace it only when
                // CompareVariants ranks them lower for kind 2 or higher for kind 3.
                if (count_ == 0) {
                    value_ = value;
                } else {
                    const int order = CompareVariants(value, value_);
                    if (kind_ == 2 ? order < 0 : order > 0) value_ = value;
                }
                break;
            }
            case 4:
                // A count only counts. The value itself is not used.
                break;
            default:
                value_ = addVariants(value_, value);
                break;
        }
        // The count rises only when the step did not throw. A value that fails to add leaves both
        // the total and the count as they were, so an average divides only by the values actually
        // added.
        ++count_;
    } catch (const Exception&) {  // NOLINT(bugprone-empty-catch): a value that can't be added
    }                             // leaves the total as it was
}

void TtlSummary::Finish() {
    // Values 2, 4 and 9 give the int sum 15 and count 3, so the average is the double 5.0. An
    // average with no values is Null.
    if (kind_ == 4) {
        value_ = count_;
    } else if (kind_ == 5) {
        value_ = count_ == 0 ? VarNull() : divideVariant(value_, count_);
    }
}

// ---- TtlDataControllerSearch

void TtlDataControllerSearch::FocusRecordOfRow(int rowIndex) {
    // moving_ marks the focus moves made by the search itself. The controller lock gathers the
    // focus change into one pass, ApplyPending settles the rows, and dccSearch is added to the
    // changes reported when the lock closes.
    TtlCustomDbDataController& c = *controller_;
    moving_ = true;
    const Finally done([this] { moving_ = false; });
    c.BeginUpdate();
    const Finally close([&c] { c.EndUpdate(); });
    c.FocusRow(rowIndex, true);
    c.info_->ApplyPending();
    c.addChanges(dccSearch);
}

int TtlDataControllerSearch::FindRow(int start, int end, bool forward, const QString& text) {
    TtlCustomDbDataController& c = *controller_;
    // An end of -1 means the last row going forward, or row 0 going back. With no search item the
    // result is -1.
    if (end == -1) end = forward ? c.RowCount() - 1 : 0;
    const int item = c.searchItem_ != nullptr ? c.searchItem_->ItemIndex() : -1;
    if (item < 0) return -1;
    const int step = forward ? 1 : -1;
    for (int row = start; forward ? row <= end : row >= end; row += step) {
        // Rows are matched on the search item's display text in the store, not on raw values.
        if (MatchesText(c.GetItemDisplayText(c.GetRowRecordIndex(row), item), text, true)) {
            return row;
        }
    }
    return -1;
}

bool TtlDataControllerSearch::Locate(int itemIndex, const QString& text) {
    TtlCustomDbDataController& c = *controller_;
    // An empty text or no rows gives false, and the search state is left as it was.
    if (text.isEmpty() || c.RowCount() == 0) return false;
    c.CheckItemIndex(itemIndex);
    c.searchItem_ = &c.Fields().Items(itemIndex);
    const int focused = c.FocusedRecordIndex();
    // The search starts at the focused row, or at row 0 when nothing is focused or the focused
    // record is filtered out.
    const int start = focused >= 0 ? std::max(c.GetRecordRowIndex(focused), 0) : 0;
    int row = FindRow(start, -1, true, text);
    // Wraps around. With 10 rows, the focused row 6 and the only match at row 2, the first pass
    // over 6..9 fails and the second over 0..5 finds row 2.
    if (row < 0 && start > 0) row = FindRow(0, start - 1, true, text);
    if (row < 0) return false;
    // The text and the active flag are stored only on success, and LocateNext reuses them.
    c.searchActive_ = true;
    c.searchText_ = text;
    FocusRecordOfRow(row);
    return true;
}

bool TtlDataControllerSearch::LocateNext(bool forward) {
    TtlCustomDbDataController& c = *controller_;
    // LocateNext needs a successful Locate before it, a search item that still exists and a
    // focused record.
    if (!c.searchActive_ || c.searchText_.isEmpty() || c.searchItem_ == nullptr ||
        c.RowCount() == 0 || c.FocusedRecordIndex() < 0) {
        return false;
    }
    const int focused = c.GetRecordRowIndex(c.FocusedRecordIndex());
    if (focused < 0) return false;
    int row = -1;
    // The next match is searched without wrapping, from the row after the focused one to the end,
    // or from the row before it back to row 0.
    if (forward) {
        if (focused + 1 < c.RowCount()) row = FindRow(focused + 1, -1, true, c.searchText_);
    } else if (focused > 0) {
        row = FindRow(focused - 1, 0, false, c.searchText_);
    }
    if (row < 0) return false;
    FocusRecordOfRow(row);
    return true;
}

// ---- TtlExpressionParameters

TtlExpressionParameters::TtlExpressionParameters(TtlExpressionCalculator& calculator,
                                                 const QString& text)
    : calculator_(&calculator) {
    Define(text);
}

// Does nothing while the dataset is inactive. Rebind calls it again for each entry once fields may
// have changed.
void TtlExpressionParameters::Define(const QString& text) {
    if (!calculator_->Active()) return;
    parser_.Parse(text);
    TDataSet& ds = *calculator_->DataSet();
    // A new definition replaces the fields of the old one (the dataset may have reopened).
    resultField_ = ds.FindField(parser_.ResultName());
    sourceFields_.clear();
    sourceNames_.clear();
    triggerFields_.clear();
    for (const QString& name : parser_.Identifiers()) {
        TField* field = ds.FindField(name);
        // Identifiers that name no dataset field are dropped, and so are repeats, so each source
        // field is listed once.
        if (field == nullptr || sourceNames_.contains(name)) continue;
        sourceNames_.append(name);
        sourceFields_.push_back(field);
    }
    // Trigger names that match no field are dropped.
    for (const QString& name : parser_.Triggers()) {
        if (TField* field = ds.FindField(name)) triggerFields_.push_back(field);
    }
}

// A field counts only if it is a source. When triggers are listed, it must also be one of them;
// with no triggers, any source triggers the calculation.
bool TtlExpressionParameters::DependsOn(const TField* field) const {
    if (std::find(sourceFields_.begin(), sourceFields_.end(), field) == sourceFields_.end()) {
        return false;
    }
    return triggerFields_.empty() ||
           std::find(triggerFields_.begin(), triggerFields_.end(), field) != triggerFields_.end();
}

void TtlExpressionParameters::Calculate() {
    if (resultField_ == nullptr) return;  // names no dataset field: nothing to store
    const TtlExpressionCalculator& calc = *calculator_;
    // The expression is parsed again on every call. Each identifier resolves to the current value
    // of its dataset field as a float literal, or to null when it names no field.
    const TtlExpressionPtr tree =
        ParseExpression(parser_.Expression(),
                        [&calc](const QString& identifier, std::unique_ptr<TtlParameterList>&) {
                            return calc.Resolve(identifier);
                        });
    try {
        resultField_->SetAsFloat(tree->AsFloat());
    } catch (const EInvalidOp&) {  // NOLINT(bugprone-empty-catch): no number, the field keeps
    }                              // its value
}

// ---- TtlExpressionCalculator

TtlExpressionCalculator::TtlExpressionCalculator(TtlCustomDbDataController& controller)
    : controller_(&controller) {
    // Both lists send their changes to listChanged, which keeps one parameters object per entry in
    // the entry's object slot.
    const auto handler = [this](TgdEventStringList& list, const TgdStringListEventObj& change) {
        listChanged(list, change);
    };
    definitions_.OnChange = handler;
    loadTime_.OnChange = handler;
}

TtlExpressionCalculator::~TtlExpressionCalculator() {
    // The handlers are detached first, so no later change to the lists reaches this object.
    definitions_.OnChange = nullptr;
    loadTime_.OnChange = nullptr;
}

TDataSet* TtlExpressionCalculator::DataSet() const {
    return controller_->DataSet();
}

bool TtlExpressionCalculator::Active() const {
    const TDataSet* ds = DataSet();
    return ds != nullptr && ds->Active();
}

void TtlExpressionCalculator::listChanged(TgdEventStringList& list,
                                          const TgdStringListEventObj& change) {
    // Adding or inserting parses the entry. Deleting or clearing frees the parameters owned for
    // the affected entries.
    switch (change.Kind) {
        case TgdStringListEventObj::ckAdd:
        case TgdStringListEventObj::ckInsert:
            parseEntry(list, change.Index);
            break;
        case TgdStringListEventObj::ckDelete:
            freeParameters(list.Objects(change.Index));
            break;
        case TgdStringListEventObj::ckClear:
            for (int i = 0; i < list.Count(); ++i)
                freeParameters(list.Objects(i));
            break;
        default:
            break;
    }
}

void TtlExpressionCalculator::parseEntry(TgdEventStringList& list, int index) {
    // An entry that already has parameters is redefined in place. A new one is owned by owned_,
    // and the list holds only a raw pointer to it.
    if (auto* existing = dynamic_cast<TtlExpressionParameters*>(list.Objects(index))) {
        existing->Define(list.Strings(index));
        return;
    }
    auto parameters = std::make_unique<TtlExpressionParameters>(*this, list.Strings(index));
    list.SetObjects(index, parameters.get());
    owned_.push_back(std::move(parameters));
}

void TtlExpressionCalculator::freeParameters(TObject* object) {
    // An object that owned_ does not hold is left alone.
    std::erase_if(owned_, [object](const auto& p) { return p.get() == object; });
}

void TtlExpressionCalculator::CalculateLoadTime() {
    for (int i = 0; i < loadTime_.Count(); ++i) {
        if (auto* p = dynamic_cast<TtlExpressionParameters*>(loadTime_.Objects(i))) {
            p->Calculate();
        }
    }
}

// The dependents of the field noted before are recalculated before the new field is noted, so at
// most one field change is waiting.
void TtlExpressionCalculator::NoteChangedField(TField* field) {
    RecalculateNoted();
    noted_ = field;
}

void TtlExpressionCalculator::RecalculateNoted() {
    // Only runs with an active, modified dataset. The dependents are recalculated only when the
    // noted field is one of their sources.
    if (noted_ == nullptr || !Active() || !DataSet()->Modified()) return;
    for (int i = 0; i < definitions_.Count(); ++i) {
        auto* p = dynamic_cast<TtlExpressionParameters*>(definitions_.Objects(i));
        if (p != nullptr && p->DependsOn(noted_)) p->Calculate();
    }
}

void TtlExpressionCalculator::RecalculateEdited() {
    RecalculateNoted();
    CalculateLoadTime();
}

void TtlExpressionCalculator::Rebind() {
    // A noted field may have been destroyed with the old dataset fields, so it is dropped before
    // the entries are parsed again.
    noted_ = nullptr;  // the dataset's fields may be new ones
    for (int i = 0; i < definitions_.Count(); ++i)
        parseEntry(definitions_, i);
    for (int i = 0; i < loadTime_.Count(); ++i)
        parseEntry(loadTime_, i);
}

TtlExpressionPtr TtlExpressionCalculator::Resolve(const QString& identifier) const {
    // Gives null when the dataset is inactive or has no field of that name.
    if (!Active()) return nullptr;
    const TField* field = DataSet()->FindField(identifier);
    if (field == nullptr) return nullptr;
    return std::make_unique<TtlFloatLiteral>(field->AsFloat());
}

// ---- TtlDataFilterValueList

void TtlDataFilterValueList::Load(int itemIndex) {
    // Fills a column's filter drop-down: All and Custom come first, then each record's non-null
    // value with its display text, then Blanks and NonBlanks if any value was null. OnGetValueList
    // may change the list last.
    auto& criteria = static_cast<TtlDataFilterCriteria&>(Criteria());
    TtlCustomDbDataController& c = criteria.Controller();
    Clear();
    TtlDbField& field = c.Fields().Items(itemIndex);
    // Values compare by text only under locale sorting and for string value types.
    SetCompareByText(c.FilterValueListByDisplayText(field));
    Add(fviAll, VarNull(), false, FilterResourceString(SFilterBoxAllCaption));
    Add(fviCustom, VarNull(), false, FilterResourceString(SFilterBoxCustomCaption));
    bool nulls = false;
    // Every record in the store is read, including records that the filter hides from the rows.
    for (int record = 0; record < c.RecordCount(); ++record) {
        const QVariant value = c.GetValue(record, field);
        if (criteria.IsValueNull(value)) {
            nulls = true;
        } else {
            Add(fviValue, value, false, c.GetDisplayText(record, field));
        }
    }
    if (nulls) {
        Add(fviBlanks, VarNull(), false, FilterResourceString(SFilterBoxBlanksCaption));
        Add(fviNonBlanks, VarNull(), false, FilterResourceString(SFilterBoxNonBlanksCaption));
    }
    if (criteria.OnGetValueList) criteria.OnGetValueList(criteria, itemIndex, *this);
}

// ---- TtlDataFilterCriteria

TtlDataFilterCriteria::TtlDataFilterCriteria(TtlCustomDbDataController& controller)
    : controller_(&controller) {}

TtlDataFilterCriteria::~TtlDataFilterCriteria() {
    // Both flags are set so that a change notice raised during destruction does nothing.
    destroying_ = true;
    active_ = false;
}

// Setting the same value again raises no change notice.
void TtlDataFilterCriteria::SetActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    Changed();
}

std::unique_ptr<TtlDataFilterValueList> TtlDataFilterCriteria::CreateDataValueList() {
    return std::make_unique<TtlDataFilterValueList>(*this);
}

std::unique_ptr<TtlFilterValueList> TtlDataFilterCriteria::CreateValueList() {
    return CreateDataValueList();
}

bool TtlDataFilterCriteria::IsFiltering() const {
    // Filters only when it is active and holds conditions.
    return active_ && !IsEmpty();
}

bool TtlDataFilterCriteria::IsOwn() const {
    // Only the controller's main criteria refresh the rows. Extra criteria made by
    // CreateExtraFilterCriteria do not.
    return controller_->filterCriteria_.get() == this;
}

// A link that is one of the controller's fields passes through. Any other value is read as an item
// id, so a link equal to 5 resolves to the field with item id 5, or to null.
TtlFilterItemLink TtlDataFilterCriteria::fieldLink(TtlFilterItemLink link) const {
    TtlCustomDataFieldList& fields = controller_->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        if (&fields.Items(i) == link) return link;
    }
    // Anything else is an item id.
    return GetItemLinkByID(static_cast<int>(reinterpret_cast<std::intptr_t>(link)));
}

TtlFilterCriteriaItem* TtlDataFilterCriteria::AddItem(TtlFilterCriteriaItemList* parent,
                                                      TtlFilterItemLink itemLink,
                                                      TtlFilterOperatorKind operatorKind,
                                                      const QVariant& value,
                                                      const QString& displayValue) {
    return TtlFilterCriteria::AddItem(parent, fieldLink(itemLink), operatorKind, value,
                                      displayValue);
}

TtlFilterCriteriaItem* TtlDataFilterCriteria::FindItemByItemLink(TtlFilterItemLink itemLink) const {
    return TtlFilterCriteria::FindItemByItemLink(fieldLink(itemLink));
}

// Between data criteria, Active is copied as well. All of it happens inside one
// BeginUpdate/EndUpdate pair.
void TtlDataFilterCriteria::Assign(const TtlFilterCriteria& source) {
    const auto* data = dynamic_cast<const TtlDataFilterCriteria*>(&source);
    if (data == nullptr) {
        TtlFilterCriteria::Assign(source);
        return;
    }
    BeginUpdate();
    const Finally close([this] { EndUpdate(); });
    TtlFilterCriteria::Assign(source);
    if (active_ != data->active_) {
        active_ = data->active_;
        Changed();
    }
}

int TtlDataFilterCriteria::GetIDByItemLink(TtlFilterItemLink itemLink) const {
    // A null link gives the id -1.
    const auto* field = static_cast<const TtlDbField*>(itemLink);
    return field != nullptr ? controller_->ItemId(*field) : -1;
}

TtlFilterItemLink TtlDataFilterCriteria::GetItemLinkByID(int id) const {
    return dynamic_cast<TtlDbField*>(controller_->ItemById(id));
}

QVariant TtlDataFilterCriteria::GetRecordValue(const TtlFilterCriteriaItem& item,
                                               int recordIndex) const {
    auto* field = static_cast<TtlDbField*>(item.ItemLink());
    return field != nullptr ? controller_->GetValue(recordIndex, *field) : VarNull();
}

QString TtlDataFilterCriteria::GetFieldCaption(const TtlFilterCriteriaItem& item) const {
    return controller_->ItemCaption(GetIDByItemLink(item.ItemLink()));
}

QString TtlDataFilterCriteria::GetFieldName(const TtlFilterCriteriaItem& item) const {
    return controller_->ItemFieldName(GetIDByItemLink(item.ItemLink()));
}

void TtlDataFilterCriteria::DoChanged() {
    // Acts only for the controller's own criteria, and not while either object is being destroyed.
    if (!IsOwn() || destroying_ || controller_->destroying_) return;
    TDataSet* ds = controller_->DataSet();
    // Without an active dataset, the edit is ended before the refresh.
    if (ds == nullptr || !ds->Active()) controller_->EndEdit();
    // Cancels any edit, asks for a focus check and marks the rows for rebuilding.
    controller_->RequestRefresh();
    TtlFilterCriteria::DoChanged();
}

void TtlDataFilterCriteria::AssignEvents(const TtlFilterCriteria& source) {
    TtlFilterCriteria::AssignEvents(source);
    if (const auto* data = dynamic_cast<const TtlDataFilterCriteria*>(&source)) {
        OnGetValueList = data->OnGetValueList;
    }
}

void TtlDataFilterCriteria::DefineProperties(std::vector<TtlFilterDefinedProperty>& properties) {
    TtlFilterCriteria::DefineProperties(properties);
    // The "Criteria" property is written only when there are conditions.
    properties.push_back({QStringLiteral("Criteria"), [this](TStream& stream) { ReadData(stream); },
                          [this](TStream& stream) { WriteData(stream); }, !IsEmpty()});
}

// ---- TtlDBDataFilterCriteria

bool TtlDBDataFilterCriteria::IsFiltering() const {
    // Reports no filtering of its own while an OnBeforeChange handler is set or the filter is
    // handed to the dataset.
    return TtlDataFilterCriteria::IsFiltering() && !OnBeforeChange && !autoDataSetFilter_;
}

void TtlDBDataFilterCriteria::Assign(const TtlFilterCriteria& source) {
    BeginUpdate();
    const Finally close([this] { EndUpdate(); });
    TtlDataFilterCriteria::Assign(source);
    // The dataset-filter flags are copied only from another TtlDBDataFilterCriteria.
    if (const auto* db = dynamic_cast<const TtlDBDataFilterCriteria*>(&source)) {
        autoDataSetFilter_ = db->autoDataSetFilter_;
        ignoreOrigin_ = db->ignoreOrigin_;
    }
}

void TtlDBDataFilterCriteria::RestoreDefaults() {
    BeginUpdate();
    const Finally close([this] { EndUpdate(); });
    TtlDataFilterCriteria::RestoreDefaults();
    // The defaults are to keep the filter away from the dataset and to set ignoreOrigin_ to true.
    autoDataSetFilter_ = false;
    ignoreOrigin_ = true;
}

void TtlDBDataFilterCriteria::FormatFilterTextValue(const TtlFilterCriteriaItem& item,
                                                    const QVariant& value, QString& text) const {
    TtlDataFilterCriteria::FormatFilterTextValue(item, value, text);
    if (OnFormatFilterTextValue) {
        // The handler may rewrite the text built by the base class.
        OnFormatFilterTextValue(const_cast<TtlDBDataFilterCriteria&>(*this), value, text);
    }
}

void TtlDBDataFilterCriteria::DoChanged() {
    TtlCustomDbDataController& c = Controller();
    if (!IsOwn() || Destroying() || c.Destroying()) return;
    TDataSet* ds = c.DataSet();
    // An edit in progress is posted before filtering. If the post fails, the criteria's active
    // state is reset and the error passed on.
    if (ds != nullptr && (ds->State() == dsEdit || ds->State() == dsInsert)) {
        try {
            c.Post();
        } catch (...) {
            // The filter can't apply over a record that won't post.
            ResetActive();
            throw;
        }
    }
    // The handler sees the dataset and the new filter text before either the dataset or the rows
    // change.
    if (OnBeforeChange) OnBeforeChange(*this, ds, FilterText());
    if (autoDataSetFilter_ && ds != nullptr) applyToDataSet(*ds);
    TtlDataFilterCriteria::DoChanged();
    // After refiltering a bidirectional dataset, the first row is focused if no row is focused.
    if (c.Provider().IsActiveAndBidirectional() && c.FocusedRowIndex() < 0 && c.RowCount() > 0) {
        c.SetFocusedRowIndex(0);
    }
}

// Returns early when the text, options and Filtered flag already match, so an unchanged filter
// does not filter the dataset again. Otherwise all three are set with controls disabled. Inactive
// criteria leave the text set but Filtered false.
void TtlDBDataFilterCriteria::applyToDataSet(TDataSet& ds) {
    const QString text = FilterText();
    const int options = Options().testFlag(fcoCaseInsensitive) ? foCaseInsensitive : 0;
    const bool filtered = Active() && !text.isEmpty();
    if (ds.Filter() == text && ds.FilterOptions() == options && ds.Filtered() == filtered) return;
    ds.DisableControls();
    const Finally enable([&ds] { ds.EnableControls(); });
    ds.SetFilter(text);
    ds.SetFilterOptions(options);
    ds.SetFiltered(filtered);
}

void TtlDBDataFilterCriteria::AssignEvents(const TtlFilterCriteria& source) {
    TtlDataFilterCriteria::AssignEvents(source);
    if (const auto* db = dynamic_cast<const TtlDBDataFilterCriteria*>(&source)) {
        OnBeforeChange = db->OnBeforeChange;
        OnFormatFilterTextValue = db->OnFormatFilterTextValue;
    }
}

// ---- TtlDataFilterList

TObject* TtlDataFilterList::Add(std::unique_ptr<TObject> criteria) {
    // The list owns the criteria, and callers get a raw pointer.
    items_.push_back(std::move(criteria));
    return items_.back().get();
}

int TtlDataFilterList::IndexOf(const TObject* criteria) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == criteria) return static_cast<int>(i);
    }
    return -1;
}

void TtlDataFilterList::Delete(int index) {
    // Out of the list before it goes: its destruction must not find itself listed.
    std::unique_ptr<TObject> gone = std::move(items_.at(static_cast<std::size_t>(index)));
    items_.erase(items_.begin() + index);
}

void TtlDataFilterList::Clear() {
    // Deleting from the back leaves the earlier indexes valid.
    while (!items_.empty())
        Delete(Count() - 1);
}

// ---- TtlCustomDbDataControllerInfo

TtlCustomDbDataControllerInfo::TtlCustomDbDataControllerInfo(TtlCustomDbDataController& controller)
    : controller_(&controller), current_(*this), previous_(*this) {
    // Any change to the sorting keys flags a sort for the next pass.
    sorting_.OnChanged = [this] { AddFlags(tlUpdateSort); };
}

void TtlCustomDbDataControllerInfo::EndUpdate() {
    // Surplus EndUpdate calls are ignored. The pass runs when the last lock is released and a flag
    // is set.
    if (lockCount_ > 0) --lockCount_;
    if (lockCount_ == 0 && flags_ != 0) update();
}

void TtlCustomDbDataControllerInfo::update() {
    TtlCustomDbDataController& c = *controller_;
    // Focus moves made by the pass itself join this pass.
    ++lockCount_;
    const bool summaries = (flags_ & tlUpdateSummaries) != 0;
    // The Finally turns the flags into change bits even if a step throws, then clears the flags,
    // drops the lock and resets the sort-changed and focus-check markers. For example,
    // tlUpdateRows adds dccData and tlUpdateSort adds dccSorting.
    const Finally finish([this, &c, summaries] {
        (void)summaries;
        TtlDataControllerChanges changes = 0;
        if ((flags_ & (tlUpdateRecalc | tlUpdateSort)) != 0) changes |= dccSorting;
        if ((flags_ & (tlUpdateReserved | 2 | tlUpdateRows)) != 0) changes |= dccData;
        if ((flags_ & (tlUpdateSelection | tlUpdateFocusedRecord | tlUpdateFocus)) != 0) {
            changes |= dccFocus;
        }
        if ((flags_ & tlUpdateReserved2) != 0) changes |= dccReserved;
        if ((flags_ & tlUpdateSummaries) != 0) changes |= dccSummary;
        flags_ = 0;
        --lockCount_;
        c.addChanges(changes);
        c.sortingChanged_ = false;
        c.focusedRecordCheckPending_ = false;
    });
    // Rows are rebuilt as the record indexes 0 to count - 1, in store order, and then filtered.
    if ((flags_ & tlUpdateRows) != 0) {
        const int count = c.RecordCount();
        rows_.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            rows_[static_cast<std::size_t>(i)] = i;
        c.filterRows();
    }
    // Sorting follows filtering, so only the remaining rows are ordered.
    if ((flags_ & tlUpdateSort) != 0) c.sortRows();
    // Summaries are calculated after filtering and sorting, so they cover exactly the shown rows.
    if (summaries) c.CalculateSummaries();
    // After a sorting change, with dcoFocusFirstRowAfterSort set, focus goes to the first row.
    if ((flags_ & tlUpdateSort) != 0 && (c.options_ & dcoFocusFirstRowAfterSort) != 0 &&
        c.sortingChanged_) {
        current_.Reset();
        c.FocusRow(0, true);
    }
    // Finds the focused record's row again after the rows moved.
    c.focusCheck();
}

// ---- TtlCustomDbDataController

TtlCustomDbDataController::TtlCustomDbDataController()
    : provider_(std::make_unique<TtlDbDataProvider>(*this)),
      info_(std::make_unique<TtlCustomDbDataControllerInfo>(*this)),
      storage_(std::make_unique<TtlDataStorage>()),
      fields_(std::make_unique<TtlCustomDataFieldList>(*this)),
      displayTextReader_(std::make_shared<TtlDbDataControllerDisplayTextReader>(*this)) {}

TtlCustomDbDataController::~TtlCustomDbDataController() {
    // destroying_ is set first, so the filter criteria's DoChanged does nothing while parts are
    // freed. Fields go before info_, because a field with a summary removes it from the info's
    // list in its destructor.
    destroying_ = true;
    search_.reset();
    calculator_.reset();
    fields_.reset();
    filterCriteria_.reset();
    extraFilters_.Clear();
    storage_.reset();
    info_.reset();
    provider_.reset();
}

TObject* TtlCustomDbDataController::Calculator() {
    // Created on first use through the overridable NewCalculator. Calculator, FilterCriteria and
    // Search all follow this pattern.
    if (!calculator_) calculator_ = NewCalculator();
    return calculator_.get();
}

TObject* TtlCustomDbDataController::FilterCriteria() {
    if (!filterCriteria_) filterCriteria_ = NewFilterCriteria();
    return filterCriteria_.get();
}

TObject* TtlCustomDbDataController::CreateExtraFilterCriteria() {
    // The extra criteria are owned by extraFilters_. Null is returned when NewFilterCriteria gives
    // none.
    std::unique_ptr<TObject> criteria = NewFilterCriteria();
    return criteria ? extraFilters_.Add(std::move(criteria)) : nullptr;
}

TObject* TtlCustomDbDataController::ItemById(int id) {
    // A linear search over the id items, matching only TtlDbField items by their item id.
    for (int i = 0; i < IdItemCount(); ++i) {
        TObject* item = IdItem(i);
        const auto* field = dynamic_cast<const TtlDbField*>(item);
        if (field != nullptr && ItemId(*field) == id) return item;
    }
    return nullptr;
}

TObject* TtlCustomDbDataController::Search() {
    if (!search_) search_ = NewSearch();
    return search_.get();
}

std::unique_ptr<TtlDbField> TtlCustomDbDataController::NewField(bool internal) {
    return std::make_unique<TtlDbField>(*this, internal);
}

std::unique_ptr<TtlDbDataProvider> TtlCustomDbDataController::NewProvider() {
    return std::make_unique<TtlDbDataProvider>(*this);
}

TtlDbField& TtlCustomDbDataController::CreateField() {
    // Item ids only grow and are never reused, so an id outlives its field without naming a later
    // one.
    TtlDbField& field = fields_->Add(NewField(false));
    field.SetItemId(nextItemId_++);
    return field;
}

TtlDbField& TtlCustomDbDataController::CreateInternalField() {
    TtlDbField& field = fields_->Add(NewField(true));
    field.SetItemId(nextItemId_++);
    return field;
}

TObject* TtlCustomDbDataController::IdItem(int index) {
    return &fields_->Items(index);
}

QString TtlCustomDbDataController::ItemCaption(int itemId) {
    // Shows the bound field's display label, or the field name when the field is unbound. An
    // unknown id gives an empty text.
    const TtlDbField* field = fields_->FieldByItemId(itemId);
    if (field == nullptr) return {};
    return field->Field() != nullptr ? field->Field()->DisplayLabel() : field->FieldName();
}

QString TtlCustomDbDataController::ItemFieldName(int itemId) {
    const TtlDbField* field = fields_->FieldByItemId(itemId);
    return field != nullptr ? field->FieldName() : QString();
}

bool TtlCustomDbDataController::HasLoadCalculations() {
    const auto* calc = dynamic_cast<const TtlExpressionCalculator*>(calculator_.get());
    return calc != nullptr && calc->HasLoadTimeDefinitions();
}

void TtlCustomDbDataController::CalculateOnLoad() {
    if (auto* calc = dynamic_cast<TtlExpressionCalculator*>(calculator_.get())) {
        calc->CalculateLoadTime();
    }
}

bool TtlCustomDbDataController::CriteriaAccept(int recordIndex) {
    // Accepts every record without criteria or while they are not filtering.
    const auto* criteria = dynamic_cast<const TtlDataFilterCriteria*>(filterCriteria_.get());
    return criteria == nullptr || !criteria->IsFiltering() ||
           criteria->IsRecordMatched(recordIndex);
}

TDataSource* TtlCustomDbDataController::DataSource() const {
    return provider_->DataSource();
}

void TtlCustomDbDataController::SetDataSource(TDataSource* source) {
    provider_->SetDataSource(source);
}

TDataSet* TtlCustomDbDataController::DataSet() const {
    return provider_->DataSet();
}

void TtlCustomDbDataController::BeginUpdate() {
    // The info is locked only by the outermost BeginUpdate.
    if (lockCount_++ == 0) info_->BeginUpdate();
}

void TtlCustomDbDataController::EndUpdate() {
    // Unbalanced calls are ignored. The outermost EndUpdate releases the info, which runs the
    // pending pass, and then reports the changes.
    if (lockCount_ == 0) return;
    if (--lockCount_ == 0) {
        info_->EndUpdate();
        reportChanges();
    }
}

bool TtlCustomDbDataController::canLoad() const {
    TDataSet* ds = DataSet();
    // A dataset whose controls are disabled is not loaded, so a caller's batch of cursor moves
    // does not trigger loads.
    return ds != nullptr && ds->Active() && !ds->ControlsDisabled();
}

void TtlCustomDbDataController::Refresh(bool force) {
    // Refresh ignores calls made while it is running.
    if (refreshing_) return;
    // A refresh asked for under a lock with pending flags is deferred. The reload is skipped here,
    // and reportChanges refreshes once the lock and flags are gone.
    if (info_->Locked() && info_->Flags() != 0) refreshRequestedDuringUpdate_ = true;
    {
        refreshing_ = true;
        info_->BeginUpdate();
        const Finally close([this] {
            refreshing_ = false;
            info_->EndUpdate();
        });
        TDataSet* ds = DataSet();
        // Fields are bound when forced, or when the dataset has fields and is active or uses
        // persistent fields.
        if (force ||
            (ds != nullptr && ds->FieldCount() > 0 && (ds->Active() || !ds->DefaultFields()))) {
            BindFields();
        }
        if (!refreshRequestedDuringUpdate_) reloadAll();
        markDataChanged();
    }
    reportChanges();
}

void TtlCustomDbDataController::reloadAll() {
    // Clears the store and, when loading is possible, copies every record from First to Eof.
    // temporaryRecord_ goes back to 0, so TemporaryRecordIndex allocates afresh.
    BeginUpdate();
    const Finally close([this] { EndUpdate(); });
    storage_->Clear(false);
    temporaryRecord_ = 0;
    if (canLoad()) {
        TDataSet& ds = *DataSet();
        TtlDbDataProvider& p = *provider_;
        p.BeginLoad();
        try {
            p.SavePosition();
            ds.First();
            TtlValueDefDBReader reader;
            BeforeLoad(reader);
            // A filtered count would run the record filter once more per record.
            if (!ds.Filtered()) storage_->ReserveRecords(ds.RecordCount());
            {
                const Finally after([this] { AfterLoad(); });
                while (!ds.Eof()) {
                    // With load-time expressions, each record is put in edit so the expressions
                    // can write its fields before the store reads them.
                    if (HasLoadCalculations()) {
                        ds.Edit();
                        CalculateOnLoad();
                    }
                    // The record is read while the cursor is on it, and RecordLoaded then checks
                    // it against the saved bookmark.
                    const int record = storage_->AppendRecord();
                    storage_->ReadRecord(record, reader);
                    RecordLoaded(record);
                    ds.Next();
                }
            }
            // The cursor goes back to the saved record before controls are enabled again.
            p.RestorePosition();
        } catch (...) {
            // A failed load still puts the cursor and the form's scroll handlers back.
            try {
                p.RestorePosition();
            } catch (...) {  // NOLINT(bugprone-empty-catch): the load's error is reported
            }
            p.EndLoad();
            throw;
        }
        p.EndLoad();
        // The load count, the event count and the store's layout serial are recorded for
        // loadIsCurrent.
        ++loads_;
        eventsAtLoad_ = provider_->DataLink().events_;
        layoutAtLoad_ = storage_->LayoutSerial();
    }
    // The focus follows the restored cursor, and dccData is reported in every case, even when
    // nothing could be loaded.
    syncFocusedRecord();
    addChanges(dccData);
    provider_->ClearChanged();
}

bool TtlCustomDbDataController::loadIsCurrent() {
    // The last load is current only when no refresh is running or deferred, no lock is held, the
    // dataset can be loaded and no dataset event came since the load.
    if (refreshing_ || refreshRequestedDuringUpdate_ || info_->Locked() || !canLoad()) {
        return false;
    }
    if (provider_->DataLink().events_ != eventsAtLoad_) return false;
    // Binding may recreate value defs, which changes the store's layout serial and so marks the
    // load as stale.
    BindFields();
    return storage_->LayoutSerial() == layoutAtLoad_;
}

void TtlCustomDbDataController::syncFocusedRecord() {
    info_->BeginUpdate();
    const Finally close([this] { info_->EndUpdate(); });
    // The dataset's current record becomes the focused record, except during a scroll caused by a
    // focus change, which sets the focus itself.
    if (!(provider_->Scrolling() && info_->FocusChanging())) {
        info_->current_.SetRecordIndex(CurrentRecordIndex());
        info_->AddFlags(tlUpdateFocusedRecord);
    }
}

void TtlCustomDbDataController::markDataChanged() {
    // Rows are always rebuilt. Summaries are flagged only outside a load, and sorting only when
    // sort keys exist.
    std::uint16_t flags = tlUpdateRows;
    if (!provider_->Loading()) flags |= tlUpdateSummaries;
    if (info_->sorting_.Count() > 0) flags |= tlUpdateSort;
    info_->AddFlags(flags);
}

void TtlCustomDbDataController::reportChanges() {
    // Reporting waits until no lock is held and no flags are pending.
    if (info_->Locked() || info_->Flags() != 0) return;
    if (changes_ == 0) return;
    // A deferred refresh runs before the handler, so the handler sees the reloaded rows.
    if (refreshRequestedDuringUpdate_) {
        refreshRequestedDuringUpdate_ = false;
        Refresh(canLoad());
    }
    const TtlDataControllerChanges changes = std::exchange(changes_, 0);
    if (changes != 0 && OnDataChanged) OnDataChanged(*this, changes);
}

// Removes the rows rejected by the criteria or by OnFilterRecord. The pinned record is never
// removed. If rows went away and a focus check was asked for, focusCheck focuses row 0 when the
// focused record is gone.
void TtlCustomDbDataController::filterRows() {
    const bool event = HasFilterRecordEvent();
    auto& rows = info_->rows_;
    const int pinned = provider_->PinnedRecord();
    const std::size_t before = rows.size();
    std::erase_if(rows, [&](int record) {
        if (record == pinned) return false;  // a record being edited stays visible
        if (!CriteriaAccept(record)) return true;
        return event && !FilterRecord(record);
    });
    if (rows.size() != before && checkFocusAfterDataChange_) {
        checkFocusAfterDataChange_ = false;
        focusedRecordCheckPending_ = true;
    }
}

bool TtlCustomDbDataController::FilterRecord(int recordIndex) {
    bool accept = true;
    // Without a handler, every record is accepted.
    if (OnFilterRecord) OnFilterRecord(*this, recordIndex, accept);
    return accept;
}

// Finds the focused record's row again after the rows changed. If the stored row no longer holds
// the record, the row becomes the record's new position, or -1. Record 7 at row 3 that sorts to
// row 0 gets row index 0.
void TtlCustomDbDataController::focusCheck() {
    TtlDataFocusingInfo& cur = info_->current_;
    const int rows = static_cast<int>(info_->rows_.size());
    const int found = GetRecordRowIndex(cur.RecordIndex());
    const int focused = cur.RowIndex();
    if (found != focused &&
        (focused < 0 || focused >= rows ||
         info_->rows_[static_cast<std::size_t>(focused)] != cur.RecordIndex())) {
        cur.SetRowIndex(found);
    }
    // A previous row past the new end is cleared when a focus change is pending.
    if ((info_->flags_ & tlUpdateFocus) != 0 && info_->previous_.RowIndex() >= rows) {
        info_->previous_.SetRowIndex(-1);
    }
    if (focusedRecordCheckPending_ && cur.RowIndex() < 0) {
        focusedRecordCheckPending_ = false;
        // A pending focus check with nothing focused focuses row 0, unless the dataset is
        // scrolling.
        if (!provider_->Scrolling()) FocusRow(0, true);
    }
}

void TtlCustomDbDataController::FocusRow(int rowIndex, bool moveDataset) {
    const int rows = static_cast<int>(info_->rows_.size());
    // The row is clamped: with 5 rows, 9 becomes 4 and -3 becomes -1.
    rowIndex = std::clamp(rowIndex, -1, rows - 1);
    TtlDataFocusingInfo& cur = info_->current_;
    TtlDataFocusingInfo& prev = info_->previous_;
    const int old = cur.RowIndex();
    if (rowIndex == old) return;
    info_->BeginUpdate();
    const Finally close([this] { info_->EndUpdate(); });
    info_->focusChanging_ = true;
    // The previous focus is saved only once per pass, so it stays the focus from before the pass.
    if ((info_->flags_ & tlUpdateFocus) == 0) prev.Assign(cur);
    bool moved = false;
    {
        // The Finally reconciles the record and the row even if moving the dataset throws, and
        // flags focus and selection when either changed.
        const Finally after([&] {
            const int count = static_cast<int>(info_->rows_.size());
            if (cur.RowIndex() >= count) cur.SetRowIndex(-1);
            if (prev.RowIndex() >= count) prev.SetRowIndex(-1);
            if (prev.RowIndex() >= 0 || moved) {
                if (moveDataset) {
                    // After a dataset move, the focused record is the dataset's current record.
                    // Otherwise it is the record of the chosen row.
                    cur.SetRecordIndex(cur.RowIndex() >= 0 ? CurrentRecordIndex() : -1);
                } else {
                    cur.SetRecordIndex(cur.RowIndex() >= 0
                                           ? info_->rows_[static_cast<std::size_t>(cur.RowIndex())]
                                           : -1);
                }
                const int r = cur.RowIndex();
                // If the row does not hold that record, the row is found again from the record.
                if (r < 0 || info_->rows_[static_cast<std::size_t>(r)] != cur.RecordIndex()) {
                    cur.SetRowIndex(GetRecordRowIndex(cur.RecordIndex()));
                }
            }
            const bool sortPending = (info_->flags_ & tlUpdateSort) != 0;
            if (cur.RecordIndex() != prev.RecordIndex() ||
                (sortPending && cur.RowIndex() != prev.RowIndex()) || cur.RowIndex() != old) {
                info_->AddFlags(tlUpdateFocus | tlUpdateSelection);
            }
            info_->focusChanging_ = false;
        });
        // With moveDataset the dataset is put on the row's record first, and the row is taken only
        // if that worked.
        if (moveDataset) {
            moved = PositionDatasetOnRecord(
                rowIndex >= 0 ? info_->rows_[static_cast<std::size_t>(rowIndex)] : -1);
            if (moved) cur.SetRowIndex(rowIndex);
        } else {
            cur.SetRowIndex(rowIndex);
            moved = true;
        }
    }
    // The handler runs while the info lock is still held, so the update pass comes after it.
    if (OnFocusedRecordChanged) OnFocusedRecordChanged(*this);
}

bool TtlCustomDbDataController::PositionDatasetOnRecord(int recordIndex) {
    TtlDbDataProvider& p = *provider_;
    TDataSet* ds = DataSet();
    // The pinned record of an insert is already the dataset's current one, so nothing moves.
    if (ds != nullptr && ds->State() == dsInsert && recordIndex == p.PinnedRecord()) return true;
    p.BeginScroll();
    const Finally release([&p] { p.EndScroll(); });
    if (recordIndex < 0 || ds == nullptr || !ds->Active()) return false;
    // An edit is posted before the cursor leaves the record.
    Post();
    if (dynamic_cast<TClientDataSet*>(ds) != nullptr) {
        // A client dataset moves to the 1-based RecNo, record + 1. Others move by the distance
        // from the current record: from record 2 to record 5 is MoveBy(3).
        p.MoveToRecNo(recordIndex + 1);
    } else {
        ds->MoveBy(recordIndex - p.CurrentRecordIndex());
    }
    return true;
}

int TtlCustomDbDataController::CurrentRecordIndex() {
    TDataSet* ds = DataSet();
    // An active dataset answers through the provider. Otherwise the focused row's record is used.
    if (ds != nullptr && ds->Active()) return provider_->CurrentRecordIndex();
    const int row = info_->current_.RowIndex();
    return row >= 0 ? info_->rows_[static_cast<std::size_t>(row)] : -1;
}

int TtlCustomDbDataController::FocusedRecordIndex() {
    const int row = info_->current_.RowIndex();
    // Gives tlNoRecord when no row is focused or the focused row is out of range.
    if (row < 0 || row >= static_cast<int>(info_->rows_.size())) return tlNoRecord;
    return info_->rows_[static_cast<std::size_t>(row)];
}

int TtlCustomDbDataController::RowCount() {
    return static_cast<int>(info_->rows_.size());
}

int TtlCustomDbDataController::GetRowRecordIndex(int rowIndex) {
    // Pending changes are reported first, which may run a deferred refresh before the row is read.
    reportChanges();
    CheckRowIndex(rowIndex);
    return info_->rows_[static_cast<std::size_t>(rowIndex)];
}

int TtlCustomDbDataController::GetRecordRowIndex(int recordIndex) {
    const auto& rows = info_->rows_;
    const auto it = std::find(rows.begin(), rows.end(), recordIndex);
    // A linear search. A record that is filtered out gives -1.
    return it != rows.end() ? static_cast<int>(it - rows.begin()) : -1;
}

void TtlCustomDbDataController::FocusRecord(int recordIndex) {
    CheckRecordIndex(recordIndex);
    // A record that is filtered out clears the focus, because its row is -1.
    FocusRow(GetRecordRowIndex(recordIndex), true);
    reportChanges();
}

void TtlCustomDbDataController::CheckItemIndex(int itemIndex) const {
    if (itemIndex < 0 || itemIndex >= fields_->Count()) {
        throw EtlInvalidDataControllerOperation(SItemIndexError);
    }
}

void TtlCustomDbDataController::CheckRecordIndex(int recordIndex) {
    // The allocated temporary record passes even though it lies outside the record count.
    if ((recordIndex < 0 || recordIndex >= RecordCount()) &&
        (temporaryRecord_ == 0 || recordIndex != temporaryRecord_)) {
        throw EtlInvalidDataControllerOperation(SRecordIndexError);
    }
}

void TtlCustomDbDataController::CheckRowIndex(int rowIndex) const {
    if (rowIndex < 0 || rowIndex >= static_cast<int>(info_->rows_.size())) {
        throw EtlInvalidDataControllerOperation(SRowIndexError);
    }
}

int TtlCustomDbDataController::RecordCount() {
    return storage_->RecordCount();
}

int TtlCustomDbDataController::TemporaryRecordIndex() {
    // Allocated on first use. Zero means none has been allocated.
    if (temporaryRecord_ == 0) temporaryRecord_ = storage_->AllocInternalRecord();
    return temporaryRecord_;
}

// The pending marks are dropped when the removed record comes at or before the pinned one, or when
// the pin lies past the end of the store. With the pin at 5, removing 3 resets the marks, and
// removing 8 keeps them while 5 is below the count.
void TtlCustomDbDataController::AdjustPendingMarks(int removedRecord) {
    TtlDbDataProvider& p = *provider_;
    const int pending = p.PinnedRecord();
    if (pending == tlNoRecord) return;
    if ((removedRecord >= 0 && removedRecord <= pending) || pending >= RecordCount()) {
        p.ResetPendingMarks();
    }
}

void TtlCustomDbDataController::RecordRemoved(int recordIndex) {
    if (recordIndex < 0) return;
    AdjustPendingMarks(recordIndex);
    provider_->RecordRemoved(recordIndex);
}

void TtlCustomDbDataController::DataChanged(int kind, int /*item*/, int /*record*/) {
    // Kind 4 reloads everything. Kinds 2 and 3, a record added or removed as SetRecordCount uses
    // them, also flag the selection. Every other kind only marks the data as changed.
    if (kind == 4) {
        Refresh(false);
        return;
    }
    info_->BeginUpdate();
    const Finally close([this] { info_->EndUpdate(); });
    if (kind == 2 || kind == 3) info_->AddFlags(tlUpdateSelection);
    markDataChanged();
}

void TtlCustomDbDataController::RecordLoaded(int recordIndex) {
    provider_->RecordLoaded(recordIndex);
}

void TtlCustomDbDataController::RequestRefresh() {
    // An edit in progress is cancelled and a focus check is asked for, then the data is marked as
    // changed under the controller lock so that the change is reported.
    checkFocusAfterDataChange_ = true;
    Cancel();
    BeginUpdate();
    const Finally close([this] { EndUpdate(); });
    markDataChanged();
}

QVariant TtlCustomDbDataController::SortValue(int recordIndex, TtlDbField& field) {
    // Sort mode 2 sorts by the item's display text, and any other mode by the stored value.
    if (field.SortMode() == 2) return GetItemDisplayText(recordIndex, field.ItemIndex());
    return GetValue(recordIndex, field);
}

int TtlCustomDbDataController::EditState() {
    TDataSet* ds = DataSet();
    if (ds == nullptr) return 0;
    // Insert gives 1, edit gives 2 and browse gives 0, plus 8 when modified. A modified edit gives
    // 10.
    int state = ds->State() == dsInsert ? 1 : (ds->State() == dsEdit ? 2 : 0);
    if (ds->Modified()) state += 8;
    return state;
}

QString TtlCustomDbDataController::GetDisplayText(int recordIndex, TtlDbField& field) {
    // A field without a value def has an empty text and a Null value.
    if (field.ValueDef() == nullptr) return {};
    return storage_->GetDisplayText(recordIndex, *field.ValueDef());
}

QVariant TtlCustomDbDataController::GetValue(int recordIndex, TtlDbField& field) {
    if (field.ValueDef() == nullptr) return VarNull();
    return storage_->GetValue(recordIndex, *field.ValueDef());
}

QVariant TtlCustomDbDataController::GetRowValue(int rowIndex, TtlDbField& field) {
    return GetValue(GetRowRecordIndex(rowIndex), field);
}

QString TtlCustomDbDataController::GetItemDisplayText(int recordIndex, int itemIndex) {
    CheckItemIndex(itemIndex);
    CheckRecordIndex(recordIndex);
    return GetDisplayText(recordIndex, fields_->Items(itemIndex));
}

void TtlCustomDbDataController::SetItemDisplayText(int recordIndex, int itemIndex,
                                                   const QString& text) {
    CheckItemIndex(itemIndex);
    CheckRecordIndex(recordIndex);
    TtlDbField& field = fields_->Items(itemIndex);
    // A field without a value def ignores the text and raises no change.
    if (field.ValueDef() == nullptr) return;
    storage_->SetDisplayText(recordIndex, *field.ValueDef(), text);
    DataChanged(0, itemIndex, recordIndex);
}

void TtlCustomDbDataController::SetRecordCount(int count) {
    // A negative count is treated as 0, and an unchanged count does nothing.
    count = std::max(count, 0);
    const int old = RecordCount();
    if (count == old) return;
    storage_->SetRecordCount(count);
    DataChanged(count > old ? 2 : 3, -1, -1);
}

void TtlCustomDbDataController::RefreshRows() {
    // An empty lock pair runs any pending pass and reports its changes.
    BeginUpdate();
    EndUpdate();
}

void TtlCustomDbDataController::ReReadRecord(int targetRecord) {
    TtlValueDefRecordReader reader(*this, targetRecord);
    storage_->ReadRecord(targetRecord, reader);
    // A negative target is still read, but raises no change.
    if (targetRecord >= 0) DataChanged(1, -1, targetRecord);
}

bool TtlCustomDbDataController::FilterValueListByDisplayText(TtlDbField& field) {
    // Filter value lists compare by text only with locale sorting and a string value type.
    return (options_ & dcoLocaleSort) != 0 && field.ValueDef() != nullptr &&
           field.ValueDef()->ValueType().IsString();
}

// Only the shown rows count. Null and empty values are skipped, so they are not counted even by a
// count summary.
void TtlCustomDbDataController::CalculateSummaries() {
    auto& summaries = info_->summaries_;
    for (const auto& summary : summaries)
        summary->Reset();
    for (const int record : info_->rows_) {
        for (const auto& summary : summaries) {
            TtlDbField* field = summary->Field();
            if (field == nullptr) continue;
            const QVariant value = GetValue(record, *field);
            if (!VarIsNullOrEmpty(value)) summary->Accumulate(value);
        }
    }
    for (const auto& summary : summaries)
        summary->Finish();
}

void TtlCustomDbDataController::ItemRemoved(TtlDbField& field) {
    // Clears the search item, the field's conditions in all criteria, its summaries and its sort
    // entries.
    if (searchItem_ == &field) searchItem_ = nullptr;
    // A field takes its conditions along.
    if (auto* criteria = dynamic_cast<TtlFilterCriteria*>(filterCriteria_.get())) {
        criteria->RemoveItemByItemLink(&field);
    }
    for (const auto& extra : extraFilters_) {
        if (auto* criteria = dynamic_cast<TtlFilterCriteria*>(extra.get())) {
            criteria->RemoveItemByItemLink(&field);
        }
    }
    std::erase_if(info_->summaries_, [&field](const auto& s) { return s->Field() == &field; });
    info_->sorting_.SetOrder(&field, 0);
    // The applied list is rebuilt at the next sort; it must not name a gone field.
    info_->appliedSorting_.SetOrder(&field, 0);
}

void TtlCustomDbDataController::MarkRecalculation(bool sortRelevant) {
    // A sort-relevant change flags tlUpdateRecalc, and any other change flags the summaries only.
    info_->AddFlags(sortRelevant ? tlUpdateRecalc : tlUpdateSummaries);
}

void TtlCustomDbDataController::BindFields() {
    TDataSet* ds = DataSet();
    if (ds == nullptr) return;
    for (int i = 0; i < fields_->Count(); ++i) {
        TtlDbField& field = fields_->Items(i);
        // The item index is refreshed to the field's position on every bind.
        field.itemIndex_ = i;
        TField* found = unbindingFields_ ? nullptr : ds->FindField(field.FieldName());
        // A field is rebound only when the dataset field found differs, or when an unbound field
        // still has a def. While unbinding, every field is rebound to none.
        if (found != field.Field() || (found == nullptr && field.ValueDef() != nullptr)) {
            field.Bind(found);
        }
    }
    if (auto* calc = dynamic_cast<TtlExpressionCalculator*>(calculator_.get())) calc->Rebind();
}

void TtlCustomDbDataController::unbindFields() {
    // The override makes BindFields treat every field as missing from the dataset.
    const TScopedOverride<bool> unbinding(unbindingFields_, true);
    BindFields();
}

void TtlCustomDbDataController::Append() {
    if (provider_->CanModify()) provider_->Append();
}

void TtlCustomDbDataController::Cancel() {
    // Cancel ignores calls made while it is running. After the dataset cancels, the old focused
    // row is clamped to the new row count, and is refocused unless a focus change is already under
    // way.
    if (cancelling_) return;
    const TScopedOverride<bool> guard(cancelling_, true);
    int row = FocusedRowIndex();
    if (provider_->Editing()) provider_->Cancel();
    row = std::min(row, RowCount() - 1);
    if (!info_->FocusChanging()) FocusRow(row, true);
}

void TtlCustomDbDataController::Post() {
    // Without an edit Post does nothing. An edit with no modification is cancelled rather than
    // posted.
    if (!provider_->Editing()) return;
    TDataSet& ds = *DataSet();
    ds.UpdateRecord();
    if (provider_->Modified()) {
        ds.DisableControls();
        const Finally enable([&ds] { ds.EnableControls(); });
        ds.Post();
    } else {
        ds.Cancel();
    }
}

void TtlCustomDbDataController::EndEdit() {
    // Asks for a focus check, then leaves edit mode through the dataset's CheckBrowseMode.
    checkFocusAfterDataChange_ = true;
    if (provider_->Editing()) DataSet()->CheckBrowseMode();
}

void TtlCustomDbDataController::DeleteFocused() {
    if (FocusedRowIndex() < 0 || !provider_->CanDelete()) return;
    const int focused = FocusedRecordIndex();
    int restore = provider_->PrepareDelete();
    // The restore record moves down by one when it comes after the deleted record. With rows [2,
    // 5, 8] and record 5 focused, PrepareDelete gives 8, which becomes 7.
    if (restore >= 0 && restore >= focused) --restore;
    restoreFocusRecord_ = restore;
    try {
        provider_->Delete();
    } catch (...) {
        // A failed delete clears the restore record and passes the error on.
        restoreFocusRecord_ = -1;
        throw;
    }
    provider_->AfterDelete();
}

// ---- sorting

void TtlCustomDbDataController::ChangeSorting(TtlDbField* field, int order) {
    // Does nothing for a null field or an unchanged order. sortingChanged_ allows the focus to
    // move to the first row after the sort.
    if (field == nullptr || info_->sorting_.OrderOf(field) == order) return;
    BeginUpdate();
    const Finally close([this] { EndUpdate(); });
    EndEdit();
    sortingChanged_ = true;
    info_->sorting_.SetOrder(field, order);
}

void TtlCustomDbDataController::ClearSorting() {
    // The rows are refreshed even when there was no sorting to clear.
    if (info_->sorting_.Count() > 0) {
        BeginUpdate();
        const Finally close([this] { EndUpdate(); });
        EndEdit();
        sortingChanged_ = true;
        info_->sorting_.Clear();
    }
    RefreshRows();
}

bool TtlCustomDbDataController::SortByDisplayText(TtlDbField& field) {
    // Internal fields never sort by display text. For the others the view decides, with the
    // dcoDisplayTextSort option as its default.
    if (field.Internal()) return false;
    return ViewSortsByDisplayText(field.ItemIndex(), (options_ & dcoDisplayTextSort) != 0);
}

bool TtlCustomDbDataController::SortByCollation(TtlDbField& field) {
    return (options_ & (dcoLocaleSort | dcoCaseInsensitiveSort)) != 0 &&
           field.ValueDef() != nullptr && field.ValueDef()->ValueType().IsString();
}

bool TtlCustomDbDataController::SortThroughValues(TtlDbField& field) {
    // A sort mode set by sortRows decides during a sort. Otherwise the field's own setting, a
    // string collation option or display-text sorting does.
    if (field.SortMode() != 0) return field.SortMode() > 0;
    return field.SortByDisplayText() || SortByCollation(field) || SortByDisplayText(field);
}

int TtlCustomDbDataController::CompareRecordsByField(int recordIndex1, int recordIndex2,
                                                     TtlDbField& field) {
    // Values are compared directly when a compare handler applies to the field or its sort mode is
    // positive. Otherwise the store compares its cells.
    if ((OnCompareValues && !field.Internal()) || field.SortMode() > 0) {
        const QVariant v1 = SortValue(recordIndex1, field);
        const QVariant v2 = SortValue(recordIndex2, field);
        if (OnCompareValues) {
            int result = 0;
            OnCompareValues(*this, recordIndex1, recordIndex2, field.ItemIndex(), v1, v2, result);
            return result;
        }
        if (VarIsStr(v1) && VarIsStr(v2)) {
            const QString a = VarToStr(v1);
            const QString b = VarToStr(v2);
            // Locale sorting uses the ANSI comparison, case-insensitive or not as the options say.
            if ((options_ & dcoLocaleSort) != 0) {
                return (options_ & dcoCaseInsensitiveSort) != 0 ? AnsiCompareText(a, b)
                                                                : AnsiCompareStr(a, b);
            }
            if ((options_ & dcoCaseInsensitiveSort) != 0) {
                // Without locale sorting, case-insensitive strings compare by the GBK bytes of
                // their upper-case form.
                const QByteArray ka = GbkSortKey(AnsiUpperCase(a));
                const QByteArray kb = GbkSortKey(AnsiUpperCase(b));
                return ka < kb ? -1 : (kb < ka ? 1 : 0);
            }
        }
        return CompareVariants(v1, v2);
    }
    TtlValueDef* def = field.ValueDef();
    return def != nullptr ? storage_->CompareRecords(recordIndex1, recordIndex2, *def) : 0;
}

int TtlCustomDbDataController::CompareBySortEntry(int recordIndex1, int recordIndex2,
                                                  const TtlSortingField& entry) {
    const int result = CompareRecordsByField(recordIndex1, recordIndex2, *entry.Field);
    // Order 2 reverses the result, so a key sorts descending.
    return entry.Order == 2 ? -result : result;
}

// Places the pinned record while it is edited. With before_ set, the pinned record compares as the
// before_ record except that it sorts just ahead of it. With only after_ set, it sorts after every
// row. The applied keys decide next, then CompareByIndex.
int TtlCustomDbDataController::compareRows(int a, int b) {
    if (a == b) return 0;
    const TtlDbDataProvider& p = *provider_;
    const int n = p.PinnedRecord();
    if (n != tlNoRecord) {
        const int before = p.BeforeRecord();
        if (before != tlNoRecord) {
            if (a == n) {
                if (b == before) return -1;
                a = before;
            } else if (b == n) {
                if (a == before) return 1;
                b = before;
            }
        } else if (p.AfterRecord() != tlNoRecord) {
            if (a == n) return 1;
            if (b == n) return -1;
        }
    }
    const TtlSortingFieldList& applied = info_->appliedSorting_;
    for (int i = 0; i < applied.Count(); ++i) {
        if (const int result = CompareBySortEntry(a, b, applied.Items(i)); result != 0) {
            return result;
        }
    }
    return CompareByIndex(a, b);
}

void TtlCustomDbDataController::sortRows() {
    // The applied keys are rebuilt from the current sorting, so a field removed since the last
    // sort is never named.
    TtlSortingFieldList& applied = info_->appliedSorting_;
    applied.Clear();
    applied.AddMissing(info_->sorting_);
    auto& rows = info_->rows_;
    if (rows.empty()) return;
    std::vector<TtlDbField*> sorted;
    sorted.reserve(static_cast<std::size_t>(applied.Count()));
    for (int i = 0; i < applied.Count(); ++i)
        sorted.push_back(applied.Items(i).Field);
    // The Finally resets every key's sort mode to 0 after the pass, even if comparing throws.
    const Finally reset([&sorted] {
        for (TtlDbField* field : sorted)
            field->SetSortMode(0);
    });
    // Mode -1 compares in the store, 1 compares through values and 2 through display text.
    for (TtlDbField* field : sorted) {
        int mode = -1;
        if (SortThroughValues(*field)) mode = SortByDisplayText(*field) ? 2 : 1;
        field->SetSortMode(mode);
    }
    // A handler, a pinned record or any key that compares through values takes the general path
    // through compareRows.
    if (OnCompareValues || provider_->PinnedRecord() != tlNoRecord ||
        std::any_of(sorted.begin(), sorted.end(), [](auto* f) { return f->SortMode() != -1; })) {
        mergeSort(rows, [this](int a, int b) { return compareRows(a, b) < 0; });
        return;
    }
    // Every field compares in the store: the record blocks are looked up once per row, and
    // the first keys' order prefixes are taken once, so that most comparisons read no cell.
    constexpr std::size_t kPrefixed = 2;
    struct Key {
        const TtlValueDef* Def;
        bool Descending;
        int PrefixKind;
    };
    std::vector<Key> keys;
    for (int i = 0; i < applied.Count(); ++i) {
        const TtlSortingField entry = applied.Items(i);
        if (const TtlValueDef* def = entry.Field->ValueDef()) {
            // Only the first two keys get a prefix kind. Later keys always compare full cells.
            const int kind = keys.size() < kPrefixed ? def->ValueType().SortPrefixKind() : 0;
            keys.push_back({def, entry.Order == 2, kind});
        }
    }
    struct Row {
        int Record;
        const char* Buffer;
        // Per prefixed key: 0 no value (first), 1 a value with its prefix.
        std::array<quint64, kPrefixed> Prefix;
        std::array<std::uint8_t, kPrefixed> Has;
    };
    std::vector<Row> items(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        Row& row = items[k];
        row.Record = rows[k];
        row.Buffer = storage_->GetRecordBuffer(rows[k]);
        for (std::size_t i = 0; i < std::min(kPrefixed, keys.size()); ++i) {
            const Key& key = keys[i];
            // A row without a value for the key has Has 0 and a zero prefix.
            const bool has = key.PrefixKind != 0 && key.Def->HasRecordValue(row.Buffer);
            row.Has[i] = has ? 1 : 0;
            row.Prefix[i] =
                has ? key.Def->ValueType().SortPrefix(key.Def->RecordCell(row.Buffer)) : 0;
        }
    }
    // A key without a prefix compares full cells. With a prefix, a row without a value comes
    // first, and differing prefixes decide. Equal prefixes skip the key when both rows lack a
    // value, when the prefix kind is 2, or when the prefix's low byte is not 0xFF; otherwise the
    // cells are compared.
    mergeSort(items, [&keys](const Row& a, const Row& b) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const Key& key = keys[i];
            int result = 0;
            if (key.PrefixKind != 0) {
                if (a.Has[i] != b.Has[i]) {
                    result = a.Has[i] < b.Has[i] ? -1 : 1;
                } else if (a.Has[i] != 0 && a.Prefix[i] != b.Prefix[i]) {
                    result = a.Prefix[i] < b.Prefix[i] ? -1 : 1;
                } else if (a.Has[i] == 0 || key.PrefixKind == 2 || (a.Prefix[i] & 0xFFU) != 0xFFU) {
                    continue;  // both Null, or equal values
                }
            }
            if (result == 0) result = key.Def->CompareRecords(a.Buffer, b.Buffer);
            // A descending key reverses every result, including the order of rows without a value,
            // which then come last.
            if (result != 0) return key.Descending ? result > 0 : result < 0;
        }
        // Rows equal on every key keep store order by record index.
        return a.Record < b.Record;
    });
    // Only the sorted record indexes are copied back into the row list.
    for (std::size_t k = 0; k < rows.size(); ++k)
        rows[k] = items[k].Record;
}

}  // namespace yb
