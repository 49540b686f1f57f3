/*
 * Implements the data-aware grid: its columns, the link that maps grid columns onto dataset
 * fields, the grid itself and the view its cell editor talks to. A column's looks and flags are
 * either assigned, marked by a bit in assigned_, or fall back to the field or the grid; each
 * change reports to the collection, which holds changes back inside BeginUpdate and hands them to
 * the grid as a full layout or as one column's repaint. Layout runs in BeginLayout/EndLayout
 * brackets, and the outermost EndLayout calls internalLayout, which rebuilds the field map, keeps
 * default columns in step with the dataset's visible fields and recounts rows from the viewport
 * height. Edited text waits in editText_ until PostEditor writes it to the field. The filter,
 * locate and column dialogs are made on first use and refilled whenever the columns report a
 * change.
 */
#include "lib/UIclassic/utlDbGrids.h"

#include "lib/UIclassic/core/utlDbConsts.h"
#include "lib/UIclassic/futlGridCustomColumns.h"
#include "lib/UIclassic/futlGridFilter.h"
#include "lib/UIclassic/futlGridLocate.h"
#include "lib/UIclassic/utlEditer.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/win/Finally.h"
#include "platform/win/FormatFloat.h"
#include "platform/win/Variants.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>

namespace yb {

namespace {

bool isNumericType(TFieldType type) {
    // Decides IsNumeric, whether a display format applies and whether posted text is trimmed.
    return IsIntegerFieldType(type) || IsFloatFieldType(type) || type == ftLargeint;
}

// Types edited only through an OnSetText handler; the platform's fields have none.
bool isBlobType(TFieldType type) {
    return type == ftBlob || type == ftMemo || type == ftWideMemo;
}

}  // namespace

// ---- TgaField

void TgaField::SetField(TField* field) {
    raw_ = field;
    // The raw pointer and a weak handle are both kept; a null field clears both.
    field_ = field != nullptr ? field->Handle() : std::weak_ptr<TField>();
}

QVariant TgaField::Value() {
    // Every accessor answers neutrally without a field: Null, false or an empty name, and SetValue
    // then does nothing.
    TField* f = Field();
    return f != nullptr ? f->Value() : VarNull();
}

bool TgaField::CanModify() {
    TField* f = Field();
    return f != nullptr && f->CanModify();
}

QString TgaField::FieldName() {
    TField* f = Field();
    return f != nullptr ? f->FieldName() : QString();
}

bool TgaField::IsDateTime() {
    TField* f = Field();
    return f != nullptr && IsDateTimeFieldType(f->DataType());
}

bool TgaField::IsNumeric() {
    TField* f = Field();
    return f != nullptr && isNumericType(f->DataType());
}

bool TgaField::IsString() {
    TField* f = Field();
    return f != nullptr && (f->DataType() == ftString || f->DataType() == ftWideString);
}

void TgaField::SetValue(const QVariant& value) {
    if (TField* f = Field()) f->SetValue(value);
}

// ---- TgaColumnTitle

QString TgaColumnTitle::Caption() const {
    // An assigned caption wins; else the field's display label; else, with no field bound, the
    // bare field name.
    if (column_->IsAssigned(cvTitleCaption)) return caption_;
    if (TField* field = column_->Field()) return field->DisplayLabel();
    return column_->FieldName();
}

void TgaColumnTitle::SetCaption(const QString& caption) {
    // A persistent column keeps the caption as its own, and re-assigning the same caption skips
    // the repaint.
    if (column_->Persistent()) {
        if (column_->IsAssigned(cvTitleCaption) && caption == caption_) return;
        caption_ = caption;
        column_->markAssigned(cvTitleCaption);
        column_->changed(false);
        return;
    }
    // A default column has no caption of its own: the text becomes the field's display label, and
    // only while the dataset is open.
    TgaCustomDBGrid* grid = column_->Grid();
    if (grid != nullptr && grid->LinkIsActive()) {
        if (TField* field = column_->Field()) field->SetDisplayLabel(caption);
    }
}

void TgaColumnTitle::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    column_->markAssigned(cvTitleAlignment);
    column_->changed(false);
}

QColor TgaColumnTitle::Color() const {
    // Falls back to the grid's fixed colour, or an invalid colour with no grid.
    if (column_->IsAssigned(cvTitleColor)) return color_;
    const TgaCustomDBGrid* grid = column_->Grid();
    return grid != nullptr ? grid->FixedColor() : QColor();
}

void TgaColumnTitle::SetColor(const QColor& color) {
    color_ = color;
    column_->markAssigned(cvTitleColor);
    column_->changed(false);
}

QFont TgaColumnTitle::Font() const {
    if (column_->IsAssigned(cvTitleFont)) return font_;
    const TgaCustomDBGrid* grid = column_->Grid();
    return grid != nullptr ? grid->TitleFont() : QFont();
}

QColor TgaColumnTitle::FontColor() const {
    // The cvTitleFont bit covers the font and its colour together, as SetFont sets both.
    if (column_->IsAssigned(cvTitleFont)) return fontColor_;
    const TgaCustomDBGrid* grid = column_->Grid();
    return grid != nullptr ? grid->palette().color(QPalette::Active, QPalette::ButtonText)
                           : QColor(Qt::black);
}

void TgaColumnTitle::SetFont(const QFont& font, const QColor& color) {
    font_ = font;
    fontColor_ = color;
    column_->markAssigned(cvTitleFont);
    column_->changed(false);
}

void TgaColumnTitle::Assign(const TgaColumnTitle& other) {
    // Only values the source has assigned are copied, and through the setters, so each marks its
    // bit and reports a change; unassigned ones keep this title's state. A copied caption on a
    // default column lands in the field's label.
    if (other.column_->IsAssigned(cvTitleCaption)) SetCaption(other.caption_);
    if (other.column_->IsAssigned(cvTitleAlignment)) SetAlignment(other.alignment_);
    if (other.column_->IsAssigned(cvTitleColor)) SetColor(other.color_);
    if (other.column_->IsAssigned(cvTitleFont)) SetFont(other.font_, other.fontColor_);
}

void TgaColumnTitle::RestoreDefaults() {
    // Clearing the four title bits makes every title value fall back again; colour and font keep
    // their values but are not read while their bits are clear.
    column_->assigned_ &=
        static_cast<std::uint16_t>(~((1U << cvTitleColor) | (1U << cvTitleCaption) |
                                     (1U << cvTitleAlignment) | (1U << cvTitleFont)));
    caption_.clear();
    alignment_ = taLeftJustify;
}

// ---- TgaColumn

TgaColumn::TgaColumn(TgaDBGridColumns& collection) : collection_(&collection) {
    // A column in a grid's collection gets its own field in the grid's controller, pointing back
    // at the column; outside a grid it has none, and every controller call below is skipped.
    if (TgaCustomDBGrid* grid = collection.Grid()) {
        controllerField_ = &grid->view_->Controller().CreateField();
        controllerField_->SetView(this);
    }
}

TgaColumn::~TgaColumn() {
    TgaCustomDBGrid* grid = Grid();
    // The controller field is unhooked and removed so the controller keeps nothing that points at
    // the destroyed column.
    if (grid != nullptr && controllerField_ != nullptr) {
        controllerField_->SetView(nullptr);
        grid->view_->Controller().Fields().Remove(*controllerField_);
    }
}

TgaCustomDBGrid* TgaColumn::Grid() const {
    return collection_->Grid();
}

int TgaColumn::Index() const {
    return collection_->IndexOf(this);
}

void TgaColumn::SetIndex(int index) {
    const int from = Index();
    // The target is clamped into range: 9 among five columns becomes 4.
    index = std::clamp(index, 0, collection_->Count() - 1);
    if (from == index) return;
    TgaCustomDBGrid* grid = Grid();
    // The move sits inside a layout bracket so the grid lays out once, when the Finally closes it.
    if (grid != nullptr) grid->BeginLayout();
    const Finally end([grid] {
        if (grid != nullptr) grid->EndLayout();
    });
    if (!persistent_ && grid != nullptr && grid->LinkIsActive()) {
        // A default column stands where its field stands: the field moves first.
        TField* mine = Field();
        TField* target = collection_->Items(index).Field();
        if (mine != nullptr && target != nullptr) mine->SetIndex(target->Index());
    }
    collection_->Move(from, index);
}

void TgaColumn::SetFieldName(const QString& name) {
    fieldName_ = name;
    // The controller field takes the name even when no field matches it.
    if (controllerField_ != nullptr) controllerField_->SetFieldName(name);
    TField* field = nullptr;
    TgaCustomDBGrid* grid = Grid();
    TDataSet* ds = grid != nullptr ? grid->dataLink_.DataSet() : nullptr;
    if (!name.isEmpty() && ds != nullptr) field = ds->FindField(name);
    // The adapter is cleared first so SetField's same-field shortcut cannot skip the rebind; a
    // name with no match, or no dataset, binds null, which on a default column clears the name
    // again.
    adapter_.SetField(nullptr);
    SetField(field);
    // A new binding can change the field map, so a full layout follows.
    changed(true);
}

TField* TgaColumn::Field() {
    // Resolved lazily: the bound field first, else by name from the grid's dataset, with the
    // result cached in the adapter.
    if (TField* field = adapter_.Field()) return field;
    TgaCustomDBGrid* grid = Grid();
    if (fieldName_.isEmpty() || grid == nullptr) return nullptr;
    TDataSet* ds = grid->dataLink_.DataSet();
    // A closed dataset with default fields has no field objects to find, so null comes back
    // without a search.
    if (ds == nullptr || (!ds->Active() && ds->DefaultFields())) return nullptr;
    TField* field = ds->FindField(fieldName_);
    adapter_.SetField(field);
    return field;
}

void TgaColumn::SetField(TField* field) {
    // Rebinding the same field does nothing; null always passes.
    if (field == adapter_.Field() && field != nullptr) return;
    adapter_.SetField(field);
    if (field != nullptr) {
        fieldName_ = field->FieldName();
        if (controllerField_ != nullptr) controllerField_->SetFieldName(fieldName_);
    } else if (!persistent_) {
        fieldName_.clear();
        if (controllerField_ != nullptr) controllerField_->SetFieldName({});
        RestoreDefaults();
    }
    // The cached value field belongs to the old binding and is dropped.
    valueFieldCache_.reset();
    changed(false);
}

void TgaColumn::Unbind() {
    // Only the binding goes; the name stays, so the next Field() call resolves it afresh.
    adapter_.SetField(nullptr);
    valueFieldCache_.reset();
}

QColor TgaColumn::Color() const {
    // Colour, font and font colour all follow one rule: the assigned value, else the grid's, else
    // a default when there is no grid.
    if (IsAssigned(cvColor)) return color_;
    const TgaCustomDBGrid* grid = Grid();
    return grid != nullptr ? grid->Color() : QColor();
}

void TgaColumn::SetColor(const QColor& color) {
    color_ = color;
    markAssigned(cvColor);
    changed(false);
}

QFont TgaColumn::Font() const {
    if (IsAssigned(cvFont)) return font_;
    const TgaCustomDBGrid* grid = Grid();
    return grid != nullptr ? grid->font() : QFont();
}

QColor TgaColumn::FontColor() const {
    if (IsAssigned(cvFont)) return fontColor_;
    const TgaCustomDBGrid* grid = Grid();
    return grid != nullptr ? grid->palette().color(QPalette::Active, QPalette::Text)
                           : QColor(Qt::black);
}

void TgaColumn::SetFont(const QFont& font, const QColor& color) {
    font_ = font;
    fontColor_ = color;
    markAssigned(cvFont);
    changed(false);
}

TAlignment TgaColumn::Alignment() {
    // Unassigned, the field's alignment applies, and left alignment with no field.
    if (IsAssigned(cvAlignment)) return alignment_;
    TField* field = Field();
    return field != nullptr ? field->Alignment() : taLeftJustify;
}

void TgaColumn::SetAlignment(TAlignment alignment) {
    TgaCustomDBGrid* grid = Grid();
    // A default column keeps no alignment of its own: the field takes it, and only while the
    // dataset is open; otherwise the call changes nothing.
    if (!persistent_) {
        TField* field = Field();
        if (grid != nullptr && grid->LinkIsActive() && field != nullptr)
            field->SetAlignment(alignment);
        return;
    }
    alignment_ = alignment;
    markAssigned(cvAlignment);
    changed(false);
}

bool TgaColumn::ReadOnly() {
    // An assigned flag decides alone, even false over a read-only grid or field; unassigned,
    // either one being read-only makes the column read-only.
    if (IsAssigned(cvReadOnly)) return (options_ & gcoReadOnly) != 0;
    TgaCustomDBGrid* grid = Grid();
    TField* field = Field();
    return (grid != nullptr && grid->ReadOnly()) || (field != nullptr && field->ReadOnly());
}

void TgaColumn::SetReadOnly(bool readOnly) {
    TgaCustomDBGrid* grid = Grid();
    TField* field = Field();
    // As with alignment, an open default column writes the field's read-only flag instead of its
    // own.
    if (!persistent_ && grid != nullptr && grid->LinkIsActive() && field != nullptr) {
        field->SetReadOnly(readOnly);
        return;
    }
    options_ = readOnly ? (options_ | gcoReadOnly) : (options_ & ~gcoReadOnly);
    markAssigned(cvReadOnly);
    changed(false);
}

int TgaColumn::Width() {
    // A column that is not showing reports -1, which MoveCol steps over as having no width.
    if (!Showing()) return -1;
    if (IsAssigned(cvWidth)) return width_;
    TgaCustomDBGrid* grid = Grid();
    // Unassigned, the grid's default width applies, or 64 without a grid.
    return grid != nullptr ? grid->DefaultColWidth() : 64;
}

void TgaColumn::SetWidth(int width) {
    TgaCustomDBGrid* grid = Grid();
    // While the view ignores widths, a default column without a width of its own refuses new ones.
    if (!persistent_ && grid != nullptr && grid->view_->IgnoringWidths() && !IsAssigned(cvWidth)) {
        return;
    }
    const int fallback = grid != nullptr ? grid->DefaultColWidth() : 64;
    // A width equal to the default is not stored on a column that has none, so it keeps following
    // the default: with a default of 64, SetWidth(64) leaves cvWidth clear and SetWidth(80) stores
    // 80; -1 is never stored.
    if (width != -1 && (IsAssigned(cvWidth) || width != fallback)) {
        width_ = width;
        markAssigned(cvWidth);
    }
    changed(false);
}

bool TgaColumn::Visible() const {
    // A fixed column counts as visible even with gcoVisible off.
    if ((options_ & gcoVisible) == 0) return Fixed();
    return true;
}

void TgaColumn::SetVisible(bool visible) {
    options_ = visible ? (options_ | gcoVisible) : (options_ & ~gcoVisible);
    markAssigned(cvVisible);
    // Visibility changes which columns show, so a full layout follows.
    changed(true);
}

void TgaColumn::SetExpanded(bool expanded) {
    TgaCustomDBGrid* grid = Grid();
    // If the grid's selected column stops showing, the current cell moves to the next column with
    // a width, rightwards when expanded and leftwards when collapsed.
    const bool wasShown = grid != nullptr && Index() == grid->SelectedIndex() && Showing();
    options_ = expanded ? (options_ | gcoExpanded) : (options_ & ~gcoExpanded);
    markAssigned(cvExpanded);
    changed(true);
    if (wasShown && !Showing()) grid->MoveCol(grid->Col(), expanded ? 1 : -1);
}

void TgaColumn::SetFixed(bool fixed) {
    // Unlike visibility, fixing marks no assigned bit.
    options_ = fixed ? (options_ | gcoFixed) : (options_ & ~gcoFixed);
    changed(true);
}

void TgaColumn::SetTotalColumn(bool total) {
    options_ = total ? (options_ | gcoTotalColumn) : (options_ & ~gcoTotalColumn);
    // The controller field's summary follows the flag.
    if (controllerField_ != nullptr) controllerField_->SetHasSummary(total);
    changed(false);
}

void TgaColumn::SetColumnOptions(TgaColumnOptions options) {
    // Each changed flag goes through its setter so its side effects run (field read-only, summary,
    // layout, moving off a hidden selected column); afterwards the whole set is stored as given.
    const TgaColumnOptions diff = options ^ options_;
    if ((diff & gcoReadOnly) != 0) SetReadOnly((options & gcoReadOnly) != 0);
    if ((diff & gcoFixed) != 0) SetFixed((options & gcoFixed) != 0);
    if ((diff & gcoTotalColumn) != 0) SetTotalColumn((options & gcoTotalColumn) != 0);
    if ((diff & gcoVisible) != 0) SetVisible((options & gcoVisible) != 0);
    if ((diff & gcoExpanded) != 0) SetExpanded((options & gcoExpanded) != 0);
    options_ = options;
    if ((diff & gcoHideContent) != 0) textsChanged();
    // Whenever either flag is on in the new set, the column repaints, whether it changed or not.
    if ((options & (gcoShowSortIcon | gcoAlwaysShowEditor)) != 0) changed(false);
}

void TgaColumn::SetDisplayFormat(const QString& format) {
    // Kept display texts were made with the old format, so they are read again.
    displayFormat_ = format;
    textsChanged();
    changed(false);
}

int TgaColumn::GetFieldSize() {
    // 0 without a field.
    TField* field = Field();
    return field != nullptr ? field->Size() : 0;
}

void TgaColumn::RestoreDefaults() {
    // Every assigned bit, title bits included, is cleared along with the pick list and button
    // style; stored values stay but are not read.
    title_.RestoreDefaults();
    assigned_ = 0;
    pickList_.clear();
    buttonStyle_ = gcbsNone;
}

void TgaColumn::Assign(const TgaColumn& source) {
    // One update batch around the copy gives one layout at the end. The column starts from
    // defaults and rebinds by name before the source's assigned values are copied.
    collection_->BeginUpdate();
    const Finally end([this] { collection_->EndUpdate(); });
    RestoreDefaults();
    SetFieldName(source.fieldName_);
    if (source.IsAssigned(cvWidth)) {
        width_ = source.width_;
        markAssigned(cvWidth);
    }
    if (source.IsAssigned(cvAlignment)) {
        alignment_ = source.alignment_;
        markAssigned(cvAlignment);
    }
    // Only the bit is copied here; the read-only flag itself arrives with options_ below.
    if (source.IsAssigned(cvReadOnly)) markAssigned(cvReadOnly);
    if (source.IsAssigned(cvColor)) {
        color_ = source.color_;
        markAssigned(cvColor);
    }
    if (source.IsAssigned(cvFont)) {
        font_ = source.font_;
        fontColor_ = source.fontColor_;
        markAssigned(cvFont);
    }
    title_.Assign(source.title_);
    dropDownRows_ = source.dropDownRows_;
    buttonStyle_ = source.buttonStyle_;
    pickList_ = source.pickList_;
    popupMenu_ = source.popupMenu_;
    options_ = source.options_;
    // A copied total keeps its summary.
    if (controllerField_ != nullptr) controllerField_->SetHasSummary(TotalColumn());
    displayFormat_ = source.displayFormat_;
    hideContentStr_ = source.hideContentStr_;
}

std::shared_ptr<IgaValueField> TgaColumn::GetValueField() {
    TgaCustomDBGrid* grid = Grid();
    if (grid == nullptr) return nullptr;
    std::shared_ptr<IgaValueReader> reader = grid->view_->ValueReader();
    // One value field per reader: when the view's reader changes, a new one is made from it and
    // cached.
    if (!valueFieldCache_ || valueFieldCache_->Reader() != reader) {
        valueFieldCache_ = reader->GetValueField(this);
    }
    return valueFieldCache_;
}

QString TgaColumn::DisplayText() {
    TgaCustomDBGrid* grid = Grid();
    if (grid == nullptr || controllerField_ == nullptr) return {};
    const QString text = grid->view_->DisplayText(*controllerField_);
    // Kept texts went through the column when they were stored.
    if (controllerField_->KeepsDisplayTexts() || grid->view_->CurrentRecord() < 0) return text;
    return GetDisplayText(text, *grid->view_->ValueReader());
}

void TgaColumn::textsChanged() {
    TgaCustomDBGrid* grid = Grid();
    // Only a field that keeps display texts needs them rebuilt; the controller reloads so each
    // kept text is made again through the column.
    if (grid == nullptr || controllerField_ == nullptr || !controllerField_->KeepsDisplayTexts()) {
        return;
    }
    TgaDbGridController& controller = grid->view_->Controller();
    if (controller.DataSet() != nullptr && controller.DataSet()->Active()) controller.Refresh(true);
}

QString TgaColumn::GetDisplayText(const QString& text, IgaValueReader& reader) {
    // Hidden content shows hideContentStr_ whatever the value or the format.
    if ((options_ & gcoHideContent) != 0) return hideContentStr_;
    TgaCustomDBGrid* grid = Grid();
    if (grid == nullptr) return text;
    // The handler reads the record being formatted through GetValueField.
    TgaCustomDbGridView& view = *grid->view_;
    std::shared_ptr<IgaValueReader> old = view.ValueReader();
    // Only a reader of the controller's display-text kind can be installed; any other leaves the
    // view's reader as it was, and the Finally restores the old one in either case.
    if (auto* shared = dynamic_cast<TtlDbDataControllerDisplayTextReader*>(&reader)) {
        view.SetValueReader(shared->shared_from_this());
    }
    const Finally restore([&view, &old] { view.SetValueReader(old); });
    QString result = text;
    TField* field = Field();
    // A lookup column shows the result field's text for its key, falling back to the given text
    // when the key is not found.
    if (IsLookup() && controllerField_ != nullptr) {
        QVariant value;
        reader.GetValue(controllerField_, value);
        result = lookupText(value, text);
    } else if (!displayFormat_.isEmpty() && field != nullptr && isNumericType(field->DataType()) &&
               controllerField_ != nullptr) {
        QVariant value;
        reader.GetValue(controllerField_, value);
        // A Null value keeps the given text.
        if (!VarIsNull(value)) result = FormatFloat(displayFormat_, VarToFloat(value));
    }
    // The grid's handler sees the text last and may change it.
    if (grid->OnGetDisplayText) grid->OnGetDisplayText(*grid, *this, result);
    return result;
}

bool TgaColumn::IsLookup() {
    // A lookup needs an open link and key names; the result field name is not checked here.
    return lookupLink_ && lookupLink_->Active() && !lookupKeyNames_.isEmpty();
}

void TgaColumn::SetLookupSource(TDataSource* source, const QString& keyFieldNames,
                                const QString& resultFieldName) {
    lookupKeyNames_ = keyFieldNames;
    lookupResultName_ = resultFieldName;
    // Unlike the editor's, this link is made even for a null source.
    if (!lookupLink_) {
        lookupLink_ = std::make_unique<TgaLookupSourceLink>();
        lookupLink_->OnLayoutChange = [this](TgaLookupSourceLink&) { lookupLayout(); };
        lookupLink_->OnDataChange = [this](TgaLookupSourceLink&) {
            // LocateLookup moves the lookup dataset's cursor; locating_ keeps each such search
            // from repainting the whole grid.
            if (locating_) return;
            if (TgaCustomDBGrid* grid = Grid()) grid->InvalidateGrid();
        };
    }
    lookupLink_->SetDataSource(source);
    lookupLayout();
    changed(false);
}

void TgaColumn::lookupLayout() {
    lookupKeyField_.reset();
    lookupResultField_.reset();
    // Whether the field keeps its texts follows the lookup: the records are read again.
    const Finally reread([this] {
        TgaCustomDBGrid* grid = Grid();
        if (grid == nullptr || controllerField_ == nullptr) return;
        TgaDbGridController& controller = grid->view_->Controller();
        if (controller.DataSet() == nullptr || !controller.DataSet()->Active()) return;
        controllerField_->Bind(controllerField_->Field());
        controller.Refresh(true);
    });
    TDataSet* ds = lookupLink_ ? lookupLink_->DataSet() : nullptr;
    if (ds == nullptr || !lookupLink_->Active() || lookupKeyNames_.isEmpty()) return;
    // As in the editor, only the first of semicolon-separated key names resolves the key field.
    if (TField* key = ds->FindField(lookupKeyNames_.section(u';', 0, 0))) {
        lookupKeyField_ = key->Handle();
    }
    if (TField* result = ds->FindField(lookupResultName_)) lookupResultField_ = result->Handle();
}

bool TgaColumn::LocateLookup(const QVariant& value) {
    TDataSet* ds = lookupLink_ ? lookupLink_->DataSet() : nullptr;
    if (VarIsNull(value) || ds == nullptr || !ds->Active()) return false;
    // The old flag is restored rather than cleared, so a nested call leaves the outer call's
    // state.
    const bool was = locating_;
    locating_ = true;
    const Finally reset([this, was] { locating_ = was; });
    try {
        return ds->Locate(lookupKeyNames_, value);
    } catch (...) {  // NOLINT(bugprone-empty-catch): any failure of the search means no match
        return false;
    }
}

QString TgaColumn::lookupText(const QVariant& value, const QString& ownText) {
    TField* result = LookupResultField();
    if (result == nullptr || !LocateLookup(value)) return ownText;
    return result->DisplayText();
}

void TgaColumn::changed(bool all) {
    // true asks the collection for a full layout; false asks only for this column's repaint.
    collection_->Update(all ? nullptr : this);
}

// ---- TgaDBGridColumns

TgaDBGridColumns::~TgaDBGridColumns() {
    // The count is raised with no matching end, so the updates Clear makes are held back instead
    // of reaching a grid being torn down.
    ++updateCount_;
    Clear();
}

TgaColumn& TgaDBGridColumns::Add() {
    // The grid's NewColumn lets a derived grid supply its own column type; a collection with no
    // grid makes plain columns.
    auto column = grid_ != nullptr ? grid_->NewColumn(*this) : std::make_unique<TgaColumn>(*this);
    TgaColumn& ref = *column;
    items_.push_back(std::move(column));
    Update(nullptr);
    return ref;
}

void TgaDBGridColumns::Insert(int index, std::unique_ptr<TgaColumn> column) {
    // index must lie within 0..Count; a new column changes the layout, so a full update follows.
    items_.insert(items_.begin() + index, std::move(column));
    Update(nullptr);
}

void TgaDBGridColumns::Delete(int index) {
    // The column leaves items_ before it is destroyed, so IndexOf no longer finds it while its
    // destructor runs.
    std::unique_ptr<TgaColumn> gone = std::move(items_.at(static_cast<std::size_t>(index)));
    items_.erase(items_.begin() + index);
    gone.reset();
    Update(nullptr);
}

void TgaDBGridColumns::Clear() {
    // Columns go from the back, one at a time, and a single update follows the batch.
    if (items_.empty()) return;
    BeginUpdate();
    const Finally end([this] { EndUpdate(); });
    while (!items_.empty()) {
        std::unique_ptr<TgaColumn> gone = std::move(items_.back());
        items_.pop_back();
    }
    Update(nullptr);
}

void TgaDBGridColumns::Move(int from, int to) {
    // to is the position after removal: Move(0, 2) on A, B, C gives B, C, A.
    if (from == to) return;
    std::unique_ptr<TgaColumn> column = std::move(items_.at(static_cast<std::size_t>(from)));
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(column));
    Update(nullptr);
}

int TgaDBGridColumns::IndexOf(const TgaColumn* column) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == column) return static_cast<int>(i);
    }
    return -1;
}

void TgaDBGridColumns::RebuildColumns() {
    // One column per dataset field, in field order and hidden fields included, all inside one
    // layout bracket.
    if (grid_ == nullptr) return;
    TDataSet* ds = grid_->dataLink_.DataSet();
    grid_->BeginLayout();
    const Finally end([this] { grid_->EndLayout(); });
    Clear();
    if (ds == nullptr) return;
    for (int i = 0; i < ds->FieldCount(); ++i)
        Add().SetFieldName(ds->Field(i).FieldName());
}

void TgaDBGridColumns::Assign(const TgaDBGridColumns& other) {
    BeginUpdate();
    const Finally end([this] { EndUpdate(); });
    Clear();
    for (int i = 0; i < other.Count(); ++i)
        Add().Assign(other.Items(i));
}

void TgaDBGridColumns::EndUpdate() {
    // Only the outermost end delivers, and only when something changed; batched single-column
    // changes come out as one full update.
    if (--updateCount_ == 0 && pendingAll_) {
        pendingAll_ = false;
        Update(nullptr);
    }
}

void TgaDBGridColumns::Update(TgaColumn* column) {
    // Inside a batch any change, even one column's, is remembered as a full update.
    if (updateCount_ > 0) {
        pendingAll_ = true;
        return;
    }
    // OnRefill runs before the grid is told, on every delivered update.
    if (OnRefill) OnRefill();
    if (grid_ != nullptr) grid_->columnChanged(column);
}

// ---- TgaGridDataLink

void TgaGridDataLink::AddMapping(int fieldIndex) {
    // Reaching MaxMapSize entries calls InvalidGridOp with STooManyColumns before anything is
    // added.
    if (MapCount() >= TgaCustomDBGrid::MaxMapSize) InvalidGridOp(STooManyColumns);
    if (map_.capacity() == 0) map_.reserve(8);
    map_.push_back(fieldIndex);
}

TField* TgaGridDataLink::GetMappedField(int index) const {
    TDataSet* ds = DataSet();
    // Out-of-range indexes and -1 entries, columns whose name found no field, give null.
    if (ds == nullptr || index < 0 || index >= MapCount()) return nullptr;
    const int fieldIndex = Mapping(index);
    if (fieldIndex < 0 || fieldIndex >= ds->FieldCount()) return nullptr;
    return &ds->Field(fieldIndex);
}

bool TgaGridDataLink::DefaultFields() const {
    TDataSet* ds = DataSet();
    // With a sparse map the answer is whether every column resolved to a field; otherwise the
    // dataset's own answer.
    if (sparseMap_) {
        return std::all_of(map_.begin(), map_.end(), [](int i) { return i >= 0; });
    }
    return ds != nullptr && ds->DefaultFields();
}

void TgaGridDataLink::Reset() {
    // The dataset's changes are cancelled only when the grid holds no modified editor text.
    if (modified_) return;
    if (TDataSet* ds = DataSet()) ds->Cancel();
}

void TgaGridDataLink::EditingChanged() {
    // Only the current row's indicator cell repaints, and only when the indicator shows.
    if ((grid_->Options() & dgIndicator) != 0) grid_->InvalidateCell(0, grid_->Row());
}

void TgaGridDataLink::FocusControl(TField* field) {
    // The first column bound to the field becomes selected; a field with no column changes
    // nothing.
    for (int i = 0; i < grid_->columns_.Count(); ++i) {
        if (grid_->columns_.Items(i).Field() == field) {
            grid_->SetSelectedIndex(i);
            break;
        }
    }
}

void TgaGridDataLink::UpdateData() {
    // The flag keeps a nested call made during the post from posting again.
    if (inUpdateData_) return;
    inUpdateData_ = true;
    const Finally end([this] { inUpdateData_ = false; });
    if (modified_) grid_->postEditorText();
    modified_ = false;
}

// ---- TgaCustomDBGrid

TgaCustomDBGrid::TgaCustomDBGrid(QWidget* parent)
    : TgaCustomGrid(parent), view_(std::make_unique<TgaCustomDbGridView>(*this)) {
    // The selected-rows list is made here because it needs the view made above.
    selectedRows_ = std::make_unique<TgaBookmarkList>(*this, *view_);
    SetScrollBars(ssHorizontal);
    SetColCount(2);
    SetRowCount(2);
    titleFont_ = font();
    SetOptions(DefaultOptions);
    HideEditorWindow();
    // Column updates refill the grid's dialogs, but only once the dialogs exist.
    columns_.OnRefill = [this] {
        if (dialogs_) refillDialogs();
    };
}

TgaCustomDBGrid::~TgaCustomDBGrid() {
    // destroying_ stops deferred layouts and row recounts; OnRefill goes so clearing columns
    // refills no dialogs; the columns batch is never ended, so clearing delivers no layout.
    destroying_ = true;
    columns_.OnRefill = nullptr;
    HideEditorWindow();
    selectedRows_->Activate(false);
    columns_.BeginUpdate();
    columns_.Clear();
    view_->Controller().SetDataSource(nullptr);
    dataLink_.SetDataSource(nullptr);
}

void TgaCustomDBGrid::SetOptions(TgaDBGridOptions options) {
    // Row selection leaves no cell to edit, so both editing flags are dropped.
    if ((options & dgRowSelect) != 0) {
        options = static_cast<TgaDBGridOptions>(options & ~(dgEditing | dgAlwaysShowEditor));
    }
    // After the first call, an unchanged set does nothing.
    if (options == options_ && layoutSet_) return;
    const TgaDBGridOptions old = options_;
    options_ = options;
    layoutSet_ = true;
    TgaGridOptions base = TgaCustomGrid::Options();
    // Each DB option switches its base grid flags on or off together: dgColumnResize gives column
    // sizing and moving at once.
    const auto map = [&base, options](TgaDBGridOption option, TgaGridOptions flags) {
        base = (options & option) != 0 ? (base | flags) : (base & ~flags);
    };
    map(dgColLines, TgaGridOptions(goFixedVertLine | goVertLine));
    map(dgRowLines, TgaGridOptions(goFixedHorzLine | goHorzLine));
    map(dgColumnResize, TgaGridOptions(goColSizing | goColMoving));
    map(dgTabs, goTabs);
    map(dgRowSelect, goRowSelect);
    map(dgEditing, goEditing);
    map(dgAlwaysShowEditor, goAlwaysShowEditor);
    TgaCustomGrid::SetOptions(base);
    // Footer cells are painted in the fixed colour; their texts are set by code.
    SetFooterColor(FixedColor());
    if (FooterVisible() != ((options & dgFooter) != 0)) {
        SetFooterVisible((options & dgFooter) != 0);
        RowsChanged();
    }
    // Turning multi-select off drops the selected rows.
    if ((old & dgMultiSelect) != 0 && (options & dgMultiSelect) == 0) selectedRows_->Clear();
    constexpr TgaDBGridOptions layoutOptions = dgEditing | dgAlwaysShowEditor | dgTitles |
                                               dgIndicator | dgColLines | dgRowLines | dgRowSelect |
                                               dgAlwaysShowSelection;
    // Only options that change the layout lay it out again, and the first call from an empty set
    // always does.
    if (((old ^ options) & layoutOptions) != 0 || old == 0) LayoutChanged();
}

// RecordChanged asks this for the system language; being a function object, it can be replaced.
std::function<QLocale::Language()> TgaCustomDBGrid::SystemLanguage = [] {
    return QLocale::system().language();
};

void TgaCustomDBGrid::EndLoading() {
    // Extra ends are ignored; only the last end lays out and repaints.
    if (loading_ == 0 || --loading_ > 0) return;
    LayoutChanged();
    InvalidateGrid();
}

void TgaCustomDBGrid::SetDataSource(TDataSource* source) {
    // The same source does nothing, and a unidirectional dataset is refused before anything
    // changes.
    if (source == dataLink_.DataSource()) return;
    if (source != nullptr && source->DataSet() != nullptr &&
        source->DataSet()->IsUniDirectional()) {
        throw EDatabaseError(SDataSetUnidirectional);
    }
    selectedRows_->Clear();
    view_->Controller().SetDataSource(source);
    dataLink_.SetDataSource(source);
    // When the link's activity differs from the selection's, LinkActive handles the switch and
    // lays out; otherwise a plain layout follows.
    if (selectedRows_->Active() != LinkIsActive()) {
        LinkActive(LinkIsActive());
    } else {
        LayoutChanged();
    }
}

void TgaCustomDBGrid::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    // Tab stops depend on read-only, so the column attributes are set again.
    SetColumnAttributes();
}

void TgaCustomDBGrid::SetTitleFont(const QFont& font) {
    titleFont_ = font;
    // An explicit title font stops following the grid's font.
    parentFont_ = false;
    if ((options_ & dgTitles) != 0) LayoutChanged();
}

void TgaCustomDBGrid::SetParentFont(bool parentFont) {
    parentFont_ = parentFont;
    if (parentFont_) {
        titleFont_ = font();
        LayoutChanged();
    }
}

bool TgaCustomDBGrid::LinkIsActive() const {
    TDataSet* ds = dataLink_.DataSet();
    return ds != nullptr && ds->Active();
}

TField* TgaCustomDBGrid::SelectedField() {
    TgaColumn* column = currentColumn();
    return column != nullptr ? column->Field() : nullptr;
}

TgaColumn* TgaCustomDBGrid::currentColumn() {
    const int index = SelectedIndex();
    return index >= 0 && index < columns_.Count() ? &columns_.Items(index) : nullptr;
}

void TgaCustomDBGrid::BeginLayout() {
    BeginUpdate();
    // Only the outermost bracket opens a columns batch, so column changes made during layout
    // collect in it.
    if (layoutLock_ == 0) columns_.BeginUpdate();
    ++layoutLock_;
}

void TgaCustomDBGrid::EndLayout() {
    // Unbalanced ends are ignored.
    if (layoutLock_ <= 0) return;
    const Finally release([this] {
        if (--layoutLock_ == 0) columns_.EndUpdate();
        EndUpdate();
    });
    // internalLayout runs while every lock is still held, so column changes it makes only mark a
    // pending update and LayoutChanged calls return at once; the Finally then releases the columns
    // batch before the grid's update lock.
    if (layoutLock_ == 1) internalLayout();
}

void TgaCustomDBGrid::EndUpdate() {
    // Extra ends are ignored; a recount asked for during the lock runs on the last end, unless the
    // grid is being destroyed.
    if (updateLock_ > 0) --updateLock_;
    if (updateLock_ == 0 && recountPending_ && !destroying_) viewportHeightChanged();
}

void TgaCustomDBGrid::LayoutChanged() {
    // Inside a layout bracket or an update lock the request is dropped; outside, an empty bracket
    // runs internalLayout once.
    if (layoutLock_ > 0 || updateLock_ > 0) return;
    BeginLayout();
    EndLayout();
}

void TgaCustomDBGrid::LayoutChanged(bool /*ignoreWidths*/) {
    // Fields may be going while a window walks the dataset: lay out once it is done.
    TDataSet* ds = dataLink_.DataSet();
    if (ds != nullptr && ds->ControlsDisabled()) {
        DeferLayout();
        return;
    }
    LayoutChanged();
}

void TgaCustomDBGrid::DeferLayout() {
    // At most one call is queued at a time, and none while destroying.
    if (layoutQueued_ || destroying_) return;
    layoutQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            layoutQueued_ = false;
            // A lock still held when the call runs queues it again instead of dropping it.
            if (layoutLock_ > 0 || updateLock_ > 0) {
                DeferLayout();
            } else {
                LayoutChanged();
            }
        },
        Qt::QueuedConnection);
}

void TgaCustomDBGrid::changeEvent(QEvent* event) {
    TgaCustomGrid::changeEvent(event);
    // The title font follows only while parentFont_ is set and the font really changed.
    if (event->type() == QEvent::FontChange && parentFont_ && titleFont_ != font()) {
        titleFont_ = font();
        LayoutChanged();
    }
}

void TgaCustomDBGrid::DefineFieldMap() {
    TDataSet* ds = dataLink_.DataSet();
    if (ds == nullptr) return;
    // Customized columns map one entry each, in column order, with -1 where the name finds no
    // field.
    if (columns_.Customized()) {
        dataLink_.SetSparseMap(true);
        for (int i = 0; i < columns_.Count(); ++i) {
            TField* field = ds->FindField(columns_.Items(i).FieldName());
            dataLink_.AddMapping(field != nullptr ? field->Index() : -1);
        }
    } else {
        dataLink_.SetSparseMap(false);
        // Default columns map each visible field, in field order.
        for (int i = 0; i < ds->FieldCount(); ++i) {
            TField& field = ds->Field(i);
            if (field.Visible()) dataLink_.AddMapping(ds->FieldByName(field.FieldName()).Index());
        }
    }
}

void TgaCustomDBGrid::internalLayout() {
    if (destroying_) return;
    ++layoutCount_;
    HideEditorWindow();
    // The selected column is remembered as a data index: Col 3 with an indicator gives 2.
    const int selected = std::max(Col() - indicatorOffset_, 0);
    // Default columns standing before persistent ones go.
    bool sawDefault = false;
    for (int i = 0; i < columns_.Count(); ++i) {
        if (!columns_.Items(i).Persistent()) {
            sawDefault = true;
        } else if (sawDefault) {
            // A single default column before a persistent one removes every default column,
            // walking back so the indexes stay valid.
            for (int j = columns_.Count() - 1; j >= 0; --j) {
                if (!columns_.Items(j).Persistent()) columns_.Delete(j);
            }
            break;
        }
    }
    indicatorOffset_ = (options_ & dgIndicator) != 0 ? 1 : 0;
    dataLink_.ClearMapping();
    // The map is rebuilt from nothing, and only for an open dataset.
    if (LinkIsActive()) DefineFieldMap();
    TDataSet* ds = dataLink_.DataSet();
    if (columns_.Customized()) {
        // Customized columns drop their bindings and resolve by name again on next use.
        for (int i = 0; i < columns_.Count(); ++i)
            columns_.Items(i).Unbind();
    } else {
        // Default columns whose field is not in the map go; a closed dataset with default fields
        // loses them all.
        if (LinkIsActive() || (ds != nullptr && !ds->DefaultFields())) {
            for (int i = columns_.Count() - 1; i >= 0; --i) {
                TField* field = columns_.Items(i).Field();
                bool mapped = false;
                for (int m = 0; m < dataLink_.MapCount() && !mapped; ++m)
                    mapped = field != nullptr && dataLink_.GetMappedField(m) == field;
                if (!mapped) columns_.Delete(i);
            }
        } else {
            columns_.Clear();
        }
        // With no columns at least one entry is made, so a grid without fields still has one
        // column bound to null; with columns and an empty map none is.
        const int entries = std::max(dataLink_.MapCount(), columns_.Count() == 0 ? 1 : 0);
        for (int i = 0; i < entries; ++i) {
            TField* field = dataLink_.GetMappedField(i);
            int found = -1;
            // The search starts at i, so columns already put in place are not taken twice; a found
            // column moves to i, otherwise a new default column is inserted there.
            for (int j = i; j < columns_.Count() && found < 0; ++j) {
                if (columns_.Items(j).Field() == field) found = j;
            }
            if (found >= 0) {
                columns_.Move(found, i);
            } else {
                auto column = NewColumn(columns_);
                column->SetPersistent(false);
                TgaColumn& ref = *column;
                columns_.Insert(i, std::move(column));
                ref.SetField(field);
            }
        }
    }
    titleRows_ = (options_ & dgTitles) != 0 ? 1 : 0;
    updateShown();
    SetColCount(columns_.Count() + indicatorOffset_);
    SetFixedCols(indicatorOffset_);
    // At least one row always stays below the titles.
    if (RowCount() <= titleRows_) SetRowCount(titleRows_ + 1);
    SetFixedRows(titleRows_);
    // The controller's fields follow the columns: a changed binding reloads the records.
    TgaDbGridController& controller = view_->Controller();
    bool rebind = false;
    for (int i = 0; i < columns_.Count(); ++i) {
        TgaColumn& column = columns_.Items(i);
        TtlDbField* item = column.GetDataControllerField();
        // A controller field bound to another field than its column's makes the controller reload
        // its records.
        if (item != nullptr && item->Field() != column.Field()) rebind = true;
    }
    if (rebind && controller.DataSet() != nullptr && controller.DataSet()->Active()) {
        controller.Refresh(true);
    }
    updateRowCount();
    SetColumnAttributes();
    // The remembered column comes back, clamped to the last one: data index 5 in a grid now of
    // four columns plus the indicator goes to Col 4.
    const int col = std::min(selected + indicatorOffset_, ColCount() - 1);
    if (col != Col() && col >= indicatorOffset_) MoveCurrentCell(col, Row(), true, false);
    updateActive();
    InvalidateGrid();
}

void TgaCustomDBGrid::updateShown() {
    // Only showing columns are listed, in column order.
    shown_.clear();
    for (int i = 0; i < columns_.Count(); ++i) {
        if (columns_.Items(i).Showing()) shown_.push_back(&columns_.Items(i));
    }
}

void TgaCustomDBGrid::SetColumnAttributes() {
    // Widths and tab stops go only to columns the grid has cells for.
    for (int i = 0; i < columns_.Count() && i + indicatorOffset_ < ColCount(); ++i) {
        TgaColumn& column = columns_.Items(i);
        const int gridCol = i + indicatorOffset_;
        SetColWidth(gridCol, column.Width());
        TField* field = column.Field();
        // A tab stop needs a showing, writable column bound to a field of an open dataset;
        // calculated and lookup fields get none.
        const bool stop = column.Showing() && !column.ReadOnly() && LinkIsActive() &&
                          field != nullptr && field->FieldKind() != fkCalculated &&
                          field->FieldKind() != fkLookup;
        SetTabStop(gridCol, stop);
    }
    if (indicatorOffset_ > 0) SetColWidth(0, indicatorColumnWidth());
}

void TgaCustomDBGrid::updateRowCount() {
    const int oldRows = RowCount();
    const int oldTop = shownTop_;
    if (LinkIsActive()) {
        // The measured height is kept so viewportHeightChanged can tell a real change.
        countedHeight_ = viewport()->height();
        const int rowHeight =
            DefaultRowHeight() + ((options_ & dgRowLines) != 0 ? GridLineWidth() : 0);
        const int titles = titleRows_ * rowHeight;
        // The footer band takes its row and the separator above it.
        const int footer = FooterVisible() ? GetRowHeight(-1) + GridLineWidth() : 0;
        // Worked: viewport 200, row height 18 plus a 1-pixel line gives 19, one title row takes
        // 19, no footer: (200 - 19) / 19 gives 9 rows; at least 1 however small.
        const int fit =
            std::max((viewport()->height() - titles - footer) / std::max(rowHeight, 1), 1);
        const bool refit = fit != view_->VisibleCount();
        view_->SetVisibleCount(fit);
        SetRowCount(view_->ShownRows() + titleRows_);
        // More records may have longer numbers; a column the user widened keeps its width.
        if (const int width = indicatorColumnWidth();
            indicatorOffset_ > 0 && ColCount() > 0 && GetColumnWidth(0) < width) {
            SetColWidth(0, width);
        }
        // Row selection pins the top to the first data row.
        if ((options_ & dgRowSelect) != 0 && titleRows_ < RowCount()) SetTopRow(titleRows_);
        // The bar's page is the rows that fit: it shows only while some records do not.
        if (refit) view_->UpdateScrollBar();
    } else {
        // A closed link shows one empty row below the titles.
        SetRowCount(titleRows_ + 1);
    }
    // A page that starts at another record shows other records on every row.
    shownTop_ = view_->TopIndex();
    if (RowCount() != oldRows || shownTop_ != oldTop) InvalidateGrid();
}

void TgaCustomDBGrid::updateActive() {
    // The grid row is the view's current row counted below the titles.
    const int row = titleRows_ + view_->CurrentRow();
    // Nothing moves while that row is off the page or no data column exists.
    if (row >= RowCount() || ColCount() <= indicatorOffset_) return;
    const int col = std::max(Col(), indicatorOffset_);
    if (row != Row() || col != Col()) {
        TgaColumn* column = currentColumn();
        // An editor the column keeps always shown stays open across the move.
        if (column == nullptr || !column->AlwaysShowEditor()) HideEditorWindow();
        // The indicator column is fixed: moving the current cell repaints none of its cells.
        if (indicatorOffset_ > 0 && row != Row()) {
            InvalidateCell(0, Row());
            InvalidateCell(0, row);
        }
        MoveCurrentCell(std::min(col, ColCount() - 1), row, true, false);
        // An editor left open is still bound to the cell it was on: it goes to the new cell
        // and loads its text, also when that text is the same as the old one's.
        UpdateEditor();
    }
    TgaColumn* column = currentColumn();
    // An open editor whose text no longer matches the cell's is refreshed.
    if (column != nullptr && EditorMode() && column->DisplayText() != editText_) InvalidateEditor();
}

void TgaCustomDBGrid::ClearSelection() {
    // Moving to the current cell again narrows the selection to that cell.
    if (Col() < ColCount() && Row() < RowCount()) MoveCurrentCell(Col(), Row(), true, false);
}

void TgaCustomDBGrid::RowsChanged() {
    // Inside a layout bracket nothing happens, as the layout recounts anyway.
    if (layoutLock_ > 0) return;
    updateRowCount();
    updateActive();
}

void TgaCustomDBGrid::Scroll(int distance) {
    // A current row past the last shown row recounts the rows first.
    if (view_->CurrentRow() >= RowCount() - titleRows_) updateRowCount();
    updateActive();
    view_->UpdateScrollBar();
    // A zero distance only updates the current cell and the bar; a real scroll hides the editor,
    // repaints and shows it again when the column keeps it shown.
    if (distance == 0) return;
    HideEditorWindow();
    InvalidateGrid();
    if (IsEditorAlwaysShown(Col())) ShowInplaceEditor();
}

void TgaCustomDBGrid::MoveCol(int column, int direction) {
    // A pending edit is posted before the column changes.
    PostEditor();
    // Clamped between the first data column and the last column.
    column = std::max(std::min(column, ColCount() - 1), indicatorOffset_);
    if (direction != 0) {
        // With a direction, columns with no width are stepped over; running off either end leaves
        // the current cell as it is.
        while (column >= indicatorOffset_ && column < ColCount() &&
               columns_.Items(column - indicatorOffset_).Width() <= 0) {
            column += direction;
        }
        if (column < indicatorOffset_ || column >= ColCount()) return;
    }
    if (column == Col()) return;
    const int old = Col();
    ColExit();
    // An OnColExit handler that moved the current cell ends the move here.
    if (Col() != old) return;
    if (!IsEditorAlwaysShown(column)) HideEditorWindow();
    // The base grid's move: the cell, then an always shown editor follows it.
    FocusCell(column, Row(), true);
    ColEnter();
}

void TgaCustomDBGrid::ColEnter() {
    TgaColumn* column = currentColumn();
    // A column that always shows its editor opens it on entry, unless it is read-only.
    if (column != nullptr && (column->ColumnOptions() & gcoAlwaysShowEditor) != 0 &&
        !column->ReadOnly()) {
        SetEditorMode(true);
    }
    // Edits of the entered field recompute what depends on the one left.
    if (TtlExpressionCalculator* calculator = GetDataController().GetCalculator()) {
        calculator->NoteChangedField(column != nullptr ? column->Field() : nullptr);
    }
    if (OnColEnter) OnColEnter(*this);
}

void TgaCustomDBGrid::ColExit() {
    if (OnColExit) OnColExit(*this);
}

bool TgaCustomDBGrid::ColumnEditable() {
    TgaColumn* column = currentColumn();
    return column != nullptr && !column->ReadOnly() && column->Field() != nullptr;
}

void TgaCustomDBGrid::LinkActive(bool value) {
    // A closing link hides the editor first; the Finally then lays out, updates the bar and
    // reopens an always-shown editor once the selection has followed the link.
    if (!value) HideEditorWindow();
    selectedRows_->Activate(value);
    const Finally after([this, value] {
        LayoutChanged();
        view_->UpdateScrollBar();
        if (value && IsEditorAlwaysShown(Col())) ShowInplaceEditor();
    });
}

std::unique_ptr<TgaColumn> TgaCustomDBGrid::NewColumn(TgaDBGridColumns& collection) {
    // The factory Add and internalLayout use for every new column.
    return std::make_unique<TgaColumn>(collection);
}

void TgaCustomDBGrid::columnChanged(TgaColumn* column) {
    // Null asks for a full layout; a single column only resets its width and repaints, and only
    // when the grid has cells for it.
    if (column == nullptr) {
        LayoutChanged();
        return;
    }
    const int gridCol = column->Index() + indicatorOffset_;
    if (gridCol >= indicatorOffset_ && gridCol < ColCount()) {
        SetColWidth(gridCol, column->Width());
        InvalidateCol(gridCol);
    }
}

bool TgaCustomDBGrid::IsEditorAlwaysShown(int column) {
    // Data columns add their own always-show flag to the base grid's answer.
    if (column >= indicatorOffset_ && column - indicatorOffset_ < columns_.Count()) {
        TgaColumn& c = columns_.Items(column - indicatorOffset_);
        return TgaCustomGrid::IsEditorAlwaysShown(column) || c.AlwaysShowEditor();
    }
    return TgaCustomGrid::IsEditorAlwaysShown(column);
}

bool TgaCustomDBGrid::CanShowEditor() {
    // No editor opens during a layout, nor on a column that hides its content.
    if (layoutLock_ > 0) return false;
    TgaColumn* column = currentColumn();
    if (column != nullptr && (column->ColumnOptions() & gcoHideContent) != 0) return false;
    return TgaCustomGrid::CanShowEditor();
}

bool TgaCustomDBGrid::CanEditorAcceptKey(QChar key) {
    // A lookup column checks characters against its result field, whose text its editor shows.
    TgaColumn* column = currentColumn();
    TField* field = column != nullptr ? column->Field() : nullptr;
    if (column != nullptr && column->IsLookup()) field = column->LookupResultField();
    if (!LinkIsActive() || field == nullptr || !field->IsValidChar(key)) return false;
    const TgaInplaceEdit* editor = InplaceEditor();
    // Without an editor only the field's own character test applies.
    return editor == nullptr ||
           NumericKeyAccepted(field->DataType(), editor->text(), editor->cursorPosition(), key);
}

bool TgaCustomDBGrid::CanEditorModify() {
    TgaColumn* column = currentColumn();
    TField* field = column != nullptr ? column->Field() : nullptr;
    if (readOnly_ || !LinkIsActive() || dataLink_.ReadOnly() || column == nullptr ||
        column->ReadOnly() || field == nullptr || !field->CanModify() ||
        isBlobType(field->DataType())) {
        return false;
    }
    // Allowing the edit also starts it: an empty controller appends a record, otherwise the
    // current one goes into edit. Only a link that reaches edit state allows it, and it is marked
    // modified at once.
    if (view_->Controller().RowCount() == 0) {
        view_->Controller().Append();
    } else {
        dataLink_.Edit();
    }
    const bool editing = dataLink_.Editing();
    if (editing) dataLink_.Modified(true);
    return editing;
}

int TgaCustomDBGrid::GetEditorMaxLength() {
    // Other field types return 0.
    TField* field = SelectedField();
    if (field != nullptr && (field->DataType() == ftString || field->DataType() == ftWideString)) {
        return field->Size();
    }
    return 0;
}

QString TgaCustomDBGrid::GetEditorMask(int, int) {
    TField* field = SelectedField();
    return LinkIsActive() && field != nullptr ? field->EditMask() : QString();
}

TgaEditStyle TgaCustomDBGrid::GetEditorStyle(int, int) {
    // Read-only columns and grids always edit simply.
    TgaColumn* column = currentColumn();
    if (column == nullptr || readOnly_ || column->ReadOnly()) return esSimple;
    switch (column->ButtonStyle()) {
        case gcbsEllipsis:
            return esEllipsis;
        case gcbsLookupList:
            // A bound column with a pick list uses it; otherwise a lookup with a result field name
            // drops down its lookup list.
            if (column->Field() != nullptr && !column->PickList().isEmpty()) return esPickList;
            return column->IsLookup() && !column->LookupResultFieldName().isEmpty() ? esPickList
                                                                                    : esSimple;
        default:
            return esSimple;
    }
}

QString TgaCustomDBGrid::GetEditorText(int, int) {
    TgaColumn* column = currentColumn();
    // A lookup column edits the result field's text for its key; a key not found gives empty text.
    if (column != nullptr && column->IsLookup()) {
        TField* field = column->Field();
        TField* result = column->LookupResultField();
        editText_ = field != nullptr && result != nullptr && column->LocateLookup(field->Value())
                        ? result->AsString()
                        : QString();
    } else {
        editText_ = column != nullptr ? column->DisplayText() : QString();
    }
    // The text is kept in editText_, which posting and the editor refresh compare against.
    return editText_;
}

void TgaCustomDBGrid::SetEditorText(int, int, const QString& text) {
    // Only stored here; postEditorText writes it to the field.
    editText_ = text;
}

void TgaCustomDBGrid::PostEditor() {
    // The record update may post the text and clear the flag; if it is still set, the text is
    // posted here.
    if (dataLink_.Modified()) dataLink_.UpdateRecord();
    if (dataLink_.Modified()) postEditorText();
    dataLink_.Modified(false);
}

void TgaCustomDBGrid::UpdateData() {
    PostEditor();
}

void TgaCustomDBGrid::postEditorText() {
    TgaColumn* column = currentColumn();
    TField* field = column != nullptr ? column->Field() : nullptr;
    // Lookup columns are never written from text; their value comes from the editor's list.
    if (field == nullptr || column->IsLookup()) return;
    QString text = editText_;
    if (isNumericType(field->DataType())) {
        text = text.trimmed();
        // Numeric text is trimmed and a lone sign becomes 0: " - " gives "-", then "0".
        if (text == u"+" || text == u"-") text = QStringLiteral("0");
    }
    // Unchanged text is not written, so an untouched cell leaves the field as it was.
    if (field->AsString() != text) field->SetAsString(text);
}

void TgaCustomDBGrid::LeaveGrid() {
    if (!LinkIsActive()) return;
    TDataSet* ds = dataLink_.DataSet();
    try {
        // With dgCancelOnExit an untouched inserted record is cancelled rather than posted.
        if ((options_ & dgCancelOnExit) != 0 && ds->State() == dsInsert && !ds->Modified() &&
            !dataLink_.Modified()) {
            ds->Cancel();
        } else {
            PostEditor();
        }
    } catch (...) {
        // A failure puts the focus back on the grid before passing the exception on.
        setFocus();
        throw;
    }
}

void TgaCustomDBGrid::DoExit() {
    // A failed post stops here, with the focus back on the grid; the focus change's guard
    // reports it.
    LeaveGrid();
    TgaCustomGrid::DoExit();
}

void TgaCustomDBGrid::RecordChanged(TField* field) {
    TgaDbGridColumnList list;
    for (int i = 0; i < columns_.Count(); ++i) {
        TgaColumn& column = columns_.Items(i);
        // A null field stands for the whole record: nothing is listed and the whole grid repaints
        // after the loop.
        if (field == nullptr) continue;
        if (column.Field() == field) {
            list.Add(&column);
            InvalidateCol(i + indicatorOffset_);
        }
    }
    if (field == nullptr) InvalidateGrid();
    TgaColumn* current = currentColumn();
    // Under a Korean system language the editor is refreshed only while escMark_ is set; elsewhere
    // an unmodified open editor whose text differs is always refreshed.
    const bool korean = SystemLanguage && SystemLanguage() == QLocale::Korean;
    if (current != nullptr && EditorMode() && !dataLink_.Modified() && (!korean || escMark_) &&
        current->DisplayText() != editText_) {
        InvalidateEditor();
    }
    // Handlers get the columns bound to the changed field, none for a whole-record change.
    if (RecordChangedEvent) RecordChangedEvent(*this, list);
}

bool TgaCustomDBGrid::HasScrollBar() {
    return LinkIsActive();
}

TgaScrollBarValues TgaCustomDBGrid::ScrollBar() {
    const QScrollBar* bar = verticalScrollBar();
    return {bar->minimum(), bar->maximum(), bar->pageStep(), bar->value()};
}

void TgaCustomDBGrid::SetScrollBar(const TgaScrollBarValues& values) {
    QScrollBar* bar = verticalScrollBar();
    // Signals are blocked so setting the values emits no scroll signals.
    const QSignalBlocker block(bar);
    bar->setRange(values.Minimum, values.Maximum);
    bar->setPageStep(values.PageStep);
    bar->setValue(values.Value);
    // The bar shows only when its range is not empty: 0..0 hides it.
    setVerticalScrollBarPolicy(values.Maximum > values.Minimum ? Qt::ScrollBarAlwaysOn
                                                               : Qt::ScrollBarAlwaysOff);
}

void TgaCustomDBGrid::ColumnMoved(int from, int to) {
    // The base reports grid columns; the indicator is taken off before the collection moves.
    TgaCustomGrid::ColumnMoved(from, to);
    from -= indicatorOffset_;
    to -= indicatorOffset_;
    if (from >= 0 && to >= 0 && from < columns_.Count() && to < columns_.Count()) {
        // SetIndex on a default column also moves its field.
        columns_.Items(from).SetIndex(to);
        if (OnColumnMoved) OnColumnMoved(*this, from, to);
    }
}

void TgaCustomDBGrid::ColumnWidthsChanged() {
    // Widths dragged in the grid are copied into the columns; SetWidth decides whether each is
    // stored.
    for (int i = 0; i < columns_.Count() && i + indicatorOffset_ < ColCount(); ++i) {
        const int width = GetColumnWidth(i + indicatorOffset_);
        if (width >= 0 && width != columns_.Items(i).Width()) columns_.Items(i).SetWidth(width);
    }
    TgaCustomGrid::ColumnWidthsChanged();
}

std::unique_ptr<TgaInplaceEdit> TgaCustomDBGrid::CreateInplaceEditor() {
    // Every grid editor is the data-aware one, bound to the grid's view and prepared for the
    // current column.
    auto editor = std::make_unique<TgaDBGridInplaceEdit>();
    editor->SetView(GetView());
    if (auto view = std::dynamic_pointer_cast<TgaDbGridEditorView>(GetView())) {
        view->PrepareEditor(*editor);
    }
    return editor;
}

TgaGridViewClass TgaCustomDBGrid::GetViewClass() {
    return [](TgaCustomGrid& grid) {
        return std::make_shared<TgaDbGridEditorView>(static_cast<TgaCustomDBGrid&>(grid));
    };
}

// ---- TgaDbGridEditorView

TgaDbGridEditorView::TgaDbGridEditorView(TgaCustomDBGrid& grid) : TgaCustomGridView(grid) {}

TgaColumn* TgaDbGridEditorView::column() {
    // Every answer below concerns the grid's current column, or is neutral with none.
    auto* grid = static_cast<TgaCustomDBGrid*>(Grid());
    return grid != nullptr ? grid->currentColumn() : nullptr;
}

void TgaDbGridEditorView::EditButtonClick() {
    TgaColumn* c = column();
    if (c != nullptr && c->OnEditButtonClick) c->OnEditButtonClick(*c);
}

int TgaDbGridEditorView::DropDownRows() {
    TgaColumn* c = column();
    return c != nullptr ? static_cast<int>(c->DropDownRows()) : 0;
}

std::unique_ptr<IgaField> TgaDbGridEditorView::Field() {
    TgaColumn* c = column();
    TField* field = c != nullptr ? c->Field() : nullptr;
    // A new adapter on each call, owned by the caller.
    return field != nullptr ? std::make_unique<TgaField>(field) : nullptr;
}

QStringList TgaDbGridEditorView::PickList() {
    TgaColumn* c = column();
    return c != nullptr ? c->PickList() : QStringList();
}

bool TgaDbGridEditorView::ReadOnly() {
    // No column reads as read-only.
    TgaColumn* c = column();
    return c == nullptr || c->ReadOnly();
}

void TgaDbGridEditorView::SetUpEditor(TgaInplaceEdit& editor) {
    editor.setReadOnly(ReadOnly());
    if (Grid() != nullptr) editor.setFont(Grid()->font());
    if (auto* list = dynamic_cast<TgaInplaceEditList*>(&editor)) {
        list->SetDropDownRows(DropDownRows());
    }
    TgaColumn* c = column();
    // Each call gives the editor the column's lookup source and names again.
    if (auto* db = dynamic_cast<TgaDBGridInplaceEdit*>(&editor); db != nullptr && c != nullptr) {
        db->SetLookupList(c->LookupSource(), c->LookupKeyFieldNames(), c->LookupResultFieldName());
    }
}

void TgaDbGridEditorView::ClearLookup(TgaInplaceEdit& editor) {
    if (auto* db = dynamic_cast<TgaDBGridInplaceEdit*>(&editor)) db->ClearLookupList();
}

void TgaDbGridEditorView::PrepareEditor(TgaInplaceEdit& editor) {
    auto* list = dynamic_cast<TgaInplaceEditList*>(&editor);
    if (list == nullptr) return;
    // The editor outlives no grid: the view answers as the null view once the grid is gone.
    list->OnEditButtonClick = [this](TgaInplaceEditList&) { EditButtonClick(); };
    list->OnGetPickListItems = [this](int, int, QStringList& items) { items = PickList(); };
    if (auto* db = dynamic_cast<TgaDBGridInplaceEdit*>(&editor)) {
        // A lookup column without a pick list picks from its lookup dataset.
        TgaColumn* c = column();
        db->SetUseLookupList(c != nullptr && c->ButtonStyle() == gcbsLookupList &&
                             c->PickList().isEmpty() && c->IsLookup() &&
                             !c->LookupResultFieldName().isEmpty());
    }
}

void TgaCustomDBGrid::viewportHeightChanged() {
    // Under an update lock the recount is only noted; EndUpdate runs it later.
    if (updateLock_ > 0) {
        recountPending_ = true;
        return;
    }
    recountPending_ = false;
    // Only a real change of height since the last count recounts.
    if (viewport()->height() != countedHeight_) RowsChanged();
}

void TgaCustomDBGrid::resizeEvent(QResizeEvent* event) {
    TgaCustomGrid::resizeEvent(event);
    // A resize under the update lock (a scroll bar that comes or goes as the rows are counted)
    // is counted for when the lock goes.
    RunGuarded([this] {
        if (updateLock_ == 0)
            RowsChanged();
        else
            viewportHeightChanged();
    });
}

bool TgaCustomDBGrid::viewportEvent(QEvent* event) {
    const bool result = TgaCustomGrid::viewportEvent(event);
    // A viewport resized again while its pending resize was being delivered, as it showed,
    // gets no resize event for that: its height is checked once it shows.
    if (event->type() == QEvent::Show) RunGuarded([this] { viewportHeightChanged(); });
    return result;
}

// ---- the grid's dialogs

TgaCustomDBGrid::TDialogs& TgaCustomDBGrid::dialogs() {
    // Made on first use and filled at once; afterwards OnRefill refills them whenever the columns
    // report a change.
    if (!dialogs_) {
        dialogs_ = std::make_unique<TDialogs>(TDialogs{std::make_unique<TfmGridFilter>(),
                                                       std::make_unique<TfmGridLocate>(),
                                                       std::make_unique<TfmGridCustomColumns>()});
        refillDialogs();
    }
    return *dialogs_;
}

void TgaCustomDBGrid::refillDialogs() {
    // Both lists get the same shown columns; the locate text is cleared with each refill.
    const std::vector<TgaColumnChoice> choices = ColumnChoices(columns_);
    FillColumnList(*dialogs_->Locate->cbbLocate(), choices);
    dialogs_->Locate->edtLocate()->clear();
    dialogs_->Filter->SetColumns(choices);
    // Columns have neither parents nor children here.
    std::vector<TgaListedColumn> listed;
    for (int i = 0; i < columns_.Count(); ++i) {
        TgaColumn& column = columns_[i];
        listed.push_back({&column, column.Title().Caption(), column.Visible()});
    }
    dialogs_->CustomColumns->SetRows(ColumnRows(listed));
}

}  // namespace yb
