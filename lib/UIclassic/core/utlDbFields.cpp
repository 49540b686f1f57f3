/*
 * Maps dataset field types to the store's value types and decides whether the store keeps a
 * field's display texts, and builds the controller's fields on those answers. A TtlDbField binds
 * to a dataset field through a weak handle and creates a value definition in the controller's
 * store only when the value type, money flag or kept-text choice changes. The definition's
 * display-text event is routed back to the field's view through the controller's shared
 * display-text reader. The field list keeps normal fields ahead of internal ones. The readers take
 * values from the bound dataset field, or from the controller's stored records for the views, and
 * TgaValueField turns a reader's variant into typed values.
 */
#include "lib/UIclassic/core/utlDbFields.h"

#include "lib/UIclassic/core/utlDbDataController.h"
#include "platform/win/Finally.h"
#include "platform/win/SysUtils.h"

#include <algorithm>
#include <utility>

namespace yb {

namespace {

// Only these three types count as blobs here; FieldKeepsDisplayTexts answers them, and Booleans,
// with the caller's default.
bool isBlobType(TFieldType type) {
    return type == ftBlob || type == ftMemo || type == ftWideMemo;
}

bool isNumericType(TFieldType type) {
    return IsIntegerFieldType(type) || IsFloatFieldType(type) || type == ftLargeint;
}

// The types whose Currency flag is honoured; ftBCD is among them even though it maps to the
// currency value type rather than float.
bool isMoneyCapable(TFieldType type) {
    return type == ftFloat || type == ftCurrency || type == ftBCD;
}

}  // namespace

// ---- dataset fields seen by the store

const TtlValueType& ValueTypeOfField(const TField* field) {
    // A null field still gets the string type, so every caller receives a valid reference; Bind
    // never asks for one, since it maps no field to no type.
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
        case ftFloat:
        case ftCurrency:
            // ftCurrency is stored as a float, while ftBCD below gets the currency value type.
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
        // Every unlisted type, blob and memo fields included, is stored as a variant.
        default:
            return TtlVariantValueType::Instance();
    }
}

bool FieldKeepsDisplayTexts(const TField* field, bool defaultValue) {
    // A text handler or an edit mask means the shown text may not follow from the value alone, so
    // the texts are kept; a null field also answers true.
    if (field == nullptr || field->OnGetText || !field->EditMask().isEmpty()) return true;
    const TFieldType type = field->DataType();
    if (isBlobType(type) || type == ftBoolean) return defaultValue;
    // Numbers keep their texts when they have a display format, or when a float, currency or BCD
    // field is flagged as money; an ftInteger with no format returns false.
    if (isNumericType(type)) {
        if (!field->DisplayFormat().isEmpty()) return true;
        return isMoneyCapable(type) && field->Currency();
    }
    // Date and time fields keep texts only with their own display format; strings and every other
    // type return false.
    if (IsDateTimeFieldType(type)) return !field->DisplayFormat().isEmpty();
    return false;
}

bool IsCurrencyField(const TField& field) {
    return isMoneyCapable(field.DataType()) && field.Currency() &&
           field.DisplayFormat().isEmpty() && !field.OnGetText;
}

QVariant DbFieldValue(const TField& field) {
    // Null is tested first, so a null wide string field yields Null rather than an empty
    // WideString.
    if (field.IsNull()) return VarNull();
    if (field.DataType() == ftWideString) {
        return QVariant::fromValue(WideString{field.Value().toString()});
    }
    return field.AsVariant();
}

// ---- TtlDbField

TtlDbField::TtlDbField(TtlCustomDbDataController& controller, bool internal)
    : controller_(&controller), internal_(internal) {}

// Going through SetHasSummary drops every summary that names this field from the controller's list
// and flags the summaries for update before the field goes.
TtlDbField::~TtlDbField() {
    // A field takes its summaries along.
    if (hasSummary_) SetHasSummary(false);
    freeValueDef();
}

// The member is cleared before the owner deletes the definition, so a re-entrant call finds
// nothing left to free.
void TtlDbField::freeValueDef() {
    if (valueDef_ == nullptr) return;
    TtlValueDef* def = std::exchange(valueDef_, nullptr);
    def->Owner().Delete(def);
}

// A move, not a copy: the other field is left with no definition and no type, and the moved
// definition is relinked so its link and display-text event point at this field; this field's
// money and kept-text flags stay as they were.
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

void TtlDbField::Bind(TField* field) {
    // The weak handle lets Field() notice that the dataset has freed the field; the raw pointer is
    // what Field() returns while the handle is alive.
    field_ = field != nullptr ? field->Handle() : std::weak_ptr<TField>();
    rawField_ = field;
    // The controller's override decides only when it says keep; a false answer hands the choice to
    // the field's own rules, under which internal fields default to not keeping texts for Booleans
    // and blobs.
    bool keeps = controller_->KeepDisplayTextsOverride(*this);
    if (!keeps) keeps = FieldKeepsDisplayTexts(field, !internal_);
    // A field naming no dataset field holds no values.
    const TtlValueType* type = field != nullptr ? &ValueTypeOfField(field) : nullptr;
    const bool currency = field != nullptr && IsCurrencyField(*field);
    // When nothing changed and a definition exists exactly when there is a type, the stored values
    // are kept; rebinding to another ftInteger field with the same flags keeps the same
    // definition.
    if (type == valueType_ && currency == currency_ && keeps == keepsDisplayTexts_ &&
        (valueDef_ != nullptr) == (type != nullptr)) {
        return;
    }
    valueType_ = type;
    currency_ = currency;
    keepsDisplayTexts_ = keeps;
    freeValueDef();
    if (type == nullptr) return;
    // The definition is linked to this field, which OwnerOf later casts back to find the dataset
    // field.
    valueDef_ = &controller_->Storage().ValueDefs().Add(*type, true, this, keeps);
    valueDef_->OnGetDisplayText = [this](TtlValueDef&, int recordIndex, QString& text) {
        displayText(recordIndex, text);
    };
}

void TtlDbField::displayText(int recordIndex, QString& text) {
    // Without a view the store's text is left as it is; otherwise the view formats it while
    // reading record recordIndex through the controller's reader.
    if (view_ == nullptr) return;
    IgaDisplayTextValueReader& reader = controller_->DisplayTextReader();
    const int old = reader.GetRecordIndex();
    reader.SetRecordIndex(recordIndex);
    // The reader is shared, so its earlier record index is put back even if GetDisplayText throws.
    const Finally restore([&] { reader.SetRecordIndex(old); });
    text = view_->GetDisplayText(text, reader);
}

// Setting the same value again does nothing; switching on adds one TtlSummary, switching off
// erases every summary naming this field, and both flag the summaries for update.
void TtlDbField::SetHasSummary(bool on) {
    if (hasSummary_ == on) return;
    hasSummary_ = on;
    TtlCustomDbDataControllerInfo& info = controller_->Info();
    auto& summaries = info.Summaries();
    if (on) {
        summaries.push_back(std::make_unique<TtlSummary>(info, this));
    } else {
        std::erase_if(summaries, [this](const auto& s) { return s->Field() == this; });
    }
    info.AddFlags(tlUpdateSummaries);
}

TtlSummary* TtlDbField::Summary() const {
    for (const auto& summary : controller_->Info().Summaries()) {
        if (summary->Field() == this) return summary.get();
    }
    return nullptr;
}

int TtlDbField::SortOrder() const {
    return controller_->Info().Sorting().OrderOf(this);
}

// ---- TtlCustomDataFieldList

TtlCustomDataFieldList::TtlCustomDataFieldList(TtlCustomDbDataController& controller)
    : controller_(&controller) {}

TtlCustomDataFieldList::~TtlCustomDataFieldList() {
    Clear();
}

// A normal field is inserted at NormalCount, just before the internal block: with 3 normal and 2
// internal fields it lands at index 3, and the internal ones move to 4 and 5.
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

// A field not in the list is ignored; the controller hears of the removal while the field is still
// alive and listed.
void TtlCustomDataFieldList::Remove(TtlDbField& field) {
    const int index = IndexOf(&field);
    if (index < 0) return;
    controller_->ItemRemoved(field);
    // The field is destroyed only when the function returns, after the vector has been erased and
    // the internal count recounted.
    const std::unique_ptr<TtlDbField> gone = std::move(items_[static_cast<std::size_t>(index)]);
    items_.erase(items_.begin() + index);
    internalCount_ = static_cast<int>(
        std::count_if(items_.begin(), items_.end(), [](const auto& f) { return f->Internal(); }));
}

// Unlike Remove, the controller is not told; each field leaves the vector before it is destroyed.
void TtlCustomDataFieldList::Clear() {
    while (!items_.empty()) {
        const std::unique_ptr<TtlDbField> gone = std::move(items_.back());
        items_.pop_back();
        if (gone->Internal()) --internalCount_;
    }
}

TtlDbField& TtlCustomDataFieldList::Items(int index) const {
    // An out-of-range index goes to ListIndexError before anything is dereferenced.
    if (index < 0 || index >= Count()) ListIndexError(index);
    return *items_[static_cast<std::size_t>(index)];
}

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
    // Each definition's owner is cached so the dynamic_cast runs once per definition; a linear
    // search suits the few definitions a load asks for.
    for (const auto& [known, owner] : owners_) {
        if (known == &def) return *owner;
    }
    // A definition linked to anything other than a TtlDbField fails the assertion.
    auto* owner = dynamic_cast<TtlDbField*>(def.GetLink());
    YB_ASSERT(owner != nullptr);
    owners_.emplace_back(&def, owner);
    return *owner;
}

QString TtlValueDefDBReader::GetDisplayText(TtlValueDef& def) {
    const TField* field = OwnerOf(def).Field();
    // Without a live dataset field, the base reader answers.
    return field != nullptr ? field->DisplayText() : TtlValueDefReader::GetDisplayText(def);
}

QVariant TtlValueDefDBReader::GetValue(TtlValueDef& def) {
    const TField* field = OwnerOf(def).Field();
    return field != nullptr ? DbFieldValue(*field) : TtlValueDefReader::GetValue(def);
}

// A null item or anything that isn't a TtlDbField throws EInvalidCast.
TtlDbField& TtlDbDataControllerDisplayTextReader::fieldOf(TObject* item) {
    auto* field = dynamic_cast<TtlDbField*>(item);
    if (field == nullptr) throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return *field;
}

void TtlDbDataControllerDisplayTextReader::GetDisplayText(TObject* item, QString& text) {
    // Reads the stored record chosen by the last SetRecordIndex.
    text = controller_->GetDisplayText(recordIndex_, fieldOf(item));
}

void TtlDbDataControllerDisplayTextReader::GetValue(TObject* item, QVariant& value) {
    value = controller_->GetValue(recordIndex_, fieldOf(item));
}

std::shared_ptr<IgaValueField> TtlDbDataControllerDisplayTextReader::GetValueField(
    IgaColumn* column) {
    // A column with no controller field still gets a value field, with a null item.
    TtlDbField* item = column != nullptr ? column->GetDataControllerField() : nullptr;
    // shared_from_this requires this reader to be owned by a shared_ptr; the value field then
    // keeps the reader alive.
    return std::make_shared<TgaValueField>(shared_from_this(), item);
}

// Every typed getter calls AsVariant afresh, so each reads the reader's current record index at
// the time of the call.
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

}  // namespace yb
