/*
 * Implements an in-memory table dataset: fields bound to cells of a row-major QVariant grid, a
 * cursor with browse, edit and insert states, bookmarks by record id, Locate, and a text filter
 * language. Rows open either from a ready cell vector (OpenWith) or from packet rows decoded
 * lazily one row at a time (OpenWithRows), with packetRowOf_ recording which rows still wait for
 * decoding. Fields write through TDataSet::setFieldValue, and each change travels as a data event
 * from the dataset to its TDataSources and on to their TDataLinks, which turn events into virtual
 * notifications. Editing runs Edit, Insert or Append, then Post or Cancel, and most cursor moves
 * first call CheckBrowseMode to end a pending edit. Filter texts are parsed into a TFilterNode
 * tree when set and evaluated per row by filterAccepts.
 */
#include "platform/data/DB.h"

#include "platform/data/DataPacket.h"

#include "platform/win/SysUtils.h"
#include "platform/win/Variants.h"

#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace yb {

namespace {

// Every dataset error goes through here; the [[noreturn]] lets callers use it as the last
// statement of a branch that must not fall through.
[[noreturn]] void dbError(const QString& message) {
    throw EDatabaseError(message);
}

// Integer parsing trims surrounding white space first, so ' 42 ' converts to 42 while '4 2' still
// fails toLongLong.
QString integerText(const QString& text) {
    return text.trimmed();
}

// Restores a value when the scope ends, also on an exception.
template <typename T>
class Restore {
public:
    // The old value is captured before the new one is written, so two nested Restore objects on
    // the same target unwind in reverse order back to the first value.
    Restore(T& target, T value) : target_(target), old_(target) { target_ = value; }
    ~Restore() { target_ = old_; }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    T& target_;
    T old_;
};

// Bookmarks are the eight little-endian bytes of a record id; any other size yields 0, which
// rowOfId treats as no record, so a malformed bookmark never finds a row.
quint64 idOfBookmark(const TBookmark& bookmark) {
    if (bookmark.size() != 8) return 0;
    return qFromLittleEndian<quint64>(bookmark.constData());
}

// Inverse of idOfBookmark: id 1 becomes the byte 01 followed by seven zero bytes.
TBookmark bookmarkOfId(quint64 id) {
    TBookmark bookmark(8, Qt::Uninitialized);
    qToLittleEndian<quint64>(id, bookmark.data());
    return bookmark;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TField

TField::TField(PrivateKey, TDataSet* dataSet, TFieldDef def, TFieldKind kind)
    : dataSet_(dataSet),
      def_(std::move(def)),
      kind_(kind),
      alignment_(IsIntegerFieldType(def_.DataType) || IsFloatFieldType(def_.DataType) ||
                         def_.DataType == ftLargeint
                     ? taRightJustify
                     : taLeftJustify),
      currency_(def_.DataType == ftCurrency) {}

// Throws for a field whose dataSet_ is null, the state that destroyFields and the dataset
// destructor leave detached fields in.
void TField::noDataSet() const {
    dbError(QStringLiteral("Field '%1' has no dataset").arg(def_.Name));
}

// Display properties notify the dataset only while the field is attached; a detached field just
// keeps the new value. The dataset passes deLayoutChange on only when it is active.
void TField::layoutChanged() {
    if (dataSet_ != nullptr) dataSet_->fieldLayoutChanged();
}

// Each display setter returns early on an unchanged value, so setting the same property repeatedly
// sends no layout event.
void TField::SetDisplayLabel(const QString& label) {
    if (label == displayLabel_) return;
    displayLabel_ = label;
    layoutChanged();
}

void TField::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    layoutChanged();
}

void TField::SetAlignment(TAlignment alignment) {
    if (alignment == alignment_) return;
    alignment_ = alignment;
    layoutChanged();
}

void TField::SetDisplayFormat(const QString& format) {
    if (format == displayFormat_) return;
    displayFormat_ = format;
    layoutChanged();
}

void TField::SetEditMask(const QString& mask) {
    if (mask == editMask_) return;
    editMask_ = mask;
    layoutChanged();
}

void TField::SetCurrency(bool currency) {
    if (currency == currency_) return;
    currency_ = currency;
    layoutChanged();
}

// Screens typed characters: integer types allow digits and signs, float types add '.', 'E' and
// 'e', and every other type accepts any character. Only single characters are checked, so '1-2'
// passes here and fails later in SetAsString.
bool TField::IsValidChar(QChar ch) const {
    const TFieldType type = DataType();
    if (IsIntegerFieldType(type) || type == ftLargeint) {
        return ch.isDigit() || ch == u'+' || ch == u'-';
    }
    if (IsFloatFieldType(type)) {
        return ch.isDigit() || ch == u'+' || ch == u'-' || ch == u'.' || ch == u'E' || ch == u'e';
    }
    return true;
}

// A field is modifiable only when it is not read-only, is attached, and its dataset allows
// modification; a detached field is never modifiable.
bool TField::CanModify() const {
    return !readOnly_ && dataSet_ != nullptr && dataSet_->CanModify();
}

// An invalid cell is reported as the variant Null, so callers see Null rather than an invalid
// QVariant for unset cells.
QVariant TField::Value() const {
    const QVariant& value = cell();
    return value.isValid() ? value : VarNull();
}

bool TField::IsNull() const {
    return VarIsNullOrEmpty(cell());
}

// The edit-state check runs before the read-only check, so writing to a read-only field outside
// edit mode reports the state error. The value is converted to the field's stored type before
// setFieldValue marks the record modified and sends deFieldChange.
void TField::SetValue(const QVariant& value) {
    TDataSet& ds = owner();
    ds.checkEditing();
    if (readOnly_) dbError(QStringLiteral("Field '%1' cannot be modified").arg(def_.Name));
    ds.setFieldValue(*this, ConvertFieldValue(def_.DataType, value));
}

// Null and empty values give an empty string for every type; dates and times use the date-only or
// time-only text, and blobs are read as UTF-8 bytes.
QString FieldValueText(TFieldType type, const QVariant& value) {
    if (VarIsNullOrEmpty(value)) return {};
    switch (type) {
        case ftDate:
            return DateToStr(value.value<TDateTime>());
        case ftTime:
            return TimeToStr(value.value<TDateTime>());
        case ftBlob:
            return QString::fromUtf8(value.toByteArray());
        default:
            // Text, the most read, without the general conversion.
            if (VarTypeId(value) == QMetaType::QString)
                return *static_cast<const QString*>(value.constData());
            return VarToStr(value);
    }
}

QString TField::AsString() const {
    return FieldValueText(def_.DataType, cell());
}

// Text fields take the string unchanged, even a blank one, and blobs store its UTF-8 bytes. For
// every other type a blank or all-space text clears the field to an invalid QVariant, which IsNull
// reports as empty.
void TField::SetAsString(const QString& text) {
    const TFieldType type = def_.DataType;
    if (IsTextFieldType(type)) {
        SetValue(text);
        return;
    }
    if (type == ftBlob) {
        SetValue(text.toUtf8());
        return;
    }
    if (text.trimmed().isEmpty()) {
        SetValue(QVariant());
        return;
    }
    bool ok = false;
    // Plain and large integer types both parse as 64-bit here; SetValue then converts the number
    // to the field's stored type.
    if (IsIntegerFieldType(type) || type == ftLargeint) {
        const qlonglong n = integerText(text).toLongLong(&ok);
        if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        SetValue(QVariant::fromValue(n));
    } else if (IsFloatFieldType(type)) {
        const double d = text.trimmed().toDouble(&ok);
        if (!ok) {
            throw EConvertError(
                QStringLiteral("'%1' is not a valid floating point value").arg(text));
        }
        SetValue(d);
    } else if (type == ftBoolean) {
        const QString t = text.trimmed();
        if (t.compare(u"True", Qt::CaseInsensitive) == 0) {
            SetValue(true);
        } else if (t.compare(u"False", Qt::CaseInsensitive) == 0) {
            SetValue(false);
        } else {
            throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
        }
    } else if (type == ftDate) {
        SetValue(QVariant::fromValue(StrToDate(text)));
    } else if (type == ftTime) {
        SetValue(QVariant::fromValue(StrToTime(text)));
    } else {
        SetValue(QVariant::fromValue(StrToDateTime(text)));
    }
}

// The As readers convert the raw cell directly, so they bypass OnGetText and need no particular
// dataset state.
int TField::AsInteger() const {
    return VarToInt(cell());
}
qint64 TField::AsLargeInt() const {
    return VarToInt64(cell());
}
double TField::AsFloat() const {
    return VarToFloat(cell());
}
bool TField::AsBoolean() const {
    return VarToBool(cell());
}
TDateTime TField::AsDateTime() const {
    return VarToDateTime(cell());
}

// With an OnGetText handler, its text wins outright; the final argument true asks for display
// text. Blob fields without a handler show a placeholder: the lowercase form when the value is
// null, the uppercase form otherwise.
QString TField::DisplayText() const {
    QString text;
    if (OnGetText) {
        // The handler works on a reference to the field, which must not be const for it.
        OnGetText(const_cast<TField&>(*this), text, true);
        return text;
    }
    if (def_.DataType == ftBlob) {
        return IsNull() ? QStringLiteral("(blob)") : QStringLiteral("(BLOB)");
    }
    return AsString();
}

// Works like DisplayText, but the handler is called with false to ask for edit text, and blobs are
// not replaced by a placeholder.
QString TField::Text() const {
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<TField&>(*this), text, false);
        return text;
    }
    return AsString();
}

// An OnSetText handler replaces conversion entirely; it must set the value itself if one is to be
// stored.
void TField::SetText(const QString& text) {
    if (OnSetText) {
        OnSetText(*this, text);
    } else {
        SetAsString(text);
    }
}

// ---------------------------------------------------------------------------------------
// TFieldDefs

void TFieldDefs::Add(const QString& name, TFieldType type, int size, bool required) {
    // No duplicate-name or empty-name check is made here; AddField and createDefaultFields perform
    // those checks when fields are built.
    items_.push_back(TFieldDef{name, type, size, required});
}

// Case-insensitive linear search; the first match wins, and -1 means absent.
int TFieldDefs::IndexOf(QStringView name) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (QStringView(items_[i].Name).compare(name, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(TDataSet* dataSet) {
    // Registration goes through SetDataSet, so the source is added to the dataset's sources_ list.
    SetDataSet(dataSet);
}

// Detaches from the dataset first, then releases every link. The loop walks a copy because each
// SetDataSource(nullptr) erases that link from links_.
TDataSource::~TDataSource() {
    SetDataSet(nullptr);
    for (TDataLink* link : std::vector<TDataLink*>(links_))
        link->SetDataSource(nullptr);
}

// Keeps both lists in step: the source leaves the old dataset's sources_ and joins the new one's,
// then every link recomputes its state through deUpdateState.
void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_) return;
    if (dataSet_ != nullptr) std::erase(dataSet_->sources_, this);
    dataSet_ = dataSet;
    if (dataSet_ != nullptr) dataSet_->sources_.push_back(this);
    updateLinks();
}

void TDataSource::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    updateLinks();
}

// A disabled or detached source reports dsInactive whatever its dataset's state, which makes its
// links inactive.
TDataSetState TDataSource::State() const {
    return dataSet_ != nullptr && enabled_ ? dataSet_->State() : dsInactive;
}

// Called from the dataset destructor. Only the pointer is cleared, because the dataset clears its
// own sources_ list itself.
void TDataSource::detachDataSet() {
    dataSet_ = nullptr;
    updateLinks();
}

void TDataSource::updateLinks() {
    dataEvent(deUpdateState, {});
}

void TDataSource::dataEvent(TDataEvent event, const TDataEventInfo& info) {
    // A handler may detach links (or this source); only links still attached hear on.
    const std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links) {
        if (std::find(links_.begin(), links_.end(), link) == links_.end()) continue;
        // deUpdateState reaches inactive links too, since that event is how they become active;
        // every other event goes only to active links.
        if (event == deUpdateState || link->Active()) link->DataEvent(event, info);
    }
}

// ---------------------------------------------------------------------------------------
// TDataLink

TDataLink::~TDataLink() {
    // A destroyed link unregisters itself, so the source's dataEvent no longer reaches it.
    if (dataSource_ != nullptr) std::erase(dataSource_->links_, this);
}

// Moves the link between the sources' links_ lists and recomputes active and editing at once, so
// ActiveChanged can fire during this call.
void TDataLink::SetDataSource(TDataSource* source) {
    if (source == dataSource_) return;
    if (dataSource_ != nullptr) std::erase(dataSource_->links_, this);
    dataSource_ = source;
    if (dataSource_ != nullptr) dataSource_->links_.push_back(this);
    updateState();
}

TDataSet* TDataLink::DataSet() const {
    return dataSource_ != nullptr ? dataSource_->DataSet() : nullptr;
}

// Read-only affects editing_, because a read-only link never counts as editing.
void TDataLink::SetReadOnly(bool readOnly) {
    if (readOnly == readOnly_) return;
    readOnly_ = readOnly;
    updateState();
}

// Tries to put the dataset into dsEdit when the link may edit and the dataset is browsing and
// modifiable. It returns editing_, which the deUpdateState sent from the dataset's setState has
// refreshed by then; if the dataset was already editing, editing_ already reflects that.
bool TDataLink::Edit() {
    if (!readOnly_ && active_ && dataSource_->Enabled()) {
        TDataSet* ds = DataSet();
        if (ds->State() == dsBrowse && ds->CanModify()) ds->Edit();
    }
    return editing_;
}

void TDataLink::UpdateRecord() {
    // Asks the dataset to gather pending control values; the dataset answers with deUpdateRecord
    // to every link, this one included.
    if (TDataSet* ds = DataSet(); ds != nullptr && active_) ds->UpdateRecord();
}

// Derives both flags from the source's state: editing means active, not read-only, and in dsEdit
// or dsInsert. Each virtual notification fires only on an actual change, and active is handled
// before editing.
void TDataLink::updateState() {
    const TDataSetState state = dataSource_ != nullptr ? dataSource_->State() : dsInactive;
    const bool active = state != dsInactive;
    const bool editing = active && !readOnly_ && (state == dsEdit || state == dsInsert);
    if (active != active_) {
        active_ = active;
        ActiveChanged();
    }
    if (editing != editing_) {
        editing_ = editing;
        EditingChanged();
    }
}

// Maps dataset events to the virtual hooks. Field and record changes both go to RecordChanged,
// with info.Field null for whole-record changes. Events not listed here, such as
// deDisabledStateChange, are ignored.
void TDataLink::DataEvent(TDataEvent event, const TDataEventInfo& info) {
    switch (event) {
        case deUpdateState:
            updateState();
            break;
        case deFieldChange:
        case deRecordChange:
            RecordChanged(info.Field);
            break;
        case deDataSetChange:
            DataSetChanged();
            break;
        case deDataSetScroll:
            DataSetScrolled(info.Distance);
            break;
        case deLayoutChange:
        case deFieldListChange:
            LayoutChanged();
            break;
        case deUpdateRecord:
            UpdateData();
            break;
        case deCheckBrowseMode:
            CheckBrowseMode();
            break;
        case deFocusControl:
            FocusControl(info.Field);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------
// TDataSet: fields and state

TDataSet::~TDataSet() {
    // Sources are detached through a copy of the list. Fields are marked detached so that any
    // still held elsewhere through their shared_ptr no longer point at this dataset.
    for (TDataSource* source : std::vector<TDataSource*>(sources_))
        source->detachDataSet();
    sources_.clear();
    for (const auto& field : fields_)
        field->dataSet_ = nullptr;
}

// The index is the display order (index_), checked against FieldCount; an out-of-range index
// throws rather than returning null.
TField& TDataSet::Field(int index) const {
    if (index < 0 || index >= FieldCount()) {
        dbError(QStringLiteral("Field index out of range"));
    }
    return *fields_[static_cast<std::size_t>(index)];
}

// Case-insensitive, so 'Name' and 'NAME' find the same field; returns null instead of throwing.
TField* TDataSet::FindField(QStringView name) const {
    for (const auto& field : fields_) {
        if (QStringView(field->FieldName()).compare(name, Qt::CaseInsensitive) == 0) {
            return field.get();
        }
    }
    return nullptr;
}

TField& TDataSet::FieldByName(QStringView name) const {
    TField* field = FindField(name);
    if (field == nullptr) dbError(QStringLiteral("Field '%1' not found").arg(name));
    return *field;
}

QStringList TDataSet::FieldNames() const {
    QStringList names;
    names.reserve(FieldCount());
    for (const auto& field : fields_)
        names.append(field->FieldName());
    return names;
}

// Allowed only on a closed dataset. When the current fields are default fields made from columns,
// they are all discarded first, so the new field starts a persistent set. bindColumns may later
// change cell_ when the dataset opens.
TField& TDataSet::AddField(const TFieldDef& def, TFieldKind kind) {
    CheckInactive();
    if (def.Name.isEmpty()) dbError(QStringLiteral("Field name missing"));
    if (!IsKnownFieldType(def.DataType)) {
        dbError(QStringLiteral("Field '%1' has an unknown type").arg(def.Name));
    }
    if (FindField(def.Name) != nullptr) {
        dbError(QStringLiteral("Duplicate field name '%1'").arg(def.Name));
    }
    if (defaultFields_) destroyFields();
    auto field = std::make_shared<TField>(TField::PrivateKey{}, this, def, kind);
    // Both index_ and cell_ take the count before push_back, so the first field gets 0.
    field->index_ = field->cell_ = FieldCount();
    fields_.push_back(field);
    dataEvent(deFieldListChange);
    return *field;
}

// Allowed only on a closed dataset; destroyFields also ends default-field mode.
void TDataSet::ClearFields() {
    CheckInactive();
    destroyFields();
    dataEvent(deFieldListChange);
}

// Fields are detached before the dataset drops its references, so a field kept alive elsewhere
// does not point back at this dataset.
void TDataSet::destroyFields() {
    for (const auto& field : fields_)
        field->dataSet_ = nullptr;
    fields_.clear();
    defaultFields_ = false;
}

// Every definition is validated before any field is destroyed, so a bad list throws and leaves the
// existing fields untouched. Case folding makes 'Id' and 'ID' duplicates.
void TDataSet::createDefaultFields(const TFieldDefList& defs) {
    // Names compared without regard to case, each with the earlier ones in one lookup.
    QSet<QString> names;
    names.reserve(static_cast<qsizetype>(defs.size()));
    for (const TFieldDef& def : defs) {
        if (def.Name.isEmpty()) dbError(QStringLiteral("Field name missing"));
        if (!IsKnownFieldType(def.DataType)) {
            dbError(QStringLiteral("Field '%1' has an unknown type").arg(def.Name));
        }
        const QString folded = def.Name.toCaseFolded();
        if (names.contains(folded))
            dbError(QStringLiteral("Duplicate field name '%1'").arg(def.Name));
        names.insert(folded);
    }
    // Only after validation are all fields replaced, one data field per definition in the
    // definitions' order.
    destroyFields();
    fields_.reserve(defs.size());
    for (const TFieldDef& def : defs) {
        auto field = std::make_shared<TField>(TField::PrivateKey{}, this, def, fkData);
        field->index_ = field->cell_ = FieldCount();
        fields_.push_back(std::move(field));
    }
    defaultFields_ = true;
}

void TDataSet::CheckActive() const {
    if (!Active()) dbError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckInactive() const {
    if (Active()) dbError(QStringLiteral("Cannot perform this operation on an open dataset"));
}

// Field writes are allowed only in dsEdit or dsInsert.
void TDataSet::checkEditing() const {
    if (state_ != dsEdit && state_ != dsInsert) {
        dbError(QStringLiteral("Dataset not in edit or insert mode"));
    }
}

void TDataSet::SetActive(bool active) {
    if (active) {
        Open();
    } else {
        Close();
    }
}

// The base dataset cannot fetch rows itself: an already active dataset returns, and otherwise this
// throws. Rows arrive through OpenWith or OpenWithRows.
void TDataSet::Open() {
    if (Active()) return;
    dbError(QStringLiteral("Missing data provider or data packet"));
}

// Maps each field's cell to the column that feeds it: source[i] is the column for cell i, or -1
// when no column feeds it. identity is set when column i feeds cell i for every i, so the caller
// may take the column data as-is. With no persistent fields, default fields are built from the
// columns and the mapping is the identity.
std::vector<int> TDataSet::bindColumns(const TFieldDefList& defs, bool& identity) {
    const std::size_t columns = defs.size();
    // Sized for the larger of the two counts so the default-field branch can fill one entry per
    // column; the persistent branch resizes it to the field count.
    std::vector<int> source(std::max(fields_.size(), columns), -1);
    if (!HasOwnFields()) {
        createDefaultFields(defs);
        fieldDefs_.Assign(defs);
        identity = true;
        for (std::size_t c = 0; c < columns; ++c)
            source[c] = static_cast<int>(c);
        return source;
    }
    // Each data field takes the column of its name; other fields start Null.
    source.resize(fields_.size());
    // Cells are reset to field order, undoing any earlier binding, so cell i belongs to
    // fields_[i].
    for (std::size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->cell_ = static_cast<int>(i);
    // Example: fields A and B against columns B, A, C. identity starts false because 2 differs
    // from 3; A then maps to column 1 and B to column 0.
    identity = fields_.size() == columns;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const TField& field = *fields_[i];
        if (field.FieldKind() != fkData) {
            identity = false;
            continue;
        }
        int found = -1;
        for (std::size_t c = 0; c < columns; ++c) {
            if (defs[c].Name.compare(field.FieldName(), Qt::CaseInsensitive) == 0) {
                found = static_cast<int>(c);
                break;
            }
        }
        if (found < 0) dbError(QStringLiteral("Field '%1' not found").arg(field.FieldName()));
        const TFieldType actual = defs[static_cast<std::size_t>(found)].DataType;
        // Text types are interchangeable, so a field of one text type binds to a column of
        // another; any other type difference throws.
        if (actual != field.DataType() &&
            !(IsTextFieldType(actual) && IsTextFieldType(field.DataType()))) {
            dbError(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                        .arg(field.FieldName(), FieldTypeName(field.DataType()),
                             FieldTypeName(actual)));
        }
        source[i] = found;
        identity = identity && found == static_cast<int>(i);
    }
    return source;
}

// cells holds rowCount rows of defs.size() values each, in row-major order. With rowCount 3 and 4
// columns it must hold exactly 12 values; otherwise this throws before anything changes.
void TDataSet::OpenWith(const TFieldDefList& defs, qsizetype rowCount,
                        std::vector<QVariant>&& cells) {
    CheckInactive();
    const std::size_t columns = defs.size();
    if (cells.size() != columns * static_cast<std::size_t>(rowCount)) {
        dbError(QStringLiteral("The records don't match the columns"));
    }
    // Rows are indexed with int throughout, so the count is capped one below int's maximum.
    if (rowCount > std::numeric_limits<int>::max() - 1) dbError(QStringLiteral("Too many records"));

    bool identity = false;
    // bindColumns may throw on a missing or mistyped field, and it does so before any cells are
    // replaced.
    const std::vector<int> source = bindColumns(defs, identity);
    dropPacketRows();
    // An identity mapping adopts the caller's vector without copying. Otherwise each row is
    // rebuilt field by field: cell r*w+i receives the moved value at r*columns+source[i], and
    // unbound cells stay invalid.
    if (identity) {
        cells_ = std::move(cells);
    } else {
        const std::size_t w = fields_.size();
        cells_.assign(w * static_cast<std::size_t>(rowCount), QVariant());
        for (qsizetype r = 0; r < rowCount; ++r) {
            for (std::size_t i = 0; i < w; ++i) {
                if (source[i] < 0) continue;
                cells_[static_cast<std::size_t>(r) * w + i] =
                    std::move(cells[static_cast<std::size_t>(r) * columns +
                                    static_cast<std::size_t>(source[i])]);
            }
        }
    }
    openRows(rowCount);
}

// Opens without decoding: cells_ stays empty with cellsPending_ set, each row points at its own
// packet row, and rows are decoded on demand. undecodedRows_ counts the rows still pointing at the
// packet.
void TDataSet::OpenWithRows(TDataPacketRows&& rows) {
    CheckInactive();
    const qsizetype rowCount = rows.RowCount();
    if (rowCount > std::numeric_limits<int>::max() - 1) dbError(QStringLiteral("Too many records"));
    bool identity = false;
    packetColumnOf_ = bindColumns(rows.Fields(), identity);
    packetColumnsInOrder_ = identity;
    cells_.clear();
    // An empty packet has nothing to decode, so no cell grid is allocated later.
    cellsPending_ = rowCount > 0;
    packetRowOf_.resize(static_cast<std::size_t>(rowCount));
    for (std::size_t r = 0; r < packetRowOf_.size(); ++r)
        packetRowOf_[r] = static_cast<qint32>(r);
    undecodedRows_ = rowCount;
    // The dataset takes ownership of the rows; dropPacketRows frees them once every row has been
    // decoded or removed.
    packetRows_ = std::make_unique<const TDataPacketRows>(std::move(rows));
    // No row has been read through readPacketRow yet.
    readRowOf_ = -1;
    openRows(rowCount);
}

// The whole grid is allocated at once, all invalid, on the first row decoded, inserted or removed;
// rows not yet decoded keep invalid cells until decodeRow fills them. Because the method is const,
// the members it changes must be mutable.
void TDataSet::allocateCells() const {
    if (!cellsPending_) return;
    cells_.assign(fields_.size() * ids_.size(), QVariant());
    cellsPending_ = false;
}

// Fills the row's cells from its packet row through packetColumnOf_, leaving cells of unbound
// fields as they are, then stores -1 in packetRowOf_ to mark the row decoded.
void TDataSet::decodeRow(int row) const {
    allocateCells();
    decoded_.clear();
    qint32& packetRow = packetRowOf_[static_cast<std::size_t>(row)];
    packetRows_->DecodeRow(packetRow, decoded_);
    const std::size_t w = fields_.size();
    for (std::size_t i = 0; i < w; ++i) {
        const int column = packetColumnOf_[i];
        if (column >= 0) {
            cells_[static_cast<std::size_t>(row) * w + i] =
                std::move(decoded_[static_cast<std::size_t>(column)]);
        }
    }
    packetRow = -1;
    // With the last row decoded the packet's bytes are no longer needed.
    if (--undecodedRows_ == 0) dropPacketRows();
}

// Reads one cell without storing the row in cells_: the whole packet row is decoded into readRow_,
// and readRowOf_ names it. With columns in field order, the packet decodes straight into readRow_;
// otherwise decoded_ is remapped as in decodeRow. The returned reference points into readRow_,
// which the next read overwrites.
const QVariant& TDataSet::readPacketRow(int row, int column) const {
    const qint32 packetRow = packetRowOf_[static_cast<std::size_t>(row)];
    if (packetColumnsInOrder_) {
        // Over the row read before: its texts' strings are reused.
        packetRows_->DecodeRowOver(packetRow, readRow_);
    } else {
        decoded_.clear();
        packetRows_->DecodeRow(packetRow, decoded_);
        const std::size_t w = fields_.size();
        readRow_.resize(w);
        for (std::size_t i = 0; i < w; ++i) {
            const int source = packetColumnOf_[i];
            readRow_[i] =
                source >= 0 ? std::move(decoded_[static_cast<std::size_t>(source)]) : QVariant();
        }
    }
    readRowOf_ = packetRow;
    return readRow_[static_cast<std::size_t>(column)];
}

// Frees the packet and every lookup buffer. cellsPending_ is cleared too, so if this runs while
// the grid is still unallocated, as on Close, allocateCells will not allocate it afterwards.
void TDataSet::dropPacketRows() const {
    cellsPending_ = false;
    undecodedRows_ = 0;
    packetRows_.reset();
    packetRowOf_.clear();
    packetRowOf_.shrink_to_fit();
    packetColumnOf_.clear();
    decoded_.clear();
    decoded_.shrink_to_fit();
    readRow_.clear();
    readRow_.shrink_to_fit();
    readRowOf_ = -1;
}

// Every row receives a fresh id from nextId_, which the code here only increments, so ids start
// ascending and rowOfId can use binary search. Ids handed out earlier are not reused by this code.
void TDataSet::openRows(qsizetype rowCount) {
    ids_.resize(static_cast<std::size_t>(rowCount));
    for (quint64& id : ids_)
        id = nextId_++;
    idsAscending_ = true;
    positionsValid_ = false;
    pendingRow_ = -1;
    modified_ = false;
    backup_.clear();

    state_ = dsBrowse;
    // The cursor starts on the first row the filter accepts, with bof set; eof is set as well when
    // no row is accepted.
    cur_ = nextVisible(-1);
    bof_ = true;
    eof_ = cur_ < 0;
    dataEvent(deUpdateState);
    // Opening counts as a scroll for AfterScroll, but no BeforeScroll is sent.
    if (AfterScroll) AfterScroll(*this);
}

// Marks the dataset inactive before freeing anything, and ends default-field mode last; persistent
// fields survive for the next open.
void TDataSet::Close() {
    if (!Active()) return;
    state_ = dsInactive;
    // The links hear it while the fields still exist, so that they can let them go.
    dataEvent(deUpdateState);
    cells_.clear();
    cells_.shrink_to_fit();
    dropPacketRows();
    ids_.clear();
    ids_.shrink_to_fit();
    positions_.clear();
    positionsValid_ = false;
    backup_.clear();
    cur_ = -1;
    pendingRow_ = -1;
    bof_ = eof_ = true;
    modified_ = false;
    if (defaultFields_) destroyFields();
}

// Keeps the dataset open with its fields but drops every row, cancelling any edit in progress
// first. No BeforeScroll or AfterScroll is sent.
void TDataSet::ClearRecords() {
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert) Cancel();
    cells_.clear();
    dropPacketRows();
    ids_.clear();
    idsAscending_ = true;
    positionsValid_ = false;
    cur_ = -1;
    bof_ = eof_ = true;
    dataEvent(deDataSetChange);
}

// Exports only data fields, in display order, each read from its cell_. A pending inserted row is
// skipped, and a row being edited contributes its backup, so the export holds posted values only.
void TDataSet::ExportRecords(TFieldDefList& defs, std::vector<QVariant>& cells,
                             qsizetype& rowCount) const {
    std::vector<int> columns;
    defs.clear();
    for (const auto& field : fields_) {
        if (field->FieldKind() != fkData) continue;
        columns.push_back(field->cell_);
        defs.push_back(field->Def());
    }
    cells.clear();
    cells.reserve(columns.size() * ids_.size());
    rowCount = 0;
    for (int row = 0; row < rows(); ++row) {
        if (row == pendingRow_) continue;
        const bool edited = state_ == dsEdit && row == cur_;
        for (const int c : columns)
            cells.push_back(edited ? backup_[static_cast<std::size_t>(c)] : cellAt(row, c));
        ++rowCount;
    }
}

// While controls are disabled nothing is sent; a layout or field-list change is remembered as
// deLayoutChange for EnableControls. Sources are walked on a copy and each is rechecked, because a
// handler can detach one mid-dispatch. Apart from deUpdateState, events go only to enabled sources
// of an active dataset.
void TDataSet::dataEvent(TDataEvent event, const TDataEventInfo& info) {
    if (disableCount_ > 0) {
        if (event == deLayoutChange || event == deFieldListChange) enableEvent_ = deLayoutChange;
        return;
    }
    for (TDataSource* source : std::vector<TDataSource*>(sources_)) {
        if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) continue;
        if (event != deUpdateState && (!source->Enabled() || !Active())) continue;
        source->dataEvent(event, info);
    }
}

// Every state change is announced with deUpdateState, so links recompute active_ and editing_.
void TDataSet::setState(TDataSetState state) {
    if (state == state_) return;
    state_ = state;
    dataEvent(deUpdateState);
}

void TField::SetIndex(int index) {
    owner().moveField(*this, index);
}

// Moves the field within display order with a rotate; cell_ is untouched, so stored data does not
// move. Example: with fields A, B, C, D, moving A from 0 to 2 rotates the first three into B, C,
// A, D. Targets out of range are clamped to the ends.
void TDataSet::moveField(TField& field, int index) {
    index = std::clamp(index, 0, FieldCount() - 1);
    const int from = field.index_;
    if (from == index) return;
    auto first = fields_.begin();
    if (from < index) {
        std::rotate(first + from, first + from + 1, first + index + 1);
    } else {
        std::rotate(first + index, first + from, first + from + 1);
    }
    for (int i = 0; i < FieldCount(); ++i)
        fields_[static_cast<std::size_t>(i)]->index_ = i;
    fieldLayoutChanged();
}

void TDataSet::fieldLayoutChanged() {
    if (Active()) dataEvent(deLayoutChange);
}

// Calls nest. Only the outermost call records the state and sets the event to replay to
// deDataSetChange, which dataEvent replaces with deLayoutChange if a layout change is suppressed
// meanwhile.
void TDataSet::DisableControls() {
    if (disableCount_ == 0) {
        disableState_ = state_;
        enableEvent_ = deDataSetChange;
    }
    ++disableCount_;
}

// Only the call that brings the count back to zero notifies, and an extra call at zero is ignored.
// Sources then hear deDisabledStateChange, then deUpdateState if the state differs from when
// disabling began, then the remembered event if the dataset was active both then and now.
void TDataSet::EnableControls() {
    if (disableCount_ == 0) return;
    if (--disableCount_ > 0) return;
    dataEvent(deDisabledStateChange, {0, nullptr});
    if (disableState_ != state_) dataEvent(deUpdateState);
    if (disableState_ != dsInactive && state_ != dsInactive) dataEvent(enableEvent_);
}

// ---------------------------------------------------------------------------------------
// TDataSet: records and cursor

const QVariant& TDataSet::nullCell() {
    static const QVariant empty;
    return empty;
}

// Writes into the current row; TField::SetValue has already checked that an edit or insert is
// under way.
void TDataSet::setFieldValue(TField& field, QVariant value) {
    cellAt(cur_, field.cell_) = std::move(value);
    modified_ = true;
    dataEvent(deFieldChange, {0, &field});
}

// The pending inserted row always passes, so the cursor keeps the record being inserted. The text
// filter runs first, and OnFilterRecord sees only rows it accepted, with filterRow_ set to the row
// while the handler runs and restored even if it throws.
bool TDataSet::accepts(int row) const {
    if (!filtering() || row == pendingRow_) return true;
    // A filter looks at its rows again on every move and count: they are kept decoded.
    decode(row);
    if (filterExpr_ != nullptr && !filterAccepts(*filterExpr_, row)) return false;
    if (!OnFilterRecord) return true;
    Restore<int> looking(filterRow_, row);
    bool accept = true;
    OnFilterRecord(const_cast<TDataSet&>(*this), accept);
    return accept;
}

// Scans forward from row+1, so row -1 finds the first visible row; returns -1 when there is none.
int TDataSet::nextVisible(int row) const {
    for (int r = row + 1; r < rows(); ++r) {
        if (accepts(r)) return r;
    }
    return -1;
}

// Scans backward from row-1; passing rows() finds the last visible row, and larger values are
// clamped to it.
int TDataSet::prevVisible(int row) const {
    for (int r = std::min(row, rows()) - 1; r >= 0; --r) {
        if (accepts(r)) return r;
    }
    return -1;
}

// Without filtering every row counts, the pending one included. With a filter each row is tested,
// so the count takes linear time and may decode rows.
int TDataSet::visibleCount() const {
    if (!filtering()) return rows();
    int count = 0;
    for (int r = 0; r < rows(); ++r)
        count += accepts(r) ? 1 : 0;
    return count;
}

// Subtracts the pending inserted row, which visibleCount always includes because accepts passes
// it.
int TDataSet::RecordCount() const {
    if (!Active()) return 0;
    return visibleCount() - (pendingRow_ >= 0 ? 1 : 0);
}

// Empty means closed, or no current row outside dsInsert.
bool TDataSet::IsEmpty() const {
    return !Active() || (cur_ < 0 && state_ != dsInsert);
}

// Returns the 1-based position among visible rows, or 0 when closed or with no current row. With a
// filter it counts accepted rows up to and including cur_: a current row at index 5, with rows 1
// and 3 filtered out, has RecNo 4.
int TDataSet::RecNo() const {
    if (!Active() || cur_ < 0) return 0;
    if (!filtering()) return cur_ + 1;
    int position = 0;
    for (int r = 0; r <= cur_; ++r)
        position += accepts(r) ? 1 : 0;
    return position;
}

// Shared ending for jumps to a known row: clears both bof and eof and sends deDataSetChange rather
// than a scroll distance. Callers send BeforeScroll themselves.
void TDataSet::scrollTo(int row) {
    cur_ = row;
    bof_ = false;
    eof_ = false;
    dataEvent(deDataSetChange);
    if (AfterScroll) AfterScroll(*this);
}

// Any pending edit is posted or cancelled first. First always sets bof, even when it stays on the
// same row; eof is set only when no row is visible.
void TDataSet::First() {
    CheckActive();
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(*this);
    cur_ = nextVisible(-1);
    bof_ = true;
    eof_ = cur_ < 0;
    dataEvent(deDataSetChange);
    if (AfterScroll) AfterScroll(*this);
}

// Mirror of First: eof is always set, and bof only when no row is visible.
void TDataSet::Last() {
    CheckActive();
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(*this);
    cur_ = prevVisible(rows());
    eof_ = true;
    bof_ = cur_ < 0;
    dataEvent(deDataSetChange);
    if (AfterScroll) AfterScroll(*this);
}

// Returns the signed number of rows actually moved. Moving forward at eof, or backward at bof,
// returns 0 after BeforeScroll but without AfterScroll. Example: with 3 visible rows and the
// cursor on the second, MoveBy(5) moves 1, sets eof and returns 1.
int TDataSet::MoveBy(int distance) {
    CheckActive();
    CheckBrowseMode();
    if (distance == 0) return 0;
    if (BeforeScroll) BeforeScroll(*this);
    if ((distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
    bof_ = false;
    eof_ = false;
    int moved = 0;
    while (moved != distance) {
        const int next = distance > 0 ? nextVisible(cur_) : prevVisible(cur_);
        if (next < 0) {
            (distance > 0 ? eof_ : bof_) = true;
            break;
        }
        cur_ = next;
        moved += distance > 0 ? 1 : -1;
    }
    // An empty dataset ends with both flags set.
    if (cur_ < 0) bof_ = eof_ = true;
    // Only a real move is announced, with the signed distance in the event info.
    if (moved != 0) dataEvent(deDataSetScroll, {moved, nullptr});
    if (AfterScroll) AfterScroll(*this);
    return moved;
}

// recNo is clamped to 1..count, so 0 goes to the first row and a too-large value to the last.
// Without a filter the row is recNo-1; with one, it is reached in recNo steps of nextVisible from
// -1. Nothing happens if the cursor is already there.
void TDataSet::SetRecNo(int recNo) {
    CheckActive();
    CheckBrowseMode();
    const int count = visibleCount();
    if (count == 0) return;
    recNo = std::clamp(recNo, 1, count);
    if (recNo == RecNo()) return;
    int row = recNo - 1;
    if (filtering()) {
        row = -1;
        for (int seen = 0; seen < recNo; ++seen)
            row = nextVisible(row);
    }
    if (BeforeScroll) BeforeScroll(*this);
    scrollTo(row);
}

// Only a capacity hint: it reserves room for count rows in total, not count more rows, and does
// nothing while closed.
void TDataSet::ReserveRecords(int count) {
    if (!Active() || count <= 0) return;
    cells_.reserve(static_cast<std::size_t>(count) * fields_.size());
    ids_.reserve(static_cast<std::size_t>(count));
    if (!packetRowOf_.empty()) packetRowOf_.reserve(static_cast<std::size_t>(count));
}

// ---------------------------------------------------------------------------------------
// TDataSet: editing

void TDataSet::insertRow(int at) {
    allocateCells();
    const std::size_t w = fields_.size();
    cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(at) * w), w,
                  QVariant());
    if (!packetRowOf_.empty()) packetRowOf_.insert(packetRowOf_.begin() + at, -1);
    ids_.insert(ids_.begin() + at, nextId_++);
    if (at != rows() - 1) idsAscending_ = false;
    positionsValid_ = false;
}

// Removes the row's cells, packet link and id. If the row was still waiting for decoding, the
// waiting count drops, and at zero the packet is freed. Removing keeps ids ascending, so only the
// position map is invalidated.
void TDataSet::removeRow(int row) {
    allocateCells();
    const std::size_t w = fields_.size();
    const auto first =
        cells_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) * w);
    cells_.erase(first, first + static_cast<std::ptrdiff_t>(w));
    if (!packetRowOf_.empty()) {
        const bool waiting = packetRowOf_[static_cast<std::size_t>(row)] >= 0;
        packetRowOf_.erase(packetRowOf_.begin() + row);
        if (waiting && --undecodedRows_ == 0) dropPacketRows();
    }
    ids_.erase(ids_.begin() + row);
    positionsValid_ = false;
}

// Does nothing while already editing or inserting, and starts an insert instead when there is no
// current row. decode(cur_) runs first, so the cells copied into backup_ are filled; Cancel moves
// them back.
void TDataSet::Edit() {
    CheckActive();
    if (state_ == dsEdit || state_ == dsInsert) return;
    if (cur_ < 0) {
        Insert();
        return;
    }
    if (!CanModify()) dbError(QStringLiteral("Cannot modify a read-only dataset"));
    decode(cur_);
    const auto first = cells_.begin() +
                       static_cast<std::ptrdiff_t>(static_cast<std::size_t>(cur_) * fields_.size());
    backup_.assign(first, first + static_cast<std::ptrdiff_t>(fields_.size()));
    modified_ = false;
    setState(dsEdit);
}

void TDataSet::Insert() {
    beginInsert(false);
}
void TDataSet::Append() {
    beginInsert(true);
}

// Posts or cancels any edit first. returnId_ remembers the row the cursor came from, with 0
// meaning none, so Cancel can go back to it. Example: with rows A, B, C and the cursor on B,
// Insert gives A, new, B, C with the cursor on new; Append gives A, B, C, new and sets eof.
void TDataSet::beginInsert(bool append) {
    CheckActive();
    CheckBrowseMode();
    if (!CanModify()) dbError(QStringLiteral("Cannot modify a read-only dataset"));
    if (BeforeInsert) BeforeInsert(*this);
    if (BeforeScroll) BeforeScroll(*this);
    returnId_ = cur_ >= 0 ? ids_[static_cast<std::size_t>(cur_)] : 0;
    const int at = append || cur_ < 0 ? rows() : cur_;
    insertRow(at);
    pendingRow_ = at;
    cur_ = at;
    bof_ = false;
    eof_ = append;
    modified_ = false;
    setState(dsInsert);
    dataEvent(deDataSetChange);
    if (AfterScroll) AfterScroll(*this);
}

// Asks every link to write its control's value into the fields before a post.
void TDataSet::UpdateRecord() {
    checkEditing();
    dataEvent(deUpdateRecord);
}

// Links flush their values first, then required data fields are checked (auto-increment fields are
// exempt because they are filled below), then an insert numbers its empty auto-increment fields. A
// failed check throws and leaves the record in edit mode.
void TDataSet::Post() {
    CheckActive();
    UpdateRecord();
    for (const auto& field : fields_) {
        if (field->Required() && field->FieldKind() == fkData && field->DataType() != ftAutoInc &&
            VarIsNullOrEmpty(cellAt(cur_, field->cell_))) {
            dbError(QStringLiteral("Field '%1' must have a value").arg(field->FieldName()));
        }
    }
    if (state_ == dsInsert) {
        // Auto-increment fields left Null take the next number of their column.
        for (const auto& field : fields_) {
            if (field->DataType() != ftAutoInc || !VarIsNullOrEmpty(cellAt(cur_, field->cell_))) {
                continue;
            }
            // The highest number is taken over every row, filtered or not, including this one
            // whose cell is still empty; with stored values 3, 7 and 5 the new record gets 8.
            // Invalid and Null cells are skipped.
            int highest = 0;
            for (int r = 0; r < rows(); ++r) {
                const QVariant& v = cellAt(r, field->cell_);
                if (v.isValid() && !VarIsNull(v)) highest = std::max(highest, v.toInt());
            }
            cellAt(cur_, field->cell_) = highest + 1;
        }
    }
    pendingRow_ = -1;
    backup_.clear();
    modified_ = false;
    // pendingRow_ was cleared above, so the filter now applies to the posted row. If the filter
    // rejects it, the cursor moves to the next visible row, or to the previous one when none
    // follows.
    if (!accepts(cur_)) {
        const int next = nextVisible(cur_);
        cur_ = next >= 0 ? next : prevVisible(cur_);
    }
    bof_ = eof_ = cur_ < 0;
    setState(dsBrowse);
    dataEvent(deDataSetChange);
}

// An edit restores the backed-up cells into the current row. An insert removes the pending row and
// returns to the row it started from if that id still exists; otherwise the cursor goes to the
// first visible row from the old position on, or to the one before. No AfterScroll is sent.
void TDataSet::Cancel() {
    if (state_ != dsEdit && state_ != dsInsert) return;
    if (state_ == dsEdit) {
        std::move(backup_.begin(), backup_.end(),
                  cells_.begin() +
                      static_cast<std::ptrdiff_t>(static_cast<std::size_t>(cur_) * fields_.size()));
        backup_.clear();
    } else {
        removeRow(pendingRow_);
        pendingRow_ = -1;
        const int back = returnId_ != 0 ? rowOfId(returnId_) : -1;
        if (back >= 0) {
            cur_ = back;
        } else {
            const int next = nextVisible(cur_ - 1);
            cur_ = next >= 0 ? next : prevVisible(cur_);
        }
    }
    modified_ = false;
    bof_ = eof_ = cur_ < 0;
    setState(dsBrowse);
    dataEvent(deDataSetChange);
}

// During an insert, Delete only cancels the pending row. Otherwise the current row is removed, and
// the cursor lands on the visible row that took its place, or on the previous visible row when the
// deleted row was last.
void TDataSet::Delete() {
    CheckActive();
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (cur_ < 0) dbError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (!CanModify()) dbError(QStringLiteral("Cannot modify a read-only dataset"));
    if (BeforeDelete) BeforeDelete(*this);
    if (BeforeScroll) BeforeScroll(*this);
    backup_.clear();
    modified_ = false;
    const int row = cur_;
    removeRow(row);
    const int next = nextVisible(row - 1);
    cur_ = next >= 0 ? next : prevVisible(row);
    bof_ = eof_ = cur_ < 0;
    setState(dsBrowse);
    dataEvent(deDataSetChange);
    if (AfterScroll) AfterScroll(*this);
}

// Ends an edit before the cursor moves: values are gathered from links, then the record is posted
// if any field was written, or cancelled if not. An unchanged insert is therefore discarded.
void TDataSet::CheckBrowseMode() {
    CheckActive();
    if (state_ != dsEdit && state_ != dsInsert) return;
    UpdateRecord();
    if (modified_) {
        Post();
    } else {
        Cancel();
    }
}

// ---------------------------------------------------------------------------------------
// TDataSet: bookmarks, locate, filter

int TDataSet::rowOfId(quint64 id) const {
    // Id 0 is treated as no record. While ids are ascending, a binary search finds the row;
    // otherwise an id-to-row hash is rebuilt lazily after each insert, removal or open and reused
    // until the next one.
    if (id == 0) return -1;
    if (idsAscending_) {
        const auto it = std::lower_bound(ids_.begin(), ids_.end(), id);
        return it != ids_.end() && *it == id ? static_cast<int>(it - ids_.begin()) : -1;
    }
    if (!positionsValid_) {
        positions_.clear();
        positions_.reserve(rows());
        for (int r = 0; r < rows(); ++r)
            positions_.insert(ids_[static_cast<std::size_t>(r)], r);
        positionsValid_ = true;
    }
    return positions_.value(id, -1);
}

// The pending inserted row gets an empty bookmark.
TBookmark TDataSet::GetBookmark() const {
    if (!Active() || cur_ < 0 || cur_ == pendingRow_) return {};
    return bookmarkOfId(ids_[static_cast<std::size_t>(cur_)]);
}

bool TDataSet::AtBookmark(const TBookmark& bookmark) const {
    if (!Active() || cur_ < 0 || cur_ == pendingRow_ || bookmark.size() != 8) return false;
    return idOfBookmark(bookmark) == ids_[static_cast<std::size_t>(cur_)];
}

// A bookmark is valid only for an existing, posted row that the filter accepts; a deleted row's id
// is simply absent.
bool TDataSet::BookmarkValid(const TBookmark& bookmark) const {
    if (!Active()) return false;
    const int row = rowOfId(idOfBookmark(bookmark));
    return row >= 0 && row != pendingRow_ && accepts(row);
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
    // (rank, key): empty (0), not valid (1, by identity), valid (2, by position).
    auto key = [this](const TBookmark& bookmark) -> std::pair<int, qint64> {
        if (bookmark.isEmpty()) return {0, 0};
        if (!BookmarkValid(bookmark)) return {1, static_cast<qint64>(idOfBookmark(bookmark))};
        return {2, rowOfId(idOfBookmark(bookmark))};
    };
    const auto ka = key(a);
    const auto kb = key(b);
    // Pairs compare by rank first, so empty sorts before invalid and invalid before valid; invalid
    // bookmarks then compare by id and valid ones by row. Example: valid bookmarks at rows 4 and 2
    // compare as 1.
    return ka < kb ? -1 : (kb < ka ? 1 : 0);
}

// After any edit is ended, this throws for a bookmark to a missing, pending or filtered-out row.
void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    CheckActive();
    CheckBrowseMode();
    if (!BookmarkValid(bookmark)) dbError(QStringLiteral("Record not found"));
    if (BeforeScroll) BeforeScroll(*this);
    scrollTo(rowOfId(idOfBookmark(bookmark)));
}

// keyFields is a ';'-separated list, with spaces around names ignored, and every name must exist.
// One key takes keyValues as-is; several take it as a list of equal length. The search runs over
// visible rows from the first, not from the cursor, and moves to the first match.
bool TDataSet::Locate(QStringView keyFields, const QVariant& keyValues, TLocateOptions options) {
    CheckActive();
    CheckBrowseMode();
    std::vector<TField*> keys;
    for (const QStringView name : keyFields.split(u';', Qt::SkipEmptyParts)) {
        keys.push_back(&FieldByName(name.trimmed()));
    }
    if (keys.empty()) dbError(QStringLiteral("Locate needs at least one key field"));
    QVariantList wanted;
    if (keys.size() == 1) {
        wanted.append(keyValues);
    } else {
        wanted = keyValues.toList();
        if (wanted.size() != static_cast<qsizetype>(keys.size())) {
            dbError(QStringLiteral("Locate needs one value per key field"));
        }
    }
    const Qt::CaseSensitivity cs =
        (options & loCaseInsensitive) != 0 ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = (options & loPartialKey) != 0;
    // The sought values in the stored form of their fields; one that can't be converted
    // matches nothing.
    for (std::size_t k = 0; k < keys.size(); ++k) {
        QVariant& value = wanted[static_cast<qsizetype>(k)];
        // A Null or empty sought value matches only Null or empty cells.
        if (VarIsNullOrEmpty(value)) {
            value = QVariant();
            continue;
        }
        // Text keys become strings with no type conversion; other keys are converted to the
        // field's type. A failed conversion means no row can match, so Locate returns false
        // without moving.
        try {
            value = IsTextFieldType(keys[k]->DataType())
                        ? QVariant(VarToStr(value))
                        : ConvertFieldValue(keys[k]->DataType(), value);
        } catch (const Exception&) {
            return false;
        }
    }
    auto matches = [&](int row) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const QVariant& have = cellAt(row, keys[k]->cell_);
            const QVariant& want = wanted[static_cast<qsizetype>(k)];
            const bool haveNull = VarIsNullOrEmpty(have);
            // Null on either side matches only when both sides are Null.
            if (!want.isValid() || haveNull) {
                if (want.isValid() != !haveNull) return false;
                continue;
            }
            if (IsTextFieldType(keys[k]->DataType())) {
                // Text cells are read as QString directly. loPartialKey matches a prefix, so 'Sm'
                // finds 'Smith'.
                const QString& h = *static_cast<const QString*>(have.constData());
                const QString& w = *static_cast<const QString*>(want.constData());
                if (partial ? !h.startsWith(w, cs) : h.compare(w, cs) != 0) return false;
            } else if (VarIsDate(want)) {
                if (have.value<TDateTime>() != want.value<TDateTime>()) return false;
            } else if (have != want) {
                return false;
            }
        }
        return true;
    };
    for (int row = nextVisible(-1); row >= 0; row = nextVisible(row)) {
        if (!matches(row)) continue;
        if (BeforeScroll) BeforeScroll(*this);
        scrollTo(row);
        return true;
    }
    return false;
}

// ---- filter texts

struct TFilterNode {
    // Nodes form a tree: And and Or have two children, Not has one, Compare and Like have two,
    // Between has three (value, low, high), and In has the value followed by each list item. Field
    // and Literal are leaves whose Value holds a name or a literal.
    enum Kind { And, Or, Not, Compare, Like, Between, In, Field, Literal };
    Kind NodeKind = Literal;
    QString Op;      // for Compare
    QVariant Value;  // a literal, or the field name
    std::vector<std::shared_ptr<const TFilterNode>> Children;
};

namespace {

using TFilterNodePtr = std::shared_ptr<const TFilterNode>;

// Recursive-descent parser in which AND binds tighter than OR, so 'a=1 OR b=2 AND c=3' parses as
// a=1 OR (b=2 AND c=3). Any syntax error throws with the 1-based position. The parser keeps a
// reference to the text, which must outlive it.
class FilterParser {
public:
    explicit FilterParser(const QString& text) : text_(text) {}

    // Only white space may follow the expression; 'a=1 b' fails at b.
    TFilterNodePtr Parse() {
        TFilterNodePtr node = orExpr();
        skip();
        if (pos_ < text_.size()) fail();
        return node;
    }

private:
    [[noreturn]] void fail() const {
        dbError(QStringLiteral("Invalid filter expression at position %1: '%2'")
                    .arg(pos_ + 1)
                    .arg(text_));
    }
    void skip() {
        while (pos_ < text_.size() && text_.at(pos_).isSpace())
            ++pos_;
    }
    // A keyword (case ignored) standing as a whole word.
    bool word(QStringView keyword) {
        skip();
        const qsizetype end = pos_ + keyword.size();
        if (end > text_.size()) return false;
        if (QStringView(text_).mid(pos_, keyword.size()).compare(keyword, Qt::CaseInsensitive) !=
            0) {
            return false;
        }
        // A following letter, digit or '_' means the keyword is only a prefix: 'ORDER' is not
        // 'OR'.
        if (end < text_.size() && (text_.at(end).isLetterOrNumber() || text_.at(end) == u'_')) {
            return false;
        }
        pos_ = end;
        return true;
    }
    // Symbols need no word boundary and match case-sensitively.
    bool symbol(QStringView sym) {
        skip();
        if (!QStringView(text_).mid(pos_).startsWith(sym)) return false;
        pos_ += sym.size();
        return true;
    }
    static TFilterNodePtr make(TFilterNode::Kind kind, std::vector<TFilterNodePtr> children,
                               QString op = {}) {
        auto node = std::make_shared<TFilterNode>();
        node->NodeKind = kind;
        node->Children = std::move(children);
        node->Op = std::move(op);
        return node;
    }
    // Left-associative: 'a OR b OR c' builds Or(Or(a, b), c).
    TFilterNodePtr orExpr() {
        TFilterNodePtr left = andExpr();
        while (word(u"OR"))
            left = make(TFilterNode::Or, {left, andExpr()});
        return left;
    }
    TFilterNodePtr andExpr() {
        TFilterNodePtr left = notExpr();
        while (word(u"AND"))
            left = make(TFilterNode::And, {left, notExpr()});
        return left;
    }
    // NOT may repeat, as in 'NOT NOT x', and '(' starts a full nested expression.
    TFilterNodePtr notExpr() {
        if (word(u"NOT")) return make(TFilterNode::Not, {notExpr()});
        skip();
        if (symbol(u"(")) {
            TFilterNodePtr inner = orExpr();
            if (!symbol(u")")) fail();
            return inner;
        }
        return condition();
    }
    // A NOT after the left operand negates only LIKE, BETWEEN or IN by wrapping the node in Not,
    // so 'x NOT = 1' is an error. BETWEEN consumes its own AND, so that AND does not end the
    // clause.
    TFilterNodePtr condition() {
        TFilterNodePtr left = operand();
        const bool negated = word(u"NOT");
        TFilterNodePtr node;
        if (word(u"LIKE")) {
            node = make(TFilterNode::Like, {left, operand()});
        } else if (word(u"BETWEEN")) {
            TFilterNodePtr low = operand();
            if (!word(u"AND")) fail();
            node = make(TFilterNode::Between, {left, low, operand()});
        } else if (word(u"IN")) {
            if (!symbol(u"(")) fail();
            std::vector<TFilterNodePtr> items{left};
            do {
                items.push_back(operand());
            } while (symbol(u","));
            if (!symbol(u")")) fail();
            node = make(TFilterNode::In, std::move(items));
        } else if (negated) {
            fail();
        } else {
            // Two-character operators are tried first, so '<=' is not read as '<' followed by '='.
            for (const QStringView op : {u"<>", u"<=", u">=", u"=", u"<", u">"}) {
                if (symbol(op)) return make(TFilterNode::Compare, {left, operand()}, op.toString());
            }
            fail();
        }
        return negated ? make(TFilterNode::Not, {node}) : node;
    }
    // Operands are quoted text with '' standing for a quote, numbers, NULL, TRUE, FALSE, and field
    // names, either bare or in brackets.
    TFilterNodePtr operand() {
        skip();
        auto node = std::make_shared<TFilterNode>();
        if (pos_ >= text_.size()) fail();
        const QChar c = text_.at(pos_);
        // 'it''s' yields it's; an unclosed quote fails.
        if (c == u'\'') {
            QString value;
            for (++pos_;; ++pos_) {
                if (pos_ >= text_.size()) fail();
                if (text_.at(pos_) == u'\'') {
                    if (pos_ + 1 < text_.size() && text_.at(pos_ + 1) == u'\'') {
                        value += u'\'';
                        ++pos_;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                value += text_.at(pos_);
            }
            node->Value = value;
            return node;
        }
        if (c.isDigit() || c == u'-' || c == u'.') {
            const qsizetype start = pos_++;
            while (pos_ < text_.size() && (text_.at(pos_).isDigit() || text_.at(pos_) == u'.')) {
                ++pos_;
            }
            bool ok = false;
            const double number = QStringView(text_).mid(start, pos_ - start).toDouble(&ok);
            if (!ok) {
                pos_ = start;
                fail();
            }
            node->Value = number;
            return node;
        }
        // Keywords are checked before names, so a field called Null must be written [Null].
        if (word(u"NULL")) {
            node->Value = VarNull();
            return node;
        }
        if (word(u"TRUE")) {
            node->Value = true;
            return node;
        }
        if (word(u"FALSE")) {
            node->Value = false;
            return node;
        }
        // Brackets keep every character up to ']', so '[Order Date]' names a field containing a
        // space. Names are not checked against the fields here; that happens during evaluation.
        if (c.isLetter() || c == u'_' || c == u'[') {
            const bool bracket = c == u'[';
            const qsizetype start = bracket ? ++pos_ : pos_;
            while (pos_ < text_.size() &&
                   (bracket ? text_.at(pos_) != u']'
                            : (text_.at(pos_).isLetterOrNumber() || text_.at(pos_) == u'_'))) {
                ++pos_;
            }
            node->NodeKind = TFilterNode::Field;
            node->Value = text_.mid(start, pos_ - start);
            if (bracket) {
                if (pos_ >= text_.size()) fail();
                ++pos_;
            }
            return node;
        }
        fail();
    }

    const QString& text_;
    qsizetype pos_ = 0;
};

// SQL-style LIKE: '%' matches any run of characters, '_' exactly one, and any other character must
// match under cs. '%' tries every split of the remaining text. Example: 'Sm_th%' matches both
// 'Smith' and 'Smythe'.
bool likeMatch(QStringView text, QStringView mask, Qt::CaseSensitivity cs) {
    if (mask.isEmpty()) return text.isEmpty();
    if (mask.front() == u'%') {
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (likeMatch(text.mid(i), mask.mid(1), cs)) return true;
        }
        return false;
    }
    if (text.isEmpty()) return false;
    if (mask.front() != u'_' && QStringView(text.left(1)).compare(mask.left(1), cs) != 0) {
        return false;
    }
    return likeMatch(text.mid(1), mask.mid(1), cs);
}

// -1, 0, 1; a date against a text reads the text as a date, a number against a text as a
// number; texts compare by the options.
int compareFilterValues(const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs) {
    const auto order = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (VarIsStr(a) && VarIsStr(b)) {
        const int c = VarToStr(a).compare(VarToStr(b), cs);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (VarIsDate(a) || VarIsDate(b)) {
        const auto asDate = [](const QVariant& v) {
            if (VarIsStr(v)) return StrToDateTime(VarToStr(v)).Value;
            return VarToDateTime(v).Value;
        };
        return order(asDate(a), asDate(b));
    }
    // Everything else, booleans included, compares as numbers, so 10 against '9.5' gives 1.
    return order(VarToFloat(a), VarToFloat(b));
}

}  // namespace

// Evaluates the tree for one row. Field names are looked up on every evaluation, so a missing
// field throws here rather than when the filter is set. An empty cell reads as Null.
bool TDataSet::filterAccepts(const TFilterNode& node, int row) const {
    const Qt::CaseSensitivity cs =
        (filterOptions_ & foCaseInsensitive) != 0 ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const auto value = [&](const TFilterNode& n) -> QVariant {
        if (n.NodeKind != TFilterNode::Field) return n.Value;
        const TField* field = FindField(n.Value.toString());
        if (field == nullptr) {
            dbError(QStringLiteral("Field '%1' not found").arg(n.Value.toString()));
        }
        const QVariant& v = cellAt(row, field->cell_);
        return v.isValid() ? v : VarNull();
    };
    const auto& ch = node.Children;
    switch (node.NodeKind) {
        case TFilterNode::And:
            return filterAccepts(*ch[0], row) && filterAccepts(*ch[1], row);
        case TFilterNode::Or:
            return filterAccepts(*ch[0], row) || filterAccepts(*ch[1], row);
        case TFilterNode::Not:
            return !filterAccepts(*ch[0], row);
        case TFilterNode::Compare: {
            const QVariant a = value(*ch[0]);
            const QVariant b = value(*ch[1]);
            // A Null operand makes every ordering comparison false. '=' holds only when both sides
            // are Null and '<>' when exactly one is, so 'x = NULL' selects rows where x is empty.
            if (VarIsNull(a) || VarIsNull(b)) {
                const bool same = VarIsNull(a) && VarIsNull(b);
                if (node.Op == u"=") return same;
                if (node.Op == u"<>") return !same;
                return false;
            }
            const int c = compareFilterValues(a, b, cs);
            if (node.Op == u"=") return c == 0;
            if (node.Op == u"<>") return c != 0;
            if (node.Op == u"<") return c < 0;
            if (node.Op == u">") return c > 0;
            if (node.Op == u"<=") return c <= 0;
            return c >= 0;
        }
        case TFilterNode::Like: {
            const QVariant a = value(*ch[0]);
            // Null values never match LIKE, BETWEEN or IN, and NULL items in an IN list are
            // skipped.
            if (VarIsNull(a)) return false;
            return likeMatch(VarToStr(a), VarToStr(value(*ch[1])), cs);
        }
        case TFilterNode::Between: {
            const QVariant a = value(*ch[0]);
            if (VarIsNull(a)) return false;
            // Both bounds are inclusive, so 5 BETWEEN 1 AND 5 holds.
            return compareFilterValues(a, value(*ch[1]), cs) >= 0 &&
                   compareFilterValues(a, value(*ch[2]), cs) <= 0;
        }
        case TFilterNode::In: {
            const QVariant a = value(*ch[0]);
            if (VarIsNull(a)) return false;
            for (std::size_t i = 1; i < ch.size(); ++i) {
                const QVariant b = value(*ch[i]);
                if (!VarIsNull(b) && compareFilterValues(a, b, cs) == 0) return true;
            }
            return false;
        }
        // A bare operand used as a condition, such as a boolean field or TRUE, holds when its
        // value converts to true.
        default:
            return VarToBool(value(node));
    }
}

// The text is parsed before any state changes, so a parse error throws with Filtered unchanged; an
// empty text filters through OnFilterRecord alone. Any edit in progress is then posted or
// cancelled, and the cursor returns to the first visible row.
void TDataSet::SetFiltered(bool filtered) {
    if (filtered == filtered_) return;
    // The text is read when it takes effect: one that doesn't parse leaves Filtered off.
    TFilterNodePtr expr =
        filtered && !filterText_.trimmed().isEmpty() ? FilterParser(filterText_).Parse() : nullptr;
    if (Active()) CheckBrowseMode();
    filtered_ = filtered;
    filterExpr_ = std::move(expr);
    refilter();
}

// Outside filtering the text is stored unparsed, filterExpr_ becomes null, and the text is parsed
// only when Filtered is turned on.
void TDataSet::SetFilter(const QString& text) {
    if (text == filterText_) return;
    // While filtering, a text that doesn't parse changes nothing.
    TFilterNodePtr expr =
        filtered_ && !text.trimmed().isEmpty() ? FilterParser(text).Parse() : nullptr;
    if (filtered_ && Active()) CheckBrowseMode();
    filterText_ = text;
    filterExpr_ = std::move(expr);
    if (filtered_) refilter();
}

// A change of options, such as case insensitivity, refilters at once while filtering.
void TDataSet::SetFilterOptions(int options) {
    if (options == filterOptions_) return;
    if (filtered_ && Active()) CheckBrowseMode();
    filterOptions_ = options;
    if (filtered_) refilter();
}

// Called after any filter change: the cursor returns to the first visible row with bof set, and
// listeners get deDataSetChange but no scroll events. A closed dataset does nothing here; opening
// later starts at the first visible row anyway.
void TDataSet::refilter() {
    if (!Active()) return;
    cur_ = nextVisible(-1);
    bof_ = true;
    eof_ = cur_ < 0;
    dataEvent(deDataSetChange);
}

}  // namespace yb
