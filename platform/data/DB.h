#pragma once

#include "platform/data/FieldTypes.h"
#include "platform/win/DateTime.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace yb {

class TDataLink;
class TDataPacketRows;
class TDataSet;
class TDataSource;
class TField;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum TFieldKind { fkData, fkCalculated, fkLookup };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// What a dataset tells its data sources and links (the class library's names). Activation
// and the edit state travel as deUpdateState; each link turns it into ActiveChanged and
// EditingChanged by comparing with what it saw last.
enum TDataEvent {
    deFieldChange,
    deRecordChange,
    deDataSetChange,
    deDataSetScroll,
    deLayoutChange,
    deUpdateRecord,
    deUpdateState,
    deCheckBrowseMode,
    dePropertyChange,
    deFieldListChange,
    deFocusControl,
    deParentScroll,
    deConnectChange,
    deReconcileError,
    deDisabledStateChange,
};

// The argument of an event: the scroll distance of deDataSetScroll, the field of
// deFieldChange (none for deRecordChange), 0 for deDisabledStateChange sent when the
// controls are enabled again.
struct TDataEventInfo {
    int Distance = 0;
    TField* Field = nullptr;
};

enum TLocateOption : unsigned { loCaseInsensitive = 1, loPartialKey = 2 };
// FilterOptions bits.
inline constexpr int foCaseInsensitive = 1;
struct TFilterNode;
using TLocateOptions = unsigned;

// An opaque record identity. Empty means "no record". Bookmarks of one dataset are ordered
// by CompareBookmarks in the dataset's record order; a bookmark of a deleted record, or one
// taken before the data was reloaded, is no longer valid.
using TBookmark = QByteArray;

// A cell of `type` in its stored form as TField::AsString shows it (Null: empty).
QString FieldValueText(TFieldType type, const QVariant& value);

// ---------------------------------------------------------------------------------------
// Fields
//
// Ownership: the dataset owns its fields (shared_ptr inside the dataset; no one else gets a
// shared_ptr). Code that keeps a field beyond the current statement keeps a weak handle
// (TField::Handle()) and locks it when it needs the field: the handle expires when the
// dataset destroys the field. Fields created automatically from a data packet or from the
// field definitions ("default fields") are destroyed on Close, after the links have been
// told that the dataset became inactive; fields added with AddField are kept until
// ClearFields or the dataset's end. A field whose dataset is gone refuses every value access
// with EDatabaseError instead of dangling.
class TField : public std::enable_shared_from_this<TField> {
    struct PrivateKey {};

public:
    TField(PrivateKey, TDataSet* dataSet, TFieldDef def, TFieldKind kind);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    std::weak_ptr<TField> Handle() { return weak_from_this(); }
    // The owning dataset; nullptr once it has let the field go.
    TDataSet* DataSet() const { return dataSet_; }

    const QString& FieldName() const { return def_.Name; }
    TFieldType DataType() const { return def_.DataType; }
    int Size() const { return def_.Size; }
    bool Required() const { return def_.Required; }
    TFieldKind FieldKind() const { return kind_; }
    const TFieldDef& Def() const { return def_; }
    int Index() const { return index_; }
    // Moves the field to another place in its dataset's field list (its values stay).
    void SetIndex(int index);

    // The presentation attributes report a layout change to the links of an open dataset.
    QString DisplayLabel() const { return displayLabel_.isEmpty() ? def_.Name : displayLabel_; }
    void SetDisplayLabel(const QString& label);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    // Kept for the views; the field's own texts don't apply them.
    const QString& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString& format);
    const QString& EditMask() const { return editMask_; }
    void SetEditMask(const QString& mask);
    // Whether a number is money; set by default for ftCurrency.
    bool Currency() const { return currency_; }
    void SetCurrency(bool currency);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool CanModify() const;
    // Whether a typed character may go into the field: numbers take digits and signs, floats
    // also the decimal point and the exponent; other fields take everything.
    bool IsValidChar(QChar ch) const;

    // The value of the current record (Null when it is Null or there is no record).
    QVariant Value() const;
    QVariant AsVariant() const { return Value(); }
    bool IsNull() const;
    // Setting needs the dataset in edit or insert state and a modifiable field; the value
    // is converted to the field's type (ConvertFieldValue). Null or Empty stores Null.
    void SetValue(const QVariant& value);
    void Clear() { SetValue(QVariant()); }

    // Texts follow the runtime's rules: "True"/"False", "yyyy-mm-dd hh:nn:ss" with the time
    // left out at midnight, floats with 15 significant digits; Null gives "".
    QString AsString() const;
    // An empty text makes a non-text field Null; a text that isn't a value of the field's
    // type raises EConvertError.
    void SetAsString(const QString& text);
    int AsInteger() const;
    void SetAsInteger(int value) { SetValue(value); }
    qint64 AsLargeInt() const;
    double AsFloat() const;
    void SetAsFloat(double value) { SetValue(value); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value) { SetValue(value); }
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime value) { SetValue(QVariant::fromValue(value)); }

    // The text shown (DisplayText) and the text edited (Text); both go through OnGetText
    // when it is assigned. A blob shows "(BLOB)", or "(blob)" when Null.
    QString DisplayText() const;
    QString Text() const;
    // Through OnSetText when it is assigned, else SetAsString.
    void SetText(const QString& text);

    std::function<void(TField& sender, QString& text, bool displayText)> OnGetText;
    std::function<void(TField& sender, const QString& text)> OnSetText;

private:
    friend class TDataSet;
    const QVariant& cell() const;
    TDataSet& owner() const {
        if (dataSet_ == nullptr) noDataSet();
        return *dataSet_;
    }
    [[noreturn]] void noDataSet() const;
    void layoutChanged();

    TDataSet* dataSet_;
    TFieldDef def_;
    TFieldKind kind_;
    int index_ = -1;
    int cell_ = -1;  // the column of its values in the records, whatever its index
    QString displayLabel_;
    QString displayFormat_;
    QString editMask_;
    TAlignment alignment_;
    bool currency_;
    bool visible_ = true;
    bool readOnly_ = false;
};

// The declared columns of a dataset, used by CreateDataSet when it has no fields.
class TFieldDefs {
public:
    void Add(const QString& name, TFieldType type, int size = 0, bool required = false);
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    const TFieldDef& operator[](int index) const {
        return items_.at(static_cast<std::size_t>(index));
    }
    int IndexOf(QStringView name) const;  // ignoring case; -1 when absent
    const TFieldDefList& Items() const { return items_; }
    void Assign(TFieldDefList defs) { items_ = std::move(defs); }

private:
    TFieldDefList items_;
};

// ---------------------------------------------------------------------------------------
// Data sources and links
//
// A dataset -> its data sources -> their links. Events reach the links of an enabled data
// source while the dataset is active and its controls are not disabled. Pointers between
// the three are non-owning and cleared by whichever side goes first.
//
// What a link sees (a recording link in the tests checks this table):
//   Open (SetData, CreateDataSet) / Close    ActiveChanged (Close from an edit state:
//                                            ActiveChanged, EditingChanged)
//   Next, Prior, MoveBy                      DataSetScrolled(distance moved), nothing when
//                                            the cursor didn't move (the distance is what
//                                            was actually moved, which may be shorter)
//   First, Last, RecNo write, GotoBookmark,
//   Locate (found), Filtered change,
//   Filter/FilterOptions change if Filtered  DataSetChanged
//   Edit                                     EditingChanged
//   Insert, Append                           EditingChanged, DataSetChanged
//   setting a field                          RecordChanged(field)
//   Post                                     UpdateData, EditingChanged, DataSetChanged
//   Cancel                                   EditingChanged, DataSetChanged
//   Delete                                   DataSetChanged (EditingChanged first when
//                                            the record was being edited)
//   a field's presentation attribute         LayoutChanged
//   UpdateRecord                             UpdateData
//   DisableControls                          nothing, and nothing more until ...
//   the outermost EnableControls             DataEvent(deDisabledStateChange, 0), then
//                                            ActiveChanged/EditingChanged when the state
//                                            differs from the one at DisableControls, then
//                                            DataSetChanged (LayoutChanged when a layout
//                                            change was held back) while active
// Every event also passes through DataEvent, whose base version calls the handlers above.
class TDataSource {
public:
    explicit TDataSource(TDataSet* dataSet = nullptr);
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    TDataSetState State() const;

private:
    friend class TDataLink;
    friend class TDataSet;
    void dataEvent(TDataEvent event, const TDataEventInfo& info);
    void updateLinks();
    void detachDataSet();

    TDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    std::vector<TDataLink*> links_;
};

class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    bool Active() const { return active_; }
    bool Editing() const { return editing_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // Puts the dataset into edit state when the link may; answers Editing.
    bool Edit();
    // Asks every link of the dataset for its pending control value (UpdateData).
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataEvent(TDataEvent event, const TDataEventInfo& info);
    virtual void DataSetChanged() {}
    virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void FocusControl(TField* /*field*/) {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* /*field*/) {}
    virtual void UpdateData() {}

private:
    friend class TDataSource;
    void updateState();

    TDataSource* dataSource_ = nullptr;
    bool active_ = false;
    bool editing_ = false;
    bool readOnly_ = false;
};

// ---------------------------------------------------------------------------------------
// The dataset: an in-memory table with a cursor.
//
// Records are kept in one row-major vector of values (one QVariant per field and record)
// plus one identity per record for the bookmarks; records opened from a packet stay in the
// packet's bytes until they are first read. BOF and EOF are flags as in the class
// library: First sets BOF, Last sets EOF, Next on the last record sets EOF without moving,
// Append sets EOF.
//
// Event handlers may raise; a handler that raises stops the operation at that point. In
// particular a silent abort (Abort()) in BeforeScroll leaves the cursor where it was and
// reaches the caller, as do vetoes in BeforeInsert and BeforeDelete.
class TDataSet {
public:
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }

    bool Active() const { return state_ != dsInactive; }
    void SetActive(bool active);
    void Open();
    void Close();
    TDataSetState State() const { return state_; }
    // A forward-only dataset can't move back; this one always can.
    virtual bool IsUniDirectional() const { return false; }

    // Fields. FieldByName and FindField ignore case.
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Field(int index) const;
    TField& FieldByName(QStringView name) const;  // EDatabaseError when absent
    TField* FindField(QStringView name) const;
    QStringList FieldNames() const;
    // Whether the fields were made from the columns on opening (and go on Close).
    bool DefaultFields() const { return defaultFields_; }
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    const TFieldDefs& FieldDefs() const { return fieldDefs_; }
    // Adds a field that stays across Close (only while closed).
    TField& AddField(const TFieldDef& def, TFieldKind kind = fkData);
    // Removes every field (only while closed).
    void ClearFields();

    // Cursor.
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    // 1-based position of the current record among the visible ones; 0 without one.
    int RecNo() const;
    // Moves to the record at that position, clamped to 1..RecordCount; without a record
    // filter straight to it.
    void SetRecNo(int recNo);
    // Visible records, without a record being inserted; 0 while closed.
    int RecordCount() const;
    bool IsEmpty() const;
    // Room for `count` records in all, so that appending up to that many doesn't move the
    // records already there (a hint: nothing visible changes; ignored while closed).
    void ReserveRecords(int count);

    // Editing.
    bool CanModify() const { return Active() && !readOnly_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool Modified() const { return modified_; }
    void Edit();    // on an empty dataset: Insert
    void Insert();  // a new record before the current one
    void Append();  // a new record after the last one
    void Post();
    void Cancel();  // a record being inserted is dropped
    void Delete();  // the cursor goes to the next record, or the previous one at the end
    // While editing: posts when modified, else cancels.
    void CheckBrowseMode();
    void UpdateRecord();

    // Bookmarks.
    TBookmark GetBookmark() const;
    // GetBookmark() == bookmark, without making the current record's bookmark.
    bool AtBookmark(const TBookmark& bookmark) const;
    bool BookmarkValid(const TBookmark& bookmark) const;
    // Total order: the empty bookmark first, then invalid ones, then valid ones in record
    // order. Answers -1, 0 or 1.
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;
    void GotoBookmark(const TBookmark& bookmark);  // EDatabaseError when not valid

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // Finds the first visible record whose key fields (names separated by ";") hold the
    // values (one value, or a QVariantList with one per field) and moves there.
    bool Locate(QStringView keyFields, const QVariant& keyValues, TLocateOptions options = 0);

    // Record filter: while Filtered is set, OnFilterRecord decides which records are
    // visible (to the cursor, RecNo, RecordCount, Locate). The filter text is kept for the
    // callers that clear it; expressions are not evaluated, so a non-empty text together
    // with Filtered raises EDatabaseError rather than showing unfiltered records.
    // The filter text is a condition on the record's fields: parenthesised conditions joined
    // by AND, OR, NOT; = <> < > <= >=; [NOT] LIKE with % and _; [NOT] BETWEEN a AND b;
    // [NOT] IN (...); = NULL, <> NULL; quoted texts (quotes doubled), numbers, True/False;
    // a date is a quoted text. A record shows when the text and OnFilterRecord accept it.
    // A text that doesn't parse raises EDatabaseError with its position and changes nothing.
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);
    const QString& Filter() const { return filterText_; }
    void SetFilter(const QString& text);
    int FilterOptions() const { return filterOptions_; }
    void SetFilterOptions(int options);

    std::function<void(TDataSet&)> BeforeScroll;
    std::function<void(TDataSet&)> AfterScroll;
    std::function<void(TDataSet&)> BeforeInsert;
    std::function<void(TDataSet&)> BeforeDelete;
    std::function<void(TDataSet&, bool& accept)> OnFilterRecord;

protected:
    TDataSet() = default;

    // Opens with these columns and cells (row-major, defs.size() per row; Null cells may be
    // invalid QVariants). Without fields of its own the dataset creates default fields from
    // `defs`; otherwise each data field takes the column of its name.
    void OpenWith(const TFieldDefList& defs, qsizetype rowCount, std::vector<QVariant>&& cells);
    // The same with the records of a packet, each row decoded when it is first read.
    void OpenWithRows(TDataPacketRows&& rows);
    // The columns of the data fields and their posted values, in record order.
    void ExportRecords(TFieldDefList& defs, std::vector<QVariant>& cells,
                       qsizetype& rowCount) const;
    // Drops every record (the fields stay).
    void ClearRecords();
    bool HasOwnFields() const { return !fields_.empty() && !defaultFields_; }
    void CheckActive() const;
    void CheckInactive() const;

private:
    friend class TField;
    friend class TDataSource;

    int width() const { return static_cast<int>(fields_.size()); }
    int rows() const { return static_cast<int>(ids_.size()); }
    QVariant& cellAt(int row, int column) {
        decode(row);
        return cells_[static_cast<std::size_t>(row) * fields_.size() +
                      static_cast<std::size_t>(column)];
    }
    const QVariant& cellAt(int row, int column) const {
        if (inPacket(row)) return packetCell(row, column);
        return cells_[static_cast<std::size_t>(row) * fields_.size() +
                      static_cast<std::size_t>(column)];
    }
    bool inPacket(int row) const {
        return !packetRowOf_.empty() && packetRowOf_[static_cast<std::size_t>(row)] >= 0;
    }
    // A cell of a row still in its packet, valid until another packet row is read.
    const QVariant& packetCell(int row, int column) const {
        if (packetRowOf_[static_cast<std::size_t>(row)] == readRowOf_)
            return readRow_[static_cast<std::size_t>(column)];
        return readPacketRow(row, column);
    }
    const QVariant& readPacketRow(int row, int column) const;
    // Moves a row still in its packet into the cells, to be changed there.
    void decode(int row) const {
        if (inPacket(row)) decodeRow(row);
    }
    void decodeRow(int row) const;
    // Makes the cells of rows opened from a packet (Null until decoded).
    void allocateCells() const;
    // Makes the default fields or binds the own ones to the columns: per field its column,
    // -1 for none. `identity`: field i takes column i for every column.
    std::vector<int> bindColumns(const TFieldDefList& defs, bool& identity);
    void openRows(qsizetype rowCount);
    void dropPacketRows() const;
    // The current record's cell; inline, as a grid reads every cell through it.
    const QVariant& fieldCell(int column) const {
        const int row = filterRow_ >= 0 ? filterRow_ : cur_;
        if (!Active() || row < 0) return nullCell();
        return cellAt(row, column);
    }
    static const QVariant& nullCell();
    void setFieldValue(TField& field, QVariant value);

    void dataEvent(TDataEvent event, const TDataEventInfo& info = {});
    void setState(TDataSetState state);
    void fieldLayoutChanged();
    void moveField(TField& field, int index);
    void destroyFields();
    void createDefaultFields(const TFieldDefList& defs);

    bool filtering() const {
        return filtered_ && (static_cast<bool>(OnFilterRecord) || filterExpr_ != nullptr);
    }
    bool accepts(int row) const;
    bool filterAccepts(const TFilterNode& node, int row) const;
    int nextVisible(int row) const;  // first visible row after `row`, -1 when none
    int prevVisible(int row) const;
    int visibleCount() const;
    int rowOfId(quint64 id) const;
    void insertRow(int at);
    void removeRow(int row);
    void beginInsert(bool append);
    void checkEditing() const;
    void scrollTo(int row);
    void refilter();

    QString name_;
    std::vector<std::shared_ptr<TField>> fields_;
    bool defaultFields_ = false;
    TFieldDefs fieldDefs_;
    TDataSetState state_ = dsInactive;
    bool readOnly_ = false;

    // Row-major, one value per field and record. Rows opened from a packet are read from it
    // (packetRowOf_: the packet row, -1 once decoded into the cells or for a record of this
    // dataset; empty when no row waits) and only decoded into the cells when changed; the
    // cells are made when the first row is changed or a record is added or removed
    // (cellsPending_ until then). Reading keeps one decoded packet row (readRow_), so reading
    // every record touches no more memory than one record's values. The packet goes when its
    // last row is decoded or removed.
    mutable std::vector<QVariant> cells_;
    mutable bool cellsPending_ = false;
    mutable std::unique_ptr<const TDataPacketRows> packetRows_;
    mutable std::vector<qint32> packetRowOf_;
    mutable std::vector<int> packetColumnOf_;
    bool packetColumnsInOrder_ = false;  // field i reads packet column i, for every field
    mutable qsizetype undecodedRows_ = 0;
    mutable std::vector<QVariant> decoded_;  // one row's cells on their way into cells_
    mutable std::vector<QVariant> readRow_;  // per field, the cells of packet row readRowOf_
    mutable qint32 readRowOf_ = -1;
    std::vector<quint64> ids_;
    quint64 nextId_ = 1;
    bool idsAscending_ = true;
    mutable QHash<quint64, int> positions_;
    mutable bool positionsValid_ = false;

    int cur_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    bool modified_ = false;
    int pendingRow_ = -1;           // the record being inserted
    quint64 returnId_ = 0;          // the record to return to when the insert is cancelled
    std::vector<QVariant> backup_;  // the record before Edit
    mutable int filterRow_ = -1;    // the record OnFilterRecord is looking at

    int disableCount_ = 0;
    TDataSetState disableState_ = dsInactive;
    TDataEvent enableEvent_ = deDataSetChange;

    bool filtered_ = false;
    QString filterText_;
    std::shared_ptr<const TFilterNode> filterExpr_;
    int filterOptions_ = 0;

    std::vector<TDataSource*> sources_;
};

inline const QVariant& TField::cell() const {
    return owner().fieldCell(cell_);
}

}  // namespace yb
